// The CPU driver as the device layer meets it: contexts per thread, checked memory, modules of
// the resource file's models, launch limits, injected faults and texture reads.
#include "cuda/standin/CudaDriver.h"

#include "cuda/CudaTestSupport.h"
#include "cuda/standin/DriverControl.h"
#include "cuda/standin/BorrowedKernelTestSupport.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/ModuleDescriptor.h"
#include "cuda/standin/ModuleInstance.h"
#include "cuda/standin/WideBvh.h"
#include "contract/BvhNode.h"

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace standInTest {

// Encodes a module descriptor for one model; with no second argument the mask carries the bits of
// all optional entries. Call sites pass `image(52).data()` from a temporary string, whose bytes
// live only until the end of that full expression, so the load must be done with them when it
// returns.
std::string image(std::uint32_t model, std::uint32_t optional = cudaStandIn::allOptionalEntries)
{
    return cudaStandIn::encodeModuleDescriptor({model, optional});
}

// Passes a host address off as a device pointer, which lets a test hand the driver a pointer that
// no allocation of its own covers.
CUdeviceptr pointerOf(const void* host)
{
    return static_cast<CUdeviceptr>(reinterpret_cast<std::uintptr_t>(host));
}

// Reads one texel on the device: mode 0 fetches "floatdata_tex" at x, mode 1 samples
// "image_texture_32RGBA_0" at (x, y); the four floats go to the output.
void probeTexture(cudaStandIn::BlockContext& block, void* const* arguments)
{
    // The indices follow the order of the launch's argument array, {&output, &x, &y, &mode}, and
    // the sizes in the declaration, {8, 4, 4, 4}. Reordering one of the three without the others
    // would read an argument as the wrong type.
    const auto output = cudaStandIn::argument<CUdeviceptr>(arguments, 0);
    const auto x = cudaStandIn::argument<float>(arguments, 1);
    const auto y = cudaStandIn::argument<float>(arguments, 2);
    const auto mode = cudaStandIn::argument<int>(arguments, 3);
    // Four floats are 16 bytes, the whole of the output buffer the test allocates. A null array
    // ends the block with nothing written.
    float* out = block.deviceArray<float>(output, 4);
    if (out == nullptr)
        return;
    // In mode 0 the float x is truncated to a texel index, so x = 2 fetches the third element, and
    // y is not used.
    const cudaStandIn::Texel texel =
        mode == 0 ? cudaStandIn::fetch1D(block.texture("floatdata_tex"), static_cast<long long>(x))
                  : cudaStandIn::sample2D(block.texture("image_texture_32RGBA_0"), x, y);
    // All four channels are copied, including those the bound texels do not have, so the test can
    // check that missing channels read zero.
    std::memcpy(out, texel.f, sizeof texel.f);
}

// An entry of the module that the probe kernel borrows.
constexpr const char* probeEntry = "do_choose_seed_samples";

// A probe kernel behind probeEntry, in a module loaded in a context of its own, with the two
// texture references probes read.
struct ProbeModule
{
    // `borrowed` is initialised before this body runs, so the kernel is already registered under
    // probeEntry when the module is loaded and the entry is looked up.
    explicit ProbeModule(const cudaStandIn::KernelDeclaration& kernel) : borrowed(kernel)
    {
        // The && chain stops at its first failure, which leaves the later handles null for the
        // destructor to skip. A constructor cannot use ASSERT, so the outcome goes to `ready`, and
        // a test has to assert that before it uses the handles.
        ready = borrowed.registered && cuCtxCreate(&context, 12, 0) == CUDA_SUCCESS &&
                cuModuleLoadData(&module, image(52).data()) == CUDA_SUCCESS &&
                cuModuleGetFunction(&probe, module, probeEntry) == CUDA_SUCCESS &&
                cuModuleGetTexRef(&floats, module, "floatdata_tex") == CUDA_SUCCESS &&
                cuModuleGetTexRef(&rgba, module, "image_texture_32RGBA_0") == CUDA_SUCCESS;
    }
    // Unloads the module before destroying its context, since the unload needs that context. The
    // null checks let a half-built probe be torn down, and let a test set `module` to null when
    // its context has failed and would refuse the unload.
    ~ProbeModule()
    {
        if (module != nullptr)
        {
            EXPECT_EQ(cuModuleUnload(module), CUDA_SUCCESS);
        }
        if (context != nullptr)
        {
            EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
        }
    }
    // A copy would unload the same module and destroy the same context a second time.
    ProbeModule(const ProbeModule&) = delete;
    ProbeModule& operator=(const ProbeModule&) = delete;

    // Declared first and so destroyed last: the entry stays borrowed until the destructor body has
    // unloaded the module and destroyed the context.
    kernelTest::BorrowedEntry borrowed;
    CUcontext context = nullptr;
    CUmodule module = nullptr;
    CUfunction probe = nullptr;
    CUtexref floats = nullptr, rgba = nullptr;
    // True only if each step of the constructor succeeded.
    bool ready = false;
};

} // namespace standInTest

using namespace standInTest;

// Gives each test a driver that has been started but no context. Tests create contexts themselves,
// because several of them choose the devices first, and a test that calls reset() must call cuInit
// again before it uses the driver.
class StandInDriverTest : public cudaTest::DriverTest
{
protected:
    // The base class sets up first and the driver is started on top of that. A fatal failure here
    // makes GoogleTest skip the test body, so no test runs against a driver that did not start.
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        ASSERT_EQ(cuInit(0), CUDA_SUCCESS);
    }
};

// Walks through the states a thread passes: driver not started, started without a context, context
// current, context popped and adopted by another thread, context destroyed. Each state is told
// apart by the error code of a call that needs the next one.
TEST_F(StandInDriverTest, CallsNeedTheDriverStartedAndAContextOnTheirThread)
{
    // Undoes the cuInit of SetUp, so the next query meets a driver that is not started.
    cudaStandIn::reset();
    int count = 0;
    EXPECT_EQ(cuDeviceGetCount(&count), CUDA_ERROR_NOT_INITIALIZED);
    // cuInit takes no flags: any value but 0 is refused, and the driver still has to be started by
    // the call below.
    EXPECT_EQ(cuInit(1), CUDA_ERROR_INVALID_VALUE);
    ASSERT_EQ(cuInit(0), CUDA_SUCCESS);
    ASSERT_EQ(cuDeviceGetCount(&count), CUDA_SUCCESS);
    EXPECT_EQ(count, 1);
    // Ordinals count from 0, so with one device ordinal 1 is already one past the end.
    CUdevice device = -1;
    EXPECT_EQ(cuDeviceGet(&device, 1), CUDA_ERROR_INVALID_DEVICE);

    CUdeviceptr pointer = 0;
    // The driver is started by now, so the error changes from not initialised to no context on
    // this thread.
    EXPECT_EQ(cuMemAlloc(&pointer, 16), CUDA_ERROR_INVALID_CONTEXT);
    CUcontext context = nullptr;
    EXPECT_EQ(cuCtxCreate(&context, 12, 5), CUDA_ERROR_INVALID_DEVICE);
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    // Which context is current is a matter of each thread. The new thread has none although its
    // creator does, and it cannot take the creator's while it is still current there.
    std::thread other([&] {
        CUdeviceptr elsewhere = 0;
        EXPECT_EQ(cuMemAlloc(&elsewhere, 16), CUDA_ERROR_INVALID_CONTEXT);
        EXPECT_EQ(cuCtxPushCurrent(context), CUDA_ERROR_CONTEXT_ALREADY_IN_USE) << "current on the creating thread";
    });
    // Joining before going on keeps the context current on this thread for as long as the other
    // one tries to push it.
    other.join();
    ASSERT_EQ(cuMemAlloc(&pointer, 16), CUDA_SUCCESS);
    EXPECT_EQ(cuMemFree(pointer), CUDA_SUCCESS);

    CUcontext popped = nullptr;
    // Popping leaves the context alive but current nowhere, which is the state in which another
    // thread may push it.
    ASSERT_EQ(cuCtxPopCurrent(&popped), CUDA_SUCCESS);
    EXPECT_EQ(popped, context);
    std::thread adopter([&] {
        EXPECT_EQ(cuCtxPushCurrent(context), CUDA_SUCCESS) << "a floating context may move";
        // Null is accepted when the caller does not want the handle back. The pop itself is
        // needed: without it the context would still be in use by the adopter when the main thread
        // pushes it below.
        EXPECT_EQ(cuCtxPopCurrent(nullptr), CUDA_SUCCESS);
    });
    adopter.join();
    ASSERT_EQ(cuCtxPushCurrent(context), CUDA_SUCCESS);
    EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
    // Destroying the current context also takes it off the thread, so the allocation fails as it
    // did before the context was made.
    EXPECT_EQ(cuMemAlloc(&pointer, 16), CUDA_ERROR_INVALID_CONTEXT);
}

// Checks the accounting of a small device: a request over the budget is refused and costs nothing,
// and pitched rows are padded and aligned.
TEST_F(StandInDriverTest, MemoryKeepsToTheBudgetAndPitchesExceedTheirRows)
{
    cudaStandIn::DeviceConfig small = cudaStandIn::defaultDevice();
    small.totalMemory = 1 << 20;
    // The device list is replaced before the context is created on it; the driver stays started,
    // so no second cuInit is needed.
    cudaStandIn::setDevices({small});
    CUcontext context = nullptr;
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    CUdeviceptr a = 0, b = 0, c = 0;
    // 600 << 10 is 614400 bytes. One such block fits in the 1048576 of the device, while two would
    // need 1228800.
    ASSERT_EQ(cuMemAlloc(&a, 600 << 10), CUDA_SUCCESS);
    EXPECT_EQ(cuMemAlloc(&b, 600 << 10), CUDA_ERROR_OUT_OF_MEMORY);
    size_t freeBytes = 0, total = 0;
    ASSERT_EQ(cuMemGetInfo(&freeBytes, &total), CUDA_SUCCESS);
    EXPECT_EQ(total, 1u << 20);
    // 1048576 - 614400 = 434176 bytes remain: the refused request took nothing from the budget.
    EXPECT_EQ(freeBytes, (1u << 20) - (600u << 10));
    size_t pitch = 0;
    // A row of 1000 bytes has to get a pitch that is larger than the row and a multiple of 256,
    // hence at least 1024. Tests that assumed pitch equal to width would hide errors in code that
    // mixes up the two.
    ASSERT_EQ(cuMemAllocPitch(&c, &pitch, 1000, 10, 16), CUDA_SUCCESS);
    EXPECT_GT(pitch, 1000u);
    EXPECT_EQ(pitch % 256, 0u);
    EXPECT_EQ(cuMemAllocPitch(&b, &pitch, 1000, 10, 2), CUDA_ERROR_INVALID_VALUE) << "access sizes are 4, 8 or 16";
    EXPECT_EQ(cuMemFree(a), CUDA_SUCCESS);
    // The first free removed the allocation, so the same address no longer names one.
    EXPECT_EQ(cuMemFree(a), CUDA_ERROR_INVALID_VALUE) << "freed twice";
    EXPECT_EQ(cuMemFree(c), CUDA_SUCCESS);
    EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
}

// Host registrations follow the context they were made in, unless they carry the portable flag.
// The leak list tells the two apart: one entry says it was reclaimed by the context's destruction,
// the other is still in force.
TEST_F(StandInDriverTest, AHostRegistrationButAPortableOneGoesWithTheContextItWasMadeIn)
{
    // Sixteen floats are the 64 bytes that the calls register and the leak lines name.
    std::vector<float> own(16), portable(16);
    CUcontext context = nullptr;
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    ASSERT_EQ(cuMemHostRegister(own.data(), 64, CU_MEMHOSTREGISTER_DEVICEMAP), CUDA_SUCCESS);
    ASSERT_EQ(cuMemHostRegister(portable.data(), 64, CU_MEMHOSTREGISTER_PORTABLE | CU_MEMHOSTREGISTER_DEVICEMAP),
              CUDA_SUCCESS);
    ASSERT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
    EXPECT_THAT(cudaStandIn::leaks(),
                ::testing::UnorderedElementsAre("host registration of 64 bytes reclaimed by context destruction",
                                                "host registration of 64 bytes"));

    // The bytes of the one that went can be registered again; the portable one lasts.
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    EXPECT_EQ(cuMemHostRegister(own.data(), 64, CU_MEMHOSTREGISTER_DEVICEMAP), CUDA_SUCCESS);
    EXPECT_EQ(cuMemHostUnregister(own.data()), CUDA_SUCCESS);
    // Succeeds from a second context, although the registration was made in the first, which is
    // gone.
    EXPECT_EQ(cuMemHostUnregister(portable.data()), CUDA_SUCCESS);
    EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
    cudaStandIn::reset();
}

// Probes each copy and clear at the edge of its target: a range that ends exactly at the end
// passes, one byte more is refused. For the 2D calls the end is that of the last row's width, not
// of its full pitch.
TEST_F(StandInDriverTest, EveryCopyAndClearStaysInsideItsAllocation)
{
    CUcontext context = nullptr;
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    CUdeviceptr memory = 0, other = 0;
    ASSERT_EQ(cuMemAlloc(&memory, 100), CUDA_SUCCESS);
    ASSERT_EQ(cuMemAlloc(&other, 100), CUDA_SUCCESS);
    // Larger than the host side of any transfer here, so a refusal can come only from the device
    // side.
    std::vector<unsigned char> host(300, 9);
    unsigned char onStack[8] = {};

    EXPECT_EQ(cuMemcpyHtoD(memory, host.data(), 100), CUDA_SUCCESS);
    // 50 + 51 = 101, one byte past the 100 allocated.
    EXPECT_EQ(cuMemcpyHtoD(memory + 50, host.data(), 51), CUDA_ERROR_INVALID_VALUE);
    // An offset equal to the size is the first address outside, so even a single byte cannot be
    // read there.
    EXPECT_EQ(cuMemcpyDtoH(host.data(), memory + 100, 1), CUDA_ERROR_INVALID_VALUE);
    EXPECT_EQ(cuMemcpyDtoH(host.data(), pointerOf(onStack), 8), CUDA_ERROR_INVALID_VALUE) << "unknown pointer";
    EXPECT_EQ(cuMemcpyDtoD(other, memory, 100), CUDA_SUCCESS);
    // The source range fits; the destination would end at 1 + 100 = 101, so both ends of a device
    // copy are checked.
    EXPECT_EQ(cuMemcpyDtoD(other + 1, memory, 100), CUDA_ERROR_INVALID_VALUE);
    EXPECT_EQ(cuMemsetD8(memory + 99, 0, 2), CUDA_ERROR_INVALID_VALUE);
    // Two rows end at 40 + 30 = 70. A third would start at 80 and end at 110.
    EXPECT_EQ(cuMemsetD2D8(memory, 40, 0, 30, 2), CUDA_SUCCESS);
    EXPECT_EQ(cuMemsetD2D8(memory, 40, 0, 30, 3), CUDA_ERROR_INVALID_VALUE) << "the third row ends at 110";
    // The bytes touched would end at 20 + 30 = 50, inside the allocation, so the refusal is for
    // rows that overlap and not for the range.
    EXPECT_EQ(cuMemsetD2D8(memory, 20, 0, 30, 2), CUDA_ERROR_INVALID_VALUE) << "pitch below the width";

    // Value initialisation zeroes the offsets and the members that this copy does not use.
    CUDA_MEMCPY2D copy{};
    copy.srcMemoryType = CU_MEMORYTYPE_HOST;
    copy.srcHost = host.data();
    copy.srcPitch = 10;
    copy.dstMemoryType = CU_MEMORYTYPE_DEVICE;
    copy.dstDevice = memory;
    // The last of four rows starts at 3 * 25 = 75 and ends at 85, which fits in 100.
    copy.dstPitch = 25;
    copy.WidthInBytes = 10;
    copy.Height = 4;
    EXPECT_EQ(cuMemcpy2D(&copy), CUDA_SUCCESS);
    copy.dstY = 1;
    // The last row is now row 1 + 3 = 4: 4 * 25 + 16 + 10 = 126.
    copy.dstXInBytes = 16;
    EXPECT_EQ(cuMemcpy2D(&copy), CUDA_ERROR_INVALID_VALUE) << "the last row ends at 126";

    CUarray array = nullptr;
    // Four by two elements of two floats: a row is 4 * 2 * 4 = 32 bytes and the array 64.
    const CUDA_ARRAY_DESCRIPTOR descriptor{4, 2, CU_AD_FORMAT_FLOAT, 2};
    ASSERT_EQ(cuArrayCreate(&array, &descriptor), CUDA_SUCCESS);
    EXPECT_EQ(cuMemcpyHtoA(array, 0, host.data(), 64), CUDA_SUCCESS);
    // Offset 8 plus 64 bytes is 72, past the 64 the array holds.
    EXPECT_EQ(cuMemcpyHtoA(array, 8, host.data(), 64), CUDA_ERROR_INVALID_VALUE);
    // Starts from zero again, so the dstY and dstXInBytes of the refused copy above do not carry
    // over.
    copy = CUDA_MEMCPY2D{};
    copy.srcMemoryType = CU_MEMORYTYPE_HOST;
    copy.srcHost = host.data();
    copy.srcPitch = 32;
    copy.dstMemoryType = CU_MEMORYTYPE_ARRAY;
    copy.dstArray = array;
    copy.WidthInBytes = 32;
    copy.Height = 2;
    EXPECT_EQ(cuMemcpy2D(&copy), CUDA_SUCCESS);
    // Two rows starting at row 1 would need a row 2, and the array has rows 0 and 1.
    copy.dstY = 1;
    EXPECT_EQ(cuMemcpy2D(&copy), CUDA_ERROR_INVALID_VALUE);
    // A height of 0 describes a one-dimensional array, so the shape is valid and the format value,
    // which is none of the enumerators, is what gets refused.
    const CUDA_ARRAY_DESCRIPTOR badFormat{4, 0, static_cast<CUarray_format>(5), 1};
    // CUDA arrays have 1, 2 or 4 channels per element.
    const CUDA_ARRAY_DESCRIPTOR threeChannels{4, 0, CU_AD_FORMAT_FLOAT, 3};
    CUarray refused = nullptr;
    EXPECT_EQ(cuArrayCreate(&refused, &badFormat), CUDA_ERROR_INVALID_VALUE);
    EXPECT_EQ(cuArrayCreate(&refused, &threeChannels), CUDA_ERROR_INVALID_VALUE);

    EXPECT_EQ(cuArrayDestroy(array), CUDA_SUCCESS);
    EXPECT_EQ(cuMemFree(memory), CUDA_SUCCESS);
    EXPECT_EQ(cuMemFree(other), CUDA_SUCCESS);
    EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
}

// Uploads skip the fresh fill only where they overwrite the allocation whole, so every byte no
// copy reached still reads as fresh memory, whichever call comes next.
TEST_F(StandInDriverTest, FreshMemoryShowsThePatternWhereverNoCopyReachedIt)
{
    CUcontext context = nullptr;
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    constexpr std::size_t size = 64;
    std::vector<unsigned char> upload(size);
    // Byte i holds i + 1, so each of the 64 bytes differs and a copy that is shifted shows up.
    for (std::size_t i = 0; i < size; ++i)
        upload[i] = static_cast<unsigned char>(i + 1);
    // Reads the whole allocation into zeroed bytes. The read is itself a call that has to see the
    // fill done, which is how a fill that was skipped wrongly would become visible.
    const auto readBack = [](CUdeviceptr memory) {
        std::vector<unsigned char> bytes(size, 0);
        EXPECT_EQ(cuMemcpyDtoH(bytes.data(), memory, size), CUDA_SUCCESS);
        return bytes;
    };
    const std::vector<unsigned char> fresh(size, cudaStandIn::freshMemoryPattern);

    CUdeviceptr whole = 0, partly = 0, failed = 0, untouched = 0;
    ASSERT_EQ(cuMemAlloc(&whole, size), CUDA_SUCCESS);
    // Covers the allocation from its first byte to its last, the one case in which the fill may be
    // left out.
    ASSERT_EQ(cuMemcpyHtoD(whole, upload.data(), size), CUDA_SUCCESS);
    EXPECT_EQ(readBack(whole), upload);

    ASSERT_EQ(cuMemAlloc(&partly, size), CUDA_SUCCESS);
    std::size_t freeBytes = 0, totalBytes = 0;
    ASSERT_EQ(cuMemGetInfo(&freeBytes, &totalBytes), CUDA_SUCCESS) << "a query leaves the fill waiting";
    // Bytes 8 to 47 are overwritten, so 0 to 7 and 48 to 63 must still show the pattern.
    ASSERT_EQ(cuMemcpyHtoD(partly + 8, upload.data(), 40), CUDA_SUCCESS);
    std::vector<unsigned char> expected = fresh;
    std::copy(upload.begin(), upload.begin() + 40, expected.begin() + 8);
    EXPECT_EQ(readBack(partly), expected) << "the pattern stays on both sides of the copy";

    ASSERT_EQ(cuMemAlloc(&failed, size), CUDA_SUCCESS);
    // The count starts here: two uploads have already run in this test, and use 1 is the next one.
    // Its length covers the whole allocation, so a driver that dropped the fill before the copy
    // succeeded would be caught by the read below.
    cudaStandIn::failCall("cuMemcpyHtoD", 1, CUDA_ERROR_UNKNOWN);
    EXPECT_EQ(cuMemcpyHtoD(failed, upload.data(), size), CUDA_ERROR_UNKNOWN);
    EXPECT_EQ(readBack(failed), fresh) << "a copy that failed wrote nothing";

    ASSERT_EQ(cuMemAlloc(&untouched, size), CUDA_SUCCESS);
    // `untouched` is the newest allocation and its fill may still be pending; this copy goes to an
    // older one and must not settle or cancel it.
    ASSERT_EQ(cuMemcpyHtoD(whole, upload.data() + 1, size - 1), CUDA_SUCCESS);
    EXPECT_EQ(readBack(untouched), fresh) << "a copy elsewhere leaves the newest allocation fresh";

    for (CUdeviceptr memory : {whole, partly, failed, untouched})
        EXPECT_EQ(cuMemFree(memory), CUDA_SUCCESS);
    EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);

    // A reset drops an allocation whose fill is still put off; the next one is fresh again.
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    ASSERT_EQ(cuMemAlloc(&untouched, size), CUDA_SUCCESS);
    // The context and the allocation made just above go with the reset, so there is nothing of
    // them to free; their handles are overwritten below.
    cudaStandIn::reset();
    ASSERT_EQ(cuInit(0), CUDA_SUCCESS);
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    ASSERT_EQ(cuMemAlloc(&untouched, size), CUDA_SUCCESS);
    EXPECT_EQ(readBack(untouched), fresh);
    EXPECT_EQ(cuMemFree(untouched), CUDA_SUCCESS);
    EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
}

// A copy of many pages runs on the device's threads, each a run of pages whose whole pages it
// faults in first: whatever its length and place, and on one thread or several, it writes exactly
// the bytes a single memcpy would, and nothing on either side (the fresh pattern stays there).
TEST_F(StandInDriverTest, CopiesOnThreadsWriteExactlyTheirBytes)
{
    // 9 MiB and 12345 bytes, 9449529 in all, so the length is no whole number of pages.
    constexpr std::size_t size = (std::size_t{9} << 20) + 12345;
    std::vector<unsigned char> upload(size);
    // i * 7 alone repeats every 256 bytes and would look the same in each page. Adding 1 for every
    // 4093 bytes makes a byte differ from the one 4096 further on, so a run copied from the
    // neighbouring page is noticed.
    for (std::size_t i = 0; i < size; ++i)
        upload[i] = static_cast<unsigned char>(i * 7 + i / 4093);
    const struct
    {
        // The cases are the whole allocation; a copy with 7 bytes free before it and 13 after; one
        // that starts at 1 and ends exactly at 4 MiB; and one of 4 MiB that starts at 3 and so
        // ends 3 bytes past that boundary.
        std::size_t offset, bytes;
    } cases[] = {{0, size}, {7, size - 20}, {1, (std::size_t{4} << 20) - 1}, {3, std::size_t{4} << 20}};
    for (const unsigned threads : {1u, 4u})
    {
        // Set while no context exists, so the context made next does all its copies with this
        // number of threads.
        cudaStandIn::setWorkersPerDevice(threads);
        CUcontext context = nullptr;
        ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
        for (const auto& c : cases)
        {
            CUdeviceptr memory = 0;
            ASSERT_EQ(cuMemAlloc(&memory, size), CUDA_SUCCESS);
            ASSERT_EQ(cuMemcpyHtoD(memory + c.offset, upload.data(), c.bytes), CUDA_SUCCESS);
            // Built with plain single-threaded copies: the pattern everywhere, then the uploaded
            // bytes at their offset. This is what the threaded copy is held against.
            std::vector<unsigned char> expected(size, cudaStandIn::freshMemoryPattern);
            std::copy(upload.begin(), upload.begin() + std::ptrdiff_t(c.bytes),
                      expected.begin() + std::ptrdiff_t(c.offset));
            std::vector<unsigned char> bytes(size, 0);
            ASSERT_EQ(cuMemcpyDtoH(bytes.data(), memory, size), CUDA_SUCCESS);
            // Compared as a bool so that a failure names the case instead of printing buffers of 9
            // MiB.
            EXPECT_TRUE(bytes == expected)
                << threads << " threads, offset " << c.offset << ", " << c.bytes << " bytes";
            EXPECT_EQ(cuMemFree(memory), CUDA_SUCCESS);
        }
        EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
    }
}

// A model is two digits, major and minor. It loads where the device has the same major number and
// at least the same minor: a 5.3 device runs 50, a 5.0 device does not run 52, and a 6.1 device
// does not run 52 either, because a higher major number does not help.
TEST_F(StandInDriverTest, ModulesLoadForTheModelsTheDeviceRuns)
{
    const struct
    {
        int major, minor;
        std::uint32_t model;
        CUresult result;
    } cases[] = {
        {5, 2, 52, CUDA_SUCCESS}, {5, 2, 50, CUDA_SUCCESS}, {5, 0, 52, CUDA_ERROR_NO_BINARY_FOR_GPU},
        {5, 3, 50, CUDA_SUCCESS}, {3, 7, 30, CUDA_SUCCESS}, {3, 7, 35, CUDA_SUCCESS},
        {3, 0, 35, CUDA_ERROR_NO_BINARY_FOR_GPU}, {2, 1, 20, CUDA_SUCCESS}, {2, 1, 30, CUDA_ERROR_NO_BINARY_FOR_GPU},
        {6, 1, 52, CUDA_ERROR_NO_BINARY_FOR_GPU},
    };
    for (const auto& c : cases)
    {
        // The reset has to come first in each round, then the devices, then cuInit, so that a
        // round starts with no trace of the device before it.
        cudaStandIn::reset();
        cudaStandIn::DeviceConfig config = cudaStandIn::defaultDevice();
        config.computeMajor = c.major;
        config.computeMinor = c.minor;
        cudaStandIn::setDevices({config});
        ASSERT_EQ(cuInit(0), CUDA_SUCCESS);
        CUcontext context = nullptr;
        ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
        CUmodule module = nullptr;
        EXPECT_EQ(cuModuleLoadData(&module, image(c.model).data()), c.result) << c.major << "." << c.minor << " " << c.model;
        // After a refused load the handle is still null and there is nothing to unload.
        if (module != nullptr)
        {
            EXPECT_EQ(cuModuleUnload(module), CUDA_SUCCESS);
        }
        EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
    }

    // The device of the last round, 6.1, is still configured and would refuse model 52 with
    // CUDA_ERROR_NO_BINARY_FOR_GPU. The images below give CUDA_ERROR_INVALID_IMAGE instead, so an
    // image is checked for being well formed before it is matched against the device.
    ASSERT_EQ(cuInit(0), CUDA_SUCCESS);
    CUcontext context = nullptr;
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    CUmodule module = nullptr;
    std::string garbage(64, 'x');
    EXPECT_EQ(cuModuleLoadData(&module, garbage.data()), CUDA_ERROR_INVALID_IMAGE);
    std::string wrongVersion = image(52);
    // One changed byte in an otherwise good descriptor is enough to have it refused.
    wrongVersion[8] = 2;
    EXPECT_EQ(cuModuleLoadData(&module, wrongVersion.data()), CUDA_ERROR_INVALID_IMAGE);
    EXPECT_EQ(cuModuleLoadData(&module, image(40).data()), CUDA_ERROR_INVALID_IMAGE) << "no such binary";
    // The model is known but the mask has a bit that stands for no optional entry; unknown bits
    // are refused, not ignored.
    EXPECT_EQ(cuModuleLoadData(&module, image(52, 1u << 11).data()), CUDA_ERROR_INVALID_IMAGE) << "unknown entries";
    EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
}

// Pins down what a loaded module offers by name: globals with their exact sizes, texture slots up
// to the last one, and entries that have a kernel. A change to the size of a shared struct shows
// up in this table.
TEST_F(StandInDriverTest, AModuleDeclaresItsGlobalsTexturesAndLandedEntries)
{
    CUcontext context = nullptr;
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    CUmodule module = nullptr;
    // The mask 0 asks for no optional entries, so what is found below belongs to each module of
    // this model.
    ASSERT_EQ(cuModuleLoadData(&module, image(52, 0).data()), CUDA_SUCCESS);
    const struct
    {
        const char* name;
        size_t bytes;
    } globals[] = {{"cuParams", 1128}, {"cuImagerParams", 96}, {"cu_cam", 512}, {"cu_environment", 12},
                   {"cu_sunsky", 168}, {"cu_aabb", 24},        {"TRANSFER_Z", 680}, {"BLUE", 128},
                   {"cuPassParams", 9032}};
    for (const auto& g : globals)
    {
        CUdeviceptr pointer = 0;
        size_t bytes = 0;
        EXPECT_EQ(cuModuleGetGlobal(&pointer, &bytes, module, g.name), CUDA_SUCCESS) << g.name;
        EXPECT_EQ(bytes, g.bytes) << g.name;
    }
    // The size may be left out by passing null, in this lookup as in the one after the unload.
    CUdeviceptr pointer = 0;
    EXPECT_EQ(cuModuleGetGlobal(&pointer, nullptr, module, "cuNothing"), CUDA_ERROR_NOT_FOUND);
    CUtexref texture = nullptr;
    EXPECT_EQ(cuModuleGetTexRef(&texture, module, "alphaBuffer_tex"), CUDA_SUCCESS);
    // The slots of this kind are numbered from 0 to 143, so 144 is the first name that does not
    // exist.
    EXPECT_EQ(cuModuleGetTexRef(&texture, module, "image_texture_32RGBA_143"), CUDA_SUCCESS);
    EXPECT_EQ(cuModuleGetTexRef(&texture, module, "image_texture_32RGBA_144"), CUDA_ERROR_NOT_FOUND);
    CUfunction function = nullptr;
    EXPECT_EQ(cuModuleGetFunction(&function, module, "do_cumsum_scan_blocks"), CUDA_SUCCESS);
    EXPECT_EQ(cuModuleGetFunction(&function, module, "do_cumsum_add_offsets"), CUDA_SUCCESS);
    EXPECT_EQ(cuFuncSetCacheConfig(function, CU_FUNC_CACHE_PREFER_L1), CUDA_SUCCESS);
    // The enumerators run from 0 to 3; 4 is the first value outside them.
    EXPECT_EQ(cuFuncSetCacheConfig(function, static_cast<CUfunc_cache>(4)), CUDA_ERROR_INVALID_VALUE);
    // An entry of the table whose kernel has not landed is not offered.
    for (const char* entry : cudaStandIn::ModuleInstance::entryNames(cudaStandIn::allOptionalEntries))
        if (cudaStandIn::findKernel(entry) == nullptr)
        {
            // One such entry is enough, so the loop stops here. If each entry in the table has a
            // kernel, the loop checks nothing.
            EXPECT_EQ(cuModuleGetFunction(&function, module, entry), CUDA_ERROR_NOT_FOUND) << entry;
            break;
        }
    EXPECT_EQ(cuModuleGetFunction(&function, module, nullptr), CUDA_ERROR_INVALID_VALUE);
    EXPECT_EQ(cuModuleUnload(module), CUDA_SUCCESS);
    // The unloaded handle is recognised as stale, which is a different error from a name that is
    // not found.
    EXPECT_EQ(cuModuleGetGlobal(&pointer, nullptr, module, "cuParams"), CUDA_ERROR_INVALID_HANDLE);

    // Model 21 is a known one, so the image is valid and the error is that this device cannot run
    // it, unlike the invalid image that model 40 gives.
    ASSERT_EQ(cuModuleLoadData(&module, image(21).data()), CUDA_ERROR_NO_BINARY_FOR_GPU);
    EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
}

// Two kinds of refusal are kept apart. A launch that does not match what the kernel declares gets
// CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES, and one outside the device's limits gets
// CUDA_ERROR_INVALID_VALUE. After that an accepted launch faults, and the test follows what the
// context still allows.
TEST_F(StandInDriverTest, LaunchesMustFitTheKernelAndTheDevice)
{
    CUcontext context = nullptr;
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    CUmodule module = nullptr;
    ASSERT_EQ(cuModuleLoadData(&module, image(52).data()), CUDA_SUCCESS);
    CUfunction scan = nullptr;
    ASSERT_EQ(cuModuleGetFunction(&scan, module, "do_cumsum_scan_blocks"), CUDA_SUCCESS);
    CUdeviceptr data = 0, sums = 0;
    // Holds what one block of the scan reads; a second block would go past it, which the faulting
    // launch below relies on.
    ASSERT_EQ(cuMemAlloc(&data, 1024), CUDA_SUCCESS);
    ASSERT_EQ(cuMemAlloc(&sums, 4), CUDA_SUCCESS);
    void* arguments[] = {&sums, &data};
    // The array has the right length but its second entry is null, so an argument without a value
    // is told apart from an array that is missing altogether.
    void* missing[] = {&sums, nullptr};
    const struct
    {
        // The first case is the one that fits; the others change one thing each. A block of {128,
        // 16, 1} has 2048 threads in all, so the product is limited as well as each side, and a
        // grid with a zero side is refused, not treated as an empty launch.
        unsigned grid[3], block[3], shared;
        void** arguments;
        CUresult result;
    } cases[] = {
        {{1, 1, 1}, {128, 1, 1}, 1024, arguments, CUDA_SUCCESS},
        {{1, 1, 1}, {64, 1, 1}, 1024, arguments, CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES},
        {{1, 1, 1}, {128, 1, 1}, 512, arguments, CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES},
        {{1, 1, 1}, {128, 1, 1}, 1024, missing, CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES},
        {{1, 1, 1}, {128, 1, 1}, 1024, nullptr, CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES},
        {{1, 1, 1}, {2048, 1, 1}, 1024, arguments, CUDA_ERROR_INVALID_VALUE},
        {{1, 1, 1}, {128, 16, 1}, 1024, arguments, CUDA_ERROR_INVALID_VALUE},
        {{1, 70000, 1}, {128, 1, 1}, 1024, arguments, CUDA_ERROR_INVALID_VALUE},
        {{0, 1, 1}, {128, 1, 1}, 1024, arguments, CUDA_ERROR_INVALID_VALUE},
        {{1, 1, 1}, {128, 1, 1}, 60000, arguments, CUDA_ERROR_INVALID_VALUE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cuLaunchKernel(scan, c.grid[0], c.grid[1], c.grid[2], c.block[0], c.block[1], c.block[2], c.shared,
                                 nullptr, c.arguments, nullptr),
                  c.result)
            << c.grid[1] << " " << c.block[0] << " " << c.shared;
    // Of the ten launches just one was accepted. A clean synchronisation shows that the nine
    // refusals did not fail the context.
    EXPECT_EQ(cuCtxSynchronize(), CUDA_SUCCESS);

    // The second block reads past the data: the kernel faults, the synchronisation says so, and
    // as on a GPU the context stays unusable: every call in it answers the same until it is
    // destroyed, which frees what it holds.
    EXPECT_EQ(cuLaunchKernel(scan, 2, 1, 1, 128, 1, 1, 1024, nullptr, arguments, nullptr), CUDA_SUCCESS);
    EXPECT_EQ(cuCtxSynchronize(), CUDA_ERROR_LAUNCH_FAILED);
    EXPECT_EQ(cuCtxSynchronize(), CUDA_ERROR_LAUNCH_FAILED);

    // The log is read through the control functions and not through a driver call, so the failed
    // context does not stand in the way. It has two records, the accepted case and the faulting
    // launch; refused launches leave none.
    const std::vector<cudaStandIn::LaunchRecord> launches = cudaStandIn::launchLog();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].kernel, "do_cumsum_scan_blocks");
    EXPECT_EQ(launches[1].grid[0], 2u);
    EXPECT_EQ(launches[1].block[0], 128u);
    EXPECT_EQ(launches[1].sharedBytes, 1024u);
    EXPECT_GE(launches[1].seconds, 0.0);

    // The frees and the unload are refused by now, so the data, the sums and the module are left
    // for the destruction of the context.
    EXPECT_EQ(cuMemFree(data), CUDA_ERROR_LAUNCH_FAILED);
    EXPECT_EQ(cuModuleUnload(module), CUDA_ERROR_LAUNCH_FAILED);
    CUcontext popped = nullptr;
    EXPECT_EQ(cuCtxPopCurrent(&popped), CUDA_SUCCESS) << "a failed context can still be let go";
    EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
    // Nothing is listed although nothing was freed by hand: what a failed context held does not
    // count as leaked.
    EXPECT_THAT(cudaStandIn::leaks(), IsEmpty());
}

// Faults are injected by name and count, for a driver call and for a launch. A failed call affects
// just itself, whereas a failed launch ends the use of the context.
TEST_F(StandInDriverTest, InjectedFaultsHitTheNthUse)
{
    CUcontext context = nullptr;
    ASSERT_EQ(cuCtxCreate(&context, 12, 0), CUDA_SUCCESS);
    // Counts from this point: the first allocation succeeds, the second fails, and the third
    // succeeds again because the fault is used up.
    cudaStandIn::failCall("cuMemAlloc", 2, CUDA_ERROR_UNKNOWN);
    CUdeviceptr first = 0, second = 0, third = 0;
    EXPECT_EQ(cuMemAlloc(&first, 8), CUDA_SUCCESS);
    EXPECT_EQ(cuMemAlloc(&second, 8), CUDA_ERROR_UNKNOWN);
    EXPECT_EQ(second, 0u) << "a failed call has no effect";
    EXPECT_EQ(cuMemAlloc(&third, 8), CUDA_SUCCESS);
    // The record keeps failed calls too, so the second of the three carries the injected result
    // along with its arguments.
    const std::vector<cudaStandIn::CallRecord> allocations = cudaStandIn::calls("cuMemAlloc");
    ASSERT_EQ(allocations.size(), 3u);
    EXPECT_EQ(allocations[1].result, CUDA_ERROR_UNKNOWN);
    EXPECT_EQ(allocations[1].arguments, "bytes=8");

    CUmodule module = nullptr;
    ASSERT_EQ(cuModuleLoadData(&module, image(52).data()), CUDA_SUCCESS);
    CUfunction offsets = nullptr;
    ASSERT_EQ(cuModuleGetFunction(&offsets, module, "do_cumsum_add_offsets"), CUDA_SUCCESS);
    CUdeviceptr data = 0;
    ASSERT_EQ(cuMemAlloc(&data, 1024), CUDA_SUCCESS);
    void* arguments[] = {&first, &data};
    // The first launch runs, the second one is made to fail.
    cudaStandIn::failLaunch("do_cumsum_add_offsets", 2);
    // The failed launch shows at the next synchronisation and ends the context's use.
    const struct
    {
        // In the second row the launch itself still reports success and the failure comes out at
        // the synchronisation. In the third row the context has already failed, so the launch is
        // refused at once.
        CUresult launch, synchronise;
    } uses[] = {{CUDA_SUCCESS, CUDA_SUCCESS},
                {CUDA_SUCCESS, CUDA_ERROR_LAUNCH_FAILED},
                {CUDA_ERROR_LAUNCH_FAILED, CUDA_ERROR_LAUNCH_FAILED}};
    for (const auto& use : uses)
    {
        EXPECT_EQ(cuLaunchKernel(offsets, 1, 1, 1, 128, 1, 1, 0, nullptr, arguments, nullptr), use.launch);
        EXPECT_EQ(cuCtxSynchronize(), use.synchronise);
    }

    // What is alive now, in this order: the context, the module, and the allocations `first`,
    // `third` and `data`. The second allocation failed and is not among them.
    EXPECT_THAT(cudaStandIn::leaks(), ElementsAre(HasSubstr("context"), HasSubstr("module"),
                                                  HasSubstr("allocation"), HasSubstr("allocation"),
                                                  HasSubstr("allocation")));
    EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
    EXPECT_THAT(cudaStandIn::leaks(), IsEmpty()) << "nothing could be freed in the failed context";
}

// Two threads load the same module on two devices at the same time and fill the same global with
// different bytes. Were the storage shared, one of them would read back the other's value.
TEST_F(StandInDriverTest, DevicesKeepTheirOwnGlobals)
{
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(0), cudaStandIn::defaultDevice(1)});
    std::vector<unsigned char> seen[2];
    // An ASSERT that fails in here returns from the lambda and so ends just that thread's work;
    // `seen` then stays short and the comparisons after the joins fail.
    auto renderThread = [&](int device) {
        CUcontext context = nullptr;
        ASSERT_EQ(cuCtxCreate(&context, 12, device), CUDA_SUCCESS);
        CUmodule module = nullptr;
        ASSERT_EQ(cuModuleLoadData(&module, image(52).data()), CUDA_SUCCESS);
        CUdeviceptr params = 0;
        size_t bytes = 0;
        ASSERT_EQ(cuModuleGetGlobal(&params, &bytes, module, "cuParams"), CUDA_SUCCESS);
        // Device 0 writes 0x10 and device 1 writes 0x11 over the full size of the global.
        const std::vector<unsigned char> block(bytes, static_cast<unsigned char>(0x10 + device));
        ASSERT_EQ(cuMemcpyHtoD(params, block.data(), bytes), CUDA_SUCCESS);
        // Gives the other thread time to write between this thread's write and its read. The
        // result does not depend on the timing; the pause just makes shared storage likely to be
        // noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Each thread uses the element of its own device, so the two need no lock, and the main
        // thread reads them after both joins.
        seen[device].resize(bytes);
        ASSERT_EQ(cuMemcpyDtoH(seen[device].data(), params, bytes), CUDA_SUCCESS);
        EXPECT_EQ(cuModuleUnload(module), CUDA_SUCCESS);
        EXPECT_EQ(cuCtxDestroy(context), CUDA_SUCCESS);
    };
    std::thread first(renderThread, 0), second(renderThread, 1);
    first.join();
    second.join();
    // 1128 is the size of cuParams, so the comparison also checks the length that was reported.
    EXPECT_EQ(seen[0], std::vector<unsigned char>(1128, 0x10));
    EXPECT_EQ(seen[1], std::vector<unsigned char>(1128, 0x11));
}

// --------------------------------------------------------------------------------------------
// Texture reads

namespace standInTest {

// Builds a pitched 2D view that clamps on both axes. The view points at the caller's texels
// without copying them, so they must outlive it, and the pitch is in bytes. Filter, normalised
// reads and normalised coordinates keep the view's defaults until a test sets them.
cudaStandIn::TextureView view2D(const void* texels, std::size_t width, std::size_t height, CUarray_format format,
                                unsigned channels, std::size_t pitch)
{
    cudaStandIn::TextureView view;
    view.kind = cudaStandIn::TextureView::Kind::Pitched2D;
    view.data = static_cast<const unsigned char*>(texels);
    view.width = width;
    view.height = height;
    view.pitch = pitch;
    view.format = format;
    view.channels = channels;
    view.addressMode[0] = view.addressMode[1] = CU_TR_ADDRESS_MODE_CLAMP;
    return view;
}

} // namespace standInTest

// Samples one small texture through views that differ in a single setting, so a wrong value points
// at the mode that produced it.
TEST(StandInTextureTest, ReadsFollowFormatAddressAndFilterModes)
{
    // A 2 x 2 texture of single bytes: 0, 255 / 51, 102.
    const unsigned char bytes[2][2] = {{0, 255}, {51, 102}};
    cudaStandIn::TextureView unorm = view2D(bytes, 2, 2, CU_AD_FORMAT_UNSIGNED_INT8, 1, 2);
    unorm.normalisedRead = true;
    // The views are copies of one another, taken before the change that sets them apart; they all
    // read the same four bytes.
    cudaStandIn::TextureView element = unorm;
    element.normalisedRead = false;
    cudaStandIn::TextureView linear = unorm;
    linear.filterMode = CU_TR_FILTER_MODE_LINEAR;
    cudaStandIn::TextureView border = unorm;
    // Only the x axis gets a border, so an x of 2.5 reads zero while y still clamps.
    border.addressMode[0] = CU_TR_ADDRESS_MODE_BORDER;
    cudaStandIn::TextureView wrap = unorm;
    // CUDA wraps and mirrors only normalised coordinates, so these two views switch to them: 0 to
    // 1 spans the whole width.
    wrap.normalisedCoordinates = true;
    wrap.addressMode[0] = wrap.addressMode[1] = CU_TR_ADDRESS_MODE_WRAP;
    cudaStandIn::TextureView mirror = wrap;
    mirror.addressMode[0] = CU_TR_ADDRESS_MODE_MIRROR;
    cudaStandIn::TextureView linearElement = element;
    linearElement.filterMode = CU_TR_FILTER_MODE_LINEAR; // integers read as such are never filtered

    const struct
    {
        // Point reads take the floor: (1.5, 0.5) is texel (1, 0), 255 / 255 = 1. Linear reads
        // weigh around x - 0.5: at (1, 1) all four texels count a quarter, (0 + 1 + 0.2 + 0.4) / 4
        // = 0.4, and at (0.5, 1.5) the sample lies on texel (0, 1), 51 / 255 = 0.2.
        const char* what;
        const cudaStandIn::TextureView* view;
        // Wrapping turns x = 1.25 into 0.25, times 2 is 0.5, texel 0; -0.25 becomes 0.75, texel 1.
        // Mirroring turns 1.25 into 0.75 and so reads texel 1. A coordinate that is not a number
        // reads as 0, which gives texel (0, 0).
        float x, y, value;
    } cases[] = {
        {"normalised point", &unorm, 1.5f, 0.5f, 1.0f},
        {"element point", &element, 0.2f, 1.7f, 51.0f},
        {"clamped left", &unorm, -3.0f, 1.5f, 0.2f},
        {"clamped right", &unorm, 9.0f, 1.5f, 0.4f},
        {"bilinear centre", &linear, 1.0f, 1.0f, (0.0f + 1.0f + 0.2f + 0.4f) / 4},
        {"bilinear on a texel", &linear, 0.5f, 1.5f, 0.2f},
        {"bilinear clamped edge", &linear, 2.0f, 0.5f, 1.0f},
        {"border outside", &border, 2.5f, 0.5f, 0.0f},
        {"border inside", &border, 1.5f, 0.5f, 1.0f},
        {"wrap", &wrap, 1.25f, 0.25f, 0.0f},
        {"wrap negative", &wrap, -0.25f, 0.25f, 1.0f},
        {"mirror", &mirror, 1.25f, 0.25f, 1.0f},
        {"element never filtered", &linearElement, 1.0f, 1.0f, 102.0f},
        {"not a number", &unorm, std::nanf(""), 0.5f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(cudaStandIn::sample2D(*c.view, c.x, c.y).f[0], c.value, 1e-6f) << c.what;
    // A texel carries an integer read in both forms: f[0] is 102.0 in the cases above and i[0] is
    // 102 here.
    EXPECT_EQ(cudaStandIn::sample2D(element, 1.5f, 1.5f).i[0], 102);
}

// Covers the formats whose conversion has an edge of its own, and fetches from linear memory,
// where an index outside reads zero and is not clamped.
TEST(StandInTextureTest, SignedHalfAndFloatTexelsAndLinearFetches)
{
    const signed char signedBytes[2] = {-128, 127};
    cudaStandIn::TextureView snorm = view2D(signedBytes, 2, 1, CU_AD_FORMAT_SIGNED_INT8, 1, 2);
    snorm.normalisedRead = true;
    // -128 / 127 would be a little below -1, so the lowest value is held at -1 and both -128 and
    // -127 mean the same.
    EXPECT_FLOAT_EQ(cudaStandIn::sample2D(snorm, 0.5f, 0.5f).f[0], -1.0f);
    EXPECT_FLOAT_EQ(cudaStandIn::sample2D(snorm, 1.5f, 0.5f).f[0], 1.0f);

    const Imath::half halves[4] = {Imath::half(0.5f), Imath::half(-2.0f), Imath::half(1.0f), Imath::half(4.0f)};
    // Two texels of two halves each: 4 bytes a texel and 8 a row.
    cudaStandIn::TextureView half2 = view2D(halves, 2, 1, CU_AD_FORMAT_HALF, 2, 8);
    half2.filterMode = CU_TR_FILTER_MODE_LINEAR;
    // x = 1.0 lies midway between the texel centres 0.5 and 1.5, so the channels average: (0.5 +
    // 1) / 2 = 0.75 and (-2 + 4) / 2 = 1.
    const cudaStandIn::Texel mixed = cudaStandIn::sample2D(half2, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(mixed.f[0], 0.75f);
    EXPECT_FLOAT_EQ(mixed.f[1], 1.0f);
    EXPECT_FLOAT_EQ(mixed.f[2], 0.0f) << "channels beyond the texel read zero";

    const std::uint32_t words[3] = {7, 0xFFFFFFFFu, 3};
    cudaStandIn::TextureView uints;
    uints.kind = cudaStandIn::TextureView::Kind::Linear;
    uints.data = reinterpret_cast<const unsigned char*>(words);
    uints.width = 3;
    uints.pitch = sizeof words;
    uints.format = CU_AD_FORMAT_UNSIGNED_INT32;
    // The integer form keeps the 32 bits, which read as -1 when signed, while the float form on
    // the next line converts the unsigned value.
    EXPECT_EQ(cudaStandIn::fetch1D(uints, 1).i[0], -1);
    EXPECT_FLOAT_EQ(cudaStandIn::fetch1D(uints, 1).f[0], 4294967295.0f);
    // Three elements have the indices 0 to 2, so 3 and -1 both lie outside.
    EXPECT_EQ(cudaStandIn::fetch1D(uints, 3).i[0], 0) << "past the end";
    EXPECT_EQ(cudaStandIn::fetch1D(uints, -1).i[0], 0);
    EXPECT_EQ(cudaStandIn::sample2D(uints, 0.5f, 0.5f).i[0], 0) << "a 2D read of linear memory";
    EXPECT_EQ(cudaStandIn::fetch1D(cudaStandIn::TextureView{}, 0).f[0], 0.0f) << "unbound";
}

// Takes texture references through a real launch: bound memory, bound array, nothing bound, and
// bindings whose memory has been freed since. The last two read zeros and the launch still
// succeeds.
TEST_F(StandInDriverTest, KernelsReadWhatIsBoundWhileItIsAllocated)
{
    // The list {8, 4, 4, 4} gives the argument sizes that probeTexture reads: a device pointer,
    // two floats and an int.
    const ProbeModule probing({probeEntry, {8, 4, 4, 4}, {0, 0, 0}, 0, probeTexture});
    ASSERT_TRUE(probing.ready);
    CUfunction probe = probing.probe;
    CUtexref floats = probing.floats, rgba = probing.rgba;

    CUdeviceptr output = 0, data = 0;
    ASSERT_EQ(cuMemAlloc(&output, 16), CUDA_SUCCESS);
    ASSERT_EQ(cuMemAlloc(&data, 16), CUDA_SUCCESS);
    const float values[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    ASSERT_EQ(cuMemcpyHtoD(data, values, sizeof values), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetFormat(floats, CU_AD_FORMAT_FLOAT, 1), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetAddress(nullptr, floats, data, 16), CUDA_SUCCESS);
    // One byte more than the allocation holds is refused, and the binding made just before stays
    // in force, as the first read below shows.
    EXPECT_EQ(cuTexRefSetAddress(nullptr, floats, data, 17), CUDA_ERROR_INVALID_VALUE);

    // Launches one block of one thread, waits for it and returns the four floats. The arguments
    // are passed by address, so they are named locals that live through the launch.
    auto readTexel = [&](float x, float y, int mode) {
        void* arguments[] = {&output, &x, &y, &mode};
        EXPECT_EQ(cuLaunchKernel(probe, 1, 1, 1, 1, 1, 1, 0, nullptr, arguments, nullptr), CUDA_SUCCESS);
        EXPECT_EQ(cuCtxSynchronize(), CUDA_SUCCESS);
        float texel[4] = {};
        EXPECT_EQ(cuMemcpyDtoH(texel, output, sizeof texel), CUDA_SUCCESS);
        return std::vector<float>(texel, texel + 4);
    };
    // Index 2 holds 3.5, and the three channels that a one-channel texture lacks read zero.
    EXPECT_THAT(readTexel(2, 0, 0), ElementsAre(3.5f, 0, 0, 0));
    EXPECT_THAT(readTexel(0, 0, 1), ElementsAre(0, 0, 0, 0)) << "unbound";

    CUarray array = nullptr;
    const CUDA_ARRAY_DESCRIPTOR descriptor{2, 1, CU_AD_FORMAT_UNSIGNED_INT8, 4};
    ASSERT_EQ(cuArrayCreate(&array, &descriptor), CUDA_SUCCESS);
    // Texel 0 is (255, 0, 51, 255) and texel 1 is (0, 255, 0, 0).
    const unsigned char texels[8] = {255, 0, 51, 255, 0, 255, 0, 0};
    ASSERT_EQ(cuMemcpyHtoA(array, 0, texels, sizeof texels), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetArray(rgba, array, CU_TRSA_OVERRIDE_FORMAT), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetAddressMode(rgba, 0, CU_TR_ADDRESS_MODE_CLAMP), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetFilterMode(rgba, CU_TR_FILTER_MODE_LINEAR), CUDA_SUCCESS);
    // Without the flag for reading integers, the bytes come back as floats from 0 to 1, which is
    // also what allows linear filtering on them.
    ASSERT_EQ(cuTexRefSetFlags(rgba, CU_TRSF_NORMALIZED_COORDINATES), CUDA_SUCCESS);
    // The coordinate 0.5 of a width of 2 is 1.0, midway between the two texels: (1 + 0) / 2, (0 +
    // 1) / 2, (0.2 + 0) / 2 and (1 + 0) / 2.
    EXPECT_THAT(readTexel(0.5f, 0.5f, 1), ElementsAre(0.5f, 0.5f, 0.1f, 0.5f));

    // The reference is left bound on purpose; each launch looks at whether the bound memory is
    // still allocated.
    ASSERT_EQ(cuMemFree(data), CUDA_SUCCESS);
    EXPECT_THAT(readTexel(2, 0, 0), ElementsAre(0, 0, 0, 0)) << "memory freed after binding reads zero";
    ASSERT_EQ(cuArrayDestroy(array), CUDA_SUCCESS);
    EXPECT_THAT(readTexel(0.5f, 0.5f, 1), ElementsAre(0, 0, 0, 0));

    EXPECT_EQ(cuMemFree(output), CUDA_SUCCESS);
}

namespace standInTest {

// Reports the write generations of "floatdata_tex" and "image_texture_32RGBA_0" as the launch
// found them; when handed a second address, it takes that memory as a kernel that writes it.
void probeGenerations(cudaStandIn::BlockContext& block, void* const* arguments)
{
    const auto output = cudaStandIn::argument<CUdeviceptr>(arguments, 0);
    const auto touched = cudaStandIn::argument<CUdeviceptr>(arguments, 1);
    std::uint64_t* out = block.deviceArray<std::uint64_t>(output, 2);
    // Asking for the second array is what makes the launch count as a writer of that memory;
    // nothing is stored in it. An address of 0 means there is none to take, and a failure on
    // either array leaves the output as it was.
    if (out == nullptr || (touched != 0 && block.deviceArray<float>(touched, 1) == nullptr))
        return;
    out[0] = block.texture("floatdata_tex").generation;
    out[1] = block.texture("image_texture_32RGBA_0").generation;
}

// Asks for the texture reference (argument 1 zero) or the global named by argument 0, as a
// kernel of the module does.
void probeName(cudaStandIn::BlockContext& block, void* const* arguments)
{
    // The name arrives as a host pointer, which works because the kernel runs on the CPU. The
    // string has to live until the launch has finished.
    const auto name = cudaStandIn::argument<const char*>(arguments, 0);
    // The result is dropped: the lookup itself is what the tests observe, through the launch's
    // outcome and the log.
    if (cudaStandIn::argument<std::uint64_t>(arguments, 1) != 0)
        block.global(name);
    else
        block.texture(name);
}

// Reports the wide layout its launch handed it: where it lies and how many nodes it has.
void probeHierarchy(cudaStandIn::BlockContext& block, void* const* arguments)
{
    std::uint64_t* out = block.deviceArray<std::uint64_t>(cudaStandIn::argument<CUdeviceptr>(arguments, 0), 2);
    // One block answers, so that the launch's blocks do not write the same words at once.
    if (out == nullptr || block.blockIdx.x != 0 || block.blockIdx.y != 0)
        return;
    const cudaStandIn::WideBvh* layout = block.wideHierarchy();
    // The address goes out as a number, 0 for no layout, so that a test can tell whether two
    // launches were handed the same one.
    out[0] = reinterpret_cast<std::uintptr_t>(layout);
    out[1] = layout == nullptr ? 0 : layout->nodeCount();
}

} // namespace standInTest

// Follows the wide layout that the driver derives from the bound hierarchy: absent while a texture
// is missing, kept while the memory is unchanged, and rebuilt after a write to the same address.
TEST_F(StandInDriverTest, ALaunchIsHandedTheLayoutOfTheHierarchyItsTexturesHoldAtThatLaunch)
{
    ProbeModule probing({probeEntry, {8, 8}, {0, 0, 0}, 0, probeHierarchy});
    ASSERT_TRUE(probing.ready);
    CUtexref nodes = nullptr, references = nullptr, primitives = nullptr;
    ASSERT_EQ(cuModuleGetTexRef(&nodes, probing.module, "bvh_tex"), CUDA_SUCCESS);
    ASSERT_EQ(cuModuleGetTexRef(&references, probing.module, "bvh_id_tex"), CUDA_SUCCESS);
    ASSERT_EQ(cuModuleGetTexRef(&primitives, probing.module, "tri_primitive_tex"), CUDA_SUCCESS);
    // The nodes and primitives are read as four floats a texel, the references as single unsigned
    // integers.
    ASSERT_EQ(cuTexRefSetFormat(nodes, CU_AD_FORMAT_FLOAT, 4), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetFormat(references, CU_AD_FORMAT_UNSIGNED_INT32, 1), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetFormat(primitives, CU_AD_FORMAT_FLOAT, 4), CUDA_SUCCESS);

    // Two hierarchies of the same bytes: a root whose first child is a second node (a wide node
    // each, the inner one an instance root), and a root of two empty leaves.
    Bvh::VNode nested[2], flat[2];
    const Aabb box{{0, 0, 0}, {1, 1, 1}};
    // Three nodes are filled. flat[1] is there to give both arrays the same number of bytes, and
    // no child of flat[0] leads to it.
    for (Bvh::VNode* node : {&nested[0], &nested[1], &flat[0]})
    {
        Bvh::setChildBox(*node, 0, box);
        Bvh::setChildBox(*node, 1, box);
        // ~0 is the complement of index 0, so these children are leaves that start at the first
        // reference, which holds the marker for an empty child.
        node->child[0] = node->child[1] = ~0;
    }
    // Children are addressed in texels of four floats: a node is 64 bytes, or 4 texels, so the
    // second node starts at 4.
    nested[0].child[0] = 4;
    nested[1].instanceSlot = 0;
    const std::uint32_t leaves[2] = {Bvh::emptyChild, Bvh::emptyChild};
    // Twelve floats are three texels of zeros. The leaves are empty, so they just have to be
    // bound.
    const float records[12] = {};
    CUdeviceptr output = 0, nodeMemory = 0, referenceMemory = 0, primitiveMemory = 0;
    ASSERT_EQ(cuMemAlloc(&output, 16), CUDA_SUCCESS);
    ASSERT_EQ(cuMemAlloc(&nodeMemory, sizeof nested), CUDA_SUCCESS);
    ASSERT_EQ(cuMemAlloc(&referenceMemory, sizeof leaves), CUDA_SUCCESS);
    ASSERT_EQ(cuMemAlloc(&primitiveMemory, sizeof records), CUDA_SUCCESS);
    ASSERT_EQ(cuMemcpyHtoD(referenceMemory, leaves, sizeof leaves), CUDA_SUCCESS);
    ASSERT_EQ(cuMemcpyHtoD(primitiveMemory, records, sizeof records), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetAddress(nullptr, references, referenceMemory, sizeof leaves), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetAddress(nullptr, primitives, primitiveMemory, sizeof records), CUDA_SUCCESS);

    // The layout's address and node count as a launch sees them.
    auto handed = [&] {
        // The declaration has two arguments of 8 bytes and the kernel reads the first; the output
        // is repeated to fill the second.
        void* arguments[] = {&output, &output};
        EXPECT_EQ(cuLaunchKernel(probing.probe, 2, 1, 1, 1, 1, 1, 0, nullptr, arguments, nullptr), CUDA_SUCCESS);
        std::uint64_t seen[2] = {};
        // Copying back to the host waits for the launch before it, so no separate synchronisation
        // is needed to see its words.
        EXPECT_EQ(cuMemcpyDtoH(seen, output, sizeof seen), CUDA_SUCCESS);
        return std::pair<std::uint64_t, std::uint64_t>(seen[0], seen[1]);
    };
    // The references and primitives are bound at this point and the nodes are not.
    EXPECT_EQ(handed().first, 0u) << "no hierarchy bound";
    ASSERT_EQ(cuMemcpyHtoD(nodeMemory, nested, sizeof nested), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetAddress(nullptr, nodes, nodeMemory, sizeof nested), CUDA_SUCCESS);
    const std::pair<std::uint64_t, std::uint64_t> first = handed();
    EXPECT_NE(first.first, 0u);
    EXPECT_EQ(first.second, 2u);
    // Compares the address as well as the count, so a second layout of equal size would not pass
    // for the first.
    EXPECT_EQ(handed(), first) << "kept while the memory is not written";

    // Rewritten in place, as an upload of the same size does: laid out again.
    ASSERT_EQ(cuMemcpyHtoD(nodeMemory, flat, sizeof flat), CUDA_SUCCESS);
    // The binding was not touched, only the bytes behind it, so the driver must notice the write.
    // The count falls from 2 to 1 and returns to 2 with the nested nodes. The address is not
    // compared, as a new layout may land where the old one was.
    EXPECT_EQ(handed().second, 1u);
    ASSERT_EQ(cuMemcpyHtoD(nodeMemory, nested, sizeof nested), CUDA_SUCCESS);
    EXPECT_EQ(handed().second, 2u);
    // An address and size of 0 unbind the reference.
    ASSERT_EQ(cuTexRefSetAddress(nullptr, primitives, 0, 0), CUDA_SUCCESS);
    EXPECT_EQ(handed().first, 0u) << "a hierarchy without its primitives has no layout";

    for (CUdeviceptr memory : {output, nodeMemory, referenceMemory, primitiveMemory})
        EXPECT_EQ(cuMemFree(memory), CUDA_SUCCESS);
}

namespace standInTest {
// Its third block cannot get the memory it needs.
void probeOutOfMemory(cudaStandIn::BlockContext& block, void* const*)
{
    // Of the launch's 64 blocks just this one throws, so the others run normally around the
    // failure.
    if (block.blockIdx.x == 2)
        throw std::bad_alloc();
}
} // namespace standInTest

// A block whose memory runs out fails its launch as a faulting kernel does, sticky on the context;
// nothing leaves the driver thrown, and another context launches on.
TEST_F(StandInDriverTest, ABlockThatRunsOutOfMemoryFailsItsLaunch)
{
    {
        // The inner scope ends the first probe, its context and its borrowed entry before the
        // second probe borrows the same entry.
        ProbeModule probing({probeEntry, {}, {0, 0, 0}, 0, probeOutOfMemory});
        ASSERT_TRUE(probing.ready);
        // The kernel declares no arguments, so a null argument array is valid here. The launch
        // reports success; the exception thrown in a block comes out as an error of the
        // synchronisation.
        ASSERT_EQ(cuLaunchKernel(probing.probe, 64, 1, 1, 1, 1, 1, 0, nullptr, nullptr, nullptr), CUDA_SUCCESS);
        EXPECT_EQ(cuCtxSynchronize(), CUDA_ERROR_LAUNCH_FAILED);
        // The failed context would refuse the unload and trip the destructor's check. With the
        // handle cleared the destructor goes on to destroy the context, which frees the module.
        probing.module = nullptr;
    }
    // A new context with a kernel that works: the failure belonged to the old context and not to
    // the driver or its threads.
    ProbeModule again({probeEntry, {8, 8}, {0, 0, 0}, 0, probeName});
    ASSERT_TRUE(again.ready);
    const char* name = "floatdata_tex";
    std::uint64_t global = 0;
    void* arguments[] = {&name, &global};
    ASSERT_EQ(cuLaunchKernel(again.probe, 4, 1, 1, 1, 1, 1, 0, nullptr, arguments, nullptr), CUDA_SUCCESS);
    EXPECT_EQ(cuCtxSynchronize(), CUDA_SUCCESS);
}

// A misspelt name in a kernel must not pass as an empty texture. The launch fails, and one log
// line gives the name and says whether a global or a texture reference was asked for.
TEST_F(StandInDriverTest, AKernelThatAsksForANameTheModuleDoesNotDeclareFailsItsLaunchWithALine)
{
    const struct
    {
        const char* name;
        // Chooses the kind of lookup; it becomes the kernel's second argument, 1 for a global and
        // 0 for a texture reference.
        bool global;
        bool declared;
    } cases[] = {
        {"floatdata_tex", false, true},
        {"floatdata_txe", false, false},
        {"image_texture_32RGBA_143", false, true},
        // One past the last slot of its kind.
        {"image_texture_32RGBA_144", false, false},
        {"cuParams", true, true},
        {"cuParms", true, false},
        {"", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the lines of the case before, so the counts below belong to this case.
        clearLines();
        // Each case needs a context of its own, since one undeclared name makes the context
        // unusable for the next.
        ProbeModule probing({probeEntry, {8, 8}, {0, 0, 0}, 0, probeName});
        ASSERT_TRUE(probing.ready);
        const char* name = c.name;
        std::uint64_t global = c.global ? 1 : 0;
        void* arguments[] = {&name, &global};
        // Every block asks: the log says it once.
        ASSERT_EQ(cuLaunchKernel(probing.probe, 4, 1, 1, 1, 1, 1, 0, nullptr, arguments, nullptr), CUDA_SUCCESS);
        // The quotes are part of the search, so a name does not match inside a longer one.
        const std::string quoted = "'" + std::string(c.name) + "'";
        if (c.declared)
        {
            EXPECT_EQ(cuCtxSynchronize(), CUDA_SUCCESS);
            EXPECT_EQ(countLinesContaining(quoted), 0);
            continue;
        }
        EXPECT_EQ(cuCtxSynchronize(), CUDA_ERROR_LAUNCH_FAILED);
        const std::vector<std::string> reported = linesContaining(quoted);
        // Four blocks asked for the same missing name and one line came of it.
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_NE(reported[0].find(c.global ? "global" : "texture reference"), std::string::npos) << reported[0];
        // The failed context refuses the unload; its destruction frees the module.
        probing.module = nullptr;
    }
}

namespace standInTest {

// Reports how many elements a kernel finds in "matindex_tex" (argument 1 zero) or "bvh_tex", and
// whether it found the texture at all, as the kernels read them.
void probeElements(cudaStandIn::BlockContext& block, void* const* arguments)
{
    std::uint64_t* out = block.deviceArray<std::uint64_t>(cudaStandIn::argument<CUdeviceptr>(arguments, 0), 2);
    if (out == nullptr)
        return;
    // linearElements fills in the count. It is reported apart from the pointer, so the tests can
    // tell a texture that was not usable from one with few elements.
    std::size_t count = 0;
    // The two branches return pointers to different element types; the casts to const void* give
    // the conditional one common type.
    const void* found =
        cudaStandIn::argument<std::uint64_t>(arguments, 1) == 0
            ? static_cast<const void*>(cudaStandIn::linearElements<dataTexture::materialIndices>(
                  &block.texture(dataTexture::materialIndices), count))
            : static_cast<const void*>(
                  cudaStandIn::linearElements<dataTexture::bvhNodes>(&block.texture(dataTexture::bvhNodes), count));
    out[0] = count;
    out[1] = found != nullptr ? 1 : 0;
}

} // namespace standInTest

// The kernels read a data texture in the elements its slot declares; memory bound with other
// texels, or ending inside an element, gives a line once for what it holds, not silence.
TEST_F(StandInDriverTest, ADataTextureBoundOtherwiseThanDeclaredIsToldOnceForWhatItHolds)
{
    // Each row binds one texture and says what a kernel then sees. Six bytes hold 3 ushorts, 128
    // bytes hold 2 nodes of 64, and 96 bytes hold 1 node with 32 bytes left over. Texels of
    // another type give no elements at all.
    const struct
    {
        const char* name;
        CUarray_format format;
        unsigned channels;
        std::size_t bytes;
        std::uint64_t elements;
        // False just for the wrong texel type. Memory that ends inside an element is still found,
        // with its whole elements.
        bool found;
        std::vector<const char*> told; // parts of the one line, or none
    } cases[] = {
        {"matindex_tex", CU_AD_FORMAT_UNSIGNED_INT16, 1, 6, 3, true, {}},
        {"matindex_tex",
         CU_AD_FORMAT_UNSIGNED_INT32,
         1,
         8,
         0,
         false,
         {"'matindex_tex' (data13) is bound to linear memory of uint texels of 1 channel(s)",
          "where the kernels read ushort texels in linear memory"}},
        {"bvh_tex", CU_AD_FORMAT_FLOAT, 4, 128, 2, true, {}},
        {"bvh_tex",
         CU_AD_FORMAT_FLOAT,
         4,
         96,
         1,
         true,
         {"'bvh_tex' (data2) ends inside an element: its 96 bytes hold 1 whole element(s) of 64 bytes",
          "leave out the 32 bytes after them"}},
        {"bvh_tex",
         CU_AD_FORMAT_UNSIGNED_INT16,
         4,
         128,
         0,
         false,
         {"'bvh_tex' (data2) is bound to linear memory of ushort texels of 4 channel(s)",
          "where the kernels read float4 texels"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.bytes) + " bytes");
        clearLines();
        ProbeModule probing({probeEntry, {8, 8}, {0, 0, 0}, 0, probeElements});
        ASSERT_TRUE(probing.ready);
        CUtexref texture = nullptr;
        ASSERT_EQ(cuModuleGetTexRef(&texture, probing.module, c.name), CUDA_SUCCESS);
        CUdeviceptr output = 0, data = 0;
        ASSERT_EQ(cuMemAlloc(&output, 16), CUDA_SUCCESS);
        ASSERT_EQ(cuMemAlloc(&data, c.bytes), CUDA_SUCCESS);
        // The contents do not matter to the check, which looks at format and size.
        const std::vector<unsigned char> zeros(c.bytes, 0);
        ASSERT_EQ(cuMemcpyHtoD(data, zeros.data(), c.bytes), CUDA_SUCCESS);
        ASSERT_EQ(cuTexRefSetFormat(texture, c.format, int(c.channels)), CUDA_SUCCESS);
        ASSERT_EQ(cuTexRefSetAddress(nullptr, texture, data, c.bytes), CUDA_SUCCESS);

        // Matches the choice in probeElements: 0 reads matindex_tex, 1 reads bvh_tex.
        std::uint64_t which = std::string(c.name) == "bvh_tex" ? 1 : 0;
        // A mismatch in the binding does not fail the launch: it is expected to run and
        // synchronise in each case, and the log line is the only sign.
        auto launch = [&] {
            void* arguments[] = {&output, &which};
            // Every block reads the texture.
            EXPECT_EQ(cuLaunchKernel(probing.probe, 4, 1, 1, 1, 1, 1, 0, nullptr, arguments, nullptr), CUDA_SUCCESS);
            EXPECT_EQ(cuCtxSynchronize(), CUDA_SUCCESS);
            // Starts at 9, which no case expects, so output that was never written cannot pass for
            // a result.
            std::uint64_t read[2] = {9, 9};
            EXPECT_EQ(cuMemcpyDtoH(read, output, sizeof read), CUDA_SUCCESS);
            EXPECT_EQ(read[0], c.elements);
            EXPECT_EQ(read[1] != 0, c.found);
        };
        launch();
        // A second launch on the same binding and the same contents must add no line.
        launch();
        const std::string quoted = "'" + std::string(c.name) + "'";
        const std::vector<std::string> told = linesContaining(quoted);
        if (c.told.empty())
        {
            EXPECT_THAT(told, IsEmpty());
        }
        else
        {
            ASSERT_EQ(told.size(), 1u) << "once over both launches and all their blocks";
            for (const char* part : c.told)
                EXPECT_THAT(told[0], HasSubstr(part));
            // New contents of the same binding are told of again.
            ASSERT_EQ(cuMemcpyHtoD(data, zeros.data(), c.bytes), CUDA_SUCCESS);
            launch();
            EXPECT_EQ(linesContaining(quoted).size(), 2u);
        }
        EXPECT_EQ(cuMemFree(data), CUDA_SUCCESS);
        EXPECT_EQ(cuMemFree(output), CUDA_SUCCESS);
    }
}

// A generation is a number that changes whenever the driver writes the bound memory or array, so
// whatever was derived from the contents can be kept until then. Zero means that writes can happen
// without the driver seeing them. The test checks both directions: each kind of write changes it,
// and reads do not.
TEST_F(StandInDriverTest, EveryWriteToBoundMemoryGivesItANewGeneration)
{
    const ProbeModule probing({probeEntry, {8, 8}, {0, 0, 0}, 0, probeGenerations});
    ASSERT_TRUE(probing.ready);
    CUfunction probe = probing.probe;
    CUtexref floats = probing.floats, rgba = probing.rgba;
    // The other reference needs no format here, as it takes the format of the array it is bound
    // to.
    ASSERT_EQ(cuTexRefSetFormat(floats, CU_AD_FORMAT_FLOAT, 1), CUDA_SUCCESS);

    CUdeviceptr output = 0, data = 0, other = 0;
    ASSERT_EQ(cuMemAlloc(&output, 16), CUDA_SUCCESS);
    ASSERT_EQ(cuMemAlloc(&data, 16), CUDA_SUCCESS);
    ASSERT_EQ(cuMemAlloc(&other, 16), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetAddress(nullptr, floats, data, 16), CUDA_SUCCESS);
    CUarray array = nullptr;
    const CUDA_ARRAY_DESCRIPTOR descriptor{2, 2, CU_AD_FORMAT_FLOAT, 1};
    ASSERT_EQ(cuArrayCreate(&array, &descriptor), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetArray(rgba, array, CU_TRSA_OVERRIDE_FORMAT), CUDA_SUCCESS);

    // The generations of the bound memory and array, as a launch that writes `touched` sees them.
    auto generations = [&](CUdeviceptr touched = 0) {
        void* arguments[] = {&output, &touched};
        EXPECT_EQ(cuLaunchKernel(probe, 1, 1, 1, 1, 1, 1, 0, nullptr, arguments, nullptr), CUDA_SUCCESS);
        std::uint64_t seen[2] = {};
        EXPECT_EQ(cuMemcpyDtoH(seen, output, sizeof seen), CUDA_SUCCESS);
        return std::pair<std::uint64_t, std::uint64_t>(seen[0], seen[1]);
    };
    std::pair<std::uint64_t, std::uint64_t> before = generations();
    EXPECT_NE(before.first, 0u) << "a fresh allocation has a generation";
    EXPECT_NE(before.second, 0u) << "so has a fresh array";
    // Two observing launches in a row must agree, or the comparisons in the loop below would prove
    // nothing.
    EXPECT_EQ(generations(), before) << "reading through a texture writes nothing";

    const float values[4] = {1, 2, 3, 4};
    float back[4] = {};
    const struct
    {
        // Each row holds a write and says whether the generation of the memory and of the array
        // should change. A row with one true flag also checks that the write leaves the other one
        // alone.
        const char* write;
        std::function<void()> run;
        bool memory, array;
    } cases[] = {
        {"nothing (reads only)", [&] {
             EXPECT_EQ(cuMemcpyDtoH(back, data, sizeof back), CUDA_SUCCESS);
             // Reads the bound memory and writes `other`, which is not bound, so neither
             // generation may move.
             EXPECT_EQ(cuMemcpyDtoD(other, data, 16), CUDA_SUCCESS);
         }, false, false},
        {"cuMemcpyHtoD", [&] { EXPECT_EQ(cuMemcpyHtoD(data, values, sizeof values), CUDA_SUCCESS); }, true, false},
        {"cuMemcpyHtoD inside the allocation",
         [&] { EXPECT_EQ(cuMemcpyHtoD(data + 8, values, 8), CUDA_SUCCESS); }, true, false},
        {"cuMemcpyDtoD", [&] { EXPECT_EQ(cuMemcpyDtoD(data, other, 16), CUDA_SUCCESS); }, true, false},
        {"cuMemsetD8", [&] { EXPECT_EQ(cuMemsetD8(data + 4, 0, 4), CUDA_SUCCESS); }, true, false},
        {"cuMemsetD2D8", [&] { EXPECT_EQ(cuMemsetD2D8(data, 8, 0, 4, 2), CUDA_SUCCESS); }, true, false},
        {"cuMemcpy2D from the host", [&] {
             CUDA_MEMCPY2D copy{};
             copy.srcMemoryType = CU_MEMORYTYPE_HOST;
             copy.srcHost = values;
             copy.srcPitch = 8;
             copy.dstMemoryType = CU_MEMORYTYPE_DEVICE;
             copy.dstDevice = data;
             copy.dstPitch = 8;
             copy.WidthInBytes = 8;
             // Two rows of 8 bytes fill the 16 bytes of the allocation.
             copy.Height = 2;
             EXPECT_EQ(cuMemcpy2D(&copy), CUDA_SUCCESS);
         }, true, false},
        {"cuMemcpy2D from memory to the array", [&] {
             CUDA_MEMCPY2D copy{};
             copy.srcMemoryType = CU_MEMORYTYPE_DEVICE;
             copy.srcDevice = data;
             copy.srcPitch = 8;
             copy.dstMemoryType = CU_MEMORYTYPE_ARRAY;
             copy.dstArray = array;
             // A row of the 2 x 2 float array is 8 bytes. Here the bound memory is the source, so
             // only the array may change.
             copy.WidthInBytes = 8;
             copy.Height = 2;
             EXPECT_EQ(cuMemcpy2D(&copy), CUDA_SUCCESS);
         }, false, true},
        {"cuMemcpyHtoA", [&] { EXPECT_EQ(cuMemcpyHtoA(array, 4, values, 4), CUDA_SUCCESS); }, false, true},
        {"a kernel handed the address", [&] { generations(data); }, true, false},
        {"a kernel handed another address", [&] { generations(other); }, false, false},
    };
    for (const auto& c : cases)
    {
        // For the kernel rows this is a launch as well. It reports the generations as it found
        // them, so the effect of its own write is seen by the observing launch that follows.
        c.run();
        const std::pair<std::uint64_t, std::uint64_t> after = generations();
        // Compares two bools, so a generation that moves without reason fails just like one that
        // stays put.
        EXPECT_EQ(after.first != before.first, c.memory) << c.write;
        EXPECT_EQ(after.second != before.second, c.array) << c.write;
        // Each row is measured against the state the row before it left behind.
        before = after;
    }

    // Memory freed and allocated again, wherever it lands, never has a generation it had before.
    std::set<std::uint64_t> seen{before.first, before.second};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ(cuMemFree(data), CUDA_SUCCESS);
        // The allocator may hand out the same address again, so an address alone cannot tell new
        // memory from old; the generation has to.
        ASSERT_EQ(cuMemAlloc(&data, 16), CUDA_SUCCESS);
        ASSERT_EQ(cuTexRefSetAddress(nullptr, floats, data, 16), CUDA_SUCCESS);
        ASSERT_EQ(cuArrayDestroy(array), CUDA_SUCCESS);
        ASSERT_EQ(cuArrayCreate(&array, &descriptor), CUDA_SUCCESS);
        ASSERT_EQ(cuTexRefSetArray(rgba, array, CU_TRSA_OVERRIDE_FORMAT), CUDA_SUCCESS);
        const std::pair<std::uint64_t, std::uint64_t> fresh = generations();
        EXPECT_TRUE(seen.insert(fresh.first).second) << "allocation " << i;
        // Memory and arrays go into one set, so their numbers may not collide with each other
        // either.
        EXPECT_TRUE(seen.insert(fresh.second).second) << "array " << i;
    }

    // The host writes registered memory, and kernels module globals, without the driver: their
    // generation is not known.
    CUdeviceptr params = 0;
    size_t bytes = 0;
    ASSERT_EQ(cuModuleGetGlobal(&params, &bytes, probing.module, "cuParams"), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetAddress(nullptr, floats, params, 16), CUDA_SUCCESS);
    EXPECT_EQ(generations().first, 0u) << "a module global";
    std::vector<float> host(64);
    CUdeviceptr mapped = 0;
    // Registered without the read-only flag, so the host may change the bytes at any time.
    ASSERT_EQ(cuMemHostRegister(host.data(), host.size() * sizeof(float), 0), CUDA_SUCCESS);
    ASSERT_EQ(cuMemHostGetDevicePointer(&mapped, host.data(), 0), CUDA_SUCCESS);
    ASSERT_EQ(cuTexRefSetAddress(nullptr, floats, mapped, 16), CUDA_SUCCESS);
    EXPECT_EQ(generations().first, 0u) << "registered host memory";
    // Even a copy that the driver makes itself gives the memory no generation, since the host can
    // still write between two launches.
    ASSERT_EQ(cuMemcpyHtoD(mapped, values, sizeof values), CUDA_SUCCESS);
    EXPECT_EQ(generations().first, 0u) << "registered host memory after a copy";
    // Moves the reference back to ordinary memory before the registration it points at is
    // withdrawn.
    ASSERT_EQ(cuTexRefSetAddress(nullptr, floats, data, 16), CUDA_SUCCESS);
    EXPECT_EQ(cuMemHostUnregister(host.data()), CUDA_SUCCESS);

    EXPECT_EQ(cuMemFree(output), CUDA_SUCCESS);
    EXPECT_EQ(cuMemFree(data), CUDA_SUCCESS);
    EXPECT_EQ(cuMemFree(other), CUDA_SUCCESS);
    EXPECT_EQ(cuArrayDestroy(array), CUDA_SUCCESS);
}

// The read-only flag promises that the bytes stay unchanged while registered, so such memory does
// get a generation, unlike a plain registration. Registering again starts a new one, because the
// host may have written in between.
TEST_F(StandInDriverTest, AReadOnlyRegistrationHasAGenerationOfItsOwnUntilRegisteredAgain)
{
    const ProbeModule probing({probeEntry, {8, 8}, {0, 0, 0}, 0, probeGenerations});
    ASSERT_TRUE(probing.ready);
    CUfunction probe = probing.probe;
    CUtexref floats = probing.floats;
    ASSERT_EQ(cuTexRefSetFormat(floats, CU_AD_FORMAT_FLOAT, 1), CUDA_SUCCESS);
    CUdeviceptr output = 0;
    ASSERT_EQ(cuMemAlloc(&output, 16), CUDA_SUCCESS);
    // Passes no second buffer, so the launch writes only the output, and returns the generation of
    // `floatdata_tex` alone; the other reference is not bound in this test.
    const auto generation = [&] {
        CUdeviceptr touched = 0;
        void* arguments[] = {&output, &touched};
        EXPECT_EQ(cuLaunchKernel(probe, 1, 1, 1, 1, 1, 1, 0, nullptr, arguments, nullptr), CUDA_SUCCESS);
        std::uint64_t seen[2] = {};
        EXPECT_EQ(cuMemcpyDtoH(seen, output, sizeof seen), CUDA_SUCCESS);
        return seen[0];
    };

    // The same host bytes registered again, each time read-only, never show a generation twice.
    std::vector<float> host(64, 1.0f);
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 3; ++i)
    {
        // Asked for anew in each round, as the pointer belongs to the registration just made.
        CUdeviceptr mapped = 0;
        ASSERT_EQ(cuMemHostRegister(host.data(), host.size() * sizeof(float),
                                    CU_MEMHOSTREGISTER_DEVICEMAP | CU_MEMHOSTREGISTER_READ_ONLY),
                  CUDA_SUCCESS);
        ASSERT_EQ(cuMemHostGetDevicePointer(&mapped, host.data(), 0), CUDA_SUCCESS);
        ASSERT_EQ(cuTexRefSetAddress(nullptr, floats, mapped, 16), CUDA_SUCCESS);
        const std::uint64_t registered = generation();
        EXPECT_NE(registered, 0u) << i;
        EXPECT_TRUE(seen.insert(registered).second) << i;
        EXPECT_EQ(generation(), registered) << "reading keeps it";
        // A write the driver makes still changes it.
        const float value = 2.0f;
        // Byte 4 lies inside the 16 bytes that are bound. The flag limits what kernels may do; a
        // copy through the driver still goes through and is counted.
        ASSERT_EQ(cuMemcpyHtoD(mapped + 4, &value, sizeof value), CUDA_SUCCESS);
        const std::uint64_t written = generation();
        EXPECT_NE(written, registered) << i;
        // Registration and write each add a number, so after three rounds the set holds six
        // different ones.
        EXPECT_TRUE(seen.insert(written).second) << i;
        // Unbound before the registration ends, so the reference is not left pointing at withdrawn
        // memory.
        ASSERT_EQ(cuTexRefSetAddress(nullptr, floats, 0, 0), CUDA_SUCCESS);
        ASSERT_EQ(cuMemHostUnregister(host.data()), CUDA_SUCCESS);
    }
    EXPECT_EQ(cuMemFree(output), CUDA_SUCCESS);
}

// Lookups that succeeded in earlier launches must not be remembered past a free. A kernel that
// asks for freed memory as an array fails its launch, whereas a texture read of freed memory gives
// zeros and succeeds.
TEST_F(StandInDriverTest, MemoryThatEarlierLaunchesWroteFailsTheLaunchOnceFreed)
{
    // With one thread every block runs on the caller, whose earlier launches found the memory.
    for (const unsigned workers : {1u, 4u})
    {
        SCOPED_TRACE(workers);
        // Set before the probe creates its context, so all launches of this round run with that
        // number of threads.
        cudaStandIn::setWorkersPerDevice(workers);
        ProbeModule probing({probeEntry, {8, 8}, {0, 0, 0}, 0, probeGenerations});
        ASSERT_TRUE(probing.ready);
        CUdeviceptr output = 0, written = 0;
        ASSERT_EQ(cuMemAlloc(&output, 16), CUDA_SUCCESS);
        ASSERT_EQ(cuMemAlloc(&written, 16), CUDA_SUCCESS);
        // The second argument is the buffer that probeGenerations takes as one it writes, so each
        // block looks up both addresses.
        void* arguments[] = {&output, &written};
        // Many blocks, so that every worker that joins takes several and finds both buffers.
        for (int launch = 0; launch < 3; ++launch)
        {
            ASSERT_EQ(cuLaunchKernel(probing.probe, 64, 1, 1, 1, 1, 1, 0, nullptr, arguments, nullptr), CUDA_SUCCESS);
            EXPECT_EQ(cuCtxSynchronize(), CUDA_SUCCESS);
        }
        // Only the second buffer goes. The output stays valid, so the failure below can come only
        // from the stale address still in the arguments.
        ASSERT_EQ(cuMemFree(written), CUDA_SUCCESS);
        // The launch itself is accepted, because the driver does not know which of the 8-byte
        // arguments are pointers; the blocks find out when they ask for the array.
        ASSERT_EQ(cuLaunchKernel(probing.probe, 64, 1, 1, 1, 1, 1, 0, nullptr, arguments, nullptr), CUDA_SUCCESS);
        EXPECT_EQ(cuCtxSynchronize(), CUDA_ERROR_LAUNCH_FAILED);
        // The failed context refuses the unload; its destruction frees the module and the rest.
        probing.module = nullptr;
    }
}

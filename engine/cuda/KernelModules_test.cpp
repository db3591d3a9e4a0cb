// The kernel modules of the built resource data file on the CPU driver: each loads with its
// model and image slots, and the prefix-sum kernels compute what a plain scan computes, also
// with two devices launching at once.
#include "base/FileName.h"
#include "base/ResourceData.h"
#include "cuda/CudaDevice.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/TextureReference.h"
#include "cuda/standin/CudaDriver.h"

#include <numeric>
#include <set>
#include <random>
#include <thread>

using ::testing::HasSubstr;

namespace kernelModulesTest {

// Indexed by kernel slot, as ten times the major plus the minor compute version: 35 is 3.5. The
// order must follow the slots, and the loading test needs one element for each of them.
const std::uint32_t slotModels[] = {20, 21, 30, 35, 50, 52};

// Exclusive prefix sum in place over count 32-bit floats, in blocks of 256, with the block
// sums in the scratch at sumsOffset: the launch sequence of the kernel set's prefix sum.
bool prefixSum(CudaDevice& device, KernelEntry& scan, KernelEntry& offsets, std::uint64_t data, std::uint64_t count,
               const DeviceMemory& scratch, std::uint64_t sumsOffset)
{
    // Rounded up, so a partly filled block counts as a whole one: 257 values need 2 blocks. The
    // data buffer must therefore extend to the end of its last block.
    const auto blocks = static_cast<std::uint32_t>((count + 255) / 256);
    std::uint64_t sums = scratch.ptr + sumsOffset;
    // These point at local variables, which stay in place for both launches that use them.
    void* arguments[] = {&sums, &data};
    if (!device.launchKernel(scan, blocks, 128, 1024, arguments, true))
        return false;
    // A single block has nothing before it, so its own scan is already the full result; this also
    // ends the recursion.
    if (count <= 256)
        return true;
    // The next level starts at the next multiple of 1024 bytes: 65537 values give 257 sums, 1028
    // bytes, so the following sums start 2048 further on. The block sums must be scanned before
    // the second kernel runs, because it adds to each block the total of all blocks before it.
    const std::uint64_t nextOffset = sumsOffset + (std::uint64_t{blocks} * 4 + 1023) / 1024 * 1024;
    return prefixSum(device, scan, offsets, sums, blocks, scratch, nextOffset) &&
           device.launchKernel(offsets, blocks, 128, 0, arguments, true);
}

// Adds up the block sums of each level, padded to 256 floats, plus one float for the last level.
// For 257 values that is 256 * 4 + 4 = 1028 bytes; for 65537 it is (512 + 256) * 4 + 4 = 3076,
// which matches the offsets that prefixSum reaches.
std::uint64_t scratchSize(std::uint64_t count)
{
    std::uint64_t levels = 0;
    while (count > 256)
    {
        count = (count + 255) / 256;
        levels += (count + 255) / 256 * 256;
    }
    return levels * 4 + 4;
}

// Small integers keep every float sum exact, whatever the order of the additions.
std::vector<float> sampleValues(std::size_t count, unsigned seed)
{
    // A fixed seed makes a failure repeatable. With values up to 9, even 200000 of them sum to at
    // most 1800000, below the 2^24 up to which a float holds every integer.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<float> values(count);
    for (float& value : values)
        value = static_cast<float>(pick(random));
    return values;
}

std::vector<float> plainExclusiveScan(const std::vector<float>& values)
{
    std::vector<float> sums(values.size());
    float running = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // Stored before the addition, which makes the scan exclusive: 3, 1, 4 gives 0, 3, 4.
        sums[i] = running;
        running += values[i];
    }
    return sums;
}

// Scans count values on the device, padded to whole blocks, and reads the first count back.
std::vector<float> deviceScan(CudaDevice& device, const std::vector<float>& values)
{
    KernelEntry scan{"do_cumsum_scan_blocks", "cumsum_scan"};
    KernelEntry offsets{"do_cumsum_add_offsets", "cumsum_offs"};
    // An empty result cannot equal the scan of a non-empty input, so a missing kernel shows up as
    // a mismatch in the tests.
    if (!device.initKernel(scan) || !device.initKernel(offsets))
        return {};
    std::vector<float> padded = values;
    // The kernels work on whole blocks, so 1000 values become 1024. Zeros at the end do not change
    // the sums before them.
    padded.resize((values.size() + 255) / 256 * 256, 0.0f);
    DeviceMemory data, scratch;
    std::vector<float> result;
    if (device.uploadMemory(data, padded.data(), padded.size() * 4) &&
        device.uploadMemory(scratch, nullptr, scratchSize(values.size()) + 4096) &&
        device.clearMemory(scratch) &&
        prefixSum(device, scan, offsets, data.ptr, values.size(), scratch, 0))
    {
        result.resize(padded.size());
        if (!device.copyMemory(result.data(), data, false))
            result.clear();
        result.resize(values.size());
    }
    // A failed step in the chain above skips the rest of it and still arrives here, so both
    // buffers are released either way.
    device.freeMemory(data);
    device.freeMemory(scratch);
    return result;
}

} // namespace kernelModulesTest

using namespace kernelModulesTest;

// Keeps the resource data loaded for the length of each test, since the kernel images are taken
// from its slots.
class KernelModulesTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        std::string errorText;
        ASSERT_TRUE(loadResourceData(errorText, FileName(ZIZUZA_BINARY_DIR "/bin"))) << errorText;
    }

    void TearDown() override
    {
        releaseResourceData();
        cudaTest::DriverTest::TearDown();
    }

    static const void* slotImage(int index) { return resourceSlots[ResourceSlot::firstKernel + index].data; }
};

TEST_F(KernelModulesTest, EverySlotLoadsOnItsOwnModelWithItsImageSlots)
{
    for (int index = 0; index < ResourceSlot::kernelCount; ++index)
    {
        const std::uint32_t model = slotModels[index];
        cudaStandIn::reset();
        cudaStandIn::DeviceConfig config = cudaStandIn::defaultDevice();
        // Gives the single device exactly the version of the slot under test: 35 becomes major 3
        // and minor 5.
        config.computeMajor = static_cast<int>(model / 10);
        config.computeMinor = static_cast<int>(model % 10);
        cudaStandIn::setDevices({config});
        ASSERT_TRUE(initCudaDriver());
        cudaTest::BoundDevice bound(0, 0);
        ASSERT_TRUE(bound.device.bindToThread());
        ASSERT_TRUE(bound.device.loadModule(slotImage(index))) << model;
        EXPECT_THAT(cudaStandIn::calls("cuModuleLoadData").back().arguments,
                    HasSubstr("computeModel=" + std::to_string(model)));

        // Models below 3.0 have fewer image slots. Names count from 0, so finding _63 and missing
        // _64 pins the number at 64; from 3.0 on the last one is _143.
        const bool below30 = model < 30;
        const struct
        {
            const char* lastDeclared;
            const char* firstMissing;
        } kinds[] = {
            {below30 ? "image_texture_32RGBA_63" : "image_texture_32RGBA_143",
             below30 ? "image_texture_32RGBA_64" : "image_texture_32RGBA_144"},
            {below30 ? "image_texture_8Y_31" : "image_texture_8Y_67", below30 ? "image_texture_8Y_32" : "image_texture_8Y_68"},
            {below30 ? "image_texture_64RGBA_3" : "image_texture_64RGBA_9",
             below30 ? "image_texture_64RGBA_4" : "image_texture_64RGBA_10"},
            {below30 ? "image_texture_16Y_3" : "image_texture_16Y_9", below30 ? "image_texture_16Y_4" : "image_texture_16Y_10"},
        };
        for (const auto& kind : kinds)
        {
            const TextureReference declared(kind.lastDeclared, "last", "uchar4", false, 2, 1);
            const TextureReference missing(kind.firstMissing, "missing", "uchar4", false, 2, 1);
            TextureBinding declaredBinding(declared), missingBinding(missing);
            EXPECT_TRUE(bound.device.initTexture(declaredBinding)) << model << " " << kind.lastDeclared;
            EXPECT_FALSE(bound.device.initTexture(missingBinding)) << model << " " << kind.firstMissing;
        }
        for (const char* name : {"cuParams", "cuImagerParams", "cu_cam", "cu_environment", "cu_sunsky", "cu_aabb",
                                 "TRANSFER_X", "TRANSFER_Y", "TRANSFER_Z", "WHITE", "CYAN", "MAGENTA", "YELLOW", "RED",
                                 "GREEN", "BLUE"})
        {
            ModuleGlobal global{name, name};
            EXPECT_TRUE(bound.device.initGlobal(global)) << model << " " << name;
        }
    }
}

TEST_F(KernelModulesTest, APlusOneModelRunsTheBaseBinaryOfItsMajor)
{
    cudaStandIn::DeviceConfig config = cudaStandIn::defaultDevice();
    config.computeMajor = 5;
    config.computeMinor = 3;
    cudaStandIn::setDevices({config});
    ASSERT_TRUE(initCudaDriver());
    cudaTest::BoundDevice bound(0, 2);
    ASSERT_TRUE(bound.device.bindToThread());
    // Slot 2 holds the 3.0 model, whose major differs from the device's 5.3, so it is refused.
    // Slot 4 holds 5.0 and loads, although the minor versions differ.
    EXPECT_FALSE(bound.device.loadModule(slotImage(2))) << "3.0 on a 5.3 device";
    EXPECT_EQ(countLinesContaining("CUDA error 209 on device 2: No kernel image available"), 1);
    EXPECT_TRUE(bound.device.loadModule(slotImage(4)));
}

TEST_F(KernelModulesTest, PrefixSumsEqualAPlainExclusiveScan)
{
    ASSERT_TRUE(initCudaDriver());
    cudaTest::BoundDevice bound;
    ASSERT_TRUE(bound.bindAndLoad(std::string(static_cast<const char*>(slotImage(5)), 20)));
    // Sizes on both sides of each change in depth: up to 256 one scan is enough, 257 to 65536 need
    // the block sums scanned as well, and 65537 makes those sums exceed one block and adds a third
    // level.
    for (std::size_t count : {std::size_t{1}, std::size_t{256}, std::size_t{257}, std::size_t{1000},
                              std::size_t{65536}, std::size_t{65537}, std::size_t{200000}})
    {
        const std::vector<float> values = sampleValues(count, static_cast<unsigned>(count));
        EXPECT_EQ(deviceScan(bound.device, values), plainExclusiveScan(values)) << count;
    }
    EXPECT_EQ(scratchSize(256), 4u);
    EXPECT_EQ(scratchSize(257), 1028u);
}

TEST_F(KernelModulesTest, TwoDevicesScanAtOnce)
{
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(0), cudaStandIn::defaultDevice(1)});
    cudaStandIn::setWorkersPerDevice(3);
    ASSERT_TRUE(initCudaDriver());
    // The explicit length copies zero bytes too, instead of ending the string at the first one.
    const std::string image(static_cast<const char*>(slotImage(5)), 20);
    bool matched[2] = {false, false};
    // Each thread creates and binds its own device, so the launches come from the thread that did
    // the binding. A failed load returns early and leaves the thread's matched flag false.
    auto renderThread = [&](int index) {
        cudaTest::BoundDevice bound(index, static_cast<std::uint32_t>(index));
        if (!bound.bindAndLoad(image))
            return;
        bool allMatched = true;
        for (int round = 0; round < 5; ++round)
        {
            // The two threads use different lengths, 70000 and 71000, and different seeds, so
            // results mixed up between the devices would not match.
            const std::vector<float> values = sampleValues(70000 + 1000 * index, static_cast<unsigned>(round + 10 * index));
            allMatched = allMatched && deviceScan(bound.device, values) == plainExclusiveScan(values);
        }
        matched[index] = allMatched;
    };
    // Each thread writes only its own element of matched, and the joins come before the reads, so
    // the flags need no lock.
    std::thread first(renderThread, 0), second(renderThread, 1);
    first.join();
    second.join();
    EXPECT_TRUE(matched[0]);
    EXPECT_TRUE(matched[1]);
    std::set<CUdevice> devices;
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
        devices.insert(launch.device);
    // Matching sums alone would not show that both devices did work; the launch log does.
    EXPECT_EQ(devices, (std::set<CUdevice>{0, 1}));
}

/*
 * Checks how CudaDevice and the driver-level functions behave against a simulated driver that logs
 * its calls and fails on request. A test sets up devices or a fault, runs one operation, then
 * compares the result, the records left behind, the logged driver arguments and the error lines.
 * The log, the error lines and the faults are shared state, so tests clear them after setup and
 * before the step they measure. One group starts the driver itself; the other gets a device
 * already bound to the thread with a module loaded. Two table-driven tests near the end inject
 * failures call by call and compare the lines written.
 */
#include "cuda/CudaDevice.h"

#include "cuda/CudaTestSupport.h"
#include "cuda/TextureReference.h"
#include "cuda/standin/ModuleDescriptor.h"

#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace cudaDeviceTest {

// Encodes a module for compute model 52, which is what the default device reports (major 5, minor
// 2). The image is a temporary string where callers write moduleImage().data(); the pointer lasts
// until the end of that full expression, long enough for one loadModule call but not for keeping.
std::string moduleImage(std::uint32_t model = 52)
{
    return cudaStandIn::encodeModuleDescriptor({model, cudaStandIn::allOptionalEntries});
}

// Reduces the driver log to the argument texts of one call name. An empty result means the call
// was not made since the log was last cleared, which is how the tests prove that a buffer was
// reused.
std::vector<std::string> argumentsOf(const std::string& call)
{
    std::vector<std::string> arguments;
    for (const cudaStandIn::CallRecord& record : cudaStandIn::calls(call))
        arguments.push_back(record.arguments);
    return arguments;
}

// Texels read as raw integer elements. Linear filtering would have to blend them, so this
// reference is the one the filter check must refuse.
const TextureReference elementBytes4("image_texture_32RGBA_0", "bytes", "uchar4", false, 2,
                                     TextureReference::READ_ELEMENT_TYPE);
// The same uchar4 texels, but read as normalised floats, so linear filtering is allowed. Together
// the two references show that the read mode decides, not the texel type alone.
const TextureReference normalisedBytes4("image_texture_32RGBA_1", "unorm", "uchar4", false, 2,
                                        TextureReference::READ_NORMALIZED_FLOAT);
// A one-dimensional float reference, used for linear memory and for one-dimensional arrays.
const TextureReference linearFloats("floatdata_tex", "floats", "float", false, 1, TextureReference::READ_ELEMENT_TYPE);
// Names a symbol the module does not contain, so the lookup fails without an injected fault.
const TextureReference missingReference("no_such_tex", "missing", "float", false, 1, TextureReference::READ_ELEMENT_TYPE);

} // namespace cudaDeviceTest

using namespace cudaDeviceTest;
using cudaTest::BoundDevice;

// Adds no setup of its own: tests here often choose the driver version, the device list or a fault
// before the driver starts, so they call initCudaDriver themselves.
class CudaDriverStartTest : public cudaTest::DriverTest
{
};

TEST_F(CudaDriverStartTest, DriverVersionsBelowSevenAreRefused)
{
    // The shown version is the driver's number divided by ten with the remainder dropped: 6999
    // becomes 699, still below the required 700, while 7000 is the first to be accepted.
    const struct
    {
        int driverVersion;
        bool accepted;
        std::uint32_t shown;
    } cases[] = {{6050, false, 650}, {6999, false, 699}, {7000, true, 700}, {7050, true, 750}, {8000, true, 800}};
    for (const auto& c : cases)
    {
        // Returns the simulated driver to its starting state, so that a version accepted or
        // refused in one case cannot influence the next.
        cudaStandIn::reset();
        cudaStandIn::setDriverVersion(c.driverVersion);
        clearLines();
        EXPECT_EQ(initCudaDriver(), c.accepted) << c.driverVersion;
        EXPECT_EQ(countLinesContaining("CUDA driver version is too low - can't use CUDA"), c.accepted ? 0 : 1)
            << c.driverVersion;
        // The version can still be queried after a refused start: 6050 answers 650 rather than 0.
        EXPECT_EQ(cudaDriverVersion(), c.shown) << c.driverVersion;
    }
    EXPECT_EQ(requiredCudaDriverVersion(), 700u);
}

TEST_F(CudaDriverStartTest, ErrorTextsComeFromTheTable)
{
    // Texts are compared character for character, so any edit to the table's wording, spacing
    // included, fails here.
    EXPECT_STREQ(cudaErrorText(0), "No errors occured.");
    EXPECT_STREQ(cudaErrorText(209), "No kernel image available that is suitable for the device.");
    EXPECT_STREQ(cudaErrorText(705),
                 "::cuCtxDisablePeerAccess() was  trying to disable peer access which has not been enabled yet.");
    // Codes outside the table, negative ones too, get a fallback text, so callers can print the
    // result without checking for null.
    EXPECT_STREQ(cudaErrorText(12345), "Error code unknown.");
    EXPECT_STREQ(cudaErrorText(-1), "Error code unknown.");
}

TEST_F(CudaDriverStartTest, UnsortedHandlesEnumerateSortedAndFailingOrdinalsAreSkipped)
{
    // Ordinals 0, 1 and 2 map to handles 9, 2 and 5. The result must be in handle order, not in
    // the driver's order.
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(9), cudaStandIn::defaultDevice(2), cudaStandIn::defaultDevice(5)});
    ASSERT_TRUE(initCudaDriver());
    EXPECT_THAT(cudaDeviceIds(), ElementsAre(2, 5, 9));

    // The number counts calls from this point, so the second cuDeviceGet fails, which is ordinal 1
    // and handle 2. Enumeration goes on with the rest and leaves 5 and 9. The error line carries
    // the ordinal, because no handle was obtained.
    cudaStandIn::failCall("cuDeviceGet", 2, CUDA_ERROR_INVALID_DEVICE);
    clearLines();
    EXPECT_THAT(cudaDeviceIds(), ElementsAre(5, 9));
    EXPECT_THAT(lines(), ElementsAre(HasSubstr("CUDA error 101 on device 1: The device ordinal supplied"),
                                     HasSubstr("    -> failed to obtain device ID for CUDA device")));
}

TEST_F(CudaDriverStartTest, PropertiesFollowTheDriverAndCoresTheComputeModel)
{
    // Handle 4 with index 0 keeps the two numbers apart. The changed attributes differ from each
    // other, so a property read from the wrong attribute would show.
    cudaStandIn::DeviceConfig config = cudaStandIn::defaultDevice(4);
    config.name = "Test GPU";
    config.totalMemory = 1ull << 33;
    config.attributes[CU_DEVICE_ATTRIBUTE_MULTIPROCESSOR_COUNT] = 12;
    config.attributes[CU_DEVICE_ATTRIBUTE_CLOCK_RATE] = 1100000;
    config.attributes[CU_DEVICE_ATTRIBUTE_KERNEL_EXEC_TIMEOUT] = 1;
    cudaStandIn::setDevices({config});
    ASSERT_TRUE(initCudaDriver());
    {
        CudaDevice device(4, 0);
        EXPECT_EQ(device.name(), "Test GPU");
        EXPECT_EQ(device.computeModel(), 52);
        EXPECT_EQ(device.coresPerMultiprocessor(), 128);
        // The core count is derived, not asked of the driver: 12 multiprocessors times the 128
        // cores that compute model 5.2 stands for, so 1536.
        EXPECT_EQ(device.coreCount(), 12 * 128);
        EXPECT_EQ(device.clockRate(), 1100000);
        EXPECT_EQ(device.totalMemory(), 1ull << 33);
        // Before a context exists the free figure equals the total memory.
        EXPECT_EQ(device.freeMemoryBytes(), 1ull << 33);
        EXPECT_EQ(device.maxBlockDim(2), 64);
        EXPECT_TRUE(device.kernelExecTimeout());
        EXPECT_FALSE(device.hasContext());
    }

    // The minor number matters as well as the major: 2.0 has 32 cores per multiprocessor and 2.1
    // has 48. Models the table does not know, such as 6.1 and 7.0, give 0, and the device's core
    // count then becomes 0 too instead of a guess.
    const struct
    {
        int major, minor;
        std::uint32_t cores;
    } models[] = {{1, 3, 8}, {2, 0, 32}, {2, 1, 48}, {3, 5, 192}, {5, 0, 128}, {6, 1, 0}, {7, 0, 0}};
    for (const auto& m : models)
    {
        EXPECT_EQ(cudaCoresPerMultiprocessor(m.major, m.minor), m.cores) << m.major << "." << m.minor;
        config.computeMajor = m.major;
        config.computeMinor = m.minor;
        // The device list is replaced before the device is built, because the constructor is what
        // reads the properties. For 2.1 the expected count is 12 * 48 = 576.
        cudaStandIn::setDevices({config});
        CudaDevice device(4, 0);
        EXPECT_EQ(device.coreCount(), static_cast<std::int32_t>(12 * m.cores)) << m.major << "." << m.minor;
    }
}

// Gives its tests a started driver and a device with handle 0 and index 3, bound to the test's
// thread and with a module loaded. The numbers differ so that a message printing the handle where
// the index belongs does not pass.
class CudaDeviceTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        ASSERT_TRUE(initCudaDriver());
        bound = std::make_unique<BoundDevice>(0, 3);
        ASSERT_TRUE(bound->bindAndLoad(moduleImage()));
        // Drops what starting, binding and loading wrote, so tests can compare whole logs and line
        // lists with just their own actions.
        cudaStandIn::clearLogs();
        clearLines();
    }

    void TearDown() override
    {
        // The device has to go before the base fixture tears down. Left to the member's own
        // destruction, it would outlive TearDown. Resetting a null pointer is harmless, so this
        // also works when SetUp stopped early.
        bound.reset();
        cudaTest::DriverTest::TearDown();
    }

    // Valid only once SetUp has created the device; it dereferences the pointer unchecked.
    CudaDevice& device() { return bound->device; }

    // Held by pointer because the device reads its properties from the driver when constructed,
    // which has to wait until initCudaDriver has run in SetUp.
    std::unique_ptr<BoundDevice> bound;
};

TEST_F(CudaDeviceTest, PitchedAllocationsAskForRowBytesAndAnAccessSize)
{
    // The row is requested in exact bytes, while the access size is rounded up to 4, 8 or 16, the
    // sizes the driver accepts. With 3-byte elements and width 10 the request is 30 bytes with
    // access size 4; 6 becomes 8 and 12 becomes 16.
    const struct
    {
        std::uint32_t elementSize, width;
        const char* request;
    } cases[] = {
        {16, 1000, "widthInBytes=16000 height=2 elementSizeBytes=16"},
        {3, 10, "widthInBytes=30 height=2 elementSizeBytes=4"},
        {4, 10, "widthInBytes=40 height=2 elementSizeBytes=4"},
        {6, 10, "widthInBytes=60 height=2 elementSizeBytes=8"},
        {12, 10, "widthInBytes=120 height=2 elementSizeBytes=16"},
    };
    for (const auto& c : cases)
    {
        cudaStandIn::clearLogs();
        PitchedDeviceMemory memory = device().allocPitchedMemory(c.elementSize, c.width, 2);
        ASSERT_FALSE(memory.empty());
        EXPECT_THAT(argumentsOf("cuMemAllocPitch"), ElementsAre(HasSubstr(c.request)));
        // Rows are therefore not contiguous on the device: code that steps through rows must use
        // the record's pitch, not element size times width.
        EXPECT_GT(memory.pitch, c.elementSize * c.width) << "the driver's pitch exceeds the row";
        EXPECT_TRUE(device().freePitchedMemory(memory));
    }
    // A zero in any dimension gives an empty record before the driver is reached. The whole log is
    // checked, so not even a refresh of the free memory may happen.
    cudaStandIn::clearLogs();
    EXPECT_TRUE(device().allocPitchedMemory(0, 10, 2).empty());
    EXPECT_TRUE(device().allocPitchedMemory(4, 0, 2).empty());
    EXPECT_TRUE(device().allocPitchedMemory(4, 10, 0).empty());
    EXPECT_TRUE(device().allocMemory(0).empty());
    EXPECT_THAT(cudaStandIn::callLog(), IsEmpty());
}

TEST_F(CudaDeviceTest, PitchedRowUploadsFoldIntoRowsOf32768)
{
    // A row holds 32768 elements, here 131072 bytes, in a pitch of 131328. For 65541 elements the
    // two full rows go in one copy and the remaining 5 elements, 20 bytes, in a second one at row
    // 2. An exact multiple makes no empty second copy, and 7 elements make just the short one.
    const struct
    {
        std::uint32_t count;
        std::uint32_t rows;
        std::vector<std::string> copies;
    } cases[] = {
        {2 * 32768 + 5, 3,
         {"dstY=0 dstPitch=131328 WidthInBytes=131072 Height=2", "dstY=2 dstPitch=131328 WidthInBytes=20 Height=1"}},
        {65536, 2, {"dstY=0 dstPitch=131328 WidthInBytes=131072 Height=2"}},
        {7, 1, {"dstY=0 dstPitch=131328 WidthInBytes=28 Height=1"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::uint32_t> values(c.count);
        // Numbering from 1 gives distinct, non-zero values, so a shifted row or an unwritten
        // element shows in the comparison.
        std::iota(values.begin(), values.end(), 1u);
        PitchedDeviceMemory memory;
        cudaStandIn::clearLogs();
        ASSERT_TRUE(device().uploadPitchedRows(memory, values.data(), 4, values.size() * 4));
        EXPECT_EQ(memory.height, c.rows);
        EXPECT_EQ(memory.width, 32768u);
        EXPECT_EQ(argumentsOf("cuMemAllocPitch").size(), 1u);
        const std::vector<std::string> copies = argumentsOf("cuMemcpy2D");
        ASSERT_EQ(copies.size(), c.copies.size()) << c.count;
        for (std::size_t i = 0; i < copies.size(); ++i)
            EXPECT_THAT(copies[i], HasSubstr(c.copies[i])) << c.count;

        // Sized by whole rows, since the record is 32768 wide even when 7 elements were uploaded.
        // Host pitch 0 packs the rows tightly, which puts element n of the upload back at index n.
        std::vector<std::uint32_t> back(std::size_t{c.rows} * 32768);
        ASSERT_TRUE(device().copyPitchedMemory(back.data(), 0, memory, false));
        // Compares just the uploaded elements; the rest of the last row was not written by the
        // upload.
        EXPECT_TRUE(std::equal(values.begin(), values.end(), back.begin())) << c.count;

        cudaStandIn::clearLogs();
        ASSERT_TRUE(device().uploadPitchedRows(memory, values.data(), 4, values.size() * 4));
        EXPECT_THAT(argumentsOf("cuMemAllocPitch"), IsEmpty()) << "a fitting allocation is reused";
        // Uploading zero bytes is a success that frees the allocation and empties the record. It
        // also releases this case's memory before the next one.
        EXPECT_TRUE(device().uploadPitchedRows(memory, nullptr, 4, 0));
        EXPECT_TRUE(memory.empty());
    }
    PitchedDeviceMemory memory;
    // 6 bytes are no multiple of 4. An element size of 0 gets the same line, so it has to be
    // tested before the remainder is taken, or the division would trap.
    EXPECT_FALSE(device().uploadPitchedRows(memory, nullptr, 4, 6));
    EXPECT_FALSE(device().uploadPitchedRows(memory, nullptr, 0, 6));
    EXPECT_EQ(countLinesContaining("device 3: host data size doesn't match texel size."), 2);
    // 65000 rows of 32768 one-byte elements hold 2129920000, and this asks for one more. The null
    // data pointer shows that the size is refused before host memory is touched.
    EXPECT_FALSE(device().uploadPitchedRows(memory, nullptr, 1, 2129920001ull));
    EXPECT_EQ(countLinesContaining("device 3: can't upload that many elements to 2D GPU memory."), 1);
}

TEST_F(CudaDeviceTest, PitchedCopiesCheckTheRectangleBeforeTheDriver)
{
    PitchedDeviceMemory memory = device().allocPitchedMemory(4, 10, 6);
    std::vector<std::uint32_t> host(60, 7);
    cudaStandIn::clearLogs();
    ASSERT_TRUE(device().copyPitchedMemory(host.data(), 0, memory, true));
    // The copy left host pitch, width and height at 0. They resolve to the row's bytes, 10 * 4 =
    // 40, and to the record's full 6 rows. Memory type 2 is the driver's value for device memory.
    EXPECT_THAT(argumentsOf("cuMemcpy2D"), ElementsAre(HasSubstr("srcPitch=40 dstMemoryType=2 dstXInBytes=0 dstY=0")));
    EXPECT_THAT(argumentsOf("cuMemcpy2D"), ElementsAre(HasSubstr("WidthInBytes=40 Height=6")));

    // The record is 10 by 6. Columns 8 + 3 = 11 and rows 5 + 2 = 7 run past it. The third case
    // would wrap in 32 bits, 0xFFFFFFFF + 2 giving 1, and look as if it fitted. In the last, 4
    // texels need 16 bytes per host row, and 15 is too few.
    const struct
    {
        std::uint32_t x, y, width, height;
        std::uint64_t hostPitch;
        const char* line;
    } refused[] = {
        {8, 0, 3, 1, 0, "device 3: data width or height don't match memory width or height"},
        {0, 5, 1, 2, 0, "device 3: data width or height don't match memory width or height"},
        {0xFFFFFFFFu, 0, 2, 1, 0, "device 3: data width or height don't match memory width or height"},
        {0, 0, 4, 1, 15, "device 3: invalid host pitch specified"},
    };
    for (const auto& r : refused)
    {
        cudaStandIn::clearLogs();
        clearLines();
        EXPECT_FALSE(device().copyPitchedMemory(host.data(), r.hostPitch, memory, true, r.x, r.y, r.width, r.height));
        EXPECT_THAT(lines(), ElementsAre(HasSubstr(r.line)));
        // A refused rectangle must not reach the driver, so the result is one plain line and no
        // driver error.
        EXPECT_THAT(cudaStandIn::callLog(), IsEmpty());
    }
    EXPECT_FALSE(device().copyPitchedMemory(nullptr, 0, memory, true));
    EXPECT_EQ(countLinesContaining("device 3: invalid memory pointers passed"), 1);
    EXPECT_TRUE(device().freePitchedMemory(memory));
}

TEST_F(CudaDeviceTest, LinearCopiesCannotOverflowTheirBounds)
{
    DeviceMemory memory = device().allocMemory(16);
    char host[16] = {};
    // Size 0 stands for the rest of the memory, so 0, 0 copies all 16 bytes, but at offset 16
    // nothing is left and the copy is refused. The last two cases would wrap if offset and size
    // were added: (max - 3) + 8 gives 4 and 4 + max gives 3, both apparently within 16.
    const struct
    {
        std::uint64_t offset, size;
        bool ok;
    } cases[] = {{0, 0, true},   {8, 8, true},  {8, 9, false}, {17, 0, false},
                 {16, 0, false},
                 {std::numeric_limits<std::uint64_t>::max() - 3, 8, false}, {4, std::numeric_limits<std::uint64_t>::max(), false}};
    for (const auto& c : cases)
    {
        clearLines();
        EXPECT_EQ(device().copyMemory(host, memory, true, c.offset, c.size), c.ok) << c.offset << " " << c.size;
        EXPECT_EQ(countLinesContaining("device 3: data size doesn't match memory size"), c.ok ? 0 : 1);
    }
    EXPECT_TRUE(device().freeMemory(memory));
}

// The engine asks for the free memory between an allocation and its upload; the driver's fresh
// fill still waits for the copy, which overwrites the allocation whole: each byte is written once.
// An allocation no upload fills still shows the fresh pattern.
TEST_F(CudaDeviceTest, UploadsIntoFreshMemoryWriteEachByteOnce)
{
    std::vector<unsigned char> data(4096);
    // A period of 251 does not divide the usual power-of-two block sizes, so a block copied to the
    // wrong place would not match by chance.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i % 251);
    const std::uint64_t filledBefore = cudaStandIn::freshFilledBytes();
    DeviceMemory uploaded;
    ASSERT_TRUE(device().uploadMemory(uploaded, data.data(), data.size()));
    // The counter has not moved although the upload made a fresh allocation: the copy replaced the
    // fill instead of following it.
    EXPECT_EQ(cudaStandIn::freshFilledBytes(), filledBefore);
    std::vector<unsigned char> back(data.size(), 0);
    ASSERT_TRUE(device().copyMemory(back.data(), uploaded, false, 0, back.size()));
    EXPECT_TRUE(back == data);

    DeviceMemory bare = device().allocMemory(64);
    ASSERT_FALSE(bare.empty());
    std::vector<unsigned char> fresh(64, 0);
    ASSERT_TRUE(device().copyMemory(fresh.data(), bare, false, 0, fresh.size()));
    EXPECT_EQ(fresh, std::vector<unsigned char>(64, cudaStandIn::freshMemoryPattern));
    // Reading memory that no upload had filled forces the fill, and the counter grows by exactly
    // the 64 bytes of this allocation.
    EXPECT_EQ(cudaStandIn::freshFilledBytes(), filledBefore + 64);
    EXPECT_TRUE(device().freeMemory(uploaded));
    EXPECT_TRUE(device().freeMemory(bare));
}

TEST_F(CudaDeviceTest, RegionClearsAreInclusive)
{
    PitchedDeviceMemory memory;
    // All bits set, so any byte a clear touches becomes visible.
    std::vector<std::uint32_t> ones(32768 * 2, 0xFFFFFFFFu);
    ASSERT_TRUE(device().uploadPitchedRows(memory, ones.data(), 4, ones.size() * 4));
    cudaStandIn::clearLogs();
    // Both corners belong to the region, so equal corners mean one texel: 4 bytes wide and one row
    // high. With an exclusive end this would clear nothing.
    ASSERT_TRUE(device().clearPitchedMemoryRegion(memory, 0, 0, 0, 0));
    EXPECT_THAT(argumentsOf("cuMemsetD2D8"), ElementsAre(HasSubstr("value=0 width=4 height=1")));
    // Columns 2 to 3 of row 1. In the tightly packed copy read back they are elements 32768 + 2
    // and 32768 + 3; their neighbours must keep their bits.
    ASSERT_TRUE(device().clearPitchedMemoryRegion(memory, 2, 1, 3, 1));
    std::vector<std::uint32_t> back(ones.size());
    ASSERT_TRUE(device().copyPitchedMemory(back.data(), 0, memory, false));
    std::vector<std::uint32_t> expected = ones;
    expected[0] = 0;
    expected[32768 + 2] = expected[32768 + 3] = 0;
    EXPECT_EQ(back, expected);
    ASSERT_TRUE(device().clearPitchedMemory(memory));
    ASSERT_TRUE(device().copyPitchedMemory(back.data(), 0, memory, false));
    EXPECT_EQ(back, std::vector<std::uint32_t>(ones.size(), 0));
    EXPECT_TRUE(device().freePitchedMemory(memory));
}

TEST_F(CudaDeviceTest, FreeingEmptyRecordsCallsNothing)
{
    DeviceMemory memory = device().allocMemory(64);
    ASSERT_TRUE(device().freeMemory(memory));
    EXPECT_TRUE(memory.empty());
    cudaStandIn::clearLogs();
    // The first free emptied the record, which is what makes a repeated free harmless: the driver
    // does not see the old address again.
    EXPECT_TRUE(device().freeMemory(memory));
    PitchedDeviceMemory pitched;
    DeviceArray array;
    DeviceArray2D array2D;
    EXPECT_TRUE(device().freePitchedMemory(pitched));
    EXPECT_TRUE(device().freeArray(array));
    EXPECT_TRUE(device().freeArray2D(array2D));
    // Freeing empty records of all four shapes succeeds without a driver call, so callers may free
    // unconditionally.
    EXPECT_THAT(cudaStandIn::callLog(), IsEmpty());
}

TEST_F(CudaDeviceTest, AFailedFreeEmptiesTheRecordRefreshesAndAnswersFalse)
{
    DeviceMemory memory = device().allocMemory(1 << 20);
    const std::uint64_t freeWithAllocation = device().freeMemoryBytes();
    // The allocation had set the flag. Reading it clears it, so the true answer after the failed
    // free can come only from that free.
    device().takeMemoryChanged();
    cudaStandIn::failCall("cuMemFree", 1, CUDA_ERROR_INVALID_VALUE);
    cudaStandIn::clearLogs();
    EXPECT_FALSE(device().freeMemory(memory));
    // The record is emptied even though the driver refused, so the caller has no address left to
    // try the free again with.
    EXPECT_TRUE(memory.empty());
    // Exactly one refresh follows the failed free, which keeps the free figure matched to what the
    // driver really holds.
    EXPECT_EQ(cudaStandIn::calls("cuMemGetInfo").size(), 1u);
    EXPECT_TRUE(device().takeMemoryChanged());
    EXPECT_EQ(device().freeMemoryBytes(), freeWithAllocation) << "the driver kept the memory";
    checkLeaks = false; // the refused free left the allocation behind, as the driver would
}

TEST_F(CudaDeviceTest, FormatsOutsideTheEightAreRefusedBeforeAnyDivision)
{
    DeviceArray array;
    DeviceArray2D array2D;
    // Values between and beyond the driver's format codes. Their texel size is 0, which would be a
    // divisor in the upload size checks.
    const std::uint32_t formats[] = {0, 4, 7, 17, 31, 0xFFFFFFFFu};
    for (std::uint32_t format : formats)
    {
        clearLines();
        cudaStandIn::clearLogs();
        EXPECT_FALSE(device().uploadArray(array, nullptr, format, 1, 64)) << format;
        EXPECT_FALSE(device().uploadArray2DRows(array2D, nullptr, format, 1, 64)) << format;
        EXPECT_FALSE(device().uploadArray2D(array2D, nullptr, 64, format, 1, 4, 4)) << format;
        EXPECT_TRUE(device().allocArray(4, format, 1).empty()) << format;
        EXPECT_TRUE(device().allocArray2D(4, 4, format, 1).empty()) << format;
        // One line from each of the five calls above. The uploads pass null data with a non-zero
        // size, so the format must be judged before the data is used.
        EXPECT_EQ(countLinesContaining("device 3: unsupported array format"), 5) << format;
        EXPECT_THAT(cudaStandIn::callLog(), IsEmpty());
    }
    // Bytes per channel times channels: 32-bit floats with 4 channels take 16, half floats with 4
    // take 8, and signed bytes with 2 take 2. A known format with no channels gives 0, so 0 does
    // not by itself mean an unknown format.
    EXPECT_EQ(arrayTexelSize(32, 4), 16u);
    EXPECT_EQ(arrayTexelSize(16, 4), 8u);
    EXPECT_EQ(arrayTexelSize(8, 2), 2u);
    EXPECT_EQ(arrayTexelSize(3, 0), 0u);
}

TEST_F(CudaDeviceTest, ArrayUploadsCheckSizesAndFoldRowsOf65536)
{
    DeviceArray array;
    std::vector<float> values(1000, 2.5f);
    // 6 bytes are not a whole number of 4-byte float texels.
    EXPECT_FALSE(device().uploadArray(array, values.data(), 32, 1, 6));
    EXPECT_EQ(countLinesContaining("device 3: data size doesn't match texel size."), 1);
    ASSERT_TRUE(device().uploadArray(array, values.data(), 32, 1, values.size() * 4));
    EXPECT_EQ(array.width, 1000u);
    // Zero bytes with null data free the array and count as success, as they do for pitched rows.
    EXPECT_TRUE(device().uploadArray(array, nullptr, 32, 1, 0));
    EXPECT_TRUE(array.empty());

    DeviceArray2D rows;
    std::vector<std::uint16_t> texels(65536 + 3, 1);
    cudaStandIn::clearLogs();
    EXPECT_FALSE(device().uploadArray2DRows(rows, texels.data(), 2, 1, 3));
    EXPECT_EQ(countLinesContaining("device 3: element size doesn't match data size."), 1);
    // Arrays fold at 65536 texels, twice the row length of pitched memory. The 65539 two-byte
    // texels make one full row of 131072 bytes and a second row of 3 texels, 6 bytes. The
    // destination pitch is 0 in both copies because the target is an array.
    ASSERT_TRUE(device().uploadArray2DRows(rows, texels.data(), 2, 1, texels.size() * 2));
    EXPECT_EQ(rows.width, 65536u);
    EXPECT_EQ(rows.height, 2u);
    EXPECT_THAT(argumentsOf("cuMemcpy2D"),
                ElementsAre(HasSubstr("dstY=0 dstPitch=0 WidthInBytes=131072 Height=1"),
                            HasSubstr("dstY=1 dstPitch=0 WidthInBytes=6 Height=1")));
    // 65535 rows of 65536 one-byte texels hold 4294901760, and this is one more. It is refused
    // before the null data is read.
    EXPECT_FALSE(device().uploadArray2DRows(rows, nullptr, 1, 1, 4294901761ull));
    EXPECT_EQ(countLinesContaining("device 3: can't upload that many elements to 2D array."), 1);
    EXPECT_TRUE(device().freeArray2D(rows));

    DeviceArray2D image;
    // Four 8-bit channels make a 4-byte texel. A pitch of 6 is not a multiple of that; a pitch of
    // 4 is, but a row of 2 texels needs 8. The pitch of 16 below is accepted, and the host bytes
    // between the rows are skipped.
    EXPECT_FALSE(device().uploadArray2D(image, nullptr, 6, 1, 4, 2, 2));
    EXPECT_EQ(countLinesContaining("device 3: host pitch doesn't match texel size."), 1);
    EXPECT_FALSE(device().uploadArray2D(image, nullptr, 4, 1, 4, 2, 2));
    EXPECT_EQ(countLinesContaining("device 3: host pitch too small."), 1);
    ASSERT_TRUE(device().uploadArray2D(image, texels.data(), 16, 1, 4, 2, 2));
    // A width of 0 empties the record and succeeds, the same rule as zero bytes in the other
    // uploads.
    EXPECT_TRUE(device().uploadArray2D(image, nullptr, 16, 1, 4, 0, 2));
    EXPECT_TRUE(image.empty());
}

TEST_F(CudaDeviceTest, LinearFilteringNeedsFloatTexels)
{
    PitchedDeviceMemory memory = device().allocPitchedMemory(4, 8, 8);
    TextureBinding elementBinding(elementBytes4), normalisedBinding(normalisedBytes4);
    ASSERT_TRUE(device().initTexture(elementBinding));
    ASSERT_TRUE(device().initTexture(normalisedBinding));

    // Clamped addressing and linear filtering. The refusal is due to the integer read mode alone,
    // as the next call passes with point filtering and the one after it with the normalised
    // reference.
    EXPECT_FALSE(device().bindTextureToPitchedMemory(elementBinding, memory, 1, 1, false, 1));
    EXPECT_THAT(lines(), ElementsAre(HasSubstr("debug 3: invalid filter mode specified for texture 'bytes'")));
    EXPECT_TRUE(device().bindTextureToPitchedMemory(elementBinding, memory, 1, 1, false, 0));
    EXPECT_TRUE(device().bindTextureToPitchedMemory(normalisedBinding, memory, 1, 3, false, 1));
    EXPECT_EQ(normalisedBinding.pitchedMemory.ptr, memory.ptr);

    clearLines();
    // Address mode 0 wraps, which needs normalised coordinates; without them only clamp and border
    // are accepted. The same wrap mode, with mirror on the other axis, passes below once
    // coordinates are normalised.
    EXPECT_FALSE(device().bindTextureToPitchedMemory(normalisedBinding, memory, 0, 1, false, 1));
    EXPECT_THAT(lines(), ElementsAre(HasSubstr("device 3: invalid address mode specified for texture 'unorm'")));
    EXPECT_TRUE(device().bindTextureToPitchedMemory(normalisedBinding, memory, 0, 2, true, 1));
    EXPECT_FALSE(device().bindTextureToPitchedMemory(normalisedBinding, PitchedDeviceMemory{}, 1, 1, false, 0));
    EXPECT_EQ(countLinesContaining("device 3: invalid device memory for texture 'unorm'"), 1);

    // Both bindings hold the same memory. This one lets go without freeing, so that the other can
    // free it exactly once. Afterwards the local record still carries the old address and must not
    // be used or freed.
    EXPECT_TRUE(device().unbindTexture(normalisedBinding, false));
    EXPECT_TRUE(normalisedBinding.pitchedMemory.empty());
    EXPECT_TRUE(device().unbindTexture(elementBinding, true)); // frees the memory it held
    EXPECT_TRUE(elementBinding.pitchedMemory.empty());
}

TEST_F(CudaDeviceTest, BindingOneShapeEmptiesTheOthers)
{
    TextureBinding binding(linearFloats);
    ASSERT_TRUE(device().initTexture(binding));
    DeviceMemory memory = device().allocMemory(64);
    DeviceArray array = device().allocArray(16, 32, 1);
    ASSERT_TRUE(device().bindTextureToMemory(binding, memory, 1));
    EXPECT_EQ(binding.memory.ptr, memory.ptr);
    ASSERT_TRUE(device().bindTextureToArray(binding, array, 3, false, 0));
    // Binding the array empties the memory record but does not free the memory, which stays the
    // caller's and is freed at the end.
    EXPECT_TRUE(binding.memory.empty());
    EXPECT_EQ(binding.array.handle, array.handle);
    // Linear memory follows the same address rule: wrapping without normalised coordinates is
    // refused.
    EXPECT_FALSE(device().bindTextureToMemory(binding, memory, 0));
    EXPECT_EQ(countLinesContaining("device 3: invalid address mode specified for texture 'floats'"), 1);
    EXPECT_FALSE(device().bindTextureToArray(binding, DeviceArray{}, 1, false, 0));
    EXPECT_EQ(countLinesContaining("device 3: invalid CUDA array for texture 'floats'"), 1);
    // Releases the array through the binding's record; no freeArray call follows for the local
    // copy.
    EXPECT_TRUE(device().unbindTexture(binding, true));
    EXPECT_TRUE(binding.array.empty());
    EXPECT_TRUE(device().freeMemory(memory));

    TextureBinding missing(missingReference);
    EXPECT_FALSE(device().initTexture(missing));
    EXPECT_THAT(lines().back(), HasSubstr("    -> failed to find CUDA symbol (missing)"));
    // After a failed lookup the reference stays null. The message names the label, not the module
    // symbol.
    EXPECT_EQ(missing.texref, nullptr);
}

TEST_F(CudaDeviceTest, SecondBindAndLoadAreRefusedAndLookupsNeedAModule)
{
    // A second bind or load is refused with a plain line and replaces nothing: the first module is
    // still there to be unloaded below.
    EXPECT_FALSE(device().bindToThread());
    EXPECT_FALSE(device().loadModule(moduleImage().data()));
    EXPECT_THAT(lines(), ElementsAre(HasSubstr("device 3: failed to bind device to thread, since it's already bound"),
                                     HasSubstr("device 3: failed to load module since there's already a module loaded")));
    ASSERT_TRUE(device().unloadModule());
    // Unloading with nothing loaded is a success, so cleanup code need not ask hasModule first.
    EXPECT_TRUE(device().unloadModule()) << "nothing loaded";
    clearLines();
    ModuleGlobal global{"cuParams", "kernel data"};
    KernelEntry entry{"do_cumsum_scan_blocks", "cumsum_scan"};
    TextureBinding binding(linearFloats);
    // All three lookups test for a module themselves and write the same line, without going to the
    // driver with a null module.
    EXPECT_FALSE(device().initGlobal(global));
    EXPECT_FALSE(device().initKernel(entry));
    EXPECT_FALSE(device().initTexture(binding));
    EXPECT_EQ(countLinesContaining("device 3: CUDA module not initialized"), 3);
}

TEST_F(CudaDeviceTest, GlobalsTakeExactlyTheirSize)
{
    ModuleGlobal params{"cuParams", "kernel data"};
    ASSERT_TRUE(device().initGlobal(params));
    EXPECT_EQ(params.size, 1128u);
    std::vector<unsigned char> block(1128, 0x5A);
    // One byte short is refused as firmly as one byte over would be: the size must equal the
    // symbol's, which initGlobal took from the module.
    EXPECT_FALSE(device().uploadGlobal(params, block.data(), 1127));
    EXPECT_EQ(countLinesContaining("device 3: mismatching symbol data passed"), 1);
    EXPECT_TRUE(device().uploadGlobal(params, block.data(), 1128));
    DeviceMemory source = device().allocMemory(1128);
    DeviceMemory wrongSize = device().allocMemory(1000);
    EXPECT_FALSE(device().copyGlobal(params, wrongSize));
    EXPECT_EQ(countLinesContaining("device 3: mismatching symbol memory passed"), 1);
    EXPECT_TRUE(device().copyGlobal(params, source));
    std::vector<unsigned char> back(1128, 1);
    // Views the global as an ordinary memory record in order to read it back. The module owns this
    // memory, so the record must not be passed to freeMemory.
    DeviceMemory globalMemory{params.ptr, params.size};
    ASSERT_TRUE(device().copyMemory(back.data(), globalMemory, false));
    // The source was allocated but not filled, so the global now shows the fresh pattern in place
    // of the 0x5A bytes uploaded earlier. That proves the copy on the device took place.
    EXPECT_EQ(back, std::vector<unsigned char>(1128, cudaStandIn::freshMemoryPattern))
        << "the fresh allocation's undefined bytes";
    EXPECT_TRUE(device().freeMemory(source));
    EXPECT_TRUE(device().freeMemory(wrongSize));
    // Clears the address and size held by the record; the symbol itself stays in the module.
    device().resetGlobal(params);
    EXPECT_EQ(params.ptr, 0u);
    EXPECT_EQ(params.size, 0u);

    ModuleGlobal unknown{"cuNothing", "nothing"};
    EXPECT_FALSE(device().initGlobal(unknown));
    EXPECT_THAT(lines().back(), HasSubstr("    -> failed to find CUDA symbol (nothing)"));
}

// --------------------------------------------------------------------------------------------
// Every driver call of a device, failed by injection

namespace cudaDeviceTest {

// A device with one record of every shape and a bound texture, ready for one failing call.
struct Harness
{
    // Must be declared before the reference below, which binds to the device inside it.
    BoundDevice bound{0, 3};
    CudaDevice& device = bound.device;
    DeviceMemory memory;
    PitchedDeviceMemory pitched;
    DeviceArray array;
    DeviceArray2D array2D;
    TextureBinding linear{linearFloats};
    TextureBinding image{normalisedBytes4};
    ModuleGlobal global{"cuImagerParams", "imager settings"};
    KernelEntry scan{"do_cumsum_scan_blocks", "cumsum_scan"};
    // 1024 floats are 4096 bytes, enough for each host copy in the table; the largest, of the
    // linear memory, takes 1024.
    std::vector<float> host = std::vector<float>(1024, 1.0f);
    // A launch receives the address of each argument value, not the value. The entries therefore
    // point at the records' address fields, and the launch sees whatever prepare stored there.
    void* arguments[2] = {&sums.ptr, &memory.ptr};
    DeviceMemory sums;

    // Runs before a fault is armed, so a false answer means the setup itself broke. The order in
    // the condition matters: a texture reference is looked up before memory is bound to it. The
    // image texture starts out bound to the two-dimensional array, so a later failed bind has
    // something to lose.
    bool prepare()
    {
        if (!bound.bindAndLoad(moduleImage()))
            return false;
        memory = device.allocMemory(1024);
        sums = device.allocMemory(64);
        pitched = device.allocPitchedMemory(4, 16, 4);
        array = device.allocArray(16, 32, 1);
        array2D = device.allocArray2D(16, 4, 1, 4);
        return !memory.empty() && !pitched.empty() && !array.empty() && !array2D.empty() && device.initTexture(linear) &&
               device.initTexture(image) && device.bindTextureToMemory(linear, memory, 1) &&
               device.bindTextureToArray2D(image, array2D, 1, 1, false, 1) && device.initGlobal(global) &&
               device.initKernel(scan);
    }

    // True when none of the four records holds memory, the state a binding must be in after a
    // failed bind.
    static bool allEmpty(const TextureBinding& binding)
    {
        return binding.memory.empty() && binding.pitchedMemory.empty() && binding.array.empty() &&
               binding.array2D.empty();
    }
};

// One row of the failure table. Several rows share a call and differ in the step text: cuMemcpy2D,
// for example, serves copies to and from the device and to arrays, and each direction must report
// its own step.
struct InjectedFailure
{
    const char* call;
    const char* step;
    const char* label; // null when the line has none
    // Runs the operation; true when the result and the state are as documented for a failure.
    std::function<bool(Harness&)> failsAsDocumented;
};

// The fault hits the first matching call after it is armed, so a row may do other work first as
// long as that work does not make the same call. Rows check the state left behind as well as the
// false or empty result.
const InjectedFailure injectedFailures[] = {
    {"cuCtxDestroy", "failed to unbind device from thread", nullptr,
     [](Harness& h) {
         // The module goes first so that unbinding has just the context to destroy. The device
         // forgets the context even though the driver refused to destroy it.
         h.device.unloadModule();
         const bool result = h.device.unbindFromThread();
         return !result && !h.device.hasContext();
     }},
    {"cuModuleUnload", "failed to unload module", nullptr,
     [](Harness& h) { return !h.device.unloadModule() && !h.device.hasModule(); }},
    {"cuModuleLoadData", "failed to load module", nullptr,
     [](Harness& h) {
         // prepare left a module loaded, and a second load would be refused before the driver call
         // that is meant to fail.
         h.device.unloadModule();
         cudaStandIn::failCall("cuModuleLoadData", 1, CUDA_ERROR_OUT_OF_MEMORY);
         return !h.device.loadModule(moduleImage().data()) && !h.device.hasModule();
     }},
    {"cuMemAlloc", "failed to allocated device memory", nullptr,
     [](Harness& h) { return h.device.allocMemory(64).empty(); }},
    {"cuMemAllocPitch", "failed to allocated device memory", nullptr,
     [](Harness& h) { return h.device.allocPitchedMemory(4, 4, 4).empty(); }},
    {"cuArrayCreate", "failed to allocate device array", nullptr,
     [](Harness& h) { return h.device.allocArray2D(4, 4, 32, 4).empty(); }},
    {"cuMemFree", "failed to deallocate device memory", nullptr,
     [](Harness& h) { return !h.device.freePitchedMemory(h.pitched) && h.pitched.empty(); }},
    {"cuArrayDestroy", "failed to deallocate device array", nullptr,
     [](Harness& h) { return !h.device.freeArray(h.array) && h.array.empty(); }},
    {"cuMemGetInfo", "could not get memory info", nullptr,
     [](Harness& h) {
         // A failed query keeps the previous figure, yet the requested change flag is still set.
         // The flag is cleared beforehand because the allocations in prepare had set it.
         const std::uint64_t before = h.device.freeMemoryBytes();
         h.device.takeMemoryChanged();
         return !h.device.updateFreeMemory(true) && h.device.freeMemoryBytes() == before && h.device.takeMemoryChanged();
     }},
    {"cuMemcpyHtoD", "failed to copy memory to device.", nullptr,
     [](Harness& h) { return !h.device.copyMemory(h.host.data(), h.memory, true); }},
    {"cuMemcpyDtoH", "failed to copy memory from device.", nullptr,
     [](Harness& h) { return !h.device.copyMemory(h.host.data(), h.memory, false); }},
    {"cuMemcpy2D", "failed to copy 2D memory to device", nullptr,
     [](Harness& h) { return !h.device.copyPitchedMemory(h.host.data(), 0, h.pitched, true); }},
    {"cuMemcpy2D", "failed to copy 2D memory from device", nullptr,
     [](Harness& h) { return !h.device.copyPitchedMemory(h.host.data(), 0, h.pitched, false); }},
    {"cuMemcpy2D", "failed to copy 2D array to device", nullptr,
     [](Harness& h) { return !h.device.copyToArray2D(h.host.data(), 0, h.array2D); }},
    {"cuMemcpyHtoA", "failed to copy memory to device.", nullptr,
     [](Harness& h) { return !h.device.copyToArray(h.host.data(), h.array); }},
    {"cuMemsetD8", "failed to clear linear 2D device memory", nullptr,
     [](Harness& h) { return !h.device.clearPitchedMemory(h.pitched); }},
    {"cuMemsetD8", "failed to clear linear device memory", nullptr,
     [](Harness& h) { return !h.device.clearMemory(h.memory); }},
    {"cuMemsetD2D8", "failed to clear linear 2D device memory region", nullptr,
     [](Harness& h) { return !h.device.clearPitchedMemoryRegion(h.pitched, 0, 0, 1, 1); }},
    {"cuModuleGetTexRef", "failed to find CUDA symbol", "floats",
     [](Harness& h) { return !h.device.initTexture(h.linear) && h.linear.texref == nullptr && Harness::allEmpty(h.linear); }},
    {"cuModuleGetGlobal", "failed to find CUDA symbol", "imager settings",
     [](Harness& h) { return !h.device.initGlobal(h.global) && h.global.ptr == 0 && h.global.size == 0; }},
    {"cuMemcpyHtoD", "failed to load symbol data to the device", "imager settings",
     [](Harness& h) { return !h.device.uploadGlobal(h.global, h.host.data(), 96); }},
    {"cuMemcpyDtoD", "failed to copy symbol memory on the device", "imager settings",
     [](Harness& h) {
         // 96 bytes match the size of this global, so the size check passes and the driver copy is
         // reached. The source is freed before returning; that free succeeds and adds no error
         // line.
         DeviceMemory source = h.device.allocMemory(96);
         const bool failed = !h.device.copyGlobal(h.global, source);
         h.device.freeMemory(source);
         return failed;
     }},
    {"cuModuleGetFunction", "failed to find kernel", "cumsum_scan",
     [](Harness& h) { return !h.device.initKernel(h.scan) && h.scan.function == nullptr; }},
    {"cuFuncSetCacheConfig", "failed to configure kernel", "cumsum_scan",
     [](Harness& h) { return !h.device.initKernel(h.scan) && h.scan.function == nullptr; }},
    {"cuLaunchKernel", "failed to launch kernel", "cumsum_scan",
     [](Harness& h) { return !h.device.launchKernel(h.scan, 1, 128, 1024, h.arguments, true); }},
    {"cuCtxSynchronize", "kernel execution failed", "cumsum_scan",
     [](Harness& h) { return !h.device.launchKernel2D(h.scan, 1, 1, 128, 1, 1024, h.arguments, true); }},
    {"cuCtxSynchronize", "kernel synchronization failed", nullptr, [](Harness& h) { return !h.device.synchronize(); }},
    {"cuTexRefSetFormat", "failed to set texture format", "floats",
     [](Harness& h) { return !h.device.bindTextureToMemory(h.linear, h.memory, 3) && Harness::allEmpty(h.linear); }},
    {"cuTexRefSetAddressMode", "failed to set texture address mode", "floats",
     [](Harness& h) { return !h.device.bindTextureToMemory(h.linear, h.memory, 3) && Harness::allEmpty(h.linear); }},
    {"cuTexRefSetFlags", "failed to set integer read mode for texture", "floats",
     [](Harness& h) { return !h.device.bindTextureToMemory(h.linear, h.memory, 3) && Harness::allEmpty(h.linear); }},
    {"cuTexRefSetAddress", "failed to bind texture to device memory", "floats",
     [](Harness& h) { return !h.device.bindTextureToMemory(h.linear, h.memory, 3) && Harness::allEmpty(h.linear); }},
    {"cuTexRefSetFlags", "failed to set coordinate mode in texture", "unorm",
     [](Harness& h) {
         // The flags call has a different step text here than for linear memory, where it sets the
         // integer read mode. The binding held the two-dimensional array on entry, and the failure
         // has to drop that record too, since the reference is by then half changed.
         return !h.device.bindTextureToPitchedMemory(h.image, h.pitched, 1, 1, false, 0) && Harness::allEmpty(h.image);
     }},
    {"cuTexRefSetFilterMode", "failed to set texture filter mode", "unorm",
     [](Harness& h) {
         return !h.device.bindTextureToPitchedMemory(h.image, h.pitched, 1, 1, false, 0) && Harness::allEmpty(h.image);
     }},
    {"cuTexRefSetAddress2D", "failed to bind texture to device memory", "unorm",
     [](Harness& h) {
         return !h.device.bindTextureToPitchedMemory(h.image, h.pitched, 1, 1, false, 0) && Harness::allEmpty(h.image);
     }},
    {"cuTexRefSetArray", "failed to bind texture to CUDA array", "unorm",
     [](Harness& h) { return !h.device.bindTextureToArray2D(h.image, h.array2D, 1, 1, false, 0) && Harness::allEmpty(h.image); }},
    {"cuTexRefSetArray", "failed to bind texture to CUDA array", "floats",
     [](Harness& h) { return !h.device.bindTextureToArray(h.linear, h.array, 1, false, 0) && Harness::allEmpty(h.linear); }},
};

} // namespace cudaDeviceTest

// Runs the whole table, and each row gets a freshly reset driver and a new device.
TEST_F(CudaDriverStartTest, EveryFailedDeviceCallWritesTwoLinesWithTheDeviceIndex)
{
    checkLeaks = false; // refused frees leave their memory behind, as the driver would
    for (const InjectedFailure& failure : injectedFailures)
    {
        cudaStandIn::reset();
        ASSERT_TRUE(initCudaDriver());
        Harness harness;
        ASSERT_TRUE(harness.prepare()) << failure.call;
        clearLines();
        // Armed after prepare and after the lines are cleared, so the setup cannot use up the
        // fault and its messages cannot mix with the failure's.
        cudaStandIn::failCall(failure.call, 1, CUDA_ERROR_OUT_OF_MEMORY);
        EXPECT_TRUE(failure.failsAsDocumented(harness)) << failure.call << ": " << failure.step;
        // Builds the second line as the device writes it: the step, followed by the label in
        // parentheses where the operation has one, as in "failed to launch kernel (cumsum_scan)".
        const std::string second = failure.label != nullptr
                                       ? std::string("    -> ") + failure.step + " (" + failure.label + ")"
                                       : std::string("    -> ") + failure.step;
        // Exactly two lines are allowed, so a refresh or an unbind that follows the failure must
        // stay silent. The number is the index 3, not the handle 0.
        EXPECT_THAT(lines(), ElementsAre(HasSubstr("CUDA error 2 on device 3: The API was unable to allocate enough "
                                                   "memory to perform the requested operation."),
                                         HasSubstr(second)))
            << failure.call;
        // The device keeps the result of its latest call: the failure, unless a refresh followed.
        const cudaStandIn::CallRecord last = cudaStandIn::callLog().back();
        // A failed cuMemFree is followed by a successful cuMemGetInfo, so the stored result is 0.
        // After a failed cuLaunchKernel nothing else is called, and it stays 2.
        EXPECT_EQ(harness.device.lastResult(), last.call == failure.call ? 2 : 0) << failure.call;
        // The harness is destroyed at the end of this turn, after this line, so its cleanup does
        // not run into a fault that is still armed.
        cudaStandIn::clearFaults();
    }
}

// Before a device has a context the number printed depends on the level: -1 for the driver as a
// whole, the ordinal for enumeration and the handle for property queries. Creating the context is
// the first step here to print the index. Handle 7 and index 3 tell these apart.
TEST_F(CudaDriverStartTest, FailedDriverLevelCallsPrintTheirOwnDeviceNumbers)
{
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(7)});
    const struct
    {
        const char* call;
        const char* line;
        std::function<bool()> failsAsDocumented;
    } cases[] = {
        {"cuInit", "CUDA error 2 on device -1", [] { return !initCudaDriver(); }},
        {"cuDriverGetVersion", "CUDA error 2 on device -1", [] { return cudaDriverVersion() == 0; }},
        {"cuDeviceGetCount", "CUDA error 2 on device -1", [] { return cudaDeviceIds().empty(); }},
        {"cuDeviceGet", "CUDA error 2 on device 0", [] { return cudaDeviceIds().empty(); }},
        {"cuDeviceGetName", "CUDA error 2 on device 7", [] { return CudaDevice(7, 3).name().empty(); }},
        {"cuDeviceComputeCapability", "CUDA error 2 on device 7", [] { return CudaDevice(7, 3).computeMajor() == 0; }},
        {"cuDeviceGetAttribute", "CUDA error 2 on device 7", [] { return CudaDevice(7, 3).multiprocessorCount() == 0; }},
        {"cuDeviceTotalMem", "CUDA error 2 on device 7", [] { return CudaDevice(7, 3).totalMemory() == 0; }},
        {"cuCtxCreate", "CUDA error 2 on device 3", [] {
             CudaDevice device(7, 3);
             return !device.bindToThread() && !device.hasContext();
         }},
    };
    // Runs parallel to the cases above and is matched by position, so a case added or moved there
    // needs the same change here.
    const char* const steps[] = {"failed to initialise CUDA driver API", "failed to obtain CUDA driver version",
                                 "failed to obtain CUDA device count", "failed to obtain device ID for CUDA device",
                                 "failed to obtain device name", "failed to obtain compute capability",
                                 "failed to obtain device attribute", "failed to obtain total memory",
                                 "failed to bind device to current thread"};
    int i = 0;
    for (const auto& c : cases)
    {
        cudaStandIn::reset();
        cudaStandIn::setDevices({cudaStandIn::defaultDevice(7)});
        // The cuInit case must make its first start with the fault armed. The other cases need a
        // working driver before their own call fails.
        if (std::strcmp(c.call, "cuInit") != 0)
        {
            ASSERT_TRUE(initCudaDriver());
        }
        clearLines();
        cudaStandIn::failCall(c.call, 1, CUDA_ERROR_OUT_OF_MEMORY);
        EXPECT_TRUE(c.failsAsDocumented()) << c.call;
        // Guards the two index accesses below. More than two lines are accepted here, unlike in
        // the device table.
        ASSERT_GE(lines().size(), 2u) << c.call;
        EXPECT_THAT(lines()[0], HasSubstr(c.line)) << c.call;
        EXPECT_THAT(lines()[1], HasSubstr(std::string("    -> ") + steps[i++])) << c.call;
    }
}

// A context is current on the thread that created it. Another thread has none, so the driver
// refuses its allocation with code 201, its invalid-context error.
TEST_F(CudaDriverStartTest, AContextBelongsToTheThreadThatCreatedIt)
{
    ASSERT_TRUE(initCudaDriver());
    BoundDevice bound(0, 0);
    ASSERT_TRUE(bound.bindAndLoad(moduleImage()));
    DeviceMemory fromOtherThread;
    std::thread other([&] { fromOtherThread = bound.device.allocMemory(64); });
    // Joining first makes the record and the lines complete before this thread reads them.
    other.join();
    EXPECT_TRUE(fromOtherThread.empty());
    EXPECT_THAT(lines(), ElementsAre(HasSubstr("CUDA error 201 on device 0"),
                                     HasSubstr("    -> failed to allocated device memory")));
}

TEST_F(CudaDriverStartTest, TheDestructorWarnsAboutWhatWasLeftBound)
{
    ASSERT_TRUE(initCudaDriver());
    {
        // The inner scope ends without unloading or unbinding, which makes the destructor run with
        // both still held.
        CudaDevice device(0, 4);
        ASSERT_TRUE(device.bindToThread());
        ASSERT_TRUE(device.loadModule(moduleImage().data()));
    }
    EXPECT_THAT(lines(), ElementsAre(HasSubstr("device 4: CUDA module wasn't unloaded!"),
                                     HasSubstr("device 4: CUDA context wasn't destroyed!")));
    // Both are still alive in the driver after the destructor: it warns but releases neither, so
    // the owner must unload and then unbind beforehand.
    EXPECT_THAT(cudaStandIn::leaks(), ElementsAre(HasSubstr("context"), HasSubstr("module")));
    // The leaks are the expected outcome and have just been checked, so the fixture's own leak
    // check is switched off for this test.
    checkLeaks = false;
}

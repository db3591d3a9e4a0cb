#include "cuda/OutOfCoreMemory.h"

#include "cuda/CudaTestSupport.h"
#include "cuda/standin/ModuleDescriptor.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodeTypes.h"

#include <cmath>
#include <limits>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace outOfCoreTest {

OutOfCoreHandle makeBuffer(std::size_t bytes)
{
    std::vector<unsigned char> data(bytes, 0x3C);
    return OutOfCoreHandle(new OutOfCoreBuffer(data.data(), data.size()));
}

} // namespace outOfCoreTest

using outOfCoreTest::makeBuffer;

// Registrations run on a render thread whose own device context is current.
class OutOfCoreMemoryTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        OutOfCorePreferences::set({true, 1e6f, 1e9f});
        ASSERT_TRUE(initCudaDriver());
        ASSERT_TRUE(first.device.bindToThread());
        cudaStandIn::clearLogs();
    }

    void TearDown() override
    {
        EXPECT_TRUE(first.device.unbindFromThread());
        EXPECT_EQ(outOfCoreMemoryUsed(), 0u);
        OutOfCorePreferences::set({});
        cudaTest::DriverTest::TearDown();
    }

    cudaTest::BoundDevice first{0, 0};
    CudaDevice second{0, 1};
};

TEST_F(OutOfCoreMemoryTest, DevicesShareOneRegistration)
{
    const OutOfCoreHandle buffer = makeBuffer(1000);
    OutOfCoreHandle forFirst = first.device.registerOutOfCoreMemory(buffer);
    OutOfCoreHandle forSecond = second.registerOutOfCoreMemory(buffer);
    ASSERT_TRUE(forFirst);
    EXPECT_EQ(forSecond, forFirst);
    EXPECT_EQ(outOfCoreMemoryUsed(), 1000u);
    EXPECT_EQ(cudaStandIn::calls("cuMemHostRegister").size(), 1u);
    EXPECT_EQ(outOfCoreDevicePointer(forFirst), reinterpret_cast<std::uintptr_t>(buffer->data()));

    EXPECT_TRUE(first.device.unregisterOutOfCoreMemory(forFirst));
    EXPECT_FALSE(forFirst);
    EXPECT_EQ(outOfCoreMemoryUsed(), 1000u);
    EXPECT_THAT(cudaStandIn::calls("cuMemHostUnregister"), IsEmpty());
    EXPECT_TRUE(second.unregisterOutOfCoreMemory(forSecond));
    EXPECT_EQ(outOfCoreMemoryUsed(), 0u);
    EXPECT_EQ(cudaStandIn::calls("cuMemHostUnregister").size(), 1u);
    EXPECT_TRUE(first.device.unregisterOutOfCoreMemory(forSecond)) << "a null handle";
}

TEST_F(OutOfCoreMemoryTest, TheRamLimitRefusesWhatDoesNotFit)
{
    OutOfCorePreferences::set({true, 0.0f, 0.0f});
    EXPECT_FALSE(first.device.registerOutOfCoreMemory(makeBuffer(1)));
    OutOfCorePreferences::set({true, 0.0f, 1500.0f});
    const OutOfCoreHandle buffer = makeBuffer(1000);
    OutOfCoreHandle handle = first.device.registerOutOfCoreMemory(buffer);
    ASSERT_TRUE(handle);
    EXPECT_FALSE(first.device.registerOutOfCoreMemory(makeBuffer(501)));
    EXPECT_EQ(countLinesContaining("Out-of-core memory limit exceeded"), 2);
    EXPECT_TRUE(second.registerOutOfCoreMemory(buffer)) << "sharing needs no more memory";
    EXPECT_TRUE(releaseDeviceOutOfCoreMemory(1));
    EXPECT_TRUE(first.device.unregisterOutOfCoreMemory(handle));
}

TEST_F(OutOfCoreMemoryTest, ReleasingTwiceIsADanglingReference)
{
    const OutOfCoreHandle buffer = makeBuffer(64);
    OutOfCoreHandle handle = first.device.registerOutOfCoreMemory(buffer);
    OutOfCoreHandle copy = handle;
    EXPECT_TRUE(releaseOutOfCoreMemory(handle, 0));
    clearLines();
    EXPECT_FALSE(releaseOutOfCoreMemory(copy, 0));
    EXPECT_THAT(lines(), ElementsAre(HasSubstr("Deallocating a dangling reference")));
}

TEST_F(OutOfCoreMemoryTest, OneReleaseEndsEveryUseOfTheDevice)
{
    const OutOfCoreHandle buffer = makeBuffer(64);
    OutOfCoreHandle once = first.device.registerOutOfCoreMemory(buffer);
    OutOfCoreHandle twice = first.device.registerOutOfCoreMemory(buffer);
    EXPECT_TRUE(first.device.unregisterOutOfCoreMemory(once));
    EXPECT_EQ(outOfCoreMemoryUsed(), 0u);
    EXPECT_FALSE(first.device.unregisterOutOfCoreMemory(twice));
}

TEST_F(OutOfCoreMemoryTest, UnbindingReleasesTheDeviceAndThePrivateContext)
{
    OutOfCoreHandle a = first.device.registerOutOfCoreMemory(makeBuffer(10));
    OutOfCoreHandle b = second.registerOutOfCoreMemory(makeBuffer(20));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(outOfCoreMemoryUsed(), 30u);
    EXPECT_TRUE(releaseDeviceOutOfCoreMemory(1));
    EXPECT_EQ(outOfCoreMemoryUsed(), 10u);
    EXPECT_THAT(cudaStandIn::calls("cuCtxDestroy"), IsEmpty()) << "an entry is left";
    EXPECT_TRUE(first.device.unbindFromThread());
    EXPECT_EQ(outOfCoreMemoryUsed(), 0u);
    EXPECT_EQ(cudaStandIn::calls("cuCtxDestroy").size(), 2u) << "the private context and the device's";
    EXPECT_TRUE(first.device.bindToThread());
}

TEST_F(OutOfCoreMemoryTest, AFailedRegistrationChangesNothing)
{
    const struct
    {
        const char* call;
        const char* line;
    } cases[] = {{"cuCtxCreate", "Failed to create CUDA context"},
                 {"cuMemHostRegister", "Failed to allocate page-locked memory"},
                 {"cuCtxPopCurrent", "Failed to pop CUDA context"}};
    for (const auto& c : cases)
    {
        clearLines();
        cudaStandIn::failCall(c.call, 1, CUDA_ERROR_OUT_OF_MEMORY);
        EXPECT_FALSE(first.device.registerOutOfCoreMemory(makeBuffer(100))) << c.call;
        EXPECT_EQ(countLinesContaining(c.line), 1) << c.call;
        EXPECT_EQ(outOfCoreMemoryUsed(), 0u) << c.call;
        for (const std::string& leak : cudaStandIn::leaks())
            EXPECT_THAT(leak, ::testing::Not(HasSubstr("host registration"))) << c.call;
        // The device's own context is current again: it allocates.
        DeviceMemory memory = first.device.allocMemory(16);
        EXPECT_FALSE(memory.empty()) << c.call;
        EXPECT_TRUE(first.device.freeMemory(memory));
    }
    cudaStandIn::failCall("cuCtxPushCurrent", 1, CUDA_ERROR_INVALID_CONTEXT);
    EXPECT_FALSE(first.device.registerOutOfCoreMemory(makeBuffer(100)));
    EXPECT_EQ(countLinesContaining("Failed to push CUDA context"), 1);
}

TEST(OutOfCorePreferencesTest, TheRamLimitConvertsSaturating)
{
    const struct
    {
        float limit;
        std::uint64_t bytes;
    } cases[] = {
        {std::nanf(""), 0},
        {-5.0f, 0},
        {0.0f, 0},
        {1.75f, 1},
        {4294967296.0f, 4294967296ull},
        {9223372036854775808.0f, 9223372036854775808ull},
        {1e30f, std::numeric_limits<std::uint64_t>::max()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& c : cases)
    {
        OutOfCorePreferences::set({true, 0.0f, c.limit});
        EXPECT_EQ(OutOfCorePreferences::ramLimitBytes(), c.bytes) << c.limit;
    }
    OutOfCorePreferences::set({});
}

using OutOfCorePreferencesLive = liveGraphTest::LiveGraphTest;

TEST_F(OutOfCorePreferencesLive, TheMirrorCopiesTheLocalPreferences)
{
    OutOfCorePreferences::refreshFrom(nullptr);
    EXPECT_FALSE(OutOfCorePreferences::current().enabled);
    EXPECT_EQ(OutOfCorePreferences::current().gpuHeadroom, 314572800.0f);
    EXPECT_EQ(OutOfCorePreferences::ramLimitBytes(), 4294967296ull);

    Node* preferences = root->createNode(NT_LOCAL_APP_PREFS, 0, "", false, true, {0, 0});
    ASSERT_NE(preferences, nullptr);
    AttributeContainer& attributes = preferences->attributes();
    AttributeValue enabled = *attributes.find(A_OUT_OF_CORE_ENABLED);
    enabled.setBool(true);
    ASSERT_TRUE(attributes.setValue(A_OUT_OF_CORE_ENABLED, enabled));
    AttributeValue limit = *attributes.find(A_OUT_OF_CORE_RAM_LIMIT);
    limit.setFloat(2048.0f);
    ASSERT_TRUE(attributes.setValue(A_OUT_OF_CORE_RAM_LIMIT, limit));
    AttributeValue headroom = *attributes.find(A_OUT_OF_CORE_GPU_HEADROOM);
    headroom.setFloat(1024.0f);
    ASSERT_TRUE(attributes.setValue(A_OUT_OF_CORE_GPU_HEADROOM, headroom));

    OutOfCorePreferences::refreshFrom(preferences);
    EXPECT_TRUE(OutOfCorePreferences::current().enabled);
    EXPECT_EQ(OutOfCorePreferences::current().gpuHeadroom, 1024.0f);
    EXPECT_EQ(OutOfCorePreferences::ramLimitBytes(), 2048u);
    OutOfCorePreferences::set({});
}

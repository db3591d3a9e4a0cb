#include "render/RenderDevice.h"

#include "cuda/KernelSetStandIns.h"

#include <gsl/gsl_rng.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace renderDeviceInterfaceTest {

// A device with figures and nothing else; counts its deletions.
class FiguresDevice : public kernelSetTest::StubRenderDevice
{
public:
    explicit FiguresDevice(DeviceMemoryStatistics figures = {}, int* deletions = nullptr)
        : figures(figures), deletions(deletions)
    {
    }
    ~FiguresDevice() override
    {
        if (deletions != nullptr)
            ++*deletions;
    }

    std::string name() const override { return "figures"; }
    DeviceMemoryStatistics memoryStatistics() override { return figures; }

    DeviceMemoryStatistics figures;
    int* deletions;
};

// GSL's taus113 state: four unsigned longs, z1 to z4.
struct GslTaus113State
{
    unsigned long z[4];
};

constexpr std::uint64_t GB = 1ull << 30;

DeviceMemoryStatistics figures(std::uint64_t used, std::uint64_t free, std::uint64_t total, std::uint32_t textures = 0)
{
    DeviceMemoryStatistics record;
    record.usedMemory = used;
    record.freeMemory = free;
    record.totalMemory = total;
    record.rgb32Textures = textures;
    record.grey16Textures = 2 * textures;
    return record;
}

} // namespace renderDeviceInterfaceTest

using namespace renderDeviceInterfaceTest;

TEST(Taus113GeneratorTest, StepsAsGslTaus113)
{
    gsl_rng* reference = gsl_rng_alloc(gsl_rng_taus113);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(gsl_rng_size(reference), sizeof(GslTaus113State));
    const std::uint32_t starts[][4] = {
        {2, 8, 16, 128}, {12345, 67890, 424242, 987654321}, {0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFFFF800u, 0xFFF00000u}};
    for (const auto& start : starts)
    {
        Taus113Generator ours;
        GslTaus113State state{};
        for (int i = 0; i < 4; ++i)
        {
            ours.z[i] = start[i];
            state.z[i] = start[i];
        }
        std::memcpy(gsl_rng_state(reference), &state, sizeof state);
        for (int step = 0; step < 1000; ++step)
            ASSERT_EQ(ours.next(), gsl_rng_get(reference)) << "step " << step << " from " << start[0];
    }
    gsl_rng_free(reference);
}

TEST(Taus113GeneratorTest, SeedingCarriesTheUpperBitsThroughTheFirstSteps)
{
    // Reference values: Python 3 integers with the same masks and 64-bit wrap-around, seeding
    // as the render device does (four 69069 products, ten warm-up steps, one seed step).
    const struct
    {
        std::uint64_t x;
        std::uint32_t seed;
        std::uint32_t next[3];
    } cases[] = {
        {1, 2730812562u, {2963746037u, 866475369u, 4264578603u}},
        {0x123456789ABCDEF0ull, 374120922u, {1693867352u, 1481119210u, 2915033457u}},
    };
    for (const auto& c : cases)
    {
        Taus113Generator generator = Taus113Generator::seeded(c.x);
        EXPECT_EQ(generator.next(), c.seed) << c.x;
        for (std::uint32_t expected : c.next)
            EXPECT_EQ(generator.next(), expected) << c.x;
    }
    Taus113Generator zero = Taus113Generator::seeded(0), one = Taus113Generator::seeded(1);
    EXPECT_EQ(zero.next(), one.next()) << "x = 0 counts as 1";
}

TEST(RenderDeviceTest, SeedsMixTheAddressWithTheClock)
{
    std::uint32_t seedA = 0, seedB = 0, seedOne = 0;
    RenderDevice::seedGenerator(0x7f0000001000ull, 555, seedA);
    RenderDevice::seedGenerator(0x7f0000002000ull, 555, seedB);
    EXPECT_NE(seedA, seedB) << "two devices in one clock tick";

    // An address equal to the clock's low 32 bits gives x = 0, which counts as 1.
    RenderDevice::seedGenerator(0x89ABCDEFull, 0x1234567889ABCDEFull, seedOne);
    EXPECT_EQ(seedOne, 2730812562u);

    FiguresDevice first, second;
    EXPECT_NE(first.randomSeed, 14062014u);
    EXPECT_NE(first.randomSeed, second.randomSeed);
    EXPECT_TRUE(first.usesPriority.load());
    EXPECT_EQ(first.integrationSleepTime.load(), 0u);
}

namespace
{
std::vector<std::uint64_t> clockReadings;
std::size_t clockReads = 0;
std::uint64_t readingsClock() { return clockReadings.at(clockReads++); }
} // namespace

// Two devices made one after the other at addresses whose difference the clock's low bits matched
// between the two readings would mix the same input and render the same samples: the clock is
// read again until the input differs from the last device's.
TEST(RenderDeviceTest, ADeviceNeverTakesTheSeedInputOfTheDeviceMadeBeforeIt)
{
    const std::uint64_t address = 0x7f0000001000ull;
    std::atomic<std::uint64_t> lastInput{address ^ 500u};
    clockReadings = {500, 501};
    clockReads = 0;
    EXPECT_EQ(RenderDevice::seedTicks(address, readingsClock, lastInput), 501u);
    EXPECT_EQ(clockReads, 2u);
    EXPECT_EQ(lastInput.load(), address ^ 501u);

    // The next device, 0x40 bytes on, read the clock 0x40 ticks later: the same input again.
    clockReadings = {501 ^ 0x40, 777};
    clockReads = 0;
    EXPECT_EQ(RenderDevice::seedTicks(address + 0x40, readingsClock, lastInput), 777u);
    EXPECT_EQ(lastInput.load(), (address + 0x40) ^ 777u);

    // Inputs 0 and 1 seed the same generator: an address equal to the clock's low bits counts as 1.
    lastInput = 1;
    clockReadings = {0x1000, 0x1002};
    clockReads = 0;
    EXPECT_EQ(RenderDevice::seedTicks(0x1000, readingsClock, lastInput), 0x1002u);
}

TEST(RenderDeviceTest, OnlyANewRenderRenewsTheSeed)
{
    FiguresDevice device;
    const std::uint32_t initial = device.randomSeed;
    Taus113Generator expected = device.randomState;
    device.renewRandomSeed(0.0f);
    EXPECT_EQ(device.randomSeed, expected.next());
    EXPECT_NE(device.randomSeed, initial);
    const std::uint32_t renewed = device.randomSeed;
    for (float samples : {1.0f, std::nanf(""), -0.5f})
    {
        device.renewRandomSeed(samples);
        EXPECT_EQ(device.randomSeed, renewed) << samples;
    }
    device.renewRandomSeed(-0.0f);
    EXPECT_EQ(device.randomSeed, expected.next());
}

TEST(DeviceMemoryStatisticsTest, CombineKeepsTheLargestUseAndTheSmallestCapacity)
{
    const struct
    {
        std::vector<DeviceMemoryStatistics> devices;
        DeviceMemoryStatistics expected;
    } cases[] = {
        {{}, figures(0, 0, 0)},
        {{figures(1 * GB, 3 * GB, 8 * GB, 2)}, figures(1 * GB, 3 * GB, 8 * GB, 2)},
        // One device: free is min(used + free, total) - used.
        {{figures(1 * GB, 9 * GB, 8 * GB)}, figures(1 * GB, 7 * GB, 8 * GB)},
        {{figures(1 * GB, 3 * GB, 8 * GB, 1), figures(2 * GB, 1 * GB, 6 * GB, 3)}, figures(2 * GB, 1 * GB, 6 * GB, 3)},
        // Capacity limited by the smaller total.
        {{figures(1 * GB, 3 * GB, 8 * GB), figures(2 * GB, 1 * GB, 2 * GB)}, figures(2 * GB, 0, 2 * GB)},
        // Use beyond the capacity is cut to it.
        {{figures(5 * GB, 0, 8 * GB), figures(1 * GB, 1 * GB, 8 * GB)}, figures(2 * GB, 0, 8 * GB)},
    };
    for (const auto& c : cases)
    {
        std::vector<std::unique_ptr<FiguresDevice>> owned;
        std::vector<RenderDevice*> devices;
        for (const DeviceMemoryStatistics& record : c.devices)
        {
            owned.push_back(std::make_unique<FiguresDevice>(record));
            devices.push_back(owned.back().get());
        }
        const DeviceMemoryStatistics combined = DeviceMemoryStatistics::combine(devices);
        EXPECT_EQ(combined.usedMemory, c.expected.usedMemory) << c.devices.size();
        EXPECT_EQ(combined.freeMemory, c.expected.freeMemory) << c.devices.size();
        EXPECT_EQ(combined.totalMemory, c.expected.totalMemory) << c.devices.size();
        EXPECT_EQ(combined.rgb32Textures, c.expected.rgb32Textures) << c.devices.size();
        EXPECT_EQ(combined.grey16Textures, c.expected.grey16Textures) << c.devices.size();
    }
}

TEST(RenderDeviceTest, DeletingTheListSkipsEmptySlots)
{
    int deletions = 0;
    std::vector<std::unique_ptr<RenderDevice>> devices;
    devices.push_back(std::make_unique<FiguresDevice>(DeviceMemoryStatistics{}, &deletions));
    devices.push_back(nullptr);
    devices.push_back(std::make_unique<FiguresDevice>(DeviceMemoryStatistics{}, &deletions));
    deleteRenderDevices(devices);
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(devices.empty());
}

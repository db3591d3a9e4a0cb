// The process-wide spectral tables through the kernels that turn them into the module's colour
// tables, on a bound stand-in device.
#include "render/SpectralTables.h"

#include "cuda/KernelSetTestSupport.h"
#include "cuda/standin/kernels/KernelFormats.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

namespace spectralTablesKernelsTest
{

// Remembers the buffers it allocates, so a test can pass them around by value and leave the
// freeing to TearDown.
class SpectralTablesKernelsTest : public kernelSetTest::KernelSetFixture
{
protected:
    void TearDown() override
    {
        // The buffers are freed through bound->device, so this has to happen before the base
        // fixture's TearDown.
        for (DeviceMemory& memory : memories)
            bound->device.freeMemory(memory);
        KernelSetFixture::TearDown();
    }

    DeviceMemory upload(const void* data, std::uint64_t bytes)
    {
        // Going through allocate puts the buffer on the list that TearDown frees.
        DeviceMemory memory = allocate(bytes);
        EXPECT_TRUE(bound->device.uploadMemory(memory, data, bytes));
        return memory;
    }

    DeviceMemory allocate(std::uint64_t bytes)
    {
        memories.push_back(bound->device.allocMemory(bytes));
        EXPECT_FALSE(memories.back().empty());
        return memories.back();
    }

    std::vector<float> download(const DeviceMemory& memory, std::size_t count)
    {
        std::vector<float> values(count);
        // The copy is told no size, so count has to match the floats the buffer was allocated for.
        EXPECT_TRUE(bound->device.copyMemory(values.data(), memory, false));
        return values;
    }

    std::vector<DeviceMemory> memories;
};

} // namespace spectralTablesKernelsTest

using spectralTablesKernelsTest::SpectralTablesKernelsTest;

TEST_F(SpectralTablesKernelsTest, ConstantSpectrumOneIntegratesToUnitLuminance)
{
    ASSERT_TRUE(set->bind());
    const SpectralTables& tables = spectralTables();
    // The host hands the first 900 observer entries, 830 nm down to 380.5 nm.
    const DeviceMemory observer = upload(tables.cmfTable.data(), sizeof(tables.cmfTable));
    std::array<DeviceMemory, 3> transfer;
    for (DeviceMemory& table : transfer)
        table = allocate(kernelFormats::transferTableBytes);
    ASSERT_TRUE(set->launchInitSpectrum1(observer, 900, 340, transfer));

    std::array<double, 3> xyz{};
    for (size_t channel = 0; channel < 3; ++channel)
    {
        const std::vector<float> weights = download(transfer[channel], kernelFormats::transferBins);
        // For a spectrum of constant one, the integral is the plain sum of the channel's weights.
        // The 0.0 start value makes the sum run in double, which keeps accumulated rounding out of
        // the 1e-5 tolerance below.
        xyz[channel] = std::accumulate(weights.begin(), weights.end(), 0.0);
    }
    EXPECT_NEAR(xyz[1], 1.0, 1e-5);
    // Equal-energy white.
    EXPECT_NEAR(xyz[0], 1.0, 0.01);
    EXPECT_NEAR(xyz[2], 1.0, 0.01);

    const auto& a = tables.rgbSpectrumTables[0];
    const auto& b = tables.rgbSpectrumTables[1];
    std::array<DeviceMemory, 7> curves;
    for (DeviceMemory& curve : curves)
        curve = allocate(kernelFormats::reflectanceTableBytes);
    ASSERT_TRUE(set->launchInitSpectrum2(upload(a.data(), sizeof(a)), upload(b.data(), sizeof(b)), 32, curves));
    const std::vector<float> white = download(curves[0], kernelFormats::reflectanceSamples);
    const std::vector<float> blue = download(curves[6], kernelFormats::reflectanceSamples);
    // The tables alternate curve samples with midpoints, so sample k sits at entry 2k: sample 5 is
    // entry 10. Curve 0 is white from table A's x and curve 6 is blue from table B's z, and both
    // must arrive bit for bit.
    for (int sample = 0; sample < kernelFormats::reflectanceSamples; ++sample)
    {
        EXPECT_EQ(white[size_t(sample)], a[size_t(2 * sample)].x) << sample;
        EXPECT_EQ(blue[size_t(sample)], b[size_t(2 * sample)].z) << sample;
    }
}

// The colour table kernels, launched as the kernel set launches them: "initSpectrum1" bins the
// observer into the three transfer tables normalised to an equal-energy luminance of 1, and
// "initSpectrum2" picks each curve's 32 samples out of the two interleaved 64-entry tables.
#include "cuda/standin/kernels/ImageKernelTestSupport.h"
#include "cuda/standin/kernels/KernelFormats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace spectrumKernelsTest {

using namespace kernelFormats;

// A smooth stand-in observer: three bumps over the entries, so every bin has its own value.
std::vector<float> bumpObserver()
{
    std::vector<float> table(std::size_t{observerEntries} * 4, 0.0f);
    for (int e = 0; e < observerEntries; ++e)
    {
        const double nm = 830.0 - 0.5 * e;
        table[4 * e + 0] = static_cast<float>(std::exp(-std::pow((nm - 600.0) / 40.0, 2)));
        table[4 * e + 1] = static_cast<float>(std::exp(-std::pow((nm - 555.0) / 45.0, 2)));
        table[4 * e + 2] = static_cast<float>(1.7 * std::exp(-std::pow((nm - 450.0) / 25.0, 2)));
    }
    return table;
}

class SpectrumKernelsTest : public imageKernelTest::ImageKernelTest
{
protected:
    // init1 over the table with the given count; the three tables in order.
    std::vector<std::vector<float>> transferTables(const std::vector<float>& observer, std::int32_t count)
    {
        const DeviceMemory input = upload(observer);
        DeviceMemory outputs[3] = {allocate(transferTableBytes), allocate(transferTableBytes),
                                   allocate(transferTableBytes)};
        imageKernelTest::Arguments arguments;
        arguments.add(input).add(count).add(outputs[0]).add(outputs[1]).add(outputs[2]);
        EXPECT_TRUE(launch("initSpectrum1", 1, 1, 340, 1, arguments));
        return {download<float>(outputs[0]), download<float>(outputs[1]), download<float>(outputs[2])};
    }
};

TEST_F(SpectrumKernelsTest, TransferTablesBinTheObserverAndNormaliseLuminance)
{
    const std::vector<float> observer = bumpObserver();
    const auto tables = transferTables(observer, 900);
    ASSERT_EQ(tables[1].size(), std::size_t{transferBins});

    // Independently: bin b holds the entries e with floor(170 e / 900) == b... rounded so that
    // bin b starts at floor(900 b / 170); walk the entries once and assign them by that start.
    std::vector<double> expected[3];
    for (auto& table : expected)
        table.assign(transferBins, 0.0);
    double ySum = 0;
    int bin = 0;
    for (int e = 0; e < 900; ++e)
    {
        while (bin + 1 < transferBins && e >= static_cast<int>(std::floor(900.0 * (bin + 1) / 170.0)))
            ++bin;
        for (int c = 0; c < 3; ++c)
            expected[c][bin] += observer[4 * e + c];
        ySum += observer[4 * e + 1];
    }
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < transferBins; ++b)
            EXPECT_NEAR(tables[c][b], expected[c][b] / ySum, 1e-6) << c << " " << b;
    EXPECT_NEAR(std::accumulate(tables[1].begin(), tables[1].end(), 0.0), 1.0, 1e-5);
}

TEST_F(SpectrumKernelsTest, TransferTablesHonourTheCountAndAShortTable)
{
    // Luminance 1 on every entry: each bin weighs its share of the entries.
    std::vector<float> flat(std::size_t{observerEntries} * 4, 0.0f);
    for (int e = 0; e < observerEntries; ++e)
        flat[4 * e + 1] = 1.0f;
    const auto all = transferTables(flat, 900);
    EXPECT_FLOAT_EQ(all[1][0], 5.0f / 900.0f) << "entries 0 to 4";
    EXPECT_FLOAT_EQ(all[1][2], 5.0f / 900.0f) << "entries 10 to 14";
    EXPECT_FLOAT_EQ(all[1][3], 6.0f / 900.0f) << "entries 15 to 20";

    // A count beyond the table's 942 entries reads the table only.
    const auto clamped = transferTables(flat, 5000);
    EXPECT_NEAR(std::accumulate(clamped[1].begin(), clamped[1].end(), 0.0), 1.0, 1e-5);
    EXPECT_FLOAT_EQ(clamped[1][0], 5.0f / 942.0f);

    // No entries: all weights 0, nothing read.
    const auto none = transferTables(flat, 0);
    EXPECT_EQ(std::count(none[0].begin(), none[0].end(), 0.0f), transferBins);
}

TEST_F(SpectrumKernelsTest, ReflectanceCurvesAreTheEvenEntriesOfTheirTableChannel)
{
    // Entry e of channel c of table t holds 1000 t + 100 c + e: any other pick shows.
    std::vector<float> tables[2];
    for (int t = 0; t < 2; ++t)
        for (int e = 0; e < colourTableEntries; ++e)
            for (int c = 0; c < 4; ++c)
                tables[t].push_back(static_cast<float>(1000 * t + 100 * c + e));
    imageKernelTest::Arguments arguments;
    arguments.add(upload(tables[0])).add(upload(tables[1]));
    DeviceMemory outputs[reflectanceCurveCount];
    for (DeviceMemory& output : outputs)
        arguments.add(output = allocate(reflectanceTableBytes));
    ASSERT_TRUE(launch("initSpectrum2", 1, 1, 32, 1, arguments));
    for (int curve = 0; curve < reflectanceCurveCount; ++curve)
    {
        const std::vector<float> samples = download<float>(outputs[curve]);
        ASSERT_EQ(samples.size(), std::size_t{reflectanceSamples});
        for (int k = 0; k < reflectanceSamples; ++k)
            EXPECT_EQ(samples[k], 1000 * (curve / 4) + 100 * (curve % 4) + 2 * k) << kernelGlobal::name(kernelGlobal::reflectanceCurves[curve]) << k;
    }
}

TEST_F(SpectrumKernelsTest, TooSmallOutputsFailTheLaunch)
{
    const DeviceMemory input = upload(bumpObserver());
    const DeviceMemory small = allocate(transferTableBytes - 4);
    const DeviceMemory fine = allocate(transferTableBytes);
    imageKernelTest::Arguments arguments;
    arguments.add(input).add(std::int32_t{900}).add(fine).add(small).add(fine);
    EXPECT_FALSE(launch("initSpectrum1", 1, 1, 340, 1, arguments));
}

} // namespace spectrumKernelsTest

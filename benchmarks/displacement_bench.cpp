// Height blocks of the displacement data cache against a bilinear resample of the same texture
// to the same size by OpenImageIO, on one thread: the block build samples bilinearly with wrap
// and adds the min/max pyramid and the 16-bit encoding, so it should cost about as much as the
// plain resample (within 2x). Peak resident memory is reported after each run.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include "geometry/primitives/DisplacementDataCache.h"
#include "image/ImageType.h"

namespace displacementBench
{
constexpr int kSide = 4096;

// Smooth hills with a little noise: the kind of height map a displacement texture holds.
const std::vector<float>& texture()
{
    static const std::vector<float> values = [] {
        std::vector<float> v(size_t(kSide) * kSide);
        uint32_t noise = 12345;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                noise = noise * 1664525u + 1013904223u;
                v[size_t(y) * kSide + size_t(x)] = 0.5f + 0.25f * std::sin(float(x) * 0.01f) * std::cos(float(y) * 0.013f)
                                                   + float(noise >> 24) / 4096.0f;
            }
        return v;
    }();
    return values;
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void blockBuild(benchmark::State& state)
{
    const int32_t level = int32_t(state.range(0));
    const std::vector<float>& values = texture();
    DisplacementMaterialData material;
    material.enabled = 1;
    material.amount = 1.0f;
    material.levelOfDetail = level;
    material.pixels = ConstRefArray<unsigned char>::copyOf(reinterpret_cast<const unsigned char*>(values.data()),
                                                           values.size() * sizeof(float));
    material.width = kSide;
    material.height = kSide;
    material.type = HDR_MONO;
    for (auto _ : state)
    {
        std::vector<uint16_t> block;
        DisplacementDataCache::buildBlock(material, block);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["samples"] = double(int64_t(1) << (2 * level));
    state.counters["peak_MB"] = peakResidentMegabytes();
}

void oiioResample(benchmark::State& state)
{
    const int side = 1 << state.range(0);
    const std::vector<float>& values = texture();
    const OIIO::ImageSpec sourceSpec(kSide, kSide, 1, OIIO::TypeDesc::FLOAT);
    OIIO::ImageBuf source(sourceSpec, const_cast<float*>(values.data()));
    for (auto _ : state)
    {
        OIIO::ImageBuf target(OIIO::ImageSpec(side, side, 1, OIIO::TypeDesc::FLOAT));
        const bool ok = OIIO::ImageBufAlgo::resample(target, source, true, {}, 1);
        if (!ok)
            state.SkipWithError("resample failed");
        benchmark::DoNotOptimize(target.localpixels());
    }
    state.counters["samples"] = double(side) * side;
    state.counters["peak_MB"] = peakResidentMegabytes();
}
} // namespace displacementBench

BENCHMARK(displacementBench::blockBuild)->Arg(12)->Arg(13)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(displacementBench::oiioResample)->Arg(12)->Arg(13)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();

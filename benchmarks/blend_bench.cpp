// Blending the devices' render results of 25 passes of 1920 × 1080 float images, as the blend
// thread does, against memcpy of the same source bytes: the weighted average should run at a
// good part of memory speed. Bytes per second count the source bytes read.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "image/RenderResult.h"

namespace blendBench
{
constexpr unsigned kWidth = 1920;
constexpr unsigned kHeight = 1080;
constexpr int kPasses = 25;
// Passes cycle through this many distinct sets of images: each set is far larger than the
// caches, so every pass reads from memory, without holding 25 sets at once.
constexpr int kDistinctSets = 5;

struct Sources
{
    std::vector<std::vector<RefPtr<RenderResult>>> sets; // [set][device]
    std::vector<RefPtr<RenderResult>> outputs;           // one per set
};

Sources makeSources(int devices, bool linear)
{
    Sources sources;
    for (int s = 0; s < kDistinctSets; ++s)
    {
        std::vector<RefPtr<RenderResult>> set;
        for (int d = 0; d < devices; ++d)
        {
            RefPtr<RenderResult> result(new RenderResult);
            result->reset(HDR_RGBA, linear, {kWidth, kHeight});
            auto* values = reinterpret_cast<float*>(result->pixels());
            for (size_t i = 0; i < result->byteCount() / 4; ++i)
                values[i] = float((i + d) % 97) / 97.0f;
            result->setWeight(float(100 + 50 * d));
            set.push_back(result);
        }
        sources.sets.push_back(set);
        RefPtr<RenderResult> output(new RenderResult);
        output->reset(HDR_RGBA, linear, {kWidth, kHeight});
        sources.outputs.push_back(output);
    }
    return sources;
}

void BM_BlendPasses(benchmark::State& state)
{
    const int devices = int(state.range(0));
    const bool linear = state.range(1) != 0;
    Sources sources = makeSources(devices, linear);
    for (auto _ : state)
        for (int pass = 0; pass < kPasses; ++pass)
        {
            const auto& set = sources.sets[pass % kDistinctSets];
            std::vector<const RenderResult*> list;
            for (const RefPtr<RenderResult>& result : set)
                list.push_back(result.get());
            benchmark::DoNotOptimize(sources.outputs[pass % kDistinctSets]->blend(list));
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPasses * devices * sources.outputs[0]->byteCount());
    state.SetLabel(linear ? "linear" : "squared");
}

void BM_MemcpyPasses(benchmark::State& state)
{
    const int devices = int(state.range(0));
    Sources sources = makeSources(devices, true);
    for (auto _ : state)
        for (int pass = 0; pass < kPasses; ++pass)
        {
            const auto& set = sources.sets[pass % kDistinctSets];
            RenderResult& output = *sources.outputs[pass % kDistinctSets];
            for (const RefPtr<RenderResult>& result : set)
                std::memcpy(output.pixels(), result->pixels(), output.byteCount());
            benchmark::ClobberMemory();
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPasses * devices * sources.outputs[0]->byteCount());
}

BENCHMARK(BM_BlendPasses)->Args({2, 1})->Args({2, 0})->Args({4, 1})->Args({4, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPasses)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
} // namespace blendBench

BENCHMARK_MAIN();

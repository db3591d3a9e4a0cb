// Name lookups sit on the paths where scene files are read and clients address attributes and
// pins by name: they should cost a hash of the text and nothing more.
#include "nodes/IdNameRegistry.h"

#include <benchmark/benchmark.h>

namespace {

void attributeIdByName(benchmark::State& state)
{
    const IdNameRegistry& registry = IdNameRegistry::instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.attributeId("detectInstances"));
}
BENCHMARK(attributeIdByName);

void pinIdByName(benchmark::State& state)
{
    const IdNameRegistry& registry = IdNameRegistry::instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.pinId("renderPassEnvironmentMaxSamples"));
}
BENCHMARK(pinIdByName);

void pinNameById(benchmark::State& state)
{
    const IdNameRegistry& registry = IdNameRegistry::instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.pinName(P_ROTATION));
}
BENCHMARK(pinNameById);

void nodeTypeNameOfLinker(benchmark::State& state)
{
    const IdNameRegistry& registry = IdNameRegistry::instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.nodeTypeName(NT_OUT_TEXTURE));
}
BENCHMARK(nodeTypeNameOfLinker);

} // namespace

BENCHMARK_MAIN();

// Attribute access sits on the hot path of every client and of render-data compilation: a
// lookup by id, name or index should cost a few nanoseconds and allocate nothing.
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/EngineVersion.h"

#include <benchmark/benchmark.h>

namespace
{
const AttributeInfoSet& benchSet()
{
    static const AttributeInfo scalars[] = {
        AttributeInfo::makeInt(A_SUBD_LEVEL, "", 0),
        AttributeInfo::makeFloat(A_SUBD_SHARPNESS, "", 0.0f),
        AttributeInfo::makeFloat3(A_ROTATION, "", Zizuza::Vec3<float>{0, 0, 0}),
        AttributeInfo::makeString(A_TEXT, "", "text"),
    };
    static const AttributeInfoSet scalarSet(scalars, 4);
    // a mesh-sized layout: the 30 mesh arrays followed by a few scalars
    static const AttributeInfoSet set(meshAttributeInfos(), scalarSet);
    return set;
}

AttributeContainer& benchContainer()
{
    static AttributeContainer container(benchSet().layoutForVersion(currentEngineVersion));
    return container;
}

void getIntById(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.valueById(A_SUBD_LEVEL).getInt());
}
BENCHMARK(getIntById);

void setFloatById(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    float v = 0.0f;
    for (auto _ : state)
    {
        AttributeValue& value = c.valueById(A_SUBD_SHARPNESS);
        value.setFloat(v += 1.0f);
        c.noteWrite(value);
    }
}
BENCHMARK(setFloatById);

void getFloat3ByName(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.valueByName("rotation").getFloat3());
}
BENCHMARK(getFloat3ByName);

void setIntByName(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    int v = 0;
    for (auto _ : state)
        c.valueByName("subdLevel").setInt(++v);
}
BENCHMARK(setIntByName);

void getIntByIndex(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    const uint32_t index = c.layout()->findIndex(A_SUBD_LEVEL);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.valueByIndex(index).getInt());
}
BENCHMARK(getIntByIndex);

void setFloatByIndex(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    const uint32_t index = c.layout()->findIndex(A_SUBD_SHARPNESS);
    float v = 0.0f;
    for (auto _ : state)
        c.valueByIndex(index).setFloat(v += 1.0f);
}
BENCHMARK(setFloatByIndex);

void getArrayById(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.valueById(A_VERTICES).getFloat3Array());
}
BENCHMARK(getArrayById);
} // namespace

BENCHMARK_MAIN();

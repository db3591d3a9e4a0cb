// The shader system: full compiles of 10^3 and 10^4 materials, and one colour edit (event, update,
// binding) on programs of 10^3 and 5*10^4 entries, with and without a render thread's snapshot
// held. With a snapshot the edit copies the colour array once; the memcpy of that array runs in
// the same process for comparison. Without one the edit writes in place and its cost must not
// grow with the program.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeTypeRegistry.h"
#include "shaders/ShaderSystem.h"

namespace shaderBench
{
class QuietProjectLink : public ProjectLink
{
public:
    void itemChanged(NodeItem*) override {}
};

// Diffuse materials, each with its own colour, in one graph; events reach the shader systems.
struct Scene
{
    QuietProjectLink link;
    std::unique_ptr<NodeGraph> graph;
    std::vector<Node*> materials;

    Scene()
    {
        ChangeManager::createInstance();
        ChangeManager::setProjectLink(&link);
        graph = std::make_unique<NodeGraph>(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "bench",
                                            int32_t(currentEngineVersion));
    }
    ~Scene()
    {
        graph.reset();
        ChangeManager::removeProjectLink(&link);
        ChangeManager::deleteInstance();
    }

    void grow(size_t count)
    {
        while (materials.size() < count)
            materials.push_back(graph->createNode(NT_MAT_DIFFUSE, 0, "", false, true, {0, 0}));
    }
};

Scene& scene()
{
    static Scene instance;
    return instance;
}

void compileSlots(ShaderSystem& system, size_t count)
{
    system.reset(1);
    for (size_t i = 0; i < count; ++i)
        system.addMaterialSlot(scene().materials[i], nullptr);
}

// Enough materials for a program of at least the given number of entries.
size_t materialsForEntries(size_t entries)
{
    ShaderSystem probe;
    scene().grow(1);
    compileSlots(probe, 1);
    const size_t base = ShaderSystem().entryCount();
    const size_t perMaterial = probe.entryCount() - base;
    return (entries - base + perMaterial - 1) / perMaterial;
}

void editColour(Node& material, float value)
{
    Node* colour = material.pin(P_DIFFUSE).connectedItem();
    AttributeValue v(colour->attributes().valueById(A_VALUE));
    v.setFloat3({value, 0.5f, 0.5f});
    colour->setAttrValue(A_VALUE, v, 2);
}
} // namespace shaderBench

static void BM_CompileMaterials(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    shaderBench::scene().grow(count);
    ShaderSystem system;
    for (auto _ : state)
    {
        shaderBench::compileSlots(system, count);
        benchmark::DoNotOptimize(system.entryCount());
    }
    state.counters["entries"] = double(system.entryCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_CompileMaterials)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// range(0): program entries; range(1): 1 when a snapshot is held across every edit.
static void BM_ColourEdit(benchmark::State& state)
{
    const size_t count = shaderBench::materialsForEntries(size_t(state.range(0)));
    const bool holdSnapshot = state.range(1) != 0;
    shaderBench::scene().grow(count);
    ShaderSystem system;
    shaderBench::compileSlots(system, count);
    Node& material = *shaderBench::scene().materials[count / 2];
    uint64_t level = 2;
    float value = 0.0f;
    ShaderData held;
    for (auto _ : state)
    {
        if (holdSnapshot)
            system.getShaderData(held);
        value = value > 0.5f ? 0.0f : 1.0f;
        shaderBench::editColour(material, value);
        system.update(++level);
    }
    state.counters["entries"] = double(system.entryCount());
    state.counters["colours"] = double(system.vec4Count());
}
BENCHMARK(BM_ColourEdit)
    ->Args({1000, 0})
    ->Args({50000, 0})
    ->Args({1000, 1})
    ->Args({50000, 1})
    ->Unit(benchmark::kMicrosecond);

// The copy a held snapshot forces: the colour array of the 5*10^4-entry program.
static void BM_MemcpyColours(benchmark::State& state)
{
    const size_t count = shaderBench::materialsForEntries(size_t(state.range(0)));
    shaderBench::scene().grow(count);
    ShaderSystem system;
    shaderBench::compileSlots(system, count);
    const size_t colours = system.vec4Count();
    std::vector<Zizuza::Vec4<float>> source(colours), target(colours);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), colours * sizeof(Zizuza::Vec4<float>));
        benchmark::ClobberMemory();
    }
    state.counters["colours"] = double(colours);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(colours * sizeof(Zizuza::Vec4<float>)));
}
BENCHMARK(BM_MemcpyColours)->Arg(50000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

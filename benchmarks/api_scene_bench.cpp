// Building a scene through the exported interface against the same work through the engine's
// own classes, in the same run: 100,000 texture nodes created with their default inputs, each
// connected to the one before it and given a pin value. The interface adds a handle check, a pin
// lookup by id and the optional log test per call; it should stay within 1.3x of the engine.
#include <benchmark/benchmark.h>

#include <memory>

#include "api/zizuza.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/RootNodeGraph.h"

namespace
{
using namespace Zizuza;

constexpr int nodeCount = 100000;

float amountOf(int i)
{
    return float(i % 100) / 100.0f;
}

void interfaceScene(benchmark::State& state)
{
    for (auto _ : state)
    {
        ApiRootNodeGraph* root = ApiRootNodeGraph::create(2250000);
        ApiNode* previous = nullptr;
        for (int i = 0; i < nodeCount; ++i)
        {
            ApiNode* node = ApiNode::create(NT_TEX_MIX, *root, true);
            if (previous != nullptr)
                node->connectTo(P_TEXTURE1, previous, false, false);
            node->setPinValue(P_AMOUNT, amountOf(i), false);
            previous = node;
        }
        benchmark::DoNotOptimize(previous);
        state.PauseTiming();
        root->destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nodeCount);
}

void engineScene(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto root = std::make_unique<RootNodeGraph>();
        root->init(2250000, false);
        Node* previous = nullptr;
        for (int i = 0; i < nodeCount; ++i)
        {
            Node* node = root->createNode(NT_TEX_MIX, 3, "", false, true, {0.0f, 0.0f});
            if (previous != nullptr)
                node->pin(P_TEXTURE1).connectTo(previous, 0);
            node->pin(P_AMOUNT).writeFloat(amountOf(i), 0);
            previous = node;
        }
        benchmark::DoNotOptimize(previous);
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nodeCount);
}
} // namespace

BENCHMARK(engineScene)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(interfaceScene)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(engineScene)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(interfaceScene)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();

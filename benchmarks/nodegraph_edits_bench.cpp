// Edits per second on a graph of 10,000 nodes: pin writes that push evaluation to their
// readers, reconnections, and renames, each announced to an observer of every node.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchNodeTypes.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeTypeRegistry.h"
#include "project/ProjectManager.h"

namespace
{
constexpr NodeType benchValueType = NodeType(19101);
constexpr NodeType benchMixerType = NodeType(19102);
constexpr int nodeCount = 10000;

class CountingObserver : public NodeItemObserver
{
public:
    long events = 0;
    void notify(const ChangeEvent&, void*) override { ++events; }
};

// Each mixer reads the one before it through its second pin: pushes go a few steps deep
// because only the first pin's value node is written.
struct BenchScene
{
    std::unique_ptr<NodeGraph> graph;
    std::vector<Node*> mixers;
    CountingObserver observer;

    BenchScene()
    {
        static const benchNodes::FloatBoxTypes types{benchValueType, benchMixerType, "Mixer",
                                                     {{P_AMOUNT, "Amount"}, {P_POWER, "Power"}}};
        ChangeManager::createInstance();
        ProjectManager::createInstance();
        ProjectManager::instance()->newProject();
        graph = std::make_unique<NodeGraph>(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "bench",
                                            int32_t(currentEngineVersion));
        for (int i = 0; i < nodeCount; ++i)
        {
            Node* mixer = graph->createNode(benchMixerType, 0, "", false, true, {float(i), 0});
            if (!mixers.empty() && i % 8 != 0)
                mixer->pin(P_POWER).connectTo(mixers.back(), 0);
            ChangeManager::instance()->observe(mixer, &observer, 0x1FF, nullptr);
            mixers.push_back(mixer);
        }
    }

    ~BenchScene()
    {
        ChangeManager::instance()->stopObserving(&observer);
        graph.reset();
        ProjectManager::deleteInstance();
        ChangeManager::deleteInstance();
    }
};

void pinWrites(benchmark::State& state)
{
    BenchScene scene;
    size_t next = 0;
    float value = 0.0f;
    for (auto _ : state)
    {
        scene.mixers[next]->pin(P_AMOUNT).writeFloat(value, 3);
        next = (next + 7919) % scene.mixers.size();
        value = value > 0.9f ? 0.0f : value + 0.01f;
    }
    state.SetItemsProcessed(state.iterations());
}

void reconnects(benchmark::State& state)
{
    // Switches a pin between its two upstream neighbours; chains keep their length of eight.
    BenchScene scene;
    size_t next = 2;
    for (auto _ : state)
    {
        NodePin& pin = scene.mixers[next]->pin(P_POWER);
        pin.connectTo(scene.mixers[pin.connectedItem() == scene.mixers[next - 1] ? next - 2 : next - 1], 3);
        next += next % 8 == 7 ? 3 : 1;
        if (next >= scene.mixers.size())
            next = 2;
    }
    state.SetItemsProcessed(state.iterations());
}

void renames(benchmark::State& state)
{
    BenchScene scene;
    size_t next = 0;
    const std::string names[2] = {"left", "right"};
    for (auto _ : state)
    {
        scene.mixers[next]->setName(names[next & 1]);
        next = (next + 1) % scene.mixers.size();
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(pinWrites);
BENCHMARK(reconnects);
BENCHMARK(renames);
BENCHMARK_MAIN();

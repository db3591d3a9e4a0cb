// The exported item interface on the paths a client drives per frame: single values by id must
// cost a lookup and a call and allocate nothing; arrays handed over are copied once, so their
// bandwidth should come close to a plain memcpy of the same bytes. The writes are also measured
// with a change manager in place, as in a started library, where every change holds its lock.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "api/zizuza.h"
#include "nodes/AttributeInfo.h"
#include "nodes/ChangeManager.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/Node.h"
#include "nodes/NodeInfo.h"
#include "nodes/TestNodeTypeIds.h"

namespace
{
std::atomic<long> allocations{0};
} // namespace

// Every allocation of the process, the library's included, goes through here. The pair is
// malloc and free underneath, which GCC cannot see through once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace
{
using namespace Zizuza;

// A mesh-like node type: the mesh arrays of the node system plus a float value.
NodeType benchType()
{
    static const AttributeInfo scalars[] = {AttributeInfo::makeFloat(A_VALUE, "", 0.0f)};
    static const AttributeInfoSet scalarSet(scalars, 1);
    static const AttributeInfoSet set(meshAttributeInfos(), scalarSet);
    static std::vector<AttributeInfo> infos(set.data(), set.data() + set.count());
    static const NodeInfo info(NodeType(testNodeTypeIds::API_MESH), PT_GEOMETRY, "", "Bench mesh", 0, 0,
                               [](const NodeInfo& i, NodeItemOwner* owner, const std::string& name, bool, bool pins,
                                  Vec2f at) -> Node* { return new Node(i, owner, name, pins, at); },
                               nullptr, 0, infos.data(), uint32_t(infos.size()));
    return info.type;
}

ApiItem* benchNode()
{
    static ApiRootNodeGraph* root = ApiRootNodeGraph::create(ApiInfo::zizuzaVersion());
    static ApiItem* node = ApiNode::create(benchType(), *root, false);
    return node;
}

void reportAllocations(benchmark::State& state, long before)
{
    state.counters["allocs/op"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void getFloatById(benchmark::State& state)
{
    ApiItem* item = benchNode();
    const long before = allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(item->getFloat(A_VALUE));
    reportAllocations(state, before);
}
BENCHMARK(getFloatById);

void writeFloats(benchmark::State& state, bool evaluate)
{
    ApiItem* item = benchNode();
    float value = 0.0f;
    const long before = allocations.load();
    for (auto _ : state)
        item->set(A_VALUE, value += 1.0f, evaluate);
    reportAllocations(state, before);
}

void setFloatById(benchmark::State& state)
{
    writeFloats(state, false);
}
BENCHMARK(setFloatById);

// The change manager of a started library, for one benchmark.
class StartedChangeManager
{
public:
    StartedChangeManager() { ChangeManager::createInstance(); }
    ~StartedChangeManager() { ChangeManager::deleteInstance(); }
    StartedChangeManager(const StartedChangeManager&) = delete;
    StartedChangeManager& operator=(const StartedChangeManager&) = delete;
};

void setFloatByIdStarted(benchmark::State& state)
{
    const StartedChangeManager started;
    writeFloats(state, false);
}
BENCHMARK(setFloatByIdStarted);

void setFloatByIdEvaluatedStarted(benchmark::State& state)
{
    const StartedChangeManager started;
    writeFloats(state, true);
}
BENCHMARK(setFloatByIdEvaluatedStarted);

void getFloat3ArrayById(benchmark::State& state)
{
    ApiItem* item = benchNode();
    const std::vector<Vec3<float>> vertices(1000, Vec3<float>{1, 2, 3});
    item->set(A_VERTICES, vertices.data(), vertices.size(), false);
    const long before = allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(item->getFloat3Array(A_VERTICES).data);
    reportAllocations(state, before);
}
BENCHMARK(getFloat3ArrayById);

void setFloat3ArrayById(benchmark::State& state)
{
    ApiItem* item = benchNode();
    const std::vector<Vec3<float>> vertices(size_t(state.range(0)), Vec3<float>{1, 2, 3});
    const long before = allocations.load();
    for (auto _ : state)
        item->set(A_VERTICES, vertices.data(), vertices.size(), false);
    reportAllocations(state, before);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * int64_t(sizeof(Vec3<float>)));
}
BENCHMARK(setFloat3ArrayById)->Arg(1000)->Arg(100000)->Arg(1000000);

// The floor: one plain copy of the same bytes into a buffer allocated per copy, as the
// interface must.
void memcpyBaseline(benchmark::State& state)
{
    const std::vector<Vec3<float>> vertices(size_t(state.range(0)), Vec3<float>{1, 2, 3});
    const size_t bytes = vertices.size() * sizeof(Vec3<float>);
    for (auto _ : state)
    {
        std::unique_ptr<Vec3<float>[]> copy(new Vec3<float>[vertices.size()]);
        std::memcpy(copy.get(), vertices.data(), bytes);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(memcpyBaseline)->Arg(1000)->Arg(100000)->Arg(1000000);
} // namespace

BENCHMARK_MAIN();

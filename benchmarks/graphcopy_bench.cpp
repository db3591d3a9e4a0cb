// Copying a graph costs time in proportion to its items, not to their data: array attribute
// values are shared by the copy. A graph whose mesh node holds 10 million vertices copies as
// fast as one whose mesh holds a thousand.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "nodes/AttributeContainer.h"
#include "nodes/EngineVersion.h"
#include "nodes/GraphEditing.h"
#include "nodes/Node.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/RootNodeGraph.h"

namespace
{
constexpr NodeType benchMeshType = NodeType(19201);
constexpr int itemsBesideTheMesh = 100;

class MeshLikeNode : public Node
{
public:
    using Node::Node;

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool, bool configure,
                        Vec2f position)
    {
        return new MeshLikeNode(info, owner, name, configure, position);
    }
};

struct MeshLikeType
{
    std::vector<AttributeInfo> attributes{AttributeInfo(A_VERTICES, AT_FLOAT3, true, "")};
    std::unique_ptr<NodeInfo> info = std::make_unique<NodeInfo>(
        benchMeshType, PT_GEOMETRY, "", "Mesh", 0, 0, &MeshLikeNode::create, nullptr, 0, attributes.data(),
        uint32_t(attributes.size()));
};

// A graph of one mesh node with the given number of vertices and a hundred further items.
std::unique_ptr<RootNodeGraph> sceneWithMesh(size_t vertexCount)
{
    static const MeshLikeType type;
    auto scene = std::make_unique<RootNodeGraph>();
    Node* mesh = scene->createNode(benchMeshType, 0, "mesh", false, false, {0, 0});
    std::vector<Zizuza::Vec3<float>> vertices(vertexCount, Zizuza::Vec3<float>{1, 2, 3});
    mesh->attributes().valueById(A_VERTICES).setFloat3Array(
        ConstRefArray<Zizuza::Vec3<float>>::copyOf(vertices.data(), vertices.size()));
    for (int i = 0; i < itemsBesideTheMesh; ++i)
        scene->createNode(benchMeshType, 0, "", false, false, {float(i), 0});
    return scene;
}

void copyGraph(benchmark::State& state)
{
    const std::unique_ptr<RootNodeGraph> source = sceneWithMesh(size_t(state.range(0)));
    for (auto _ : state)
    {
        RootNodeGraph target;
        GraphEditing::copyFrom(target, source.get(), nullptr, false, 0, nullptr, false);
        benchmark::DoNotOptimize(target.ownedItems().size());
    }
    state.counters["items"] = double(source->ownedItems().size());
}
BENCHMARK(copyGraph)->Arg(1000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

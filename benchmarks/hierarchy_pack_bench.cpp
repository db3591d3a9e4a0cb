// A compiled height field's hierarchy packed (Bvh::PackedHierarchy) and given back, through the
// engine alone: the bytes per triangle of the nodes and references as the compile leaves them
// and as a mesh that let go of them keeps them, the times to pack and to lay them out again (one
// thread), whether they came back to the bit, and the first compile after the object moved
// (the mesh's only instance given a transform: the general case, which copies the mesh's arrays
// into the scene's) with the hierarchy held and let go of, in turns, rounds of each.
//
//   hierarchy_pack_bench [terrain triangles (5000000)] [rounds (3)]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TerrainMesh.h"
#include "geometry/DeferredRelease.h"
#include "geometry/GeometryData.h"
#include "geometry/bvh/PackedHierarchy.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/TriangleMesh.h"

namespace hierarchyPackBench
{
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void measurePacking(const TriangleMesh& mesh, size_t triangles)
{
    const std::vector<Bvh::VNode>& nodes = *mesh.bvhNodes.get();
    const std::vector<uint32_t>& references = *mesh.primitiveRefs.get();
    Clock::time_point start = Clock::now();
    const Bvh::PackedHierarchy packed(nodes, references);
    const double packing = millisecondsSince(start);
    start = Clock::now();
    const std::vector<Bvh::VNode> nodesBack = packed.unpackNodes();
    const double nodeTime = millisecondsSince(start);
    start = Clock::now();
    const std::vector<uint32_t> referencesBack = packed.unpackReferences();
    const double referenceTime = millisecondsSince(start);
    const bool same = nodesBack.size() == nodes.size() &&
                      std::memcmp(nodesBack.data(), nodes.data(), nodes.size() * sizeof(Bvh::VNode)) == 0 &&
                      referencesBack == references;
    const double held = double(nodes.size() * sizeof(Bvh::VNode) + references.size() * sizeof(uint32_t));
    std::printf("%zu triangles, %zu nodes, %zu references: %.2f bytes per triangle held, %.2f packed; pack %.1f ms, "
                "lay out nodes %.1f ms, references %.1f ms; the same bits: %s\n",
                triangles, nodes.size(), references.size(), held / double(triangles),
                double(packed.bytes()) / double(triangles), packing, nodeTime, referenceTime, same ? "yes" : "NO");
}

void measureMoves(MeshSceneGraphNode& node, TriangleMesh& mesh, int rounds)
{
    uint64_t level = 2;
    for (int round = 0; round < rounds; ++round)
        for (const bool letGo : {false, true})
        {
            if (letGo)
                mesh.releaseHierarchy();
            DeferredRelease::waitUntilDropped();
            RefPtr<TransformSceneGraphNode> moved =
                sceneTest::transformNode(&node, {sceneTest::translation(1.0f + float(round), 0, 0)});
            const Clock::time_point start = Clock::now();
            SceneGeometry scene(moved.get(), 1, level++);
            scene.compile(1, nullptr, nullptr);
            GeometryData data;
            scene.toGeometryData(data);
            std::printf("round %d, hierarchy %s: first compile after the move %.1f ms\n", round,
                        letGo ? "let go of" : "held     ", millisecondsSince(start));
        }
}
} // namespace hierarchyPackBench

int main(int argc, char** argv)
{
    using namespace hierarchyPackBench;
    const size_t triangles = argc > 1 ? size_t(std::atoll(argv[1])) : 5000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const sceneTest::MeshAttributes attributes = terrainMesh(triangles);
    RefPtr<MeshSceneGraphNode> node = sceneTest::meshNode(attributes);
    SceneGeometry first(node.get(), 1, 1);
    const Clock::time_point start = Clock::now();
    first.compile(1, nullptr, nullptr);
    std::printf("compile %.0f ms\n", millisecondsSince(start));
    TriangleMesh& mesh = *first.instances.meshes.begin()->second.mesh;
    measurePacking(mesh, size_t(mesh.triangleCount));
    measureMoves(*node, mesh, rounds);
    return 0;
}

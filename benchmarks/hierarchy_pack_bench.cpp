// A compiled height field's hierarchy packed (Bvh::PackedHierarchy) and given back, through the
// engine alone: the bytes per triangle of the nodes and references as the compile leaves them
// and packed, the times to pack and to lay each out again (one thread, rounds of each), and
// whether they came back to the bit.
//
//   hierarchy_pack_bench [terrain triangles (5000000)] [rounds (3)]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TerrainMesh.h"
#include "geometry/bvh/PackedHierarchy.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/TriangleMesh.h"

namespace hierarchyPackBench
{
using Clock = std::chrono::steady_clock;

// The duration is held as a double, so a step shorter than a millisecond still shows its fraction
// instead of being cut to 0.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Needs a mesh that has been compiled, since both arrays are dereferenced at once, and a triangle
// count above zero, since every size is divided by it. With rounds at 0 the loop is skipped and
// only the sizes are printed.
void measurePacking(const TriangleMesh& mesh, size_t triangles, int rounds)
{
    const std::vector<Bvh::VNode>& nodes = *mesh.bvhNodes.get();
    const std::vector<uint32_t>& references = *mesh.primitiveRefs.get();
    // Counts elements in use, not the vectors' capacity. A reference takes 4 bytes, so 6,000,000
    // references over 5,000,000 triangles come to 4.80 bytes per triangle.
    const double held = double(nodes.size() * sizeof(Bvh::VNode) + references.size() * sizeof(uint32_t));
    std::printf("%zu triangles, %zu nodes, %zu references: %.2f bytes per triangle held (nodes %.2f, references "
                "%.2f)\n",
                triangles, nodes.size(), references.size(), held / double(triangles),
                double(nodes.size() * sizeof(Bvh::VNode)) / double(triangles),
                double(references.size() * sizeof(uint32_t)) / double(triangles));
    for (int round = 0; round < rounds; ++round)
    {
        Clock::time_point start = Clock::now();
        const Bvh::PackedHierarchy packed(nodes, references);
        const double packing = millisecondsSince(start);
        start = Clock::now();
        // The result stays alive until the round ends: its allocation falls inside the measured
        // time, its release outside.
        const std::vector<Bvh::VNode> nodesBack = packed.unpackNodes();
        const double nodeTime = millisecondsSince(start);
        start = Clock::now();
        const std::vector<uint32_t> referencesBack = packed.unpackReferences();
        const double referenceTime = millisecondsSince(start);
        // The sizes are compared first, so memcmp never reads past the end of a shorter result.
        // Comparing bytes is stricter than comparing values: a float 0.0 that came back as -0.0
        // would count as a difference.
        const bool same = nodesBack.size() == nodes.size() &&
                          std::memcmp(nodesBack.data(), nodes.data(), nodes.size() * sizeof(Bvh::VNode)) == 0 &&
                          referencesBack == references;
        std::printf("round %d: %.2f bytes per triangle packed; pack %.1f ms, lay out nodes %.1f ms, references "
                    "%.1f ms; the same bits: %s\n",
                    round, double(packed.bytes()) / double(triangles), packing, nodeTime, referenceTime,
                    same ? "yes" : "NO");
    }
    // Each array is packed beside an empty partner, because bytes() gives a single figure for
    // both. This happens outside the timed rounds.
    const Bvh::PackedHierarchy nodesOnly(nodes, {}), referencesOnly({}, references);
    std::printf("packed by part: nodes %.2f, references %.2f bytes per triangle\n",
                double(nodesOnly.bytes()) / double(triangles), double(referencesOnly.bytes()) / double(triangles));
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
    // The divisor is the count the compiled mesh reports, not the one asked for on the command
    // line. The mesh belongs to the scene geometry, which has to outlive this call.
    measurePacking(mesh, size_t(mesh.triangleCount), rounds);
    return 0;
}

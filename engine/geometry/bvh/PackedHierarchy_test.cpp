#include "geometry/bvh/PackedHierarchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/GeometryData.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "geometry/scene/SceneGeometry.h"

namespace
{
using namespace sceneTest;

struct Hierarchy
{
    std::vector<Bvh::VNode> nodes;
    std::vector<uint32_t> references;
};

// The arrays a scene of this tree publishes, as a render compiles it.
Hierarchy compiled(SceneGraphNode* root)
{
    SceneGeometry scene(root, 1, 1);
    scene.compile(1, nullptr, nullptr);
    GeometryData data;
    scene.toGeometryData(data);
    Hierarchy out;
    if (data.bvhNodes.ref)
        out.nodes.assign(data.bvhNodes.ref->begin(), data.bvhNodes.ref->end());
    if (data.primitiveRefs.ref)
        out.references.assign(data.primitiveRefs.ref->begin(), data.primitiveRefs.ref->end());
    return out;
}

// A rippled sheet with long thin triangles across it, whose clipped references give leaves
// that share triangles.
MeshAttributes rippled(int w, int h)
{
    std::vector<Vec3f> vertices;
    std::vector<int> indices;
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            vertices.push_back({float(x), float(y), 0.3f * std::sin(0.7f * float(x)) * std::cos(0.4f * float(y))});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int a = y * (w + 1) + x;
            indices.insert(indices.end(), {a, a + 1, a + w + 2, a, a + w + 2, a + w + 1});
        }
    for (int y = 0; y < h; y += 3)
    {
        const int first = int(vertices.size());
        vertices.push_back({0.0f, float(y) + 0.1f, 1.0f});
        vertices.push_back({float(w), float(y) + 0.3f, 1.2f});
        vertices.push_back({float(w), float(y) + 0.2f, 0.8f});
        indices.insert(indices.end(), {first, first + 1, first + 2});
    }
    return MeshAttributes(vertices, indices);
}

void expectSameBits(const Hierarchy& from, const Bvh::PackedHierarchy& packed)
{
    const std::vector<Bvh::VNode> nodes = packed.unpackNodes();
    ASSERT_EQ(nodes.size(), from.nodes.size());
    EXPECT_EQ(packed.nodeCount(), from.nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        ASSERT_EQ(std::memcmp(&nodes[i], &from.nodes[i], sizeof(Bvh::VNode)), 0) << "node " << i;
    EXPECT_EQ(packed.unpackReferences(), from.references);
    EXPECT_EQ(packed.referenceCount(), from.references.size());
}
} // namespace

// The hierarchies the scene compile makes come back to the bit: a mesh's own (one tree from node
// 0, held in well under half its bytes) and a scene's of several meshes and instances, whose
// instance roots carry transform words.
TEST(PackedHierarchy, CompiledHierarchiesComeBackToTheBit)
{
    const MeshAttributes flat = grid(40, 30), sheet = rippled(60, 45);
    RefPtr<MeshSceneGraphNode> flatNode = meshNode(flat), sheetNode = meshNode(sheet);
    RefPtr<SceneGraphNode> instanced =
        groupNode({flatNode.get(), transformNode(flatNode.get(), {translation(0, 50, 0)}).get(),
                   transformNode(sheetNode.get(), {translation(70, 0, 0)}).get()});
    struct Case
    {
        const char* name;
        SceneGraphNode* root;
        bool oneMesh;
    };
    for (const Case& c : {Case{"grid", flatNode.get(), true}, Case{"rippled sheet", sheetNode.get(), true},
                          Case{"instances of two meshes", instanced.get(), false}})
    {
        SCOPED_TRACE(c.name);
        const Hierarchy from = compiled(c.root);
        ASSERT_GT(from.nodes.size(), 100u);
        const Bvh::PackedHierarchy packed(from.nodes, from.references);
        expectSameBits(from, packed);
        const size_t raw = from.nodes.size() * sizeof(Bvh::VNode) + from.references.size() * sizeof(uint32_t);
        if (c.oneMesh)
        {
            EXPECT_LT(packed.bytes(), raw / 2);
        }
        bool instanceWords = false;
        for (const Bvh::VNode& node : from.nodes)
            instanceWords = instanceWords || node.instanceSlot != -1;
        EXPECT_EQ(instanceWords, !c.oneMesh);
    }
}

// Arrays the packing does not expect come back as they were too: none, a lone root, a child
// reference behind a missing child's box, a node no child reaches, a node reached twice (with
// and without one never reached), a tree whose nodes lie in another order than the builders',
// and references that step down and repeat.
TEST(PackedHierarchy, ArraysOfAnyShapeComeBackToTheBit)
{
    auto node = [](Aabb left, Aabb right, int32_t child0, int32_t child1) {
        Bvh::VNode made;
        Bvh::setChildBox(made, 0, left);
        Bvh::setChildBox(made, 1, right);
        made.child[0] = child0;
        made.child[1] = child1;
        return made;
    };
    const Aabb a{{0, 0, 0}, {1, 1, 1}}, b{{1, -0.0f, 0}, {2, 1, 3}}, point{{5, 5, 5}, {5, 5, 5}};
    Bvh::VNode instanceRoot = node(a, b, ~0, ~2);
    instanceRoot.instanceSlot = 12;
    instanceRoot.instanceFlag = 1;
    struct Case
    {
        const char* name;
        Hierarchy arrays;
    };
    const uint32_t end = Bvh::emptyChild;
    const std::vector<Case> cases = {
        {"empty", {}},
        {"lone root", {{node(a, point, ~0, int32_t(end))}, {7, end}}},
        {"reference behind a missing child", {{node(a, point, ~0, 4), node(a, b, ~0, ~2)}, {3, end}}},
        {"node no child reaches", {{node(a, b, ~0, ~2), node(b, a, ~0, ~0)}, {1, end, 9, end}}},
        {"node reached twice", {{node(a, b, 4, 4), instanceRoot}, {40, 8, 8, 0xFFFFFFFEu, end, 0, end}}},
        {"node reached twice, another never",
         {{node(a, b, 4, 4), node(b, a, ~0, ~2), node(a, a, ~2, ~0)}, {6, end, 1, end}}},
        {"one tree out of the builders' order",
         {{node(a, b, 4, 8), node(b, a, ~0, ~2), node(a, b, ~4, ~2)}, {6, end, 1, end, 3, end}}},
        {"instance words", {{node(a, b, 4, ~3), instanceRoot}, {0, end, 5, 2, end}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectSameBits(c.arrays, Bvh::PackedHierarchy(c.arrays.nodes, c.arrays.references));
    }
}

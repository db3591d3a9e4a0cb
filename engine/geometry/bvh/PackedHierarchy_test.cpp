#include "geometry/bvh/PackedHierarchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "geometry/GeometryData.h"
#include "geometry/bvh/BvhBuilder.h"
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
            EXPECT_LT(packed.bytes(), raw / 4);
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

namespace
{
// A random tree in the builders' shape: node 0 the root, each child box within its node's,
// every side of a node's box reached by one child or both, leaves naming runs of references in
// order. The kinds bend one thing each from there.
enum class TreeKind
{
    buildersOrder,      // child 1 right after its node, child 0 after child 1's subtree
    shuffledPlaces,     // the same tree, the nodes at random places
    looseBoxes,         // child boxes that reach no side of their node's, or reach past it
    oddPlanes,          // leaf boxes with NaN, infinities, -0 and planes past their range, or none
    instanceWords,      // instance slots and flags, child references off the 4-unit grid
};

struct TreeMaker
{
    std::mt19937 random;
    TreeKind kind;
    Hierarchy made;

    float between(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    // Two child boxes within box, each side of box kept by one of them or both.
    void splitBox(const Aabb& box, Aabb& left, Aabb& right)
    {
        left = box;
        right = box;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float low = box.min[axis], high = box.max[axis];
            const float cut = between(low, high);
            if (chance(0.4))
            {
                left.max[axis] = std::max(low, std::min(high, cut + between(0, 0.1f) * (high - low)));
                right.min[axis] = cut;
            }
            else if (chance(0.5))
                left.min[axis] = between(low, high) * 0.5f + low * 0.5f;
            else
                right.max[axis] = between(low, high) * 0.5f + high * 0.5f;
        }
        if (kind == TreeKind::looseBoxes && chance(0.3))
        {
            const int axis = int(random() % 3);
            left.min[axis] = box.min[axis] + 0.25f * (box.max[axis] - box.min[axis]);
            right.min[axis] = left.min[axis];
            left.max[axis] = box.max[axis] + (chance(0.5) ? 1.0f : 0.0f);
        }
    }

    // An odd plane on a leaf's box, or no box at all (a missing child).
    void bendLeafBox(Bvh::VNode& node, int slot)
    {
        const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -0.0f, 0.0f, 1e30f, -1e-30f};
        if (chance(0.3))
            Bvh::setChildBox(node, slot, Bvh::zeroBox());
        else
            (&node.childBounds[slot][0].x)[random() % 6] = odd[random() % 7];
    }

    // Appends a subtree under box at depth; returns its child reference.
    int32_t grow(const Aabb& box, int depth)
    {
        if (depth > 9 || (depth > 2 && chance(0.3)))
        {
            const int32_t first = int32_t(made.references.size());
            const int count = 1 + int(random() % 4);
            for (int i = 0; i < count; ++i)
                made.references.push_back(uint32_t(random() % 5000) * 32u);
            made.references.push_back(Bvh::emptyChild);
            return ~first;
        }
        const size_t index = made.nodes.size();
        Aabb left, right;
        splitBox(box, left, right);
        made.nodes.push_back(Bvh::innerNode(left, right));
        if (kind == TreeKind::instanceWords && chance(0.2))
        {
            made.nodes[index].instanceSlot = int32_t(random() % 100) - 50;
            made.nodes[index].instanceFlag = int32_t(random());
        }
        const int32_t second = grow(right, depth + 1);
        const int32_t first = grow(left, depth + 1);
        made.nodes[index].child[0] = first;
        made.nodes[index].child[1] = second;
        for (int slot = 0; slot < 2; ++slot)
            if (kind == TreeKind::oddPlanes && made.nodes[index].child[slot] < 0 && chance(0.4))
                bendLeafBox(made.nodes[index], slot);
        if (kind == TreeKind::instanceWords && chance(0.1) && first >= 0)
            made.nodes[index].child[0] = first + 1 + int32_t(random() % 3);
        return int32_t(index * 4);
    }

    // The same tree with its nodes at a random permutation of their places (node 0 stays).
    void shufflePlaces()
    {
        std::vector<int32_t> place(made.nodes.size());
        for (size_t i = 0; i < place.size(); ++i)
            place[i] = int32_t(i);
        std::shuffle(place.begin() + 1, place.end(), random);
        std::vector<Bvh::VNode> moved(made.nodes.size());
        for (size_t i = 0; i < made.nodes.size(); ++i)
        {
            Bvh::VNode node = made.nodes[i];
            for (int32_t& child : node.child)
                if (child >= 0)
                    child = place[size_t(child) / 4] * 4;
            moved[size_t(place[i])] = node;
        }
        made.nodes = moved;
    }
};

Hierarchy randomTree(TreeKind kind, unsigned seed)
{
    TreeMaker maker{std::mt19937(seed), kind, {}};
    maker.grow(Aabb{{-50, -20, -1}, {50, 80, 3}}, 0);
    if (kind == TreeKind::shuffledPlaces)
        maker.shufflePlaces();
    return maker.made;
}
} // namespace

// Random trees come back to the bit: in the builders' order and at shuffled places, with loose
// boxes (sides no child reaches, children past their node's box), odd planes (NaN, infinities,
// -0, missing children), instance words and child references off the node grid.
TEST(PackedHierarchy, RandomTreesComeBackToTheBit)
{
    struct Kind
    {
        const char* name;
        TreeKind kind;
    };
    for (const Kind& k : {Kind{"builders' order", TreeKind::buildersOrder},
                          Kind{"shuffled places", TreeKind::shuffledPlaces}, Kind{"loose boxes", TreeKind::looseBoxes},
                          Kind{"odd planes", TreeKind::oddPlanes}, Kind{"instance words", TreeKind::instanceWords}})
        for (unsigned seed = 1; seed <= 20; ++seed)
        {
            SCOPED_TRACE(std::string(k.name) + ", seed " + std::to_string(seed));
            const Hierarchy tree = randomTree(k.kind, seed);
            ASSERT_GT(tree.nodes.size(), 3u);
            const Bvh::PackedHierarchy packed(tree.nodes, tree.references);
            expectSameBits(tree, packed);
            // One tree from node 0: packed, not kept as it is.
            EXPECT_LT(packed.bytes(), tree.nodes.size() * sizeof(Bvh::VNode) / 2);
        }
}

// The instance hierarchies the box builders make (binned SAH and Morton, with leaves of one box
// and of several, whose index arrays invert each leaf's last entry) come back to the bit.
TEST(PackedHierarchy, BoxBuilderTreesComeBackToTheBit)
{
    std::mt19937 random(7);
    std::vector<Aabb> boxes;
    for (int i = 0; i < 3000; ++i)
    {
        const float x = float(random() % 1000) * 0.1f, y = float(random() % 1000) * 0.1f, z = float(random() % 50);
        boxes.push_back(Aabb{{x, y, z}, {x + 0.5f, y + 2.0f, z + float(random() % 3)}});
    }
    for (const int32_t method : {Bvh::Builder::SAH, Bvh::Builder::MORTON})
        for (const int32_t mode : {0, int32_t(Bvh::Builder::INSTANCE_MODE)})
        {
            SCOPED_TRACE(std::string(method == Bvh::Builder::SAH ? "SAH" : "Morton") +
                         (mode ? ", one box a leaf" : ""));
            Bvh::Builder builder;
            builder.method = method;
            builder.maxLeafSize = 4;
            builder.build(boxes.data(), boxes.size(), mode);
            const Hierarchy tree{builder.nodes, builder.indices};
            ASSERT_GT(tree.nodes.size(), 100u);
            expectSameBits(tree, Bvh::PackedHierarchy(tree.nodes, tree.references));
        }
}

// References of any values pack and come back: no leaf ends, runs longer than the common
// lengths, values that step by odd amounts and to the top of the range, empty runs.
TEST(PackedHierarchy, ReferencesOfAnyValuesComeBackToTheBit)
{
    std::mt19937 random(3);
    const uint32_t end = Bvh::emptyChild;
    std::vector<uint32_t> runs;
    for (int run = 0; run < 300; ++run)
    {
        const int length = run % 17 == 0 ? 0 : (run % 5 == 0 ? 70 + int(random() % 40) : int(random() % 5));
        for (int i = 0; i < length; ++i)
            runs.push_back(run % 7 == 0 ? 0xFFFFFFFEu - uint32_t(random() % 3) : uint32_t(random()) >> (run % 9));
        runs.push_back(end);
    }
    std::vector<uint32_t> unterminated = runs;
    unterminated.insert(unterminated.end(), {5, 0, 1u << 31});
    const std::vector<std::vector<uint32_t>> cases = {
        {}, {end}, {end, end}, {0}, {0, 0, 0, end}, {64, 128, end, 0xFFFFFFFEu, end}, runs, unterminated};
    for (const std::vector<uint32_t>& references : cases)
    {
        SCOPED_TRACE(references.size());
        const Bvh::PackedHierarchy packed({}, references);
        EXPECT_EQ(packed.unpackReferences(), references);
    }
}

// A grid's references, leaves of two cells of two rows (a row 1999 records of 32 bytes), come
// back in well under a byte each: the row steps as multiples of the stride found in them.
TEST(PackedHierarchy, ReferencesStepByAGridsRows)
{
    std::mt19937 random(5);
    std::vector<uint32_t> references;
    for (uint32_t cell = 0; cell < 4000; cell += 2)
    {
        const uint32_t row = 1999, at = (cell % 200) + (cell / 200) * 2 * row + (random() % 3 == 0 ? 1 : 0);
        references.insert(references.end(), {at * 32, (at + 1) * 32, (at + row) * 32, (at + row + 1) * 32});
        if (random() % 4 == 0)
            references.push_back((at + row + 2) * 32);
        references.push_back(Bvh::emptyChild);
    }
    const Bvh::PackedHierarchy packed({}, references);
    EXPECT_EQ(packed.unpackReferences(), references);
    EXPECT_LT(packed.bytes(), references.size() * 6 / 8);
}

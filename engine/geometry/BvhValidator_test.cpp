#include "geometry/BvhValidator.h"

#include <gtest/gtest.h>

#include "geometry/MeshTestSupport.h"

namespace bvhValidatorTest
{
struct MeshCopy
{
    std::vector<Bvh::VNode> nodes;
    std::vector<uint32_t> references;
    std::vector<Float4> data;
    size_t primitives = 0;

    std::string check() const
    {
        return BvhValidator::checkMeshHierarchy({nodes.data(), nodes.size(), references.data(), references.size(),
                                                 data.data(), data.size()},
                                                primitives);
    }
    // A position in the reference array that holds a primitive of a leaf with two or more.
    size_t sharedLeafEntry() const
    {
        for (size_t i = 0; i + 1 < references.size(); ++i)
            if (references[i] != Bvh::emptyChild && references[i + 1] != Bvh::emptyChild)
                return i;
        return 0;
    }
};

MeshCopy compiledSoup()
{
    meshTest::VectorSource source = meshTest::triangleSoup(60, 17);
    RefPtr<TriangleMesh> mesh(new TriangleMesh());
    EXPECT_TRUE(mesh->compile(source, nullptr, 0, nullptr, nullptr, 8));
    MeshCopy copy;
    copy.nodes.assign(mesh->bvhNodes.get()->begin(), mesh->bvhNodes.get()->end());
    copy.references.assign(mesh->primitiveRefs.get()->begin(), mesh->primitiveRefs.get()->end());
    copy.data.assign(mesh->primitiveData.get()->begin(), mesh->primitiveData.get()->end());
    copy.primitives = size_t(mesh->triangleCount);
    return copy;
}

int32_t firstInnerChild(const std::vector<Bvh::VNode>& nodes, size_t& node, int& side)
{
    for (node = 0; node < nodes.size(); ++node)
        for (side = 0; side < 2; ++side)
            if (nodes[node].child[side] >= 0)
                return nodes[node].child[side];
    return -1;
}
} // namespace bvhValidatorTest

using namespace bvhValidatorTest;

TEST(BvhValidator, NamesTheFirstBrokenRuleOfAMeshHierarchy)
{
    const MeshCopy sound = compiledSoup();
    ASSERT_EQ(sound.check(), "");
    ASSERT_GT(sound.nodes.size(), 3u);

    struct Case
    {
        const char* what;
        std::function<void(MeshCopy&)> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"child beyond the nodes", [](MeshCopy& m) { m.nodes[0].child[0] = int32_t(m.nodes.size() * 4); },
         "outside the node array"},
        {"leaf beyond the references", [](MeshCopy& m) { m.nodes[0].child[0] = ~int32_t(m.references.size()); },
         "outside the index array"},
        {"leaf without its end", [](MeshCopy& m) { m.references.back() = m.references[m.references.size() - 2]; },
         "does not end in 0xFFFFFFFF"},
        {"reference past the records",
         [](MeshCopy& m) { m.references[m.sharedLeafEntry()] = uint32_t(m.data.size() + 3) * 8u; }, "names no whole record"},
        {"reference of no kind", [](MeshCopy& m) { m.references[m.sharedLeafEntry()] |= 5u; }, "names no whole record"},
        {"parent after child",
         [](MeshCopy& m) {
             size_t node;
             int side;
             const int32_t child = firstInnerChild(m.nodes, node, side);
             m.nodes[size_t(child / 4)].child[0] = int32_t(node) * 4;
         },
         "does not follow its parent"},
        {"node reached twice",
         [](MeshCopy& m) {
             size_t node;
             int side;
             const int32_t child = firstInnerChild(m.nodes, node, side);
             m.nodes[node].child[1 - side] = child;
             Bvh::setChildBox(m.nodes[node], 1 - side, Bvh::childBox(m.nodes[node], side));
         },
         "reached twice"},
        {"primitive left out",
         [](MeshCopy& m) {
             const size_t i = m.sharedLeafEntry();
             m.references[i] = m.references[i + 1];
         },
         "primitives referenced instead of"},
        {"box beside its primitives",
         [](MeshCopy& m) {
             Aabb far;
             far.min = {100, 100, 100};
             far.max = {101, 101, 101};
             Bvh::setChildBox(m.nodes[0], 0, far);
         },
         "box misses primitive"},
        {"a record no one names", [](MeshCopy& m) { m.data.resize(m.data.size() + 7); }, "spans"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshCopy broken = sound;
        c.breakIt(broken);
        EXPECT_NE(broken.check().find(c.message), std::string::npos) << broken.check();
    }
}

TEST(BvhValidator, InstanceHierarchiesEncloseEveryElementOnce)
{
    const std::vector<Aabb> boxes = meshTest::randomBoxes(40, 2);
    Bvh::Builder builder;
    builder.build(boxes.data(), boxes.size(), Bvh::Builder::INSTANCE_MODE);
    ASSERT_EQ(BvhValidator::checkInstanceHierarchy(builder.nodes, builder.indices, boxes.data(), boxes.size(), true), "");

    struct Case
    {
        const char* what;
        std::function<void(Bvh::Builder&)> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"shrunk child box",
         [](Bvh::Builder& b) {
             Aabb box = Bvh::childBox(b.nodes.back(), 0);
             box.max.x = box.min.x + 0.5f * (box.max.x - box.min.x);
             Bvh::setChildBox(b.nodes.back(), 0, box);
         },
         "does not enclose"},
        {"shrunk root box",
         [](Bvh::Builder& b) {
             Aabb box = Bvh::childBox(b.nodes[0], 1);
             box.max.y = box.min.y;
             box.max.z = box.min.z + 1e-3f;
             Bvh::setChildBox(b.nodes[0], 1, box);
         },
         "does not enclose"},
        {"leaf of two", [](Bvh::Builder& b) { b.indices[0] = ~b.indices[0]; }, "more than one element"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bvh::Builder broken = builder;
        c.breakIt(broken);
        const std::string message =
            BvhValidator::checkInstanceHierarchy(broken.nodes, broken.indices, boxes.data(), boxes.size(), true);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }

    // Identical boxes keep every box check sound: only the count of the elements is wrong.
    const std::vector<Aabb> same(4, boxes[0]);
    Bvh::Builder twice;
    twice.build(same.data(), same.size(), Bvh::Builder::INSTANCE_MODE);
    twice.indices[0] = twice.indices[1];
    const std::string message =
        BvhValidator::checkInstanceHierarchy(twice.nodes, twice.indices, same.data(), same.size(), true);
    EXPECT_NE(message.find(" occurs 0 times"), std::string::npos) << message;
}

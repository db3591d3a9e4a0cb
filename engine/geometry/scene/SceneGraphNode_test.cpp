// The render scene graph's nodes: ownership of shared subtrees, the count estimate, and the
// instance list's geometry map.

#include <gtest/gtest.h>

#include "geometry/scene/InstanceListInfo.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "nodes/NodesTestSupport.h"

namespace sceneGraphNodeTest
{
using namespace sceneTest;

// Counts its own destruction, so tests see which nodes a release frees.
class ProbeNode : public SceneGraphNode
{
public:
    // The counter is held by reference and written in the destructor, so it must outlive the node.
    // The tests declare it before their RefPtrs, and locals are destroyed in reverse order.
    explicit ProbeNode(int& destroyed) : SceneGraphNode(MESH), destroyed(destroyed) {}
    ~ProbeNode() override { ++destroyed; }
    uint64_t estimateCount() const override { return 1; }

private:
    int& destroyed;
};
} // namespace sceneGraphNodeTest

using namespace sceneGraphNodeTest;

TEST(SceneGraphNode, KindsAreFixedAtConstruction)
{
    const MeshAttributes mesh = grid(1, 1);
    EXPECT_EQ(meshNode(mesh)->kind, SceneGraphNode::MESH);
    EXPECT_EQ(groupNode({})->kind, SceneGraphNode::GROUP);
    EXPECT_EQ(transformNode(nullptr, {})->kind, SceneGraphNode::TRANSFORM);
}

TEST(SceneGraphNode, GroupIgnoresNullChildrenAndKeepsOrder)
{
    int destroyed = 0;
    RefPtr<SceneGraphNode> a(new ProbeNode(destroyed)), b(new ProbeNode(destroyed));
    // b stands before a although a was created first, so the checks below can tell list order from
    // creation order.
    RefPtr<GroupSceneGraphNode> group = groupNode({nullptr, b.get(), nullptr, a.get()});
    ASSERT_EQ(group->children.size(), 2u);
    EXPECT_EQ(group->children[0], b);
    EXPECT_EQ(group->children[1], a);
    // A null added after construction is dropped too, so the count stays at 2.
    group->addChild(nullptr);
    EXPECT_EQ(group->children.size(), 2u);
    EXPECT_TRUE(groupNode({nullptr, nullptr})->children.empty());
}

// A node reached along two paths is one object; it lives until the last holder lets go.
TEST(SceneGraphNode, SharedSubtreeLivesUntilTheLastHolderReleasesIt)
{
    int destroyed = 0;
    RefPtr<SceneGraphNode> shared(new ProbeNode(destroyed));
    // The temporary transform pointers live until the end of this statement, long enough for the
    // group to take its own references. After that only the group holds the transforms, and each
    // of them holds the probe.
    RefPtr<GroupSceneGraphNode> root = groupNode({transformNode(shared.get(), {translation(1, 0, 0)}).get(),
                                                  transformNode(shared.get(), {translation(2, 0, 0)}).get()});
    // One reference from the local pointer and one from each of the two transforms.
    EXPECT_EQ(shared->referenceCount(), 3);
    shared.reset();
    EXPECT_EQ(destroyed, 0);
    // Releasing the group frees both transforms and with them the last two references to the
    // probe. A count of 1 rather than 2 shows that it was destroyed once, although two paths led
    // to it.
    root.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(SceneGraphNode, TransformHoldsItsMatricesInOrder)
{
    TransformSceneGraphNode node(false, nullptr, translation(1, 2, 3));
    node.addMatrix(scaling(2));
    ASSERT_EQ(node.matrices.size(), 2u);
    // A row's w holds the translation along that axis, so row 1 of translation(1, 2, 3) gives 2.
    // The constructor's matrix comes first and addMatrix appends.
    EXPECT_EQ(node.matrices[0].m[1].w, 2.0f);
    EXPECT_EQ(node.matrices[1].m[0].x, 2.0f);
    EXPECT_FALSE(node.inherit);
    EXPECT_FALSE(node.child);
    // Without a child there is nothing to count, so the estimate is 0.
    EXPECT_EQ(node.estimateCount(), 0u);
}

// A static transform keeps its one matrix inside the node; motion samples, however many are
// added, stay contiguous and in order.
TEST(SceneGraphNode, TransformKeepsAStaticMatrixInPlaceAndMotionSamplesInOrder)
{
    // Besides none and one, the counts step just past 2, 4, 8 and 16, where storage that doubles
    // its capacity has to move the matrices it already holds.
    for (const size_t count : {0u, 1u, 2u, 3u, 4u, 5u, 9u, 17u})
    {
        SCOPED_TRACE(count);
        TransformSceneGraphNode node(true, nullptr);
        for (size_t i = 0; i < count; ++i)
            node.addMatrix(translation(float(i), 0, 0));
        ASSERT_EQ(node.matrices.size(), count);
        EXPECT_EQ(node.matrices.empty(), count == 0);
        EXPECT_EQ(size_t(node.matrices.end() - node.matrices.begin()), count);
        // Sample i was translated by i along x, so m[0].w names its index and a sample lost or
        // reordered during growth shows up.
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(node.matrices[i].m[0].w, float(i));
        if (count == 1)
        {
            // Byte pointers allow the address check: the matrix must start within the sizeof node
            // bytes of the object itself, not in a separate allocation.
            const auto* matrix = reinterpret_cast<const char*>(&node.matrices.front());
            const auto* nodeStart = reinterpret_cast<const char*>(&node);
            EXPECT_TRUE(matrix >= nodeStart && matrix < nodeStart + sizeof node);
        }
        // With a count of 0 there is no last matrix, and count - 1 would wrap around, being
        // unsigned.
        if (count > 0)
            EXPECT_EQ(node.matrices.back().m[0].w, float(count - 1));
    }
}

TEST(SceneGraphNode, EstimateCountsMeshesNotMotionSamples)
{
    NodesTestLog log;
    const MeshAttributes a = grid(1, 1), b = grid(2, 1), c = grid(1, 2);
    RefPtr<GroupSceneGraphNode> group = groupNode({meshNode(a).get(), meshNode(b).get(), meshNode(c).get()});
    RefPtr<TransformSceneGraphNode> moving =
        transformNode(group.get(), {translation(0, 0, 0), translation(1, 0, 0), translation(2, 0, 0)});
    log.clear();
    // The three meshes count 1 each. Multiplied by the three motion samples, the result would be
    // 9.
    EXPECT_EQ(moving->estimateCount(), 3u);
    size_t reports = 0;
    for (const std::string& line : NodesTestLog::lines())
        if (line.find("TODO: implementation missing (virtual uint64_t MeshSceneGraphNode::estimateCount() const)")
            != std::string::npos)
            ++reports;
    EXPECT_EQ(reports, 3u);
}

TEST(MeshSceneGraphNode, StoresSlotsAndHoldsItsGeometryEntry)
{
    const MeshAttributes mesh = grid(1, 1);
    // The entry count is shared by all keys, so the test compares with the count before the node
    // instead of with a fixed number.
    const size_t before = MeshGeometryKey::entryCount();
    {
        RefPtr<MeshSceneGraphNode> node = meshNode(mesh, 4, 7);
        EXPECT_EQ(node->materialBase, 4u);
        EXPECT_EQ(node->objectLayerBase, 7u);
        EXPECT_EQ(node->instanceCounter, 0u);
        EXPECT_TRUE(node->key.isHandle());
        EXPECT_GT(node->key.geometryId(), 0);
        EXPECT_EQ(MeshGeometryKey::entryCount(), before + 1);
    }
    // The mesh attributes are still alive here, so it is the node's release at the end of the
    // block that removed the entry.
    EXPECT_EQ(MeshGeometryKey::entryCount(), before);
}

TEST(MeshSceneGraphNode, WithoutMeshNodeReadsTheNullNode)
{
    NodesTestLog log;
    RefPtr<MeshSceneGraphNode> node(new MeshSceneGraphNode(static_cast<const Node*>(nullptr), nullptr, nullptr, 0, 0,
                                                           0.0f, 0.0f));
    EXPECT_TRUE(NodesTestLog::contains("Tried to access null node"));
    EXPECT_TRUE(node->key.isHandle());
}

// The map is ordered by geometry id, not by insertion, and one geometry id is one entry.
TEST(InstanceListInfo, MeshesAreOrderedByGeometryIdAndSharedPerGeometry)
{
    const MeshAttributes first = grid(1, 1), second = grid(2, 2);
    const MeshAttributes firstAgain(first);
    RefPtr<MeshSceneGraphNode> a = meshNode(first), b = meshNode(second), c = meshNode(firstAgain, 3);
    // The order check further down relies on a having the lower id, so the test stops here if it
    // does not.
    ASSERT_LT(a->key.geometryId(), b->key.geometryId());
    EXPECT_EQ(a->key.geometryId(), c->key.geometryId());

    InstanceListInfo list;
    // b goes in before a, so finding a at begin() shows that the id decides the order.
    list.meshes[b->key].geometryId = b->key.geometryId();
    list.meshes[a->key].geometryId = a->key.geometryId();
    // This key equals a's, so the lookup finds the existing entry: the size stays 2 and no further
    // copy of the key is stored.
    list.meshes[c->key];
    ASSERT_EQ(list.meshes.size(), 2u);
    EXPECT_EQ(list.meshes.begin()->second.geometryId, a->key.geometryId());
    // The entry's own key copy keeps the geometry in use after the mesh nodes are gone.
    const int32_t uses = a->key.useCount();
    // The keys of a and c and the copy in the map entry make 3. Once both nodes are released, only
    // the map's copy is left.
    EXPECT_EQ(uses, 3);
    a.reset();
    c.reset();
    EXPECT_EQ(list.meshes.begin()->first.useCount(), 1);

    // The flag and an instance are set first, so that clear has something to undo in each of the
    // three members checked.
    list.singleMesh = true;
    list.instances.push_back({});
    list.clear();
    EXPECT_TRUE(list.meshes.empty());
    EXPECT_TRUE(list.instances.empty());
    EXPECT_FALSE(list.singleMesh);
}

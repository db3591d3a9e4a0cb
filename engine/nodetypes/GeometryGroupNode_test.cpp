/*
 * Checks that a group's inputs follow its count attribute once the node is evaluated. The fixture
 * registers the probe node type before each test, and its helpers make a menu group with two
 * inputs or set a new count and evaluate. Probes placed on the pins make removal visible, since
 * the number of living probes falls when a pin takes its item along.
 */
#include "nodetypes/GeometryGroupNode.h"

#include "nodes/NodeTypeRegistry.h"
#include "nodetypes/GeometryTestSupport.h"

namespace geometryGroupTest
{
using namespace geometryTest;

class GeometryGroup : public liveGraphTest::LiveGraphTest
{
protected:
    void SetUp() override
    {
        LiveGraphTest::SetUp();
        registerGeometryProbe();
    }

    Node* menuGroup()
    {
        return static_cast<Node*>(createGeometryGroup(nullptr, root.get(), false, "", false, {0, 0}));
    }

    // Writing the attribute adds no pins by itself; without the evaluate call the group would keep
    // its old inputs.
    static void setCount(Node& group, int count)
    {
        setInt(group, A_PIN_COUNT, count);
        group.evaluate(false);
    }
};
} // namespace geometryGroupTest

using namespace geometryGroupTest;

TEST_F(GeometryGroup, InputsFollowThePinCountAndTakeTheirItemsAlong)
{
    Node* group = menuGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(pinNames(*group), (std::vector<std::string>{"Input 1", "Input 2"}));

    setCount(*group, 5);
    EXPECT_EQ(pinNames(*group), (std::vector<std::string>{"Input 1", "Input 2", "Input 3", "Input 4", "Input 5"}));
    // The probe counter is shared by the whole test program, so the test compares with its value
    // before the loop.
    const int before = GeometryProbe::living();
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_NE(group->pinAt(i).createNode(GEOMETRY_PROBE, 0, "", false, true, {0, 0}), nullptr);
    EXPECT_EQ(GeometryProbe::living(), before + 5);

    // Going from five inputs to one drops the last four with their probes, which leaves before +
    // 1; Input 1 keeps its own.
    setCount(*group, 1);
    EXPECT_EQ(pinNames(*group), (std::vector<std::string>{"Input 1"}));
    EXPECT_EQ(GeometryProbe::living(), before + 1);
    EXPECT_NE(group->pinAt(0).ownedItem(), nullptr);
}

TEST_F(GeometryGroup, APlainGroupHasNoInputsUntilTheCountIsSet)
{
    // Created directly rather than through createGeometryGroup, so the count still has its default
    // of 0.
    Node* group = root->createNode(NT_GEO_GROUP, 0, "", false, true, {0, 0});
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name(), "Geometry group");
    EXPECT_EQ(group->pinCount(), 0u);
    setCount(*group, 3);
    EXPECT_EQ(group->pinCount(), 3u);
}

TEST_F(GeometryGroup, CountsOutsideTheRangeAreCorrected)
{
    NodesTestLog log;
    Node* group = menuGroup();
    setCount(*group, -4);
    EXPECT_EQ(group->pinCount(), 0u);
    EXPECT_EQ(group->attributes().valueById(A_PIN_COUNT).getInt(), 0);

    // One above the limit, 65537, is cut to 65536, and that many pins are really created here.
    setCount(*group, GeometryGroupNode::maxPins + 1);
    EXPECT_EQ(group->attributes().valueById(A_PIN_COUNT).getInt(), GeometryGroupNode::maxPins);
    EXPECT_EQ(group->pinCount(), uint32_t(GeometryGroupNode::maxPins));
    setCount(*group, 2);
    EXPECT_EQ(group->pinCount(), 2u);
}

TEST_F(GeometryGroup, OnlyGeometryPinsAreCreatedAndNamedByNumber)
{
    Node* group = menuGroup();
    EXPECT_EQ(group->createDynamicPin(PT_MATERIAL, "m"), nullptr);
    NodePin* added = group->createDynamicPin(PT_GEOMETRY, "ignored");
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->name(), "Input 3");
    EXPECT_STREQ(added->info().description, "Geometry Input");
}

TEST_F(GeometryGroup, TheMenuOffersTheGroupUnderGeometry)
{
    EXPECT_EQ(NodeTypeRegistry::instance().nodeCategoryPath(NT_GEO_GROUP), "Group");
    // A group replacing another item gets its two inputs as well.
    Node* probe = root->createNode(GEOMETRY_PROBE, 0, "", false, true, {0, 0});
    // With an item to replace, the owner argument is not used.
    Node* group = static_cast<Node*>(createGeometryGroup(probe, root.get(), false, "", false, {0, 0}));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->type(), NT_GEO_GROUP);
    EXPECT_EQ(group->pinCount(), 2u);
}

/*
 * Tests the five space projections and the mesh UV projection: what new nodes hold, how the enum
 * and UV set pins correct invalid values, and which pins nodes of an older version gain on
 * conversion. The space projections are run from one table of expectations. The conversion test
 * first sets the old version, then creates its nodes, and converts last.
 */
#include "nodetypes/ProjectionNode.h"

#include "nodetypes/StoredSceneTestSupport.h"
#include "nodetypes/UvwProjectionNode.h"

namespace projectionNodeTest
{

using storedSceneTest::Matrix;
using storedSceneTest::StoredSceneTest;

struct SpaceProjectionCase
{
    NodeType type;
    const char* transformLabel;
    // True if a new node's transform pin owns a transform value node; false if the pin is expected
    // to be empty.
    bool ownsTransformValue;
};

// The linear projection is the one row without an owned transform node.
const SpaceProjectionCase spaceProjections[] = {
    {NT_PROJ_BOX, "Normal box transformation", true},
    {NT_PROJ_CYLINDRICAL, "Cylinder transformation", true},
    {NT_PROJ_LINEAR, "XYZ transformation", false},
    {NT_PROJ_SPHERICAL, "Sphere transformation", true},
    {NT_PROJ_PERSPECTIVE, "Plane transformation", true},
};

using ProjectionNodes = StoredSceneTest;

TEST_F(ProjectionNodes, NewSpaceProjectionsHoldTheirTransformAndObjectSpace)
{
    for (const SpaceProjectionCase& c : spaceProjections)
    {
        SCOPED_TRACE(c.transformLabel);
        Node* projection = root->createNode(c.type, 0, "", false, true, {0, 0});
        ASSERT_NE(projection, nullptr);
        // All five type ids must lead to the same class, since they differ in their records alone.
        EXPECT_NE(dynamic_cast<ProjectionNode*>(projection), nullptr);
        ASSERT_EQ(projection->staticPinCount(), 2u);
        NodePin& transform = *projection->pinByIndex(0);
        EXPECT_EQ(transform.id(), P_TRANSFORM);
        EXPECT_STREQ(transform.label(), c.transformLabel);
        NodeItem* owned = transform.ownedItem();
        // The null test comes first, so the cast is not reached for an empty pin. The whole left
        // side is then false, which is what the linear row expects.
        EXPECT_EQ(owned != nullptr && static_cast<Node*>(owned)->type() == NT_TRANSFORM_VALUE, c.ownsTransformValue);
        // Holds for every row: a fresh transform value node and an empty pin both read as the
        // identity.
        EXPECT_EQ(transform.readMatrix(), Matrix::identity());
        NodePin& space = *projection->pinByIndex(1);
        EXPECT_EQ(space.id(), P_POSITION_TYPE);
        EXPECT_EQ(space.readInt(), PROJECTION_OBJECT_SPACE);
    }
}

TEST_F(ProjectionNodes, CoordinateSpaceOffersWorldObjectAndNormalSpaceOnly)
{
    const EnumPinInfo spaces = projectionCoordinateSpaceEnum();
    // Three entries cover the values 1, 3 and 4; the labels are looked up by stored value, not by
    // position in the table.
    ASSERT_EQ(spaces.count, 3u);
    EXPECT_EQ(spaces.shortLabel(1), "World space");
    EXPECT_EQ(spaces.shortLabel(3), "Object space");
    EXPECT_EQ(spaces.shortLabel(4), "Normal space (IES Lights)");
    EXPECT_EQ(spaces.defaultValue, PROJECTION_OBJECT_SPACE);

    Node* projection = root->createNode(NT_PROJ_SPHERICAL, 0, "", false, true, {0, 0});
    projection->pin(P_POSITION_TYPE).writeInt(2, 0); // no item 2: moves up to the next declared one
    EXPECT_EQ(projection->pin(P_POSITION_TYPE).readInt(), PROJECTION_OBJECT_SPACE);
}

TEST_F(ProjectionNodes, ProjectionsOfOlderVersionsGainTheirNewPinsWithDefaults)
{
    // One below projectionSpacePinSince (1240000), so the box is created with its transform pin
    // alone.
    storeAt(1239999);
    Node* box = create(NT_PROJ_BOX);
    Node* meshUv = create(NT_PROJ_UVW);
    EXPECT_EQ(box->findPin(P_POSITION_TYPE), nullptr);
    EXPECT_EQ(box->staticPinCount(), 1u);
    EXPECT_EQ(meshUv->staticPinCount(), 0u);

    convert();

    // The node pointers taken before the conversion are used again here, so the test also relies
    // on nodes being upgraded in place. The new pin holds its declared default.
    EXPECT_EQ(box->pin(P_POSITION_TYPE).readInt(), PROJECTION_OBJECT_SPACE);
    ASSERT_NE(meshUv->findPin(P_UV_SET), nullptr);
    EXPECT_EQ(meshUv->pin(P_UV_SET).readInt(), 1);
}

TEST_F(ProjectionNodes, MeshUvProjectionChoosesOneOfThreeUvSets)
{
    Node* meshUv = root->createNode(NT_PROJ_UVW, 0, "", false, true, {0, 0});
    EXPECT_NE(dynamic_cast<UvwProjectionNode*>(meshUv), nullptr);
    NodePin& set = meshUv->pin(P_UV_SET);
    EXPECT_EQ(set.readInt(), 1);
    // Values outside 1 to 3 move to the nearer end: 7 reads back as 3, and 0 as 1.
    set.writeInt(7, 0);
    EXPECT_EQ(set.readInt(), 3);
    set.writeInt(0, 0);
    EXPECT_EQ(set.readInt(), 1);
}

} // namespace projectionNodeTest

/*
 * Checks how placements from before version 1210000 are converted. Each test builds a 3D
 * transform, connects placements to it and calls upgradeFromVersion directly. The results are read
 * from the pins of the transform, not of the placement, because that is where the converted values
 * end up.
 */
#include "nodetypes/GeometryPlacementNode.h"

#include "nodes/NodeConversion.h"
#include "nodetypes/GeometryTestSupport.h"

namespace geometryPlacementTest
{
class GeometryPlacement : public liveGraphTest::LiveGraphTest
{
protected:
    // Passing the same transform twice yields two placements that share its value nodes.
    Node* placementOn(Node* transform)
    {
        Node* placement = root->createNode(NT_GEO_PLACEMENT, 0, "", false, true, {0, 0});
        placement->pin(P_TRANSFORM).connectTo(transform, 0);
        return placement;
    }
    // With scale 2 and no turn, the old order moves the geometry by 2 * 1 = 2 along x, so a
    // converted translation reads 2 and an untouched one 1.
    Node* oldTransform()
    {
        Node* transform = root->createNode(NT_TRANSFORM_3D, 0, "", false, true, {0, 0});
        transform->pin(P_SCALE).writeFloat3({2, 2, 2}, 0);
        transform->pin(P_ROTATION).writeFloat3({0, 0, 0}, 0);
        transform->pin(P_TRANSLATION).writeFloat3({1, 0, 0}, 0);
        return transform;
    }
};
} // namespace geometryPlacementTest

using namespace geometryPlacementTest;

TEST_F(GeometryPlacement, OldPlacementsScaleTheirTranslationOnce)
{
    Node* transform = oldTransform();
    Node* first = placementOn(transform);
    Node* second = placementOn(transform);
    // One context serves both calls. The first call marks the value nodes, so the second leaves
    // them alone; converting again would give a translation of 4 instead of 2.
    ConversionContext context;
    first->upgradeFromVersion(1200000, nullptr, nullptr, context);
    second->upgradeFromVersion(1200000, nullptr, nullptr, context);
    const Zizuza::Vec3<float> translation = transform->pin(P_TRANSLATION).readFloat3();
    const Zizuza::Vec3<float> scale = transform->pin(P_SCALE).readFloat3();
    EXPECT_NEAR(translation.x, 2.0f, 1e-5f);
    EXPECT_NEAR(translation.y, 0.0f, 1e-5f);
    EXPECT_NEAR(scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.z, 2.0f, 1e-5f);
}

// Old placements scaled after turning: the translation is turned, then scaled per axis. A quarter
// turn about x and unequal scales show a translation turned the other way or scaled by the wrong
// axis, which the unturned, evenly scaled transform above reads the same either way.
TEST_F(GeometryPlacement, OldPlacementsTurnTheirTranslationThenScaleItPerAxis)
{
    Node* transform = root->createNode(NT_TRANSFORM_3D, 0, "", false, true, {0, 0});
    transform->pin(P_SCALE).writeFloat3({2, 3, 4}, 0);
    transform->pin(P_ROTATION).writeFloat3({90, 0, 0}, 0);
    transform->pin(P_TRANSLATION).writeFloat3({1, 2, 5}, 0);
    Node* placement = placementOn(transform);
    ConversionContext context;
    placement->upgradeFromVersion(1200000, nullptr, nullptr, context);
    // The quarter turn takes (1, 2, 5) to (1, -5, 2).
    const Zizuza::Vec3<float> translation = transform->pin(P_TRANSLATION).readFloat3();
    // Per axis this is 2 * 1, 3 * -5 and 4 * 2. A turn the other way would give 15 and -8 for y
    // and z.
    EXPECT_NEAR(translation.x, 2.0f, 1e-5f);
    EXPECT_NEAR(translation.y, -15.0f, 1e-5f);
    EXPECT_NEAR(translation.z, 8.0f, 1e-5f);
}

TEST_F(GeometryPlacement, CurrentPlacementsAreLeftAlone)
{
    Node* transform = oldTransform();
    Node* placement = placementOn(transform);
    ConversionContext context;
    // This is the lowest version that needs no conversion: the comparison is >=, so equality
    // already returns early.
    placement->upgradeFromVersion(1210000, nullptr, nullptr, context);
    EXPECT_NEAR(transform->pin(P_TRANSLATION).readFloat3().x, 1.0f, 1e-6f);
    EXPECT_EQ(placement->pinCount(), 2u);
    EXPECT_EQ(placement->pin(P_TRANSFORM).info().defaultNodeType, NT_TRANSFORM_VALUE);
}

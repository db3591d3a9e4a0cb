/*
 * Tests the conversion of the old rotation pin on scenes stored at chosen versions. Each pass
 * empties the scene at a version, creates an environment, converts the scene and looks at the
 * projection and transform that result. Versions 1209999 and 1210000 lie on either side of the
 * change.
 */
#include "nodetypes/TextureEnvironmentNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nodetypes/ProjectionNode.h"
#include "nodetypes/StoredSceneTestSupport.h"

namespace textureEnvironmentNodeTest
{

using storedSceneTest::expectNearMatrix;
using Matrix = Zizuza::Matrix<float>;

// Builds the expected matrix separately from upgradedEnvironmentRotation, working in double until
// the last step.
Matrix turnAboutY(double turns)
{
    const float c = float(std::cos(turns * 2.0 * M_PI)), s = float(std::sin(turns * 2.0 * M_PI));
    return Matrix{{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}}};
}

using TextureEnvironmentUpgrade = storedSceneTest::StoredSceneTest;

// Environments before 1.21 turned their sky with a rotation pin: the turn moves into a spherical
// projection in world space (a quarter turn more), the height offset into the texture's transform.
TEST_F(TextureEnvironmentUpgrade, OldRotationBecomesASphericalProjection)
{
    struct Case
    {
        float rx, ry;
    };
    // With the added quarter turn, the three cases expect turns of 0.25, 0.5 and -0.25; the last
    // one also covers negative input in both numbers.
    const Case cases[] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {-0.5f, -0.2f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rx);
        // Starts each case from an empty scene, at the last version that has the rotation pin.
        storeAt(1209999);
        Node* environment = create(NT_ENV_TEXTURE);
        ASSERT_NE(environment, nullptr);
        ASSERT_NE(environment->findPin(P_ROTATION), nullptr);
        environment->pin(P_ROTATION).writeFloat2({c.rx, c.ry}, 0);
        // A marble texture is used because it has a projection; without one the upgrade would
        // return early.
        Node* texture = environment->pin(P_TEXTURE).createNode(NT_TEX_MARBLE, 0, "", false, true, {0, 0});
        ASSERT_NE(texture, nullptr);

        convert();

        EXPECT_EQ(environment->findPin(P_ROTATION), nullptr);
        // The texture itself has to be the same node as before, since only its projection is
        // replaced.
        ASSERT_EQ(environment->pin(P_TEXTURE).inputNode(), texture);
        Node* projection = texture->pin(P_PROJECTION).inputNode();
        ASSERT_NE(projection, nullptr);
        EXPECT_EQ(projection->type(), NT_PROJ_SPHERICAL);
        EXPECT_EQ(projection->pin(P_POSITION_TYPE).readInt(), PROJECTION_WORLD_SPACE);
        expectNearMatrix(projection->pin(P_TRANSFORM).readMatrix(), turnAboutY(0.25 + c.rx));
        EXPECT_NEAR(texture->pin(P_TRANSFORM).readMatrix().m[1].w, -c.ry, 1e-6f);
    }
}

// Covers two ways out of the upgrade: a texture without a projection, and an item too new to need
// converting.
TEST_F(TextureEnvironmentUpgrade, WithoutAProjectionNothingChanges)
{
    storeAt(1209999);
    Node* environment = create(NT_ENV_TEXTURE);
    ASSERT_NE(environment, nullptr);
    environment->pin(P_ROTATION).writeFloat2({0.5f, 0.5f}, 0);
    convert();
    // The pin's default texture is a plain colour, which has no projection to replace, so even a
    // rotation that was set changes nothing.
    const Node* colour = environment->pin(P_TEXTURE).inputNode();
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->type(), NT_TEX_RGB);

    // Items from 1.21 on had no rotation pin and keep their projection.
    storeAt(1210000);
    environment = create(NT_ENV_TEXTURE);
    Node* texture = environment->pin(P_TEXTURE).createNode(NT_TEX_MARBLE, 0, "", false, true, {0, 0});
    ASSERT_NE(texture, nullptr);
    // Remembered before the conversion, so that comparing the pointers afterwards shows that the
    // projection was not swapped for another node.
    const Node* before = texture->pin(P_PROJECTION).inputNode();
    convert();
    EXPECT_EQ(texture->pin(P_PROJECTION).inputNode(), before);
    ASSERT_NE(before, nullptr);
    EXPECT_NE(before->type(), NT_PROJ_SPHERICAL);
}

} // namespace textureEnvironmentNodeTest

/*
 * Checks what a diffuse material takes over when it replaces another material, and what it passes
 * on when it is replaced in turn. The tests give the source values that differ from the defaults,
 * replace the node in the live graph and read the new node's pins.
 */
#include "nodetypes/DiffuseMaterialNode.h"

#include <gtest/gtest.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"

namespace diffuseMaterialTest
{

// Expects an owned item to be a node whose A_VALUE holds three floats. A pin that owns nothing
// gives -1 in each component, a colour no test expects, so the comparison fails without a null
// access.
Zizuza::Vec3<float> ownedColour(Node& node, PinId pin)
{
    auto* owned = static_cast<Node*>(node.pin(pin).ownedItem());
    return owned ? owned->attributes().valueById(A_VALUE).getFloat3() : Zizuza::Vec3<float>{-1, -1, -1};
}

} // namespace diffuseMaterialTest

using DiffuseMaterialReplacing = liveGraphTest::LiveGraphTest;

TEST_F(DiffuseMaterialReplacing, SpecularTransmissionBecomesTheDiffuseChannelOnly)
{
    using diffuseMaterialTest::ownedColour;
    Node* specular = root->createNode(NT_MAT_SPECULAR, 0, "", false, true, {0, 0});
    ASSERT_NE(specular, nullptr);
    Node* transmission = specular->pin(P_TRANSMISSION).createNode(NT_TEX_RGB, 0, "", false, true, {0, 0});
    ASSERT_NE(transmission, nullptr);
    transmission->attributes().valueById(A_VALUE).setFloat3({0.2f, 0.3f, 0.4f});

    Node* diffuse = specular->replaceWithNode(NT_MAT_DIFFUSE, false, false, true);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(ownedColour(*diffuse, P_DIFFUSE), (Zizuza::Vec3<float>{0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(diffuse->pin(P_TRANSMISSION).connectedItem(), nullptr);
    // Pins of equal id and type are taken over as they are.
    auto* medium = static_cast<Node*>(diffuse->pin(P_MEDIUM).ownedItem());
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->type(), NT_MED_ABSORPTION);
    // The diffuse node is the one item left in the graph: the specular node is gone, and the moved
    // texture belongs to a pin, not to the graph.
    EXPECT_EQ(root->ownedItems().size(), 1u);
}

TEST_F(DiffuseMaterialReplacing, MixAndPortalTakeOnlyPinsOfEqualIdAndType)
{
    Node* mix = root->createNode(NT_MAT_MIX, 0, "", false, true, {0, 0});
    ASSERT_NE(mix, nullptr);
    auto* amount = static_cast<Node*>(mix->pin(P_AMOUNT).ownedItem());
    ASSERT_NE(amount, nullptr);
    // 0.8 differs from the 0.7 expected below, so an amount that strayed into the diffuse channel
    // would show.
    amount->attributes().valueById(A_VALUE).setFloat(0.8f);
    Node* diffuse = mix->replaceWithNode(NT_MAT_DIFFUSE, false, false, true);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuseMaterialTest::ownedColour(*diffuse, P_DIFFUSE), (Zizuza::Vec3<float>{0.7f, 0.7f, 0.7f}));
    Node* portal = diffuse->replaceWithNode(NT_MAT_PORTAL, false, false, true);
    ASSERT_NE(portal, nullptr);
    EXPECT_TRUE(portal->pin(P_ENABLED).readBool());
    // With one static pin, the portal has no place for the diffuse material's other channels.
    EXPECT_EQ(portal->staticPinCount(), 1u);
}

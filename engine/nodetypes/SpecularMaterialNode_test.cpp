/*
 * Checks what a material keeps when its type is replaced, with the diffuse, glossy and specular
 * materials as the cases. Each test builds a material under the graph root, gives its pins
 * recognisable values, calls replace and reads the pins of the node it returns. The helpers reach
 * through a pin to the value node it owns, so a linked node is not seen by them and is tested
 * through connectedItem instead.
 */
#include "nodetypes/SpecularMaterialNode.h"

#include <gtest/gtest.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"

namespace materialReplacementTest
{

// The node a pin holds as its own item, or null.
inline Node* ownedNode(Node& node, PinId pin)
{
    // The cast is not checked at run time, so the pin must own a Node or nothing at all.
    return static_cast<Node*>(node.pin(pin).ownedItem());
}

inline Zizuza::Vec3<float> ownedColour(Node& node, PinId pin)
{
    Node* owned = ownedNode(node, pin);
    // A pin without a node of its own gives -1 in each channel, which no test here writes or
    // expects, so a missing node shows up as a failed comparison and not as a null access.
    return owned ? owned->attributes().valueById(A_VALUE).getFloat3() : Zizuza::Vec3<float>{-1, -1, -1};
}

inline float ownedFloat(Node& node, PinId pin)
{
    Node* owned = ownedNode(node, pin);
    return owned ? owned->attributes().valueById(A_VALUE).getFloat() : -1.0f;
}

// Puts a new colour texture into the pin. ASSERT_NE needs a function returning void, and on
// failure it leaves this helper only: the calling test runs on.
inline void setOwnedColour(Node& node, PinId pin, Zizuza::Vec3<float> colour)
{
    Node* value = node.pin(pin).createNode(NT_TEX_RGB, 0, "", false, true, {0, 0});
    ASSERT_NE(value, nullptr);
    value->attributes().valueById(A_VALUE).setFloat3(colour);
}

// Unlike setOwnedColour, this creates nothing: it changes the value node the pin already owns, so
// it suits only pins that start out with one.
inline void setOwnedFloat(Node& node, PinId pin, float v)
{
    Node* owned = ownedNode(node, pin);
    ASSERT_NE(owned, nullptr);
    owned->attributes().valueById(A_VALUE).setFloat(v);
}

class MaterialReplacement : public liveGraphTest::LiveGraphTest
{
protected:
    Node* material(NodeType type) { return root->createNode(type, 0, "", false, true, {0, 0}); }
    static Node* replace(Node* node, NodeType type) { return node->replaceWithNode(type, false, false, true); }
};

} // namespace materialReplacementTest

using SpecularMaterialReplacing = materialReplacementTest::MaterialReplacement;

TEST_F(SpecularMaterialReplacing, DiffuseChannelBecomesTheTransmission)
{
    using namespace materialReplacementTest;
    Node* diffuse = material(NT_MAT_DIFFUSE);
    setOwnedColour(*diffuse, P_DIFFUSE, {0.1f, 0.2f, 0.3f});
    // The two colours differ so that the check on P_TRANSMISSION below can tell which of the two
    // channels arrived there.
    setOwnedColour(*diffuse, P_TRANSMISSION, {0.4f, 0.5f, 0.6f});
    setOwnedFloat(*diffuse, P_ROUGHNESS, 0.25f);
    diffuse->pin(P_SMOOTH).writeBool(false, 0);

    Node* specular = replace(diffuse, NT_MAT_SPECULAR);
    ASSERT_NE(specular, nullptr);
    EXPECT_EQ(specular->type(), NT_MAT_SPECULAR);
    EXPECT_EQ(ownedColour(*specular, P_TRANSMISSION), (Zizuza::Vec3<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(ownedFloat(*specular, P_ROUGHNESS), 0.25f);
    EXPECT_FALSE(specular->pin(P_SMOOTH).readBool());
    // Pins the diffuse material lacks get their own defaults.
    EXPECT_EQ(ownedColour(*specular, P_REFLECTION), (Zizuza::Vec3<float>{1, 1, 1}));
    EXPECT_FLOAT_EQ(specular->pin(P_INDEX).readFloat(), 1.45f);
    ASSERT_NE(ownedNode(*specular, P_MEDIUM), nullptr);
    EXPECT_EQ(ownedNode(*specular, P_MEDIUM)->type(), NT_MED_ABSORPTION);
    // One item left under the root means the new material took the old one's place and was not
    // added beside it.
    EXPECT_EQ(root->ownedItems().size(), 1u);
}

TEST_F(SpecularMaterialReplacing, EmptyDiffuseChannelNeverPassesOnTheDiffuseTransmission)
{
    using namespace materialReplacementTest;
    Node* diffuse = material(NT_MAT_DIFFUSE);
    // Connecting null empties the pin, so there is no diffuse colour to hand over.
    diffuse->pin(P_DIFFUSE).connectTo(nullptr, 0);
    setOwnedColour(*diffuse, P_TRANSMISSION, {0.4f, 0.5f, 0.6f});
    Node* specular = replace(diffuse, NT_MAT_SPECULAR);
    ASSERT_NE(specular, nullptr);
    // White is expected here: 0.4, 0.5, 0.6 would mean that the pin had been copied by its
    // matching id.
    EXPECT_EQ(ownedColour(*specular, P_TRANSMISSION), (Zizuza::Vec3<float>{1, 1, 1}));
}

TEST_F(SpecularMaterialReplacing, ConnectedChannelsStayConnected)
{
    using namespace materialReplacementTest;
    Node* shared = root->createNode(NT_TEX_RGB, 0, "shared", false, true, {0, 0});
    Node* diffuse = material(NT_MAT_DIFFUSE);
    diffuse->pin(P_DIFFUSE).connectTo(shared, 0);
    Node* specular = replace(diffuse, NT_MAT_SPECULAR);
    ASSERT_NE(specular, nullptr);
    EXPECT_EQ(specular->pin(P_TRANSMISSION).connectedItem(), shared);
    // The link moves as a link: the new pin owns no copy of the texture, and the single
    // destination below shows that the old material's link is gone.
    EXPECT_EQ(specular->pin(P_TRANSMISSION).ownedItem(), nullptr);
    EXPECT_EQ(shared->destinations().size(), 1u);
}

// Goes from glossy to specular and back, so the value 0.5 has to survive both directions of the
// channel swap.
TEST_F(SpecularMaterialReplacing, GlossyAndSpecularSwapCoatingAndReflectionButKeepTheirIndex)
{
    using namespace materialReplacementTest;
    Node* glossy = material(NT_MAT_GLOSSY);
    // 2.0 here and 3.0 further down differ from the expected 1.45 and 1.3, so an index that was
    // carried over would be noticed.
    glossy->pin(P_INDEX).writeFloat(2.0f, 0);
    setOwnedFloat(*glossy, P_SPECULAR, 0.5f);

    Node* specular = replace(glossy, NT_MAT_SPECULAR);
    ASSERT_NE(specular, nullptr);
    EXPECT_FLOAT_EQ(specular->pin(P_INDEX).readFloat(), 1.45f);
    ASSERT_NE(ownedNode(*specular, P_REFLECTION), nullptr);
    EXPECT_EQ(ownedNode(*specular, P_REFLECTION)->type(), NT_TEX_FLOAT);
    EXPECT_EQ(ownedFloat(*specular, P_REFLECTION), 0.5f);

    specular->pin(P_INDEX).writeFloat(3.0f, 0);
    Node* again = replace(specular, NT_MAT_GLOSSY);
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->pin(P_INDEX).readFloat(), 1.3f);
    EXPECT_EQ(ownedFloat(*again, P_SPECULAR), 0.5f);
}

/*
 * Checks value nodes in a live graph: what they hold when created alone, inside a pin or inside a
 * linker, and how their value reaches the pins they feed. Values are compared as text through
 * valueText, so one table can cover bools, numbers, enums and strings alike.
 */
#include "nodetypes/FloatNode.h"

#include <sstream>

#include "nodes/LiveGraphTestSupport.h"
#include "nodetypes/BoolNode.h"
#include "nodetypes/EnumNode.h"
#include "nodetypes/FileNode.h"
#include "nodetypes/FloatTextureNode.h"
#include "nodetypes/IntNode.h"
#include "nodetypes/RgbTextureNode.h"
#include "nodetypes/StringNode.h"
#include "nodetypes/TransformValueNode.h"

namespace
{

using ValueNodes = liveGraphTest::LiveGraphTest;

// Each class gives a function of the same signature, so a table row can hold the check as a plain
// pointer. A null node gives false.
template <class NodeClass>
bool isOfClass(const Node* node)
{
    return dynamic_cast<const NodeClass*>(node) != nullptr;
}

// A node without A_VALUE gives an empty text, the same as a node holding an empty string, so an
// expected \"\" doesn't tell the two apart.
std::string valueText(const Node& node)
{
    std::ostringstream text;
    const AttributeValue* value = node.attributes().find(A_VALUE);
    if (value != nullptr)
        value->writeText(text);
    return text.str();
}

} // namespace

TEST_F(ValueNodes, NewValueNodesHoldTheirDefaultsAndOlderIdsGiveTheMainType)
{
    struct Case
    {
        NodeType requested, created;
        bool (*hasClass)(const Node*);
        const char* name;
        const char* value;
    };
    // Where requested and created differ, the row covers an older id: _NT_INT2 must come out as
    // NT_INT, and both older float ids as NT_FLOAT.
    const Case cases[] = {
        {NT_BOOL, NT_BOOL, isOfClass<BoolNode>, "Bool value", "0"},
        {NT_INT, NT_INT, isOfClass<IntNode>, "Int value", "0 0 0"},
        {_NT_INT2, NT_INT, isOfClass<IntNode>, "Int value", "0 0 0"},
        {NT_FLOAT, NT_FLOAT, isOfClass<FloatNode>, "Float value", "0 0 0"},
        {_NT_FLOAT2, NT_FLOAT, isOfClass<FloatNode>, "Float value", "0 0 0"},
        {_NT_FLOAT3, NT_FLOAT, isOfClass<FloatNode>, "Float value", "0 0 0"},
        {NT_ENUM, NT_ENUM, isOfClass<EnumNode>, "Enum value", "0"},
        {NT_STRING, NT_STRING, isOfClass<StringNode>, "String value", ""},
        {NT_FILE, NT_FILE, isOfClass<FileNode>, "File name", ""},
        {NT_TEX_FLOAT, NT_TEX_FLOAT, isOfClass<FloatTextureNode>, "Grayscale color", "0.7"},
        {NT_TEX_RGB, NT_TEX_RGB, isOfClass<RgbTextureNode>, "RGB color", "0.7 0.7 0.7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Node* node = root->createNode(c.requested, 0, "", false, true, {0, 0});
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->type(), c.created);
        EXPECT_TRUE(c.hasClass(node));
        EXPECT_EQ(node->name(), c.name);
        EXPECT_EQ(valueText(*node), c.value);
        // Filling in the defaults during creation must not count as a change still to be
        // processed.
        EXPECT_FALSE(node->attributes().isAnyDirty());
    }
    // The default name is used just for an empty one; a given name is kept, also under an older
    // id.
    EXPECT_EQ(root->createNode(_NT_FLOAT3, 0, "mine", false, true, {0, 0})->name(), "mine");
}

TEST_F(ValueNodes, EmptyPinsGetValueNodesHoldingThePinsDefaults)
{
    struct Case
    {
        NodeType owner;
        PinId pin;
        NodeType valueType;
        const char* value;
    };
    // The text shows what the node stores, not the pin's width: the 2D scale fills the first two
    // of three floats, hence 1 1 0. The rotation order shows that an enum node created in a pin
    // takes that pin's default, here 2, in place of its own 0.
    const Case cases[] = {
        {NT_TRANSFORM_3D, P_ROTATION_ORDER, NT_ENUM, "2"},
        {NT_TRANSFORM_3D, P_ROTATION, NT_FLOAT, "0 0 0"},
        {NT_TRANSFORM_3D, P_SCALE, NT_FLOAT, "1 1 1"},
        {NT_TRANSFORM_3D, P_TRANSLATION, NT_FLOAT, "0 0 0"},
        {NT_TRANSFORM_2D, P_SCALE, NT_FLOAT, "1 1 0"},
        {NT_TEX_GAUSSIANSPECTRUM, P_WAVELENGTH, NT_TEX_FLOAT, "0.5"},
        {NT_TEX_GAUSSIANSPECTRUM, P_WIDTH, NT_TEX_FLOAT, "0.2"},
        {NT_TEX_GAUSSIANSPECTRUM, P_POWER, NT_TEX_FLOAT, "0.9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.owner << " pin " << c.pin);
        Node* owner = root->createNode(c.owner, 0, "", false, true, {0, 0});
        ASSERT_NE(owner, nullptr);
        const NodeItem* value = owner->pin(c.pin).ownedItem();
        ASSERT_NE(value, nullptr);
        // Stops the test before the casts below, which don't check the kind of item.
        ASSERT_TRUE(value->isNode());
        EXPECT_EQ(static_cast<const Node*>(value)->type(), c.valueType);
        EXPECT_EQ(valueText(*static_cast<const Node*>(value)), c.value);
    }
}

TEST_F(ValueNodes, AFileNameFeedsStringPins)
{
    Node* file = root->createNode(NT_FILE, 0, "", false, true, {0, 0});
    file->attributes().valueById(A_VALUE).setString("/textures/wood.png");
    Node* consumer = node(*root, liveGraphTest::TV_MIXER, "consumer");
    consumer->pin(P_INPUT).connectTo(file, 0);
    EXPECT_EQ(consumer->pin(P_INPUT).inputNode(), file);
    // readString gives a C string, so the characters have to be compared, not the pointers.
    EXPECT_STREQ(consumer->pin(P_INPUT).readString(), "/textures/wood.png");
}

TEST_F(ValueNodes, AValueCreatedInsideALinkerTakesTheDefaultOfThePinTheLinkerFeeds)
{
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* input = linker(*sub, false, PT_FLOAT, 0, "scale in");
    // Its pins aren't filled on creation, as the scale pin gets its input from the linker in the
    // next step.
    Node* scale = sub->createNode(NT_TRANSFORM_SCALE, 0, "", false, false, {0, 0});
    // Has to come before the value is created: the linker leads to a default only once it feeds a
    // pin.
    scale->pin(P_SCALE).connectTo(input, 0);
    Node* value = input->pin(P_INPUT).createNode(NT_FLOAT, 0, "", false, true, {0, 0});
    ASSERT_NE(value, nullptr);
    // A float node on its own holds 0 0 0, so the ones can only come from the scale pin behind the
    // linker.
    EXPECT_EQ(valueText(*value), "1 1 1");
    // The same value must also arrive at the far end, read through the linker.
    EXPECT_EQ(scale->pin(P_SCALE).readFloat3(), (Zizuza::Vec3<float>{1, 1, 1}));
}

TEST_F(ValueNodes, AnEnumNodeOnItsOwnHoldsZeroWhateverItFeeds)
{
    // Created in the graph and not in a pin, so there is no default to take and it starts at 0.
    Node* choice = root->createNode(NT_ENUM, 0, "", false, true, {0, 0});
    Node* consumer = node(*root, liveGraphTest::TV_MIXER, "consumer");
    consumer->pin(P_SIZE).connectTo(choice, 0); // items 1, 4 and 9
    // Connecting changes nothing in the node: it still holds 0, though the pin offers only 1, 4
    // and 9.
    EXPECT_EQ(valueText(*choice), "0");
}

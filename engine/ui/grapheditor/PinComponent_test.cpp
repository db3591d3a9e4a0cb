#include "ui/grapheditor/PinComponent.h"

#include "ui/grapheditor/GraphEditorTestSupport.h"

namespace pinComponentTest
{
using namespace graphEditorTest;

// What a pin paints alone, read at its centre and 7 pixels left of it (inside a selection square).
struct PinLook
{
    juce::Colour centre;
    juce::Colour square;
};

// Read back from premultiplied pixels, colours may be one step off.
bool sameRgb(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
           std::abs(a.getBlue() - b.getBlue()) <= 2;
}

PinLook paintedAlone(NodeGraphEditorPanel& panel, PinComponent& pin)
{
    juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g(image);
        pin.paint(g);
    }
    const juce::Point<int> at = panel.graphToView(pin.getPosition()).toInt();
    return {image.getPixelAt(at.x, at.y), image.getPixelAt(at.x - 7, at.y)};
}

// An input that holds a value of its own is a filled dot in the pin colour; a connected or empty
// one is a ring around a dark centre; a selected one gets a square around it.
TEST_F(GraphEditorTest, APinShowsAnOwnValueAsADotAConnectionAsARingAndItsSelectionAsASquare)
{
    TestNode* source = node(*root, TV_FLOAT, "source", {0, -100});
    TestNode* mixer = node(*root, TV_MIXER, "mixer", {0, 0});
    NodePin& amount = mixer->pin(P_AMOUNT);
    amount.connectTo(source, 0);
    NodeGraph* group = root->createGraph(GT_STANDARD, 0, "group", false, {300, 0});
    Node* input = linker(*group, false, PT_FLOAT, 0, "in");
    input->pinByIndex(0)->connectTo(source, 0);
    showPanel(600, 400);
    panel->setView(1.0f, {200.5f, 200.5f});
    PinComponent& amountPin = *box(mixer).findInputPin(&amount);
    PinComponent& groupPin = *box(group).getPinComponents().at(0);
    ASSERT_EQ(groupPin.getType(), INPUT_LINKER);
    const juce::uint8 ringCentre = 0x40;
    const juce::uint8 pinAlpha = 0xb2;

    EXPECT_EQ(paintedAlone(*panel, amountPin).centre.getAlpha(), ringCentre) << "connected: a ring";
    EXPECT_EQ(paintedAlone(*panel, amountPin).square.getAlpha(), 0) << "not selected: no square";
    ASSERT_NE(amount.createNode(TV_FLOAT, 0, "own", false, true, {0, 0}), nullptr);
    const PinLook dot = paintedAlone(*panel, amountPin);
    EXPECT_EQ(dot.centre.getAlpha(), pinAlpha) << "its own value: a dot";
    EXPECT_TRUE(sameRgb(dot.centre, amountPin.getColour())) << dot.centre.toDisplayString(true);

    // A value put into a graph input's pin: the dot, and the outer wire gone.
    EXPECT_EQ(paintedAlone(*panel, groupPin).centre.getAlpha(), ringCentre);
    ASSERT_NE(panel->findConnector(input->pinByIndex(0)), nullptr);
    ASSERT_NE(input->pinByIndex(0)->createNode(TV_FLOAT, 0, "inner", false, true, {0, 0}), nullptr);
    EXPECT_EQ(paintedAlone(*panel, groupPin).centre.getAlpha(), pinAlpha);
    EXPECT_EQ(panel->findConnector(input->pinByIndex(0)), nullptr);

    // The value item deleted: a ring again.
    amount.destroyItem(amount.ownedItem(), false);
    EXPECT_EQ(paintedAlone(*panel, amountPin).centre.getAlpha(), ringCentre);

    // Selected through the change manager: the square, in the pin colour.
    changes().setSelection({}, {&amount}, false, true);
    ASSERT_TRUE(amountPin.isHighlighted());
    EXPECT_EQ(paintedAlone(*panel, amountPin).square.getAlpha(), pinAlpha);
    changes().clearSelection();
    EXPECT_FALSE(amountPin.isHighlighted());
}
} // namespace pinComponentTest

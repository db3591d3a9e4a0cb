#include "ui/grapheditor/NodeLasso.h"

#include "ui/grapheditor/ConnectionCutter.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"

namespace nodeLassoTest
{
using namespace graphEditorTest;

TEST_F(GraphEditorTest, LassoTouchesBoxesByStrictOverlapOnly)
{
    TestNode* shown = node(*root, TV_FLOAT, "a", {0, 0}); // the box spans -37.5..37.5 x -12.5..12.5
    TestNode* mixer = node(*root, TV_MIXER, "m", {0, 300});
    mixer->pin(P_AMOUNT).connectTo(shown, 0);
    showPanel();
    NodeLasso& lasso = panel->getLasso();
    NodeItemComponent& component = box(shown);
    EXPECT_FALSE(lasso.touches(component)) << "inactive";

    // Dragged up and to the left: positive extent, its corner at the mouse.
    lasso.begin({100, 100});
    lasso.setCorners({100, 100}, {37.5f, 12.5f});
    EXPECT_EQ(lasso.getRectangle(), juce::Rectangle<float>(37.5f, 12.5f, 62.5f, 87.5f));
    EXPECT_FALSE(lasso.touches(component)) << "sharing a corner only";
    lasso.setCorners({100, 100}, {37.4f, 12.4f});
    EXPECT_TRUE(lasso.touches(component));
    lasso.setCorners({5, 5}, {5, 5});
    EXPECT_TRUE(lasso.touches(component)) << "a lasso of zero size inside the box";

    lasso.setCorners({-1000, -1000}, {1000, 1000});
    for (PinComponent* pin : box(mixer).getPinComponents())
        EXPECT_FALSE(lasso.touches(*pin));
    ASSERT_EQ(panel->connectors().size(), 1u);
    EXPECT_FALSE(lasso.touches(*panel->connectors()[0].connector)) << "nor a wire inside it";
    lasso.end();
    EXPECT_FALSE(lasso.touches(component));

    // Bounds: the rectangle in pixels grown by 2.
    panel->setView(0.5f, {10, 20});
    lasso.begin({0, 0});
    lasso.setCorners({0, 0}, {100, 50});
    EXPECT_EQ(lasso.getBounds(), juce::Rectangle<int>(8, 18, 54, 29));
}

TEST_F(GraphEditorTest, CutterCutsTheWiresItsLineCrosses)
{
    TestNode* source = node(*root, TV_FLOAT, "s", {0, 0});
    TestNode* reader = node(*root, TV_MIXER, "r", {0, 200});
    reader->pin(P_AMOUNT).connectTo(source, 0);
    showPanel();
    panel->setView(1.0f, {300, 100});
    ASSERT_EQ(panel->connectors().size(), 1u);
    ConnectorComponent& wire = *panel->connectors()[0].connector;
    const juce::Rectangle<int> wireBounds = wire.getBounds();
    ConnectionCutter& cutter = panel->getCutter();

    // A single click draws nothing and cuts nothing.
    cutter.begin({-200, 100});
    EXPECT_FALSE(cutter.cuts(wire));
    juce::Image image(juce::Image::ARGB, 1000, 800, true);
    {
        juce::Graphics g(image);
        cutter.paint(g);
    }
    EXPECT_EQ(image.getPixelAt(100, 200).getAlpha(), 0);

    // Across the wire in three steps, whose bounds grow to hold the whole line.
    cutter.addPoint({-100, 100});
    EXPECT_FALSE(cutter.cuts(wire)) << "not yet at the wire";
    cutter.addPoint({200, 110});
    EXPECT_TRUE(cutter.cuts(wire));
    EXPECT_TRUE(cutter.getBounds().contains(juce::Rectangle<int>(100, 200, 300, 10)))
        << "the repaint of the end covers the whole line";
    cutter.end();
    EXPECT_FALSE(cutter.isActive());
    EXPECT_TRUE(cutter.getPoints().empty());

    // A line beside the wire whose bounds miss the wire's is not cut, whatever its shape.
    cutter.begin({float(wireBounds.getRight()) - 300 + 5, 0});
    cutter.addPoint({float(wireBounds.getRight()) - 300 + 50, 200});
    EXPECT_FALSE(cutter.cuts(wire));
}
} // namespace nodeLassoTest

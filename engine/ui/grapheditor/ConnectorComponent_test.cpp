#include "ui/grapheditor/ConnectorComponent.h"

#include "ui/grapheditor/GraphEditorTestSupport.h"

namespace connectorComponentTest
{
using namespace graphEditorTest;

// The control points of the wire's one cubic segment.
std::pair<juce::Point<float>, juce::Point<float>> controlPoints(const juce::Path& curve)
{
    juce::Path::Iterator element(curve);
    while (element.next())
        if (element.elementType == juce::Path::Iterator::cubicTo)
            return {{element.x1, element.y1}, {element.x2, element.y2}};
    ADD_FAILURE() << "no cubic segment";
    return {};
}

TEST_F(GraphEditorTest, WireShapeHitAreaAndWidths)
{
    showPanel();
    ConnectorComponent wire(*panel, juce::Colours::white);
    wire.setStartPoint({10, 0});
    wire.setEndPoint({60, 100});
    const auto [below, above] = controlPoints(wire.getCurve());
    EXPECT_EQ(below, juce::Point<float>(10, 20)) << "leaves the output straight down";
    EXPECT_EQ(above, juce::Point<float>(60, 80)) << "enters the input from straight above";

    wire.setEndPoint({60, -100});
    EXPECT_EQ(controlPoints(wire.getCurve()).first, juce::Point<float>(10, -20)) << "an input above: upwards";

    // Ends at one height: a straight line, hit along it but not near its ends.
    wire.setStartPoint({0, 0});
    wire.setEndPoint({100, 0});
    EXPECT_FALSE(wire.hitTest(94, 0)) << "6 units from the end";
    EXPECT_TRUE(wire.hitTest(92, 0)) << "8 units from the end";
    EXPECT_TRUE(wire.hitTest(50, 4.5f));
    EXPECT_FALSE(wire.hitTest(50, 7.0f));
    EXPECT_FALSE(wire.intersects(-1000, -1000, 1000, 1000)) << "wires are cut, not lassoed";
    const auto [toStart, toEnd] = wire.getDistancesToEnds(30, 40);
    EXPECT_FLOAT_EQ(toStart, 50.0f);
    EXPECT_FLOAT_EQ(toEnd, std::hypot(70.0f, 40.0f));

    // A curved wire: its middle is (35, 50), where the curve runs along (75, 120); the band is
    // 5 units either side of the curve, wherever the curve turns.
    wire.setStartPoint({10, 0});
    wire.setEndPoint({60, 100});
    const juce::Point<float> middle(35, 50);
    const juce::Point<float> across = juce::Point<float>(120, -75) / std::hypot(120.0f, 75.0f);
    EXPECT_TRUE(wire.hitTest(middle.x, middle.y));
    for (const float side : {1.0f, -1.0f})
    {
        const juce::Point<float> near = middle + across * (3.5f * side);
        const juce::Point<float> far = middle + across * (7.0f * side);
        EXPECT_TRUE(wire.hitTest(near.x, near.y)) << "3.5 units beside the curve, side " << side;
        EXPECT_FALSE(wire.hitTest(far.x, far.y)) << "7 units beside the curve, side " << side;
    }
    EXPECT_FALSE(wire.hitTest(60, 0)) << "inside the curve's box, far from the curve";

    EXPECT_FLOAT_EQ(wire.lineWidth(1.0f), 1.5f);
    EXPECT_FLOAT_EQ(wire.lineWidth(0.25f), 0.5f);
    wire.setHighlighted(true);
    EXPECT_FLOAT_EQ(wire.lineWidth(1.0f), 3.0f);
}

TEST_F(GraphEditorTest, ATranslucentWireIsDrawnDashedAtAQuarterOpacity)
{
    showPanel(200, 100);
    panel->setView(1.0f, {0, 0});
    ConnectorComponent wire(*panel, juce::Colours::white);
    wire.setStartPoint({0, 50});
    wire.setEndPoint({200, 50});
    auto row = [&] {
        juce::Image image(juce::Image::ARGB, 200, 100, true);
        juce::Graphics g(image);
        wire.paint(g);
        std::vector<int> alphas;
        for (int x = 120; x < 160; ++x)
            alphas.push_back(image.getPixelAt(x, 50).getAlpha());
        return alphas;
    };
    const std::vector<int> solid = row();
    EXPECT_EQ(*std::min_element(solid.begin(), solid.end()), *std::max_element(solid.begin(), solid.end()));
    wire.setPendingStyle(false, true);
    const std::vector<int> translucent = row();
    EXPECT_EQ(*std::min_element(translucent.begin(), translucent.end()), 0) << "gaps between the dashes";
    EXPECT_LT(*std::max_element(translucent.begin(), translucent.end()), solid.front() / 2);
}
} // namespace connectorComponentTest

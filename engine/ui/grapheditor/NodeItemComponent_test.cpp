/*
 * Checks the size rule, hit tests, pixel bounds and painted edges of the boxes. The first fixture
 * calls only static functions, so it needs nodes but no panel. The GraphEditorTest cases make
 * their nodes, show the panel and then fetch components from it. What they check depends on the
 * zoom, so they set the view before they hit or paint, and paint anew after a change of selection.
 */
#include "ui/grapheditor/NodeItemComponent.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "ui/grapheditor/AnnotationNodeComponent.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"

namespace nodeItemComponentTest
{
using namespace liveGraphTest;

// Adds nothing to its base; it only gives the size tests a suite name of their own.
class NodeItemComponentTest : public LiveGraphTest
{
};

TEST_F(NodeItemComponentTest, WidthFollowsPinsOutputsAndName)
{
    const NodeInfo* annotation = NodeTypeRegistry::instance().nodeInfo(NT_ANNOTATION);
    // The annotation size is checked only where the registry knows the type and can make it; the
    // other sizes are checked in any case.
    if (annotation != nullptr && annotation->factory != nullptr)
    {
        Node* note = root->createNode(NT_ANNOTATION, 0, std::string(400, 'w'), false, false, {0, 0});
        EXPECT_EQ(NodeItemComponent::preferredSize(note), (Vec2f{200, 25}));
    }
    // One letter needs far less than the minimum width, so this shows the floor of 75. The six
    // pins of the mixer below exceed it: 20 * 6 + 20 = 140.
    TestNode* shortName = node(*root, TV_FLOAT, "a");
    EXPECT_EQ(NodeItemComponent::preferredSize(shortName), (Vec2f{75, 25}));
    TestNode* manyPins = node(*root, TV_MIXER, "m");
    EXPECT_EQ(NodeItemComponent::preferredSize(manyPins).x, 20.0f * 6 + 20);

    const float measured = NodeItemComponent::nameWidth("A name of medium length");
    EXPECT_EQ(measured, std::floor(measured)) << "whole pixels, so boxes are whole units wide";
    EXPECT_GT(measured, NodeItemComponent::nameWidth("A name"));
    // A name takes its measured width plus 47, unless that is under 75.
    TestNode* medium = node(*root, TV_FLOAT, "A name of medium length");
    EXPECT_FLOAT_EQ(NodeItemComponent::preferredSize(medium).x, std::max(75.0f, measured + 47));
    TestNode* longName = node(*root, TV_FLOAT, std::string(200, 'x'));
    // The name's part of the width stops at 269, and 269 + 47 = 316. The assertion makes sure that
    // the name is longer than that, since a shorter one would not reach the limit.
    ASSERT_GT(NodeItemComponent::nameWidth(longName->name()), 269.0f);
    EXPECT_EQ(NodeItemComponent::preferredSize(longName).x, 316.0f);

    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    for (int i = 0; i < 5; ++i)
        linker(*graph, true, PT_FLOAT, float(i));
    EXPECT_EQ(NodeItemComponent::preferredSize(graph).x, 20.0f * 5 + 20);

    // The larger of the two counts decides, not their sum: six outputs give 20 * 6 + 20 = 140,
    // where seven would give 160.
    NodeGraph* wide = root->createGraph(GT_STANDARD, 0, "w", false, {0, 0});
    linker(*wide, false, PT_FLOAT, 0);
    for (int i = 0; i < 6; ++i)
        linker(*wide, true, PT_FLOAT, float(i));
    EXPECT_EQ(NodeItemComponent::preferredSize(wide), (Vec2f{140, 25})) << "1 input and 6 outputs";
}

using namespace graphEditorTest;

// A 75 x 25 box centred on the origin: its edges are x = +-37.5 and y = +-12.5.
TEST_F(GraphEditorTest, BoxHitsStrictlyAndASelectedBoxKeepsItsHeightAtLowZoom)
{
    TestNode* shown = node(*root, TV_FLOAT, "a", {0, 0});
    showPanel();
    NodeItemComponent& component = box(shown);
    ASSERT_EQ(component.getSize(), juce::Point<float>(75, 25));
    struct Case
    {
        float zoom;
        bool selected;
        float x, y;
        bool hits;
    };
    // At zoom 0.1 a selected box is hit over 25 * 0.35 / 0.1 = 87.5 units, 43.75 to either side of
    // the centre, so 43.7 hits and 43.8 misses. At exactly 0.35 the height is 25 again and 13 lies
    // outside.
    const Case cases[] = {
        {1.0f, false, 0.0f, 0.0f, true},       {1.0f, false, -37.5f, 0.0f, false}, // on the left edge
        {1.0f, false, 0.0f, 12.5f, false},     {1.0f, false, 37.4f, 12.4f, true},
        {0.1f, true, 0.0f, 43.7f, true},       {0.1f, true, 0.0f, -43.7f, true}, // 87.5 units high
        {0.1f, true, 0.0f, 43.8f, false},      {0.1f, false, 0.0f, 13.0f, false},
        {0.35f, true, 0.0f, 13.0f, false},
    };
    for (const Case& c : cases)
    {
        panel->setView(c.zoom, {0, 0});
        component.setSelected(c.selected);
        EXPECT_EQ(component.hitTest(c.x, c.y), c.hits) << c.zoom << " " << c.selected << " " << c.x << "," << c.y;
    }
    component.setSelected(false);
    // The tested area is higher than the box, so only the x range decides.
    EXPECT_TRUE(component.intersects(37.0f, -20.0f, 60.0f, 20.0f));
    EXPECT_FALSE(component.intersects(37.5f, -20.0f, 60.0f, 20.0f)) << "an edge shared is no overlap";

    // Bounds in pixels: margin ceil(8z) above and below for the pin marks.
    panel->setView(1.0f, {100, 0});
    // The box spans y -12.5 to 12.5; with the margin of 8 that is -20.5 to 20.5, rounded outwards
    // to -21 and 21, hence the height of 42.
    EXPECT_EQ(component.getBounds(), juce::Rectangle<int>(61, -21, 78, 42));
}

TEST_F(GraphEditorTest, PinsAreHitWithinEightUnitsAndNotBelowZoomPointThreeFive)
{
    TestNode* mixer = node(*root, TV_MIXER, "m", {0, 0});
    showPanel();
    NodeItemComponent& component = box(mixer);
    ASSERT_EQ(component.getPinComponents().size(), 6u);
    ASSERT_EQ(component.getOutputPinComponents().size(), 1u);
    PinComponent& first = *component.getPinComponents()[0];
    // The first of six inputs sits one seventh along the width: 140 / 7 = 20 units from the left
    // edge.
    const juce::Point<float> at = first.getPosition();
    EXPECT_EQ(at, juce::Point<float>(component.getPosition().x + 140.0f / 7, component.getPosition().y))
        << "inputs spread over the top edge";
    EXPECT_EQ(component.getOutputPinComponents()[0]->getPosition().y, component.getPosition().y + 25)
        << "the output sits on the bottom edge";

    EXPECT_TRUE(first.hitTest(at.x + 7.9f, at.y));
    // The radius itself no longer hits, as with the edges of a box.
    EXPECT_FALSE(first.hitTest(at.x + 8.0f, at.y));
    EXPECT_FALSE(first.intersects(-1000, -1000, 1000, 1000)) << "the lasso never takes a pin";

    panel->setView(0.35f, {0, 0});
    // The limit belongs to the range where pins can be hit: 0.35 finds the pin, 0.3 does not.
    EXPECT_EQ(component.findPinAt(at), &first);
    panel->setView(0.3f, {0, 0});
    EXPECT_EQ(component.findPinAt(at), nullptr);

    // 32 pixels wide on a whole pixel, 33 otherwise.
    panel->setView(1.0f, {100.0f - at.x + std::floor(at.x), 0});
    EXPECT_EQ(first.getBounds().getWidth(), 32) << first.getPosition().transformedBy(panel->getViewTransform()).x;
    // The quarter pixel of offset makes the same 32 pixels straddle one more column.
    panel->setView(1.0f, {100.25f - at.x + std::floor(at.x), 0});
    EXPECT_EQ(first.getBounds().getWidth(), 33);

    EXPECT_STREQ(pinComponentTypeName(INPUT_PIN), "INPUT_PIN");
    EXPECT_STREQ(pinComponentTypeName(OUTPUT_LINKER), "OUTPUT_LINKER");
    // Numbers on both sides of the named types give the fallback text.
    EXPECT_STREQ(pinComponentTypeName(0), "INVALID_TYPE");
    EXPECT_STREQ(pinComponentTypeName(5), "INVALID_TYPE");
    EXPECT_EQ(first.getColour().getARGB(), 0xb27fb2e5u) << "a float pin";
    EXPECT_EQ(component.getPinComponents()[1]->getColour().getARGB(), 0xb2bfffddu) << "a texture pin";
}

TEST_F(GraphEditorTest, ASelectedBoxIsOutlinedInTheAccentColour)
{
    TestNode* shown = node(*root, TV_FLOAT, "a", {0, 0});
    showPanel(400, 300);
    panel->setView(1.0f, {200, 150});
    changes().select(shown, false, true);
    // The selection is made through the change manager, so this also checks that the panel passes
    // it on to the box.
    ASSERT_TRUE(box(shown).isSelected());
    juce::Image image = paintedPanel();
    // The top edge lies at y = 137.5 on screen; a 2 pixel stroke covers row 137 whole.
    EXPECT_EQ(argbAt(image, 200, 137), 0xff9f7f00u);
    changes().clearSelection();
    image = paintedPanel();
    EXPECT_NE(argbAt(image, 200, 137), 0xff9f7f00u);
}
// Above zoom 0.75 (at desktop scale 1) box edges are snapped to half pixels: the selected
// outline then covers one pixel row whole. The view puts the unsnapped top edge on row 100's top.
TEST_F(GraphEditorTest, BoxEdgesFallOnHalfPixelsOnlyAboveZoomPointSevenFive)
{
    TestNode* shown = node(*root, TV_FLOAT, "a", {0, 0});
    showPanel(400, 300);
    changes().select(shown, false, true);
    // The zoom limit of the snapping is stated for this scale, so another one would shift the
    // cases.
    ASSERT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    const struct
    {
        float zoom;
        bool crisp;
    } cases[] = {{0.8f, true}, {0.75f, false}, {1.0f, true}, {0.5f, false}};
    for (const auto& c : cases)
    {
        // The top edge at graph y -12.5 lands on 100 at any zoom: at 0.8, the offset 110 minus 10.
        panel->setView(c.zoom, {200.0f, 100.0f + 12.5f * c.zoom});
        const juce::Image image = paintedPanel();
        // Counts over ten rows, so the test does not depend on which way an edge is snapped.
        int fullRows = 0;
        for (int y = 95; y < 105; ++y)
            fullRows += argbAt(image, 200, y) == 0xff9f7f00u ? 1 : 0;
        EXPECT_EQ(fullRows > 0, c.crisp) << "zoom " << c.zoom;
    }
}

TEST_F(GraphEditorTest, AnAnnotationsBoundsReachBelowItsBoxUntilItsTextIsMeasured)
{
    Node* note = root->createNode(NT_ANNOTATION, 0, "note", false, true, {0, 0});
    ASSERT_NE(note, nullptr);
    showPanel(400, 300);
    panel->setView(1.0f, {200, 100});
    // A cast to a reference throws if the box is of another type, so the test cannot go on with a
    // wrong component.
    auto& annotation = dynamic_cast<AnnotationNodeComponent&>(box(note));
    EXPECT_GT(annotation.getBounds().getBottom(), 300) << "not measured yet: down past any old text";
    // The text is measured while it is painted, so the bounds are exact only after this.
    paintedPanel();
    EXPECT_EQ(annotation.getBounds().getBottom(), 116) << "an empty text: 3 pixels below the box at 112.5";

    note->attributes().valueById(A_VALUE).setString("Two lines of text, or more, below the box of the note.");
    // The component learns of the new text through this event; its bounds then reach far down
    // again until the next paint.
    ChangeManager::sendValueChanged(note);
    EXPECT_EQ(annotation.getText(), "Two lines of text, or more, below the box of the note.");
    EXPECT_GT(annotation.getBounds().getBottom(), 300);
    paintedPanel();
    EXPECT_GT(annotation.getBounds().getBottom(), 116 + 13) << "the wrapped text's lines";
    EXPECT_LT(annotation.getBounds().getBottom(), 300);
}
} // namespace nodeItemComponentTest

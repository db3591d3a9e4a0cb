/*
 * Drives the gradient editor with made-up mouse events and direct button calls, and reads the
 * outcome from the node's dynamic pins, the editor's selection and the undo count. The fixture
 * puts a gradient node into the scene and gives the editor a fixed size, on which the pixel
 * positions in the tests rest. Points are numbered 0, 1, 2 in the helpers, while the editor's
 * selection is a pin index, so point 1 is selected as 2.
 */
#include "ui/inspector/GradientTextureComponent.h"

#include <gtest/gtest.h>

#include "nodetypes/GradientTextureNode.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/InspectorTestSupport.h"

namespace gradientTextureComponentTest
{
using namespace inspectorTest;

class GradientTextureComponentTest : public InspectorTest
{
protected:
    GradientTextureNode* gradient = nullptr;
    std::unique_ptr<GradientTextureComponent> editor;

    void SetUp() override
    {
        InspectorTest::SetUp();
        gradient = static_cast<GradientTextureNode*>(add(scene(), NT_TEX_GRADIENT, "gradient"));
        editor = std::make_unique<GradientTextureComponent>(gradient);
        // A bar of 200 pixels: a position p is hit at 22 + trunc(200 p).
        editor->setSize(222, 45);
    }

    void TearDown() override
    {
        // The editor holds a reference to the node, so it goes before the base class tears down.
        editor.reset();
        InspectorTest::TearDown();
    }

    // Each point owns two consecutive dynamic pins, the position first: four pins are two points,
    // and the position of point 1 is pin 2.
    int points() const { return int(gradient->dynamicPinList().size() / 2); }
    float position(int point) const { return gradient->dynamicPinList()[size_t(2 * point)]->readFloat(); }
    void place(int point, float at) const { gradient->dynamicPinList()[size_t(2 * point)]->writeFloat(at, 4); }
    void addPoint() const { editor->buttonClicked(&editor->addButton()); }
    void click(juce::Point<int> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier) const
    {
        editor->mouseDown(mouseEventAt(*editor, at, buttons));
        editor->mouseUp(mouseEventAt(*editor, at, juce::ModifierKeys()));
    }
};

// Takes the mouse-downs its children hand up, as an entry takes its editor's.
struct RowStandIn : juce::Component
{
    int presses = 0;
    void mouseDown(const juce::MouseEvent&) override { ++presses; }
};

TEST_F(GradientTextureComponentTest, PointsAreAddedBetweenTheLastOneAndTheEndWithoutAnUndoStep)
{
    EXPECT_EQ(editor->getPreferredHeight(), 45);
    addPoint();
    ASSERT_EQ(points(), 1);
    // A new point lands 30 percent of the way from the last one to the end: 0 + 0.3 * 1 = 0.3,
    // then 0.3 + 0.3 * 0.7 = 0.51. With the last point at 1.0 nothing is left to divide, so the
    // next one lands on 1.0 too.
    EXPECT_FLOAT_EQ(position(0), 0.3f);
    addPoint();
    ASSERT_EQ(points(), 2);
    EXPECT_FLOAT_EQ(position(1), 0.51f);
    place(1, 1.0f);
    addPoint();
    ASSERT_EQ(points(), 3);
    EXPECT_FLOAT_EQ(position(2), 1.0f);
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(editor->selectedPoint(), -1) << "adding selects nothing";
}

TEST_F(GradientTextureComponentTest, AClickPicksTheNearestMarkerWithinTwelvePixelsTheEarlierOnATie)
{
    addPoint();
    addPoint();
    // The first point in pin order stands right of the second, 4 pixels apart.
    place(0, 0.52f);
    // The markers are now hit at 22 + 104 = 126 and 22 + 100 = 122. So x = 124 is 2 pixels from
    // both, 121 is 1 pixel from the second, and 138 and 139 are 12 and 13 pixels from the first.
    place(1, 0.5f);
    struct Case
    {
        juce::Point<int> at;
        int selected;
    };
    const Case cases[] = {
        {{124, 30}, 0},  // between the two: the earlier in pin order
        {{121, 30}, 2},  // nearer the second
        {{126, 10}, -1}, // on the scale: never
        {{139, 30}, -1}, // 13 pixels from the nearer one
        {{138, 30}, 0},  // 12 pixels
    };
    for (const Case& test : cases)
    {
        // The cases run on one editor without a reset, so the two misses also show that a click
        // beside the markers clears the earlier selection.
        click(test.at);
        EXPECT_EQ(editor->selectedPoint(), test.selected) << test.at.x << "," << test.at.y;
    }
}

TEST_F(GradientTextureComponentTest, RemovingKeepsTheSelectionOnAPointThatExists)
{
    for (int i = 0; i < 3; ++i)
        addPoint();
    place(0, 0.1f);
    place(1, 0.5f);
    place(2, 0.9f);
    click({22 + 180, 30});
    ASSERT_EQ(editor->selectedPoint(), 4);
    editor->buttonClicked(&editor->removeButton());
    EXPECT_EQ(points(), 2);
    // Pin index 4 no longer exists once two points (pins 0 to 3) remain, so the selection falls
    // back to pin 2.
    EXPECT_EQ(editor->selectedPoint(), 2) << "the new last point";
    click({22 + 20, 30});
    ASSERT_EQ(editor->selectedPoint(), 0);
    editor->buttonClicked(&editor->removeButton());
    EXPECT_EQ(points(), 1);
    EXPECT_FLOAT_EQ(position(0), 0.5f) << "the following point moved up";
    // The index stays 0 but now names the point that used to be second.
    EXPECT_EQ(editor->selectedPoint(), 0);
    editor->buttonClicked(&editor->removeButton());
    EXPECT_EQ(points(), 0);
    EXPECT_EQ(editor->selectedPoint(), -1);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(GradientTextureComponentTest, ADragIsOneStepWithinTheBarAndAPopupClickKeepsTheSelection)
{
    addPoint();
    // The row is destroyed before the editor. A juce component lets go of its children without
    // deleting them, so the fixture still owns the editor.
    RowStandIn row;
    row.addAndMakeVisible(*editor);
    const juce::Point<int> start(22 + 60, 30);
    editor->mouseDown(mouseEventAt(*editor, start));
    // The bar ends at x = 222, so the last two moves lie beyond it and the position stops at 1.
    // The four moves belong to one press and count as one undo step.
    for (const int x : {100, 180, 260, 400})
        editor->mouseDrag(mouseEventAt(*editor, {x, 30}, juce::ModifierKeys::leftButtonModifier, start));
    editor->mouseUp(mouseEventAt(*editor, {400, 30}, juce::ModifierKeys(), start));
    EXPECT_FLOAT_EQ(position(0), 1.0f) << "beyond the right end";
    EXPECT_EQ(undoSteps(), 1u);
    // The marker now stands at the right end, 22 + 200, so the second drag has to start there to
    // pick it.
    editor->mouseDown(mouseEventAt(*editor, {222, 30}));
    editor->mouseDrag(mouseEventAt(*editor, {-50, 30}, juce::ModifierKeys::leftButtonModifier, {222, 30}));
    editor->mouseUp(mouseEventAt(*editor, {-50, 30}, juce::ModifierKeys(), {222, 30}));
    EXPECT_FLOAT_EQ(position(0), 0.0f) << "beyond the left end";
    EXPECT_EQ(undoSteps(), 2u);

    // The marker is at x = 22 by now, far from x = 200, where a left click would clear the
    // selection. The right press goes up to the row instead.
    click({200, 30}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(row.presses, 1);
    EXPECT_EQ(editor->selectedPoint(), 0);
    // Adding the point left no step, so two undos take back just the two drags and end at the
    // position the point was added with.
    UndoManager::undo();
    UndoManager::undo();
    EXPECT_FLOAT_EQ(position(0), 0.3f);
}
} // namespace gradientTextureComponentTest

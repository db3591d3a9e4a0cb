#include "ui/inspector/SunDirComponent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/ResourceData.h"
#include "ui/inspector/InspectorTestSupport.h"

namespace sunDirComponentTest
{
using namespace inspectorTest;

class SunDirComponentTest : public InspectorTest
{
protected:
    Node* sun = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        sun = add(scene(), NT_SUN_DIRECTION, "sun");
    }

    float longitude() const { return sun->pin(P_LONGITUDE).readFloat(); }
    float latitude() const { return sun->pin(P_LATITUDE).readFloat(); }

    // A press, drags along the points and a release, as the map receives them.
    static void drag(SunDirComponent& map, const std::vector<juce::Point<int>>& points,
                     juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        map.mouseDown(mouseEventAt(map, points.front(), buttons));
        for (size_t i = 1; i < points.size(); ++i)
            map.mouseDrag(mouseEventAt(map, points[i], buttons, points.front()));
        map.mouseUp(mouseEventAt(map, points.back(), juce::ModifierKeys(), points.front()));
    }
};

TEST_F(SunDirComponentTest, TheWorldMapIsTwiceAsWideAsHighAndKeepsItsProportions)
{
    const juce::Image map = resourceImage(ResourceSlot::sunDirectionMap);
    ASSERT_TRUE(map.isValid());
    EXPECT_EQ(map.getWidth(), 2 * map.getHeight());
    SunDirComponent editor(sun);
    for (const int width : {361, 200, 415})
    {
        editor.setWidth(width);
        EXPECT_EQ(editor.getHeight(), width / 2) << width;
        EXPECT_EQ(editor.getPreferredHeight(), width / 2) << width;
    }
}

TEST_F(SunDirComponentTest, AClickPlacesTheSunOnTheMapsGrid)
{
    SunDirComponent editor(sun);
    editor.setWidth(361);
    const int bottom = editor.getHeight() - 1;
    struct Case
    {
        juce::Point<int> at;
        float longitude, latitude;
    };
    const Case cases[] = {
        {{180, 0}, 0.0f, 90.0f},
        {{0, bottom}, -180.0f, -90.0f},
        {{360, bottom}, 180.0f, -90.0f},
        // A drag beyond the map stays on its edges.
        {{500, -40}, 180.0f, 90.0f},
    };
    for (const Case& test : cases)
    {
        drag(editor, {{180, 90}, test.at});
        EXPECT_NEAR(longitude(), test.longitude, 1e-3f) << test.at.x << "," << test.at.y;
        EXPECT_NEAR(latitude(), test.latitude, 1e-3f) << test.at.x << "," << test.at.y;
    }
    // A press outside the map does nothing.
    editor.mouseDown(mouseEventAt(editor, {400, 50}));
    EXPECT_NEAR(longitude(), 180.0f, 1e-3f);
}

TEST_F(SunDirComponentTest, OneDragIsOneStepAndAPopupClickLeavesTheSunWhereItIs)
{
    SunDirComponent editor(sun);
    editor.setWidth(361);
    const float before = longitude();
    drag(editor, {{10, 10}, {50, 20}, {120, 40}, {300, 150}});
    EXPECT_EQ(undoSteps(), 1u);
    drag(editor, {{20, 20}, {40, 40}});
    EXPECT_EQ(undoSteps(), 2u);

    // A right click goes to the row (here there is none) and moves nothing.
    const float placed = longitude();
    drag(editor, {{180, 90}, {200, 100}}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(longitude(), placed);
    EXPECT_EQ(undoSteps(), 2u);

    UndoManager::undo();
    UndoManager::undo();
    EXPECT_NEAR(longitude(), before, 1e-4f);
    // An edit elsewhere moves the cross-hair.
    sun->pin(P_LONGITUDE).writeFloat(90.0f, 4);
    EXPECT_NEAR(editor.longitudeFraction(), 0.75f, 1e-6f);
}
} // namespace sunDirComponentTest

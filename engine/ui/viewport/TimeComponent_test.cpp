/*
 * These tests act on the boxes and the slider as a user would, then check the settings node, the
 * scene's time, the slider range and the undo list. The fixture animates a node before it creates
 * the view, because the controls read the time span when they are built. Changes that should run
 * the handlers are sent with notification, or the slider's handler is called by hand after a
 * silent set.
 */
#include "ui/viewport/TimeComponent.h"

#include <gtest/gtest.h>

#include "nodes/ApplicationSettings.h"
#include "nodes/NodeTypes.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RegularAnimator.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "ui/panes/WorkPaneComponent.h"
#include "ui/viewport/RenderViewComponent.h"
#include "ui/viewport/ViewportTestSupport.h"

namespace timeComponentTest
{
using namespace viewportTest;

// The time controls of the engine's render view, with the scene animated over a span.
class TimeControlsTest : public ViewportTest
{
protected:
    std::unique_ptr<RenderViewComponent> view;
    RefPtr<AttributeAnimator> animation;

    void TearDown() override
    {
        // The controls deregister from the change manager in their destructor, so the view goes
        // before the base fixture is torn down.
        view.reset();
        ViewportTest::TearDown();
    }

    // Equal ends mean no animation and so no span. The returned reference belongs to the view and
    // is valid only until the view is reset.
    TimeComponent& controls(float spanStart, float spanEnd)
    {
        if (spanStart != spanEnd)
        {
            animation = new SetTrueAnimator(Zizuza::Vec2<float>{spanStart, spanEnd});
            Node* animated = scene().createNode(NT_BOOL, 0, "", false, true, {0, 0});
            animated->setAnimator(A_VALUE, animation.get(), 0);
        }
        view.reset(dynamic_cast<RenderViewComponent*>(RenderEngine::instance()->createRenderView()));
        return view->timeControls();
    }

    static Node& settings() { return WorkPaneComponent::projectSettings(); }
    static float setting(AttributeId id) { return settings().attributes().valueById(id).getFloat(); }

    static void expectRange(TimeComponent& time, double minimum, double maximum, double step)
    {
        juce::Slider& slider = time.timeSlider().getSlider();
        EXPECT_DOUBLE_EQ(slider.getMinimum(), minimum);
        EXPECT_DOUBLE_EQ(slider.getMaximum(), maximum);
        // The step is compared loosely because it comes from 1 divided by a float frame rate.
        EXPECT_NEAR(slider.getInterval(), step, 1e-6);
    }
};

TEST_F(TimeControlsTest, FramesCountFromTheSpanStartAtTheFrameRate)
{
    TimeComponent& time = controls(0.0f, 2.0f);
    time.frameRateBox().setValue(24.0, true);
    EXPECT_FLOAT_EQ(setting(A_FRAMES_PER_SECOND), 24.0f);
    time.timeModeBox().setSelectedId(TimeComponent::timeInFrames, juce::sendNotificationSync);
    EXPECT_EQ(localPreferencesNode()->attributes().valueById(A_TIME_DISPLAY).getInt(), TimeComponent::timeInFrames);
    // 2 s at 24 fps make 48 frames, with a step of one.
    expectRange(time, 0.0, 48.0, 1.0);
    EXPECT_TRUE(time.timeSlider().isEnabled());

    time.timeSlider().setValue(36.0, false);
    // The silent set above leaves the handler to this direct call, which turns frame 36 into 36 /
    // 24 = 1.5 s.
    time.ueberSliderValueChanged(&time.timeSlider());
    EXPECT_FLOAT_EQ(time.currentTime(), 1.5f);
    EXPECT_FLOAT_EQ(scene().time(), 1.5f);
    EXPECT_DOUBLE_EQ(time.timeSlider().getValue(), 36.0) << "shown again from the graph's time";

    // A rate of 0 counts as 1000 frames a second.
    time.frameRateBox().setValue(0.0, true);
    expectRange(time, 0.0, 2000.0, 1.0);
    // The time is still 1.5 s, so its frame number follows the new rate: 1.5 * 1000.
    EXPECT_DOUBLE_EQ(time.timeSlider().getValue(), 1500.0);

    time.frameRateBox().setValue(25.0, true);
    time.timeModeBox().setSelectedId(TimeComponent::timeInSeconds, juce::sendNotificationSync);
    // Back in seconds, the step is one frame, 1 / 25 = 0.04 s, and the value is the unchanged
    // time.
    expectRange(time, 0.0, 2.0, 0.04);
    EXPECT_DOUBLE_EQ(time.timeSlider().getValue(), 1.5);
}

TEST_F(TimeControlsTest, WithoutASpanTheSliderIsDisabled)
{
    TimeComponent& time = controls(0.0f, 0.0f);
    EXPECT_FALSE(time.timeSlider().isEnabled());
    // The stand-by range of the disabled slider, not a span of one second.
    expectRange(time, 0.0, 1.0, 1.0);
}

TEST_F(TimeControlsTest, APercentageShutterKeepsItsShareOfTheFrameWhenTheRateChanges)
{
    TimeComponent& time = controls(0.0f, 2.0f);
    time.frameRateBox().setValue(25.0, true);
    time.shutterModeBox().setSelectedId(TimeComponent::shutterSeconds, juce::sendNotificationSync);
    time.shutterBox().setValue(0.02, true);
    EXPECT_FLOAT_EQ(setting(A_SHUTTER_TIME), 0.02f);
    time.shutterModeBox().setSelectedId(TimeComponent::shutterPercent, juce::sendNotificationSync);
    // 0.02 s is half of a frame of 0.04 s at 25 fps.
    EXPECT_NEAR(time.shutterBox().getValue(), 50.0, 1e-4);

    time.frameRateBox().setValue(50.0, true);
    EXPECT_NEAR(time.shutterBox().getValue(), 50.0, 1e-4);
    // The share stays at 50 percent, so the interval shrinks with the frame: half of 1 / 50 s is
    // 0.01 s.
    EXPECT_FLOAT_EQ(setting(A_SHUTTER_TIME), 0.01f);

    // No frame rate: the interval written is 0.
    time.frameRateBox().setValue(0.0, true);
    EXPECT_FLOAT_EQ(setting(A_SHUTTER_TIME), 0.0f);

    // 3 is the item id of "After", and the attribute stores that id unchanged.
    time.alignmentBox().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(settings().attributes().valueById(A_SHUTTER_ALIGNMENT).getInt(), 3);
}

TEST_F(TimeControlsTest, ChangesMergeIntoOneUndoStepUntilTheDragEnds)
{
    TimeComponent& time = controls(0.0f, 2.0f);
    // Clears the steps left by building the scene and the view, so the undo calls below meet only
    // this test's changes.
    UndoManager::reset();
    // The mode is a stored preference, so it is set here to make sure the slider values below are
    // seconds.
    time.timeModeBox().setSelectedId(TimeComponent::timeInSeconds, juce::sendNotificationSync);
    std::vector<size_t> entries;
    for (const double value : {0.5, 0.75, 1.0})
    {
        time.timeSlider().setValue(value, false);
        time.ueberSliderValueChanged(&time.timeSlider());
        entries.push_back(UndoManager::undoEntries().size());
    }
    // The first count is taken after the first change, so equal counts mean that 0.75 and 1.0
    // added no entries.
    EXPECT_EQ(entries[2], entries[0]) << "the later changes merged into the first";
    time.ueberSliderDragEnded(&time.timeSlider());
    time.timeSlider().setValue(1.25, false);
    time.ueberSliderValueChanged(&time.timeSlider());
    EXPECT_GT(UndoManager::undoEntries().size(), entries[2]);
    // Takes back only the change to 1.25, made after the drag ended. The second undo takes back
    // the three merged changes at once, from 1.0 to the starting time of 0.
    ASSERT_TRUE(UndoManager::undo());
    EXPECT_FLOAT_EQ(scene().time(), 1.0f);
    ASSERT_TRUE(UndoManager::undo());
    EXPECT_FLOAT_EQ(scene().time(), 0.0f);
}

} // namespace timeComponentTest

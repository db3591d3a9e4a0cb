#include "ui/ColorSwatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <string>

#include "app/AppTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace colorSwatchTest
{
using appTest::StartedAppTest;

struct RecordingListener : ColorSwatch::Listener
{
    int changes = 0;
    void swatchColourChanged(ColorSwatch*) override { ++changes; }
};

class ColorSwatchTest : public StartedAppTest
{
};

TEST_F(ColorSwatchTest, PickedColoursKeepTheSwatchAlphaAndReachTheListener)
{
    ColorSwatch swatch(true);
    RecordingListener listener;
    swatch.setListener(&listener);
    swatch.setSize(40, 20);
    swatch.setColour(0.2f, 0.4f, 0.6f, 0.5f);
    EXPECT_EQ(listener.changes, 0) << "setColour tells nobody";
    EXPECT_EQ(swatch.displayColour().getAlpha(), 127);
    const juce::Image half = swatch.createComponentSnapshot(swatch.getLocalBounds(), true, 1.0f);
    EXPECT_NEAR(half.getPixelAt(20, 10).getAlpha(), 127, 1) << "drawn half transparent";

    ColorPicker2Component& picker = swatch.getPicker();
    picker.addChangeListener(&swatch);
    picker.setRgb(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(listener.changes, 1);
    float red, green, blue, alpha;
    swatch.getColour(red, green, blue, alpha);
    EXPECT_FLOAT_EQ(red, 1.0f);
    EXPECT_FLOAT_EQ(green, 0.0f);
    EXPECT_FLOAT_EQ(alpha, 0.5f);
    picker.removeChangeListener(&swatch);
}

TEST_F(ColorSwatchTest, DisabledSwatchesAreDrawnDarker)
{
    ColorSwatch swatch(true);
    swatch.setColour(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(swatch.displayColour(), juce::Colours::white);
    swatch.setEnabled(false);
    EXPECT_EQ(swatch.displayColour(), juce::Colours::white.darker(0.4f));
}

class ColorSwatchOnScreenTest : public guiTest::GuiAppTest
{
protected:
    ColorPicker2Component* openPicker(ColorSwatch& swatch)
    {
        guiTest::clickAt(swatch, {20, 10});
        ColorPicker2Component* picker = nullptr;
        guiTest::pumpUntil([&picker] {
            auto* box = guiTest::findOnDesktop<juce::CallOutBox>();
            picker = box != nullptr ? guiTest::findChild<ColorPicker2Component>(*box) : nullptr;
            return picker != nullptr && picker->isShowing();
        });
        return picker;
    }

    void closePicker()
    {
        if (auto* box = guiTest::findOnDesktop<juce::CallOutBox>())
            box->dismiss();
        EXPECT_TRUE(guiTest::pumpUntil([] { return guiTest::findOnDesktop<juce::CallOutBox>() == nullptr; }));
    }

    // The call-out box closes by itself when the application seems to be in the background, as it
    // can for a moment while the focus moves to the box. A user who sees it go before their input
    // landed opens the picker again and repeats the input; so does the test, at most three times
    // an input. The input acts on the shown picker, given the condition that tells it is lost;
    // `reopened` runs after each reopening, before the input is repeated. False, with a failure,
    // when the input did not land.
    template <typename Input, typename Reopened>
    bool landWithPickerOpen(ColorSwatch& swatch, const std::string& what, Input input, Reopened reopened)
    {
        ColorPicker2Component& picker = swatch.getPicker();
        const std::function<bool()> pickerGone = [&picker] { return !picker.isShowing(); };
        for (int redone = 0;; ++redone)
        {
            const guiTest::InputOutcome outcome = input(picker, pickerGone);
            if (outcome != guiTest::InputOutcome::lost)
                return outcome == guiTest::InputOutcome::landed;
            if (redone == 3)
            {
                ADD_FAILURE() << "the picker closed by itself before " << what << " landed, " << redone + 1
                              << " times";
                return false;
            }
            std::cout << "the picker closed by itself before " << what << " landed; opened again" << std::endl;
            closePicker();
            if (openPicker(swatch) == nullptr)
            {
                ADD_FAILURE() << "the picker did not open again for " << what;
                return false;
            }
            reopened();
        }
    }
};

TEST_F(ColorSwatchOnScreenTest, AClickOpensThePickerWhoseEveryChangeReachesTheListener)
{
    using namespace guiTest;
    setLocalPreference(A_COLOR_PICKER_BOX_DISPLAY, 1);
    ColorSwatch swatch(true);
    RecordingListener listener;
    swatch.setListener(&listener);
    TestWindow window(swatch, 40, 20);
    ColorPicker2Component* picker = openPicker(swatch);
    ASSERT_NE(picker, nullptr) << "the picker shows in a call-out box";
    EXPECT_TRUE(picker->isShowing());

    struct Case
    {
        const char* typed;
        juce::uint32 shown;
        bool accepted;
    };
    const Case cases[] = {{"FFAA00", 0xffffaa00, true}, {"FA0", 0xffffaa00, true},
                          {"255 170 0", 0xffffaa00, true}, {"255,170,0", 0xffffaa00, true},
                          {"#FFAA00", 0xffffaa00, false}, {"300 -5 7", 0xffff0007, true}};
    // The changes the listener has heard so far. Opening the picker again sets it to the swatch's
    // colour, and an input lost with its pop-up may have landed in part: what the listener heard
    // by then belongs to no case.
    int heard = 0;
    const auto countFromHere = [&] { heard = listener.changes; };
    for (const Case& c : cases)
    {
        const auto typeIn = [&c](ColorPicker2Component& shown, const std::function<bool()>& lost) {
            return editLabelUnless(shown.getHexInput(), {80, 8}, c.typed, lost);
        };
        ASSERT_TRUE(landWithPickerOpen(swatch, std::string("typing '") + c.typed + "'", typeIn, countFromHere));
        heard += c.accepted ? 1 : 0;
        EXPECT_EQ(listener.changes, heard) << c.typed;
        const std::array<float, 3> rgb = picker->getPickerRgb();
        EXPECT_EQ(picker->displayColourOf(rgb[0], rgb[1], rgb[2]).getARGB(), c.shown) << c.typed;
        float red, green, blue, alpha;
        swatch.getColour(red, green, blue, alpha);
        const juce::Colour swatchShown = swatch.displayColour();
        EXPECT_EQ(swatchShown.getARGB(), c.shown) << "the swatch follows: " << c.typed;
    }

    const auto clickOnPicker = [](juce::Point<int> at) {
        return [at](ColorPicker2Component& shown, const std::function<bool()>& lost) {
            return PointerGesture(shown).click(at).performUnless(lost);
        };
    };
    // The wheel's centre is grey: hue 0.5, no saturation, the value kept.
    float valueBefore = picker->getHsv()[2];
    ASSERT_TRUE(landWithPickerOpen(swatch, "the click on the wheel's centre", clickOnPicker({102, 120}), [&] {
        countFromHere();
        valueBefore = picker->getHsv()[2];
    }));
    EXPECT_FLOAT_EQ(picker->getHsv()[0], 0.5f);
    EXPECT_FLOAT_EQ(picker->getHsv()[1], 0.0f);
    EXPECT_FLOAT_EQ(picker->getHsv()[2], valueBefore);
    EXPECT_EQ(listener.changes, ++heard);

    // Just outside the circle, inside its square, no drag starts and nothing changes.
    ASSERT_TRUE(landWithPickerOpen(swatch, "the click beside the wheel", clickOnPicker({8, 26}), countFromHere));
    EXPECT_EQ(listener.changes, heard);
    closePicker();
}

// The call-out closes by itself, as the toolkit closes it when the application seems to be in the
// background, before the click on the hex input lands or once its editor is open (where the
// label's loss of the focus commits what it holds): the edit is repeated on the picker opened
// again, and the listener hears the repeated edit once.
TEST_F(ColorSwatchOnScreenTest, OpeningThePickerAgainTellsTheListenerNothing)
{
    guiTest::setLocalPreference(A_COLOR_PICKER_BOX_DISPLAY, 1);
    ColorSwatch swatch(true);
    RecordingListener listener;
    swatch.setListener(&listener);
    swatch.setColour(0.25f, 0.5f, 0.75f, 1.0f);
    guiTest::TestWindow window(swatch, 40, 20);
    for (int opening = 0; opening < 3; ++opening)
    {
        ASSERT_NE(openPicker(swatch), nullptr) << "opening " << opening;
        closePicker();
    }
    EXPECT_EQ(listener.changes, 0) << "a user who only looks at the colour changes nothing";
}

TEST_F(ColorSwatchOnScreenTest, AnEditLostWithItsPickerIsRepeatedOnThePickerOpenedAgain)
{
    using namespace guiTest;
    setLocalPreference(A_COLOR_PICKER_BOX_DISPLAY, 1);
    const auto closeBox = [] {
        if (auto* box = findOnDesktop<juce::CallOutBox>())
            box->dismiss();
    };
    for (const bool beforeTheClick : {true, false})
    {
        SCOPED_TRACE(beforeTheClick ? "closed before the click" : "closed once the editor is open");
        ColorSwatch swatch(true);
        RecordingListener listener;
        swatch.setListener(&listener);
        TestWindow window(swatch, 40, 20);
        ASSERT_NE(openPicker(swatch), nullptr);
        int attempts = 0;
        int reopenings = 0;
        int heard = 0;
        const auto typeIn = [&](ColorPicker2Component& shown, const std::function<bool()>& lost) {
            juce::Label& hex = shown.getHexInput();
            if (++attempts > 1)
                return editLabelUnless(hex, {80, 8}, "00FF00", lost);
            if (beforeTheClick)
                closeBox();
            bool closed = beforeTheClick;
            return editLabelUnless(hex, {80, 8}, "00FF00", [&] {
                if (!closed && hex.isBeingEdited())
                {
                    closed = true;
                    closeBox();
                }
                return lost();
            });
        };
        ASSERT_TRUE(landWithPickerOpen(swatch, "typing '00FF00'", typeIn, [&] {
            ++reopenings;
            heard = listener.changes;
        }));
        // A loaded display may close the box by itself once more.
        EXPECT_GE(attempts, 2);
        EXPECT_EQ(reopenings, attempts - 1);
        EXPECT_EQ(listener.changes, heard + 1) << "the repeated edit is heard once";
        EXPECT_EQ(swatch.displayColour().getARGB(), 0xff00ff00);
        closePicker();
    }
}

TEST_F(ColorSwatchOnScreenTest, OnlyEditableEnabledSwatchesOpenAndModifierClicksGoToTheirTarget)
{
    using namespace guiTest;
    struct Target : juce::Component
    {
        int presses = 0;
        void mouseDown(const juce::MouseEvent&) override { ++presses; }
    };
    juce::Component row;
    ColorSwatch fixed(false), editable(true);
    Target target;
    editable.setModifierClickTarget(&target);
    row.addAndMakeVisible(fixed);
    row.addAndMakeVisible(editable);
    fixed.setBounds(0, 0, 40, 20);
    editable.setBounds(50, 0, 40, 20);
    TestWindow window(row, 100, 20);

    // Each click has been handled when clickAt returns, and whatever it posted when
    // handlePostedMessages does: a call-out that is not there by then never opens.
    clickAt(fixed, {20, 10});
    ASSERT_TRUE(handlePostedMessages());
    EXPECT_EQ(findOnDesktop<juce::CallOutBox>(), nullptr) << "a swatch made not editable never opens";
    clickAt(fixed, {20, 10}, 3);
    clickAt(editable, {20, 10}, 3);
    ASSERT_TRUE(handlePostedMessages());
    EXPECT_EQ(findOnDesktop<juce::CallOutBox>(), nullptr);
    EXPECT_EQ(target.presses, 1) << "only the swatch with a target forwards its pop-up click";
    editable.setEnabled(false);
    clickAt(editable, {20, 10});
    ASSERT_TRUE(handlePostedMessages());
    EXPECT_EQ(findOnDesktop<juce::CallOutBox>(), nullptr);
}
} // namespace colorSwatchTest

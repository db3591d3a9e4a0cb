#include "ui/ColorPicker2Component.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/AppTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace colorPickerTest
{
using appTest::StartedAppTest;
using FieldMode = ColorPicker2Component::FieldMode;
using DragMode = ColorPicker2Component::DragMode;

void setPickerPreference(AttributeId id, int value)
{
    guiTest::setLocalPreference(id, value);
}

int pickerPreference(AttributeId id)
{
    return zizuzaApp().localPreferences()->attributes().find(id)->getInt();
}

class ColorPickerTest : public StartedAppTest
{
protected:
    void enterText(ColorPicker2Component& picker, const juce::String& text)
    {
        picker.getHexInput().setText(text, juce::sendNotificationSync);
    }
};

TEST(ColorPickerText, HexShortHexAndDecimalFormsNameOneColour)
{
    struct Case
    {
        const char* text;
        bool accepted;
        int red, green, blue;
    };
    const Case cases[] = {
        {"FFAA00", true, 255, 170, 0},   {"FA0", true, 255, 170, 0},       {"255 170 0", true, 255, 170, 0},
        {"255,170,0", true, 255, 170, 0}, {"255, 170,\t0", true, 255, 170, 0}, {"300 -5 7", true, 255, 0, 7},
        {"zzzzzz", true, 0, 0, 0},       {"#FFAA00", false, 0, 0, 0},      {"12 34", false, 0, 0, 0},
        {"1 2 3 4", false, 0, 0, 0},     {"99999999999999999999 1 x", true, 255, 1, 0},
    };
    for (const Case& c : cases)
    {
        int red = -1, green = -1, blue = -1;
        EXPECT_EQ(ColorPicker2Component::parseColourText(c.text, red, green, blue), c.accepted) << c.text;
        if (c.accepted)
        {
            EXPECT_EQ(std::make_tuple(red, green, blue), std::make_tuple(c.red, c.green, c.blue)) << c.text;
        }
    }
}

TEST_F(ColorPickerTest, TypedColoursGiveTheSameLinearColourInBothPickerSpaces)
{
    for (int space : {2, 1})
    {
        setPickerPreference(A_COLOR_PICKER_SPACE, space);
        ColorPicker2Component picker;
        picker.setSize(260, 418);
        int messages = 0;
        struct Counter : juce::ChangeListener
        {
            int& count;
            explicit Counter(int& c) : count(c) {}
            void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
        } counter(messages);
        picker.addChangeListener(&counter);
        enterText(picker, "FFAA00");
        EXPECT_EQ(messages, 1);
        const float g = 170.0f / 255.0f;
        const float shownGreen = space == 2 ? g : std::pow(g, 2.2f);
        EXPECT_NEAR(picker.getSlider(1).getValue(), shownGreen, 1e-5) << space;
        EXPECT_NEAR(picker.getSlider(0).getValue(), 1.0, 1e-6);
        float red, green, blue;
        picker.getLinearRgb(red, green, blue);
        EXPECT_NEAR(red, 1.0f, 1e-5);
        EXPECT_NEAR(green, std::pow(g, 2.2f), 1e-4) << space;
        EXPECT_NEAR(blue, 0.0f, 1e-6);
        EXPECT_EQ(picker.getHexInput().getText(), "FFAA00");

        enterText(picker, "#FFAA00");
        EXPECT_EQ(picker.getHexInput().getText(), "FFAA00") << "a refused text brings the hex text back";
        EXPECT_EQ(messages, 1);
        enterText(picker, "300 -5 7");
        EXPECT_EQ(picker.getHexInput().getText(), "FF0007");
        picker.removeChangeListener(&counter);
    }
}

TEST_F(ColorPickerTest, HsvPathsKeepTheHueAndRgbPathsResetAGreysHue)
{
    setPickerPreference(A_COLOR_PICKER_SPACE, 2);
    ColorPicker2Component picker;
    picker.setRgb(1, 0, 0);
    UeberSlider& saturation = picker.getSlider(4);
    saturation.setValue(0, false);
    picker.ueberSliderValueChanged(&saturation);
    EXPECT_EQ(picker.getPickerRgb(), (std::array<float, 3>{1, 1, 1}));
    saturation.setValue(1, false);
    picker.ueberSliderValueChanged(&saturation);
    EXPECT_EQ(picker.getPickerRgb(), (std::array<float, 3>{1, 0, 0})) << "back to red";

    picker.setHsv(0.3f, 0.0f, 0.5f);
    UeberSlider& red = picker.getSlider(0);
    red.setValue(0.5, false);
    picker.ueberSliderValueChanged(&red);
    EXPECT_EQ(picker.getHsv()[0], 0.0f) << "a grey set through red, green or blue has hue 0";
}

TEST_F(ColorPickerTest, StartingColourIsTheDisplayColourOfTheGivenLinearColour)
{
    setPickerPreference(A_COLOR_PICKER_SPACE, 2);
    ColorPicker2Component picker;
    EXPECT_EQ(picker.getStartingColour().getARGB(), 0x00000000u);
    picker.setLinearRgb(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(picker.getStartingColour().getARGB(), 0xffbababau) << "0.5^(1/2.2) x 255 rounds to 186";
    EXPECT_EQ(picker.displayColourOf(picker.getPickerRgb()[0], picker.getPickerRgb()[1], picker.getPickerRgb()[2]),
              picker.getStartingColour());
}

TEST_F(ColorPickerTest, TheColourModelBoxWritesItsPreference)
{
    setPickerPreference(A_COLOR_PICKER_BOX_DISPLAY, 1);
    ColorPicker2Component picker;
    EXPECT_EQ(picker.getFieldMode(), FieldMode::hueSaturationWheel);
    picker.getColourModelBox().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(picker.getFieldMode(), FieldMode::saturationValueBox);
    EXPECT_EQ(pickerPreference(A_COLOR_PICKER_BOX_DISPLAY), 3);
    // The saturation/value field's side bar is a hue bar: its top is hue 1, red.
    picker.setSize(260, 418);
    const juce::Image shown = picker.createComponentSnapshot(picker.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(shown.getPixelAt(220, 24).getARGB(), 0xffff0000u);
}

// A press takes hold of the field or of the side bar and sets the components they show in the
// field's layout; in the wheel's corners it takes nothing; the release lets go.
TEST_F(ColorPickerTest, APressOnTheFieldOrTheSideBarSetsTheComponentsTheyShow)
{
    setPickerPreference(A_COLOR_PICKER_SPACE, 2);
    struct Case
    {
        const char* name;
        FieldMode field;
        juce::Point<int> at;
        DragMode held;
        float hue, saturation, value;
    };
    // The field point (54, 72) lies a quarter across and three quarters up the field; (126, 120)
    // a quarter of the radius right of the wheel's centre, at hue 0.75; (220, 72) three quarters
    // up the side bar.
    const Case cases[] = {
        {"hue/saturation box", FieldMode::hueSaturationBox, {54, 72}, DragMode::field, 0.25f, 0.75f, 0.7f},
        {"saturation/value box", FieldMode::saturationValueBox, {54, 72}, DragMode::field, 0.3f, 0.25f, 0.75f},
        {"wheel", FieldMode::hueSaturationWheel, {126, 120}, DragMode::field, 0.75f, 0.25f, 0.7f},
        {"wheel corner", FieldMode::hueSaturationWheel, {10, 28}, DragMode::none, 0.3f, 0.6f, 0.7f},
        {"value bar", FieldMode::hueSaturationBox, {220, 72}, DragMode::sideBar, 0.3f, 0.6f, 0.75f},
        {"hue bar", FieldMode::saturationValueBox, {220, 72}, DragMode::sideBar, 0.75f, 0.6f, 0.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setPickerPreference(A_COLOR_PICKER_BOX_DISPLAY, int(c.field));
        ColorPicker2Component picker;
        picker.setSize(260, 418);
        picker.setHsv(0.3f, 0.6f, 0.7f);
        const auto event = [&](juce::Point<int> p) {
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                    &picker, &picker, juce::Time::getCurrentTime(), c.at.toFloat(), juce::Time::getCurrentTime(), 1,
                                    false);
        };
        picker.mouseDown(event(c.at));
        EXPECT_EQ(picker.getDragMode(), c.held);
        const std::array<float, 3> hsv = picker.getHsv();
        EXPECT_NEAR(hsv[0], c.hue, 1e-5);
        EXPECT_NEAR(hsv[1], c.saturation, 1e-5);
        EXPECT_NEAR(hsv[2], c.value, 1e-5);
        picker.mouseUp(event(c.at));
        EXPECT_EQ(picker.getDragMode(), DragMode::none);
    }
}
} // namespace colorPickerTest

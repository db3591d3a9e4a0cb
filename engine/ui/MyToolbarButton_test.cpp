/*
 * Checks the button's sizes, its opacity for combinations of state, and the pixels it paints, the
 * last by drawing into an in-memory image and reading points back.
 */
#include "ui/MyToolbarButton.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"

namespace myToolbarButtonTest
{
juce::Image filled(int size, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    image.clear(image.getBounds(), colour);
    return image;
}

class MyToolbarButtonTest : public appTest::StartedAppTest
{
};

TEST_F(MyToolbarButtonTest, ItemsAreSquareAtTheToolbarThickness)
{
    // The empty image is the toggled one; the sizes depend on neither image.
    MyToolbarButton button(7, "seven", filled(4, juce::Colours::red), {}, false);
    int preferred = 0, smallest = 0, largest = 0;
    for (bool vertical : {false, true})
    {
        EXPECT_TRUE(button.getToolbarItemSizes(30, vertical, preferred, smallest, largest));
        EXPECT_EQ(preferred, 30);
        EXPECT_EQ(smallest, 30);
        EXPECT_EQ(largest, 30);
    }
    EXPECT_EQ(button.getItemId(), 7);
    EXPECT_EQ(button.getButtonText(), "seven");
}

TEST_F(MyToolbarButtonTest, OpacityShowsToggleEnabledAndHoverStates)
{
    struct Case
    {
        bool alwaysOpaque;
        bool toggled;
        bool enabled;
        bool mouseOver;
        float opacity;
    };
    // The columns are alwaysOpaque, toggled, enabled, mouseOver and the expected opacity. Rows
    // with enabled false expect 0.15 whatever else is set, and hover lowers a toggled button from
    // 1.0 to 0.75.
    const Case cases[] = {
        {false, false, true, false, 0.33f}, {false, false, true, true, 0.75f}, {false, false, false, false, 0.15f},
        {false, true, true, false, 1.0f},   {false, true, true, true, 0.75f},  {false, true, false, true, 0.15f},
        {true, false, true, false, 1.0f},   {true, false, true, true, 0.75f},  {true, true, false, false, 0.15f},
    };
    for (const Case& c : cases)
    {
        MyToolbarButton button(1, "b", {}, {}, c.alwaysOpaque);
        button.setToggleState(c.toggled, juce::dontSendNotification);
        button.setEnabled(c.enabled);
        EXPECT_FLOAT_EQ(button.imageOpacity(c.mouseOver), c.opacity)
            << c.alwaysOpaque << c.toggled << c.enabled << c.mouseOver;
    }
}

// The image of the toggle state, centred and never enlarged, at the state's opacity.
TEST_F(MyToolbarButtonTest, PaintsTheStateImageCentredWithoutEnlargingIt)
{
    // An 8-pixel image centred in 20 covers pixels 6 to 13 both ways, so (2, 2) lies outside it
    // and (10, 10) inside. Enlarged to fill the area, it would reach (2, 2).
    MyToolbarButton button(1, "b", filled(8, juce::Colours::red), filled(8, juce::Colours::blue), false);
    juce::Image canvas(juce::Image::ARGB, 20, 20, true);
    for (bool toggled : {false, true})
    {
        // White again on each pass, so neither checked pixel depends on the pass before.
        canvas.clear(canvas.getBounds(), juce::Colours::white);
        button.setToggleState(toggled, juce::dontSendNotification);
        {
            // The graphics context ends with this scope, before the pixels are read.
            juce::Graphics g(canvas);
            button.paintButtonArea(g, 20, 20, false, false);
        }
        EXPECT_EQ(canvas.getPixelAt(2, 2).getARGB(), 0xffffffffu) << "outside the 8-pixel image";
        const juce::Colour centre = canvas.getPixelAt(10, 10);
        if (toggled)
            EXPECT_EQ(centre.getARGB(), 0xff0000ffu);
        else
        {
            // Red at a third over white.
            EXPECT_EQ(centre.getRed(), 255);
            // Red at 0.33 leaves 0.67 of the white's green, about 171; the 3 allows for rounding.
            EXPECT_NEAR(centre.getGreen(), 255 * 0.67, 3);
        }
    }
}
} // namespace myToolbarButtonTest

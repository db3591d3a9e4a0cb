#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "ui/MiniIconButton.h"

namespace miniIconButtonTest
{
using appTest::StartedAppTest;

juce::Image icon(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}

class MiniIconButtonTest : public StartedAppTest
{
};

TEST_F(MiniIconButtonTest, MiniIconButtonTogglesOnlyWithAToggledImage)
{
    MiniIconButton plain(icon(8, 8, juce::Colours::red), {});
    MiniIconButton toggling(icon(8, 8, juce::Colours::red), icon(8, 8, juce::Colours::green));
    for (MiniIconButton* button : {&plain, &toggling})
    {
        button->setSize(12, 12);
        button->triggerClick();
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_FALSE(plain.getToggleState());
    EXPECT_TRUE(toggling.getToggleState());
    const juce::Image shown = toggling.createComponentSnapshot(toggling.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(shown.getPixelAt(6, 6).getARGB(), 0xff008000u) << "the toggled image while on";
}
} // namespace miniIconButtonTest

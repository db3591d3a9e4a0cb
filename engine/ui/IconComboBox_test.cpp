#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "ui/IconComboBox.h"

namespace iconComboBoxTest
{
using appTest::StartedAppTest;

juce::Image icon(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}

struct CountingComboListener : IconComboBox::Listener
{
    int changes = 0;
    void iconComboBoxChanged(IconComboBox*) override { ++changes; }
};

class IconComboBoxTest : public StartedAppTest
{
};

TEST_F(IconComboBoxTest, IconComboBoxNotifiesOnlyRealChangesAndSyncBeforeReturning)
{
    IconComboBox box("modes");
    box.addItem(icon(16, 12, juce::Colours::red), "Red", 1, true);
    box.addItem(icon(20, 8, juce::Colours::blue), "Blue", 2, true);
    box.addItem({}, "Ignored", 0, true);
    EXPECT_EQ(box.getNumItems(), 2);
    int width = 0, height = 0;
    box.getIdealSize(width, height);
    EXPECT_EQ(width, 28);
    EXPECT_EQ(height, 20);

    CountingComboListener first, second;
    box.addListener(&first);
    box.addListener(&second);
    EXPECT_EQ(box.getSelectedId(), 0);
    box.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(box.getSelectedId(), 2);
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(second.changes, 1);
    box.setSelectedId(2, juce::sendNotificationSync);
    box.setSelectedId(7, juce::sendNotificationSync);
    EXPECT_EQ(first.changes, 1) << "the current id and unknown ids notify nobody";
    box.setSelectedId(1, juce::dontSendNotification);
    EXPECT_EQ(box.getSelectedId(), 1);
    box.setSelectedId(2, juce::sendNotificationAsync);
    EXPECT_EQ(first.changes, 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(first.changes, 2);
}

TEST_F(IconComboBoxTest, IconComboBoxDrawsTheSelectedIconAndItsTriangleOnly)
{
    IconComboBox box("modes");
    box.setSize(30, 30);
    const auto snapshot = [&] { return box.createComponentSnapshot(box.getLocalBounds(), true, 1.0f); };
    const juce::Image empty = snapshot();
    EXPECT_EQ(empty.getPixelAt(15, 15).getAlpha(), 0) << "no icon, no background";
    EXPECT_EQ(empty.getPixelAt(27, 28).getARGB(), 0xfff0f0f0u) << "the small triangle";
    box.addItem(icon(10, 10, juce::Colours::red), "Red", 1, true);
    box.setSelectedId(1, juce::dontSendNotification);
    EXPECT_EQ(snapshot().getPixelAt(15, 15).getARGB(), 0xffff0000u);
    EXPECT_EQ(snapshot().getPixelAt(5, 15).getAlpha(), 0) << "drawn unscaled in the middle";
}
} // namespace iconComboBoxTest

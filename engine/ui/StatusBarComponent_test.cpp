#include "ui/StatusBarComponent.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/AppTestSupport.h"
#include "ui/AppLookAndFeel.h"
#include "base/StatusBarItem.h"
#include "base/TestPatience.h"

namespace statusBarComponentTest
{

class StatusBarComponentTest : public appTest::StartedAppTest
{
protected:
    StatusBarComponent bar;

    void SetUp() override
    {
        appTest::StartedAppTest::SetUp();
        bar.setSize(500, 50);
    }

    void TearDown() override
    {
        // The bar outlives the test body's items: take every child item off first.
        for (int i = bar.getNumChildComponents() - 1; i >= 0; --i)
            if (juce::Component* child = bar.getChildComponent(i); bar.containsItem(child))
                bar.removeItem(child);
        appTest::StartedAppTest::TearDown();
    }

    juce::Label& messageLabel()
    {
        for (juce::Component* child : bar.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->getName() == "status")
                return *label;
        throw std::logic_error("no message label");
    }

    static std::unique_ptr<StatusBarItem> item(int width)
    {
        auto made = std::make_unique<StatusBarItem>();
        made->setSize(width, 20);
        return made;
    }

    static bool pumpUntil(const std::function<bool()>& condition)
    {
        return testPatience::pumpUntil(condition);
    }
};

TEST_F(StatusBarComponentTest, ItemsPackFromBothEndsAndTheMessageTakesTheRest)
{
    EXPECT_EQ(bar.getHeight(), StatusBarComponent::barHeight) << "the bar keeps its own height";
    EXPECT_EQ(messageLabel().getBounds(), juce::Rectangle<int>(0, 0, 500, 20));

    auto first = item(30);
    auto empty = item(0);
    auto right = item(40);
    auto second = item(20);
    bar.addItem(first.get(), true);
    bar.addItem(empty.get(), true);
    bar.addItem(right.get(), false);
    bar.addItem(second.get(), true);
    EXPECT_EQ(first->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(second->getPosition(), juce::Point<int>(45, 0)) << "an item of width 0 takes no room";
    EXPECT_EQ(right->getPosition(), juce::Point<int>(460, 0));
    EXPECT_EQ(messageLabel().getBounds(), juce::Rectangle<int>(80, 0, 365, 20));
    EXPECT_TRUE(first->isVisible() && right->isVisible());

    // An item that changes its width moves its neighbours and the message.
    second->setSize(50, 20);
    EXPECT_EQ(messageLabel().getBounds(), juce::Rectangle<int>(110, 0, 335, 20));
    right->setSize(100, 20);
    EXPECT_EQ(right->getPosition(), juce::Point<int>(400, 0));
    EXPECT_EQ(messageLabel().getBounds(), juce::Rectangle<int>(110, 0, 275, 20));

    // Items wider than the bar leave the message no room rather than a negative width.
    first->setSize(600, 20);
    EXPECT_EQ(messageLabel().getWidth(), 0);
}

TEST_F(StatusBarComponentTest, SeparatorsSitInTheGapsOnTheMessagesSide)
{
    auto left = item(30);
    auto empty = item(0);
    auto right = item(40);
    bar.addItem(left.get(), true);
    bar.addItem(empty.get(), false);
    bar.addItem(right.get(), false);

    juce::Image image(juce::Image::ARGB, 500, 20, true);
    juce::Graphics g(image);
    bar.paint(g);
    const juce::Colour background = AppLookAndFeel::get().darkBackgroundColour;
    const juce::Colour separator = background.brighter(0.1f);
    for (int x = 0; x < 500; ++x)
    {
        const bool expected = x == 37 || x == 453;
        EXPECT_EQ(image.getPixelAt(x, 10) == separator, expected) << "x = " << x;
        EXPECT_EQ(image.getPixelAt(x, 0), image.getPixelAt(x, 19)) << "the full height at x = " << x;
        if (!expected)
        {
            EXPECT_EQ(image.getPixelAt(x, 10), background) << "x = " << x;
        }
    }
}

TEST_F(StatusBarComponentTest, DuplicateAndMissingItemsAreReportedAndChangeNothing)
{
    auto first = item(30);
    auto second = item(20);
    auto third = item(10);
    auto stranger = item(10);
    bar.addItem(first.get(), true);
    bar.addItem(second.get(), true);
    bar.addItem(third.get(), true);

    appTest::logLines().clear();
    bar.addItem(second.get(), false);
    EXPECT_EQ(appTest::countLinesContaining("Adding duplicate item on status bar."), 1);
    EXPECT_EQ(second->getX(), 45) << "the item stays where it was, left-aligned";
    bar.removeItem(stranger.get());
    EXPECT_EQ(appTest::countLinesContaining("Trying to remove non-existing item from status bar."), 1);
    bar.addItem(nullptr, true);
    EXPECT_EQ(bar.getNumChildComponents(), 4);

    // Removing keeps the order of the rest and does not delete the item.
    bar.removeItem(second.get());
    EXPECT_FALSE(bar.containsItem(second.get()));
    EXPECT_EQ(second->getParentComponent(), nullptr);
    EXPECT_EQ(third->getX(), 45);
    bar.removeItem(second.get());
    EXPECT_EQ(appTest::countLinesContaining("Trying to remove non-existing item from status bar."), 2);

    // A bar destroyed with items still on it says so and leaves them alone.
    {
        StatusBarComponent shortLived;
        shortLived.addItem(stranger.get(), true);
    }
    EXPECT_EQ(appTest::countLinesContaining("Not all items are removed from the status bar."), 1);
    EXPECT_EQ(stranger->getWidth(), 10);
}

TEST_F(StatusBarComponentTest, MessagesVanishAfterTheirPeriodAndANewOneRestartsIt)
{
    bar.showMessage("Saved", 60000);
    EXPECT_EQ(bar.getMessage(), "Saved");
    bar.showMessage({}, 60000);
    EXPECT_EQ(bar.getMessage(), "") << "an empty text clears at once";

    bar.showMessage("Copied", 60000);
    bar.showMessage("Undone", 50);
    EXPECT_EQ(bar.getMessage(), "Undone");
    EXPECT_TRUE(pumpUntil([&] { return bar.getMessage().isEmpty(); })) << "the second period replaces the first";

    // The timer goes on after clearing; a later message still gets its own full period.
    bar.showMessage("Next", 60000);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(bar.getMessage(), "Next");
}

} // namespace statusBarComponentTest

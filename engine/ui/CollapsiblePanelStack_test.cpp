#include "ui/CollapsiblePanelStack.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"

namespace collapsiblePanelStackTest
{
using appTest::StartedAppTest;

juce::Component* block(int height)
{
    auto* component = new juce::Component();
    component->setSize(100, height);
    return component;
}

class CollapsiblePanelStackTest : public StartedAppTest
{
protected:
    CollapsiblePanelStack stack;

    void SetUp() override
    {
        StartedAppTest::SetUp();
        stack.setSize(400, 300);
    }
    int layoutHeight() { return stack.getLayout()->getHeight(); }
};

TEST_F(CollapsiblePanelStackTest, OpeningAPanelGrowsTheLayoutByItsContentAndHeader)
{
    EXPECT_EQ(layoutHeight(), 0) << "an empty stack";
    stack.addPanel("Mesh", block(906), false, true);
    stack.addPanel("Other", block(30), false, true);
    EXPECT_EQ(layoutHeight(), 48);
    EXPECT_FALSE(stack.getVerticalScrollBar().isVisible());

    stack.setPanelOpen(0, true);
    EXPECT_EQ(layoutHeight(), 48 + 930);
    EXPECT_EQ(stack.getPanel(0)->getHeight(), 906 + 48);
    EXPECT_EQ(stack.getPanel(1)->getY(), 954) << "the next panel moves down";
    EXPECT_EQ(stack.getPanelContent(0)->getBounds(), juce::Rectangle<int>(12, 24, stack.getLayout()->getWidth() - 12, 906));
    EXPECT_TRUE(stack.getVerticalScrollBar().isVisible()) << "the layout outgrew the viewport";

    stack.setPanelOpen(0, false);
    EXPECT_EQ(layoutHeight(), 48);
}

TEST_F(CollapsiblePanelStackTest, MarginsInsetRowsAndClosedPanelsFollowAtHeaderHeight)
{
    stack.addComponent(block(24), 8);
    stack.addPanel("Geometry", block(100), false, true);
    stack.addPanel("Materials", block(100), false, true);
    const int width = stack.getLayout()->getWidth();
    EXPECT_EQ(width, 400 - stack.getScrollBarThickness());
    EXPECT_EQ(stack.getPanel(0)->getBounds(), juce::Rectangle<int>(8, 8, width - 16, 24));
    EXPECT_EQ(stack.getPanel(1)->getBounds(), juce::Rectangle<int>(0, 40, width, 24));
    EXPECT_EQ(stack.getPanel(2)->getBounds(), juce::Rectangle<int>(0, 64, width, 24));
    EXPECT_EQ(stack.getPanel(3), nullptr);
    EXPECT_EQ(stack.getPanelContent(7), nullptr);
}

TEST_F(CollapsiblePanelStackTest, HiddenChildrenTakeNoRoomAtTheNextPass)
{
    stack.addComponent(block(50), 0);
    stack.addPanel("A", nullptr, true, false);
    stack.getPanel(0)->setVisible(false);
    EXPECT_EQ(layoutHeight(), 74) << "hiding alone starts no pass";
    stack.setSize(401, 300);
    EXPECT_EQ(layoutHeight(), 24);
    EXPECT_EQ(stack.getPanel(1)->getY(), 0);
    stack.getPanel(0)->setVisible(true);
    stack.setSize(400, 300);
    EXPECT_EQ(layoutHeight(), 74);
}

TEST_F(CollapsiblePanelStackTest, ClearLeavesOnlyWhatIsAddedAfterwards)
{
    juce::Component::SafePointer<juce::Component> old(block(10));
    stack.addComponent(old, 0);
    stack.addPanel("A", block(10), true, true);
    stack.clear();
    EXPECT_EQ(old.getComponent(), nullptr) << "the old layout went with its children";
    stack.addPanel(new CollapsiblePanel("B", block(10), true));
    EXPECT_EQ(stack.getLayout()->getNumChildComponents(), 1);
    EXPECT_EQ(layoutHeight(), 10 + 48);
}

TEST_F(CollapsiblePanelStackTest, PanelsKeepTheirHeaderHeightWhileClosed)
{
    CollapsiblePanel panel("P", nullptr, false);
    panel.setExpandedHeight(0);
    EXPECT_EQ(panel.getExpandedHeight(), 48);
    juce::Component content;
    content.setSize(50, 100);
    panel.setContent(&content, false);
    EXPECT_EQ(panel.getExpandedHeight(), 48) << "an expanded height once set is kept";
    panel.setExpanded(false);
    panel.setSize(200, 300);
    EXPECT_EQ(panel.getHeight(), 24);
    EXPECT_FALSE(content.isVisible());
    panel.setExpanded(true);
    EXPECT_EQ(panel.getHeight(), 48);
    panel.addMargins(juce::BorderSize<int>(4, 6, 2, 0));
    EXPECT_EQ(panel.getExpandedHeight(), 54);
    EXPECT_EQ(content.getPosition(), juce::Point<int>(18, 28));
    panel.setContent(nullptr, false);
    EXPECT_EQ(content.getParentComponent(), nullptr);
}
} // namespace collapsiblePanelStackTest

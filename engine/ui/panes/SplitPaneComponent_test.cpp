/*
 * Checks where a split pane puts its divider: from the stored share at several lengths, after a
 * write from another thread, and while the mouse drags it. Each test builds its nodes through the
 * fixture's layout and has create() turn the split node into a component. The expected pixels
 * share one pattern: the first child ends 2 before the divider position and the second starts 2
 * after it.
 */
#include "ui/panes/SplitPaneComponent.h"

#include <gtest/gtest.h>

#include <thread>

#include "ui/GuiTestSupport.h"
#include "ui/panes/PaneTestSupport.h"
#include "ui/panes/WorkPaneComponent.h"

namespace splitPaneTest
{
using namespace guiTest;
using namespace paneTest;

class SplitPaneTest : public GuiAppTest
{
protected:
    std::unique_ptr<RootNodeGraph> layout = std::make_unique<RootNodeGraph>();

    // Kind 9 is none of the four known kinds, so both children fall back to graph editors and no
    // stored toolbar layout applies to them.
    Node* split(float share, bool vertical)
    {
        return splitNode(*layout, workPaneNode(*layout, 9), workPaneNode(*layout, 9), share, vertical);
    }

    void TearDown() override
    {
        // The nodes go while the base fixture is still up; left to the member's destructor, they
        // would outlive its TearDown.
        layout.reset();
        GuiAppTest::TearDown();
    }
};

TEST_F(SplitPaneTest, TheDividerStaysClearOfBothEdgesAndTheChildrenShareTheRest)
{
    struct Case
    {
        bool vertical;
        int length;
        float share;
        int divider;
        int first;
        int second;
    };
    // At length 40 the share gives 20; the lower limit raises that to 29, then the upper limit, 40
    // - 29, brings it down to 11. The children get 11 - 2 = 9 and 40 - 13 = 27.
    const Case cases[] = {
        {true, 40, 0.5f, 11, 9, 27},       // narrower than 58: the second clamp wins
        {true, 1000, 0.7f, 700, 698, 298},
        {true, 1000, 0.0f, 29, 27, 969},
        {true, 1000, 1.0f, 971, 969, 27},
        {false, 400, 0.25f, 100, 98, 298}, // stacked: the first child on top
        {true, 0, 0.5f, 0, 0, 0},          // nothing to share, nothing divided by zero
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.length << " at " << c.share);
        std::unique_ptr<juce::Component> made = SplitPaneComponent::create(split(c.share, c.vertical), nullptr);
        auto* pane = dynamic_cast<SplitPaneComponent*>(made.get());
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(dynamic_cast<WorkPaneComponent*>(pane->firstChild()), nullptr);
        pane->setSize(c.vertical ? c.length : 300, c.vertical ? 300 : c.length);
        EXPECT_EQ(pane->dividerPosition(), c.divider);
        if (c.length == 0)
            continue;
        const juce::Rectangle<int> first = pane->firstChild()->getBounds();
        const juce::Rectangle<int> second = pane->secondChild()->getBounds();
        EXPECT_EQ(c.vertical ? first.getWidth() : first.getHeight(), c.first);
        EXPECT_EQ(c.vertical ? second.getWidth() : second.getHeight(), c.second);
        EXPECT_EQ(c.vertical ? second.getX() : second.getY(), c.divider + 2);
    }
    EXPECT_EQ(SplitPaneComponent::create(nullptr, nullptr), nullptr);
}

TEST_F(SplitPaneTest, AValueWrittenOnAClientThreadMovesTheDividerOnTheMessageThread)
{
    Node* node = split(0.5f, true);
    std::unique_ptr<juce::Component> pane = SplitPaneComponent::create(node, nullptr);
    pane->setSize(1000, 300);
    std::thread client([node] { setFloat(*node, A_SPLIT_VALUE, 0.25f); });
    client.join();
    juce::Component& first = *static_cast<SplitPaneComponent&>(*pane).firstChild();
    // No message has been dispatched since the write, so the old width, 500 - 2, still stands;
    // pumping then brings 250 - 2 = 248.
    EXPECT_EQ(first.getWidth(), 498) << "the client thread touched no component";
    EXPECT_TRUE(pumpUntil([&] { return first.getWidth() == 248; }));
}

TEST_F(SplitPaneTest, DraggingTheDividerBeyondAnEdgeStoresExactlyZeroOrOne)
{
    Node* node = split(0.5f, true);
    std::unique_ptr<juce::Component> made = SplitPaneComponent::create(node, nullptr);
    auto& pane = static_cast<SplitPaneComponent&>(*made);
    TestWindow window(pane, 600, 200);
    auto share = [node] { return node->attributes().valueById(A_SPLIT_VALUE).getFloat(); };
    // Each drag starts from the value stored at its own start (the second ends at 0.75, not 0.5 +
    // 0.5); the last two end beyond the pane's edges.
    struct Drag
    {
        int by;
        float stored;
        int divider;
    };
    // At width 600 the third drag aims at 450 - 510 = -60: the share is stored as 0 while the
    // divider itself stops at 29.
    const Drag drags[] = {{-150, 0.25f, 150}, {300, 0.75f, 450}, {-510, 0.0f, 29}, {620, 1.0f, 571}};
    for (const Drag& drag : drags)
    {
        SCOPED_TRACE(drag.by);
        const juce::Point<int> gap(pane.dividerPosition(), 100);
        PointerGesture gesture(pane);
        gesture.move(gap).press();
        for (int step = 1; step <= 4; ++step)
            gesture.move(gap + juce::Point<int>(drag.by * step / 4, 0));
        gesture.release();
        if (gesture.perform())
        {
            EXPECT_FLOAT_EQ(share(), drag.stored);
            EXPECT_EQ(pane.dividerPosition(), drag.divider);
        }
    }
}
} // namespace splitPaneTest

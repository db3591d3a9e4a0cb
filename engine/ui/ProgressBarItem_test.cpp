/*
 * Drives progress items with real message dispatch, button clicks and worker threads, and checks
 * what the bar, the label, the owner and the main window get to see. What a test posts takes
 * effect only when it dispatches messages, through deliverQueued or inside runModalWait. The
 * owners and the window defined here record the calls they receive, so a test can check how often
 * and in what order the item asked for something.
 */
#include "ui/ProgressBarItem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "app/AppTestSupport.h"
#include "ui/GuiTestSupport.h"
#include "ui/ProgressBarCallbackMessage.h"
#include "ui/ProgressBarItemOwner.h"

namespace progressBarItemTest
{

// Reports the work as ended on the first question, so a wait that falls back on this owner asks
// just once.
class CountingOwner : public ProgressBarItemOwner
{
public:
    void cancel() override { ++cancels; }
    bool waitUntilFinished(int) override
    {
        ++waits;
        return true;
    }
    int cancels = 0;
    int waits = 0;
};

// Records what a progress item asks of the main window.
class UiSwitchWindow : public MainWindow
{
public:
    explicit UiSwitchWindow(bool enabled) : uiEnabled(enabled) {}
    juce::Component* content() override { return nullptr; }
    void showStatusMessage(const juce::String&, int) override {}
    void runScript(int, bool) override {}
    bool isUiEnabled() const override { return uiEnabled; }
    void setUiEnabled(bool enabled) override
    {
        uiEnabled = enabled;
        switches.push_back(enabled);
    }
    // Public so that a test can change it directly, without leaving an entry in switches.
    bool uiEnabled;
    std::vector<bool> switches;
};

class ProgressBarItemTest : public appTest::StartedAppTest
{
protected:
    // Must run on the message thread, as the tests do. The 50 ms give messages that are already
    // queued time to be handled.
    static void deliverQueued() { juce::MessageManager::getInstance()->runDispatchLoopUntil(50); }
};

TEST_F(ProgressBarItemTest, LayoutLeavesRoomForTheCancelButtonOnlyWhenThereIsOne)
{
    ProgressBarItem cancellable(true, true, nullptr);
    ASSERT_NE(cancellable.getCancelButton(), nullptr);
    EXPECT_EQ(cancellable.getCancelButton()->getBounds(), juce::Rectangle<int>(4, 2, 60, 16));
    EXPECT_EQ(cancellable.getCancelButton()->getButtonText(), "Cancel");
    EXPECT_EQ(cancellable.getCancelButton()->getTooltip(), "Cancel");
    // The bar starts 8 pixels plus the 60 of the button from the left; 68 + 100 + 250 gives the
    // width of 418.
    EXPECT_EQ(cancellable.getBar().getBounds(), juce::Rectangle<int>(68, 4, 100, 12));
    EXPECT_EQ(cancellable.getBounds().getWidth(), 418);
    EXPECT_EQ(cancellable.getBounds().getHeight(), 20);

    ProgressBarItem plain(false, false, nullptr);
    EXPECT_EQ(plain.getCancelButton(), nullptr);
    EXPECT_EQ(plain.getBar().getBounds(), juce::Rectangle<int>(4, 4, 100, 12));
    EXPECT_EQ(plain.getWidth(), 354);
    EXPECT_EQ(plain.getBar().getMode(), ProgressBarComponent::busyMode) << "not determinate: busy from the start";
    auto* label = guiTest::findChild<juce::Label>(plain, "Status Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(104, 2, 250, 16));
    EXPECT_FALSE(label->isEditableOnSingleClick() || label->isEditableOnDoubleClick());
}

TEST_F(ProgressBarItemTest, NegativeProgressSwitchesToBusyAndBackToAPercentage)
{
    ProgressBarItem item(true, false, nullptr);
    // The rows build on each other: -1 keeps the 12 of the row before, because the busy bar takes
    // no percentage, and NaN stays determinate only because the 250 before it was. 250 is clamped
    // to 100 by the bar.
    const struct
    {
        float progress;
        bool determinate;
        int mode;
        int percent;
    } steps[] = {
        {12.9f, true, ProgressBarComponent::percentageMode, 12},
        {-1.0f, false, ProgressBarComponent::busyMode, 12},
        {30.0f, true, ProgressBarComponent::percentageMode, 30},
        {250.0f, true, ProgressBarComponent::percentageMode, 100},
        {std::numeric_limits<float>::quiet_NaN(), true, ProgressBarComponent::percentageMode, 0},
    };
    for (const auto& step : steps)
    {
        item.setProgress("step " + juce::String(step.progress), step.progress);
        EXPECT_EQ(item.isDeterminate(), step.determinate) << step.progress;
        EXPECT_EQ(item.getBar().getMode(), step.mode) << step.progress;
        EXPECT_EQ(item.getBar().getPercent(), step.percent) << step.progress;
        EXPECT_EQ(item.getStatusText(), "step " + juce::String(step.progress));
    }
}

TEST_F(ProgressBarItemTest, CancelAsksTheOwnerOnce)
{
    CountingOwner owner;
    ProgressBarItem item(true, true, &owner);
    // triggerClick only posts the click, so each one needs a dispatch before its effect can be
    // checked. The second click reaches a button that is already disabled.
    item.getCancelButton()->triggerClick();
    deliverQueued();
    item.getCancelButton()->triggerClick();
    deliverQueued();
    EXPECT_EQ(owner.cancels, 1);
    EXPECT_FALSE(item.getCancelButton()->isEnabled());

    ProgressBarItem ownerless(true, true, nullptr);
    ownerless.getCancelButton()->triggerClick();
    deliverQueued();
    EXPECT_TRUE(ownerless.getCancelButton()->isEnabled()) << "without an owner Cancel does nothing";
}

TEST_F(ProgressBarItemTest, AWaitShowsAWorkersProgressUntilItFinishes)
{
    CountingOwner owner;
    ProgressBarItem item(true, true, &owner);
    // The worker holds back until a message sets this, and that message is dispatched only inside
    // the wait. So the finish cannot be handled before runModalWait has set the state to running.
    std::atomic<bool> go{false};
    std::thread worker([&] {
        while (!go)
            std::this_thread::yield();
        // The -1 takes the item through busy mode on the way, so ending determinate at 70 shows
        // that it switched back.
        for (const float progress : {10.0f, 20.0f, -1.0f, 70.0f})
            item.postProgress("working " + juce::String(progress), progress);
        item.postFinished();
    });
    juce::MessageManager::callAsync([&] { go = true; });
    EXPECT_TRUE(item.runModalWait());
    // The wait can return while the worker is still leaving postFinished, so the thread is joined
    // before the item and the flag go out of scope.
    worker.join();
    EXPECT_EQ(item.getState(), ProgressBarItem::stateFinished);
    EXPECT_TRUE(item.isDeterminate());
    EXPECT_EQ(item.getBar().getPercent(), 70);
    EXPECT_EQ(item.getStatusText(), "working 70");
    // The owner is asked to wait only when the message loop quits, which does not happen here.
    EXPECT_EQ(owner.waits, 0);
    EXPECT_EQ(owner.cancels, 0);
}

TEST_F(ProgressBarItemTest, AWaitEndedWithAnotherResultFailsAndTheMainWindowIsEnabledAgain)
{
    auto window = std::make_unique<UiSwitchWindow>(true);
    // Stays usable after the move, until the application is given another window at the end of the
    // test.
    UiSwitchWindow& shown = *window;
    zizuzaApp().setMainWindow(std::move(window));
    ProgressBarItem item(false, false, nullptr);
    bool disabledMeanwhile = false;
    // Runs inside the wait, so it sees the window as the wait has left it. The result 5 is neither
    // running nor finished: it ends the wait but makes it return false.
    juce::MessageManager::callAsync([&] {
        disabledMeanwhile = !shown.isUiEnabled();
        item.finish(5);
    });
    EXPECT_FALSE(item.runModalWait());
    EXPECT_EQ(item.getState(), 5);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_EQ(shown.switches, (std::vector<bool>{false, true}));

    // A window that was disabled before stays so.
    shown.uiEnabled = false;
    shown.switches.clear();
    juce::MessageManager::callAsync([&] { item.postFinished(); });
    EXPECT_TRUE(item.runModalWait());
    EXPECT_TRUE(shown.switches.empty());
    zizuzaApp().setMainWindow(nullptr);
}

TEST_F(ProgressBarItemTest, MessagesForADeletedItemAreDropped)
{
    auto closed = std::make_unique<ProgressBarItem>(true, false, nullptr);
    ProgressBarItem open(true, false, nullptr);
    // The messages for the closed item are queued ahead of the one for the open item, so the open
    // item's update also shows that the dropped ones did not hold up the queue.
    std::thread worker([&] {
        closed->postProgress("late", 40.0f);
        closed->postFinished();
        open.postProgress("on time", 60.0f);
    });
    // The worker calls methods of the closed item, so it must be done before the item is deleted;
    // only its messages may outlive the item.
    worker.join();
    closed.reset();
    deliverQueued();
    EXPECT_EQ(open.getBar().getPercent(), 60);
    EXPECT_EQ(open.getStatusText(), "on time");
}

TEST_F(ProgressBarItemTest, UnknownMessageTypesAreReportedAndChangeNothing)
{
    ProgressBarItem item(true, false, nullptr);
    item.setProgress("before", 25.0f);
    appTest::logLines().clear();
    // Built by hand, because the item's own methods post just the two known types. Its progress
    // and text differ from those set before, so a change of either would show.
    const juce::MessageManager::MessageBase::Ptr message(
        new ProgressBarCallbackMessage(juce::WeakReference<juce::Component>(&item), 90.0f, "after", 7));
    message->post();
    deliverQueued();
    EXPECT_EQ(appTest::countLinesContaining("Invalid message type 7"), 1);
    EXPECT_EQ(item.getBar().getPercent(), 25);
    EXPECT_EQ(item.getStatusText(), "before");
}

// Finishes on the second wait, as work that needs a little longer than the first period.
class SlowOwner : public ProgressBarItemOwner
{
public:
    void cancel() override {}
    bool waitUntilFinished(int) override { return ++waits == 2; }
    int waits = 0;
};

// A quit of the message loop ends the dispatching for good in that process, so the wait that
// sees it runs in a process of its own.
using ProgressBarItemDeathTest = ProgressBarItemTest;

// Stopping the loop first makes the first dispatch slice in the wait return false. The owner then
// answers false once and true once, which makes two waits, and no finish is handled, so the state
// stays at running. The child leaves through _Exit with 0 only if all of this holds; _Exit skips
// destructors and exit handlers, which would otherwise run in a process whose message loop has
// quit.
TEST_F(ProgressBarItemDeathTest, AWaitThatSeesTheLoopQuitWaitsForTheWorkItself)
{
    // This style starts the test program afresh for the child instead of going on from a plain
    // fork, which would carry over only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SlowOwner owner;
            ProgressBarItem item(true, false, &owner);
            juce::MessageManager::getInstance()->stopDispatchLoop();
            const bool finished = item.runModalWait();
            std::_Exit(!finished && owner.waits == 2 && item.getState() == ProgressBarItem::stateRunning ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace progressBarItemTest

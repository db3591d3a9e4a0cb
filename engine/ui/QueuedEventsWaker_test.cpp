#include "ui/QueuedEventsWaker.h"

#include "ui/GuiTestSupport.h"

namespace queuedToolkitEventsTest
{
using namespace guiTest;

// A component that counts the presses of one key.
class KeyCounter : public juce::Component
{
public:
    KeyCounter() { setWantsKeyboardFocus(true); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        presses += key.getKeyCode() == juce::KeyPress::F5Key ? 1 : 0;
        return true;
    }
    int presses = 0;
};

class QueuedToolkitEventsTest : public GuiAppTest
{
};

// The toolkit's loop looks at its connection only when the socket has something to read; a key
// that one of its own requests read into Xlib's queue meanwhile must still arrive, with nothing
// else coming after it on the display.
TEST_F(QueuedToolkitEventsTest, AKeyReadIntoXlibsQueueArrivesWithoutAnotherEvent)
{
    KeyCounter counter;
    TestWindow window(counter, 200, 100);
    counter.grabKeyboardFocus();
    ASSERT_TRUE(pumpUntil([&] { return counter.hasKeyboardFocus(false) && applicationHasKeys(); }));
    // From here only the application's own waker hands over what waits in the queue: the
    // tests' one would do it as well.
    endRunningActions();
    ASSERT_TRUE(handlePostedMessages());
    // Once xdotool is done the server has sent the key; the round trip reads it into the queue.
    xdotool("key F5");
    readToolkitEventsIntoQueue();
    ASSERT_GT(unhandledToolkitEvents(), 0) << "the key was to wait in Xlib's queue";
    EXPECT_TRUE(pumpUntil([&] { return counter.presses == 1; })) << "the key stayed in Xlib's queue";
}
} // namespace queuedToolkitEventsTest

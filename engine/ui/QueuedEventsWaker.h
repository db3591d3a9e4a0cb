#pragma once
// Wakes the toolkit's event loop twenty times a second. The loop handles X events only when its
// connection has something to read; but a question asked on that connection (whether a window is
// minimised, where the pointer is: the toolkit asks such questions itself, as isShowing does) and
// the toolkit's wait for its last picture to be drawn (many times a second while it repaints)
// read the events that have come meanwhile into Xlib's queue, where they stay until more arrive:
// an Escape pressed while a menu was being drawn left the menu open for good. A message sent to
// wake the loop does not do: on a loaded machine the timers run in bunches, and the next repaint
// reads that message into the queue too, before the loop looks; hundreds of events were seen
// stuck so. So the waker runs the toolkit's own handler of its connection whenever Xlib's queue
// holds events. Made and ended on the message thread, once the toolkit's message loop exists.

#include <juce_events/juce_events.h>

#include "base/ToolkitDisplay.h"

class QueuedEventsWaker : private juce::Timer
{
public:
    QueuedEventsWaker() { startTimer(50); }
    ~QueuedEventsWaker() override { stopTimer(); }
    QueuedEventsWaker(const QueuedEventsWaker&) = delete;
    QueuedEventsWaker& operator=(const QueuedEventsWaker&) = delete;

private:
    void timerCallback() override { toolkitDisplay::handleQueuedEvents(); }
};

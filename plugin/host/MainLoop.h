// The host's main loop: posted core messages in posting order, the merged change event (604),
// marshalled calls, the timers of message plug-ins and dialogs. Core messages go to the
// message plug-ins in registration order, then to the open dialogs in opening order. After the
// change event has gone to all of them, the active document's views redraw (scene hooks
// included).
// Internal to the host and its session; runs on the main thread.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "BaseContainer.h"

class GeDialog;

class MainLoop
{
public:
    static MainLoop& get();

    // From any thread.
    void postCore(Int32 id, UInt p1, UInt p2);
    void requestChangeEvent();
    void postCall(std::function<void()> fn);
    // Delivers on the main thread at once; elsewhere waits for the main loop (bounded).
    bool syncCore(Int32 id, UInt p1, UInt p2);

    // Main thread: sends one core message to every receiver now.
    void deliverCore(Int32 id, UInt p1, UInt p2);
    // Handles what is due now; the number of events and ticks handled.
    Int32 runOnce();
    // Runs until pred holds (true) or limitMs of host time have passed (false).
    bool runUntil(const std::function<bool()>& pred, Int64 limitMs);
    // Runs until nothing is queued and no timer falls due within limitMs.
    void runFor(Int64 limitMs);

    void setDialogTimer(GeDialog* dialog, Int32 ms);
    void forgetDialog(GeDialog* dialog);
    // Drops queued work and timers (at the end of a session).
    void reset();
    Int64 changeEventsSent() const { return changeEvents_; }

private:
    struct Event
    {
        Int32 id = 0;
        UInt p1 = 0, p2 = 0;
        std::function<void()> call;
        std::shared_ptr<bool> done;
    };
    MainLoop() = default;
    bool popEvent(Event& e);
    Int64 nextTimerDue();
    Int32 runTimers();

    std::deque<Event> queue_;
    bool changePending_ = false;
    Int64 changeEvents_ = 0;
    Int64 serial_ = 0;
    std::map<Int32, Int64> pluginTimers_;
    struct DialogTimer
    {
        Int32 interval;
        Int64 next;
    };
    std::map<GeDialog*, DialogTimer> dialogTimers_;
};

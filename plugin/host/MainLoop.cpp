/*
 * Drives the host: gathers core messages, calls and change requests from any thread and hands them
 * out on the main thread. Posting functions add to the queue or set the change flag under the host
 * clock's mutex and notify the clock. runOnce then runs due timers and takes events through
 * popEvent, and runUntil repeats it, sleeping on the same clock between rounds. The mutex is not
 * held while receivers, timers or posted calls run, so these can post again. The timer maps are
 * used without the lock and belong to the main thread.
 */
#include "MainLoop.h"

#include <limits>

#include "BaseDraw.h"
#include "BaseDocument.h"
#include "GeDialog.h"
#include "HostClock.h"
#include "HostGeneral.h"
#include "HostIds.h"
#include "HostState.h"
#include "PluginRegistry.h"

namespace {
constexpr Int64 kSyncWaitMs = 10000;
}

MainLoop& MainLoop::get()
{
    static MainLoop loop;
    return loop;
}

void MainLoop::postCore(Int32 id, UInt p1, UInt p2)
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex());
    queue_.push_back(Event {id, p1, p2, nullptr, nullptr});
    c.notifyAll();
}

void MainLoop::requestChangeEvent()
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex());
    // A flag and not a queue entry, so three requests before the next round give one change event.
    changePending_ = true;
    c.notifyAll();
}

void MainLoop::postCall(std::function<void()> fn)
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex());
    queue_.push_back(Event {0, 0, 0, std::move(fn), nullptr});
    c.notifyAll();
}

bool MainLoop::syncCore(Int32 id, UInt p1, UInt p2)
{
    // The main thread is the one that empties the queue, so waiting here would block its own
    // answer. Delivery is direct instead, ahead of whatever is queued, and without the evaluation
    // and redraw that runOnce puts around a change event.
    if (HostState::get().isMainThread())
    {
        deliverCore(id, p1, p2);
        return true;
    }
    HostClock& c = HostClock::get();
    // Shared with the queued event: if the wait times out and this call returns, the loop can
    // still write the flag later.
    auto done = std::make_shared<bool>(false);
    std::unique_lock<std::mutex> lock(c.mutex());
    queue_.push_back(Event {id, p1, p2, nullptr, done});
    c.notifyAll();
    // The clock is read with the mutex released, as elsewhere in this file; the lock is taken
    // again before the wait.
    const Int64 deadline = [&] {
        lock.unlock();
        const Int64 now = c.nowMs();
        lock.lock();
        return now + kSyncWaitMs;
    }();
    if (c.wait(lock, [&done] { return *done; }, deadline))
        return true;
    lock.unlock();
    HostState::get().console("GeSyncMessage " + std::to_string(id) + ": the main loop did not answer within 10 s");
    return false;
}

void MainLoop::deliverCore(Int32 id, UInt p1, UInt p2)
{
    BaseContainer msg(id);
    msg.SetVoid(BFM_CORE_PAR1, reinterpret_cast<void*>(p1));
    msg.SetVoid(BFM_CORE_PAR2, reinterpret_cast<void*>(p2));
    // Each broadcast gets a new serial, so two messages with the same id can be told apart.
    msg.SetInt64(BFM_CORE_SERIAL, ++serial_);
    // A receiver registered or opened during the delivery waits for the next message.
    for (const PluginEntry* p : PluginsOfKind(PluginKind::Message))
        if (p->message)
            p->message->CoreMessage(id, msg);
    GeDialog::HostDeliverCore(id, msg);
}

bool MainLoop::popEvent(Event& e)
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex());
    if (!queue_.empty())
    {
        e = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }
    // Looked at once the queue is empty, so the change event follows the messages already posted.
    if (changePending_)
    {
        changePending_ = false;
        e = Event {EVMSG_CHANGE, 0, 0, nullptr, nullptr};
        ++changeEvents_;
        return true;
    }
    return false;
}

// Also keeps pluginTimers_ up to date: a plug-in that now asks for ticks is entered with its first
// one a full interval away, and one that returns 0 or less is dropped. Gives the largest Int64
// when no timer runs.
Int64 MainLoop::nextTimerDue()
{
    const Int64 now = HostClock::get().nowMs();
    Int64 next = std::numeric_limits<Int64>::max();
    for (const PluginEntry* p : PluginsOfKind(PluginKind::Message))
    {
        const Int32 interval = p->message ? p->message->GetTimer() : 0;
        if (interval <= 0)
        {
            pluginTimers_.erase(p->id);
            continue;
        }
        auto it = pluginTimers_.find(p->id);
        if (it == pluginTimers_.end())
            it = pluginTimers_.emplace(p->id, now + interval).first;
        next = std::min(next, it->second);
    }
    for (const auto& t : dialogTimers_)
        next = std::min(next, t.second.next);
    return next;
}

Int32 MainLoop::runTimers()
{
    Int32 handled = 0;
    const Int64 now = HostClock::get().nowMs();
    // Called for its update of pluginTimers_; the result is not needed.
    nextTimerDue();
    for (const PluginEntry* p : PluginsOfKind(PluginKind::Message))
    {
        auto it = pluginTimers_.find(p->id);
        if (it == pluginTimers_.end() || it->second > now || p->message == nullptr)
            continue;
        const Int32 interval = p->message->GetTimer();
        // Counted from now and not from the missed due time, so late ticks do not pile up: an
        // interval of 100 due at 100 but run at 350 ticks once and is next due at 450.
        it->second = now + (interval > 0 ? interval : 1);
        BaseContainer msg(EVMSG_TIMERTICK);
        p->message->CoreMessage(EVMSG_TIMERTICK, msg);
        ++handled;
    }
    // Collected first, because a Timer call may set or drop dialog timers and so change the map
    // during the walk.
    std::vector<GeDialog*> due;
    for (auto& t : dialogTimers_)
        if (t.second.next <= now)
        {
            t.second.next = now + t.second.interval;
            due.push_back(t.first);
        }
    for (GeDialog* d : due)
        if (dialogTimers_.count(d))
        {
            BaseContainer msg(HostFourCC("timr"));
            d->Timer(msg);
            ++handled;
        }
    return handled;
}

Int32 MainLoop::runOnce()
{
    if (!HostState::get().requireMainThread("the main loop"))
        return 0;
    Int32 handled = runTimers();
    // What was posted while these ran waits for the next round, so a receiver that posts on
    // every message cannot hold the loop.
    size_t budget;
    {
        std::lock_guard<std::mutex> lock(HostClock::get().mutex());
        // Two posted messages and a pending change give a budget of 3.
        budget = queue_.size() + (changePending_ ? 1 : 0);
    }
    Event e;
    while (budget-- > 0 && popEvent(e))
    {
        // As a host does, a change event first evaluates the active document (animation,
        // expressions, the generators' caches), so every receiver sees what the edit made.
        if (e.id == EVMSG_CHANGE && !e.call)
            if (BaseDocument* doc = GetActiveDocument())
                doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
        if (e.call)
            e.call();
        else
            deliverCore(e.id, e.p1, e.p2);
        // As a host does, the views show the change once every receiver has heard of it.
        if (e.id == EVMSG_CHANGE && !e.call)
            HostDrawDocument(GetActiveDocument());
        // Set after delivery and under the mutex, so the thread waiting in syncCore wakes to a
        // finished message.
        if (e.done)
        {
            HostClock& c = HostClock::get();
            std::lock_guard<std::mutex> lock(c.mutex());
            *e.done = true;
            c.notifyAll();
        }
        ++handled;
    }
    return handled;
}

bool MainLoop::runUntil(const std::function<bool()>& pred, Int64 limitMs)
{
    HostClock& c = HostClock::get();
    const Int64 deadline = c.nowMs() + (limitMs < 0 ? 0 : limitMs);
    for (;;)
    {
        // Comes before both tests, so due work is handled once even with a limit of 0 or less, and
        // pred sees its effect.
        runOnce();
        if (pred())
            return true;
        if (c.nowMs() >= deadline)
            return false;
        // Sleeps no longer than to the next timer; a post or change request ends the wait earlier.
        const Int64 wake = std::min(deadline, nextTimerDue());
        std::unique_lock<std::mutex> lock(c.mutex());
        c.wait(lock, [this] { return !queue_.empty() || changePending_; }, wake);
    }
}

void MainLoop::runFor(Int64 limitMs)
{
    // The condition never holds, so this runs for the whole limit.
    runUntil([] { return false; }, limitMs);
}

void MainLoop::setDialogTimer(GeDialog* dialog, Int32 ms)
{
    if (ms <= 0)
    {
        dialogTimers_.erase(dialog);
        return;
    }
    // Setting a timer again restarts it: the next tick is a full interval from now.
    dialogTimers_[dialog] = DialogTimer {ms, HostClock::get().nowMs() + ms};
}

void MainLoop::forgetDialog(GeDialog* dialog)
{
    dialogTimers_.erase(dialog);
}

void MainLoop::reset()
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex());
    // The serial and the count of change events are kept.
    queue_.clear();
    changePending_ = false;
    pluginTimers_.clear();
    dialogTimers_.clear();
}

Bool SpecialEventAdd(Int32 messageid, UInt p1, UInt p2)
{
    MainLoop::get().postCore(messageid, p1, p2);
    return true;
}

void EventAdd(EVENT flags)
{
    MainLoop::get().requestChangeEvent();
}

Bool GeSyncMessage(Int32 messageid, Int32 destid, UInt p1, UInt p2)
{
    return MainLoop::get().syncCore(messageid, p1, p2);
}

Bool DrawViews(DRAWFLAGS flags, BaseDraw* bd)
{
    HostState::get().record("DrawViews", {Int64(flags), bd ? 1 : 0});
    if (HostState::get().isMainThread())
        HostDrawDocument(GetActiveDocument());
    return true;
}

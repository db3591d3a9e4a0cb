#include "base/MessageThreadCall.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace messageThreadCallDetail
{
std::atomic<int> waitLimit{60000};

// What a posted call and its waiting caller share.
struct PendingCall
{
    enum State
    {
        pending,
        running,
        done,
        abandoned
    };
    std::mutex lock;
    std::condition_variable changed;
    State state = pending;
    std::function<void()> work;
};

void runPosted(const std::shared_ptr<PendingCall>& call)
{
    {
        const std::lock_guard<std::mutex> guard(call->lock);
        if (call->state != PendingCall::pending)
            return;
        call->state = PendingCall::running;
    }
    call->work();
    const std::lock_guard<std::mutex> guard(call->lock);
    call->state = PendingCall::done;
    call->work = nullptr;
    call->changed.notify_all();
}
} // namespace messageThreadCallDetail

namespace messageThreadCall
{
int waitLimitMilliseconds()
{
    return messageThreadCallDetail::waitLimit.load();
}

void setWaitLimitMilliseconds(int milliseconds)
{
    messageThreadCallDetail::waitLimit.store(milliseconds);
}

bool call(const std::function<void()>& work, WithoutMessageManager without)
{
    using messageThreadCallDetail::PendingCall;
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr && without == WithoutMessageManager::refuse)
        return false;
    if (manager == nullptr || manager->isThisTheMessageThread() || manager->currentThreadHasLockedMessageManager())
    {
        work();
        return true;
    }
    auto pending = std::make_shared<PendingCall>();
    pending->work = work;
    if (!juce::MessageManager::callAsync([pending] { messageThreadCallDetail::runPosted(pending); }))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitLimitMilliseconds());
    std::unique_lock<std::mutex> guard(pending->lock);
    while (pending->state != PendingCall::done)
    {
        pending->changed.wait_for(guard, std::chrono::milliseconds(20));
        if (pending->state != PendingCall::pending)
            continue;
        if (juce::Thread::currentThreadShouldExit() || std::chrono::steady_clock::now() >= deadline)
        {
            pending->state = PendingCall::abandoned;
            pending->work = nullptr;
            return false;
        }
    }
    return true;
}
} // namespace messageThreadCall

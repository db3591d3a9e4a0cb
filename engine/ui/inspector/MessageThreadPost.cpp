/*
 * Merges requests from any thread into one asynchronous message. request() collects the bits under
 * the mutex and posts only when no message is on its way; deliver() takes the bits and calls the
 * receiver on the message thread.
 */
#include "ui/inspector/MessageThreadPost.h"

#include <juce_events/juce_events.h>

#include "nodes/ChangeManager.h"

std::shared_ptr<MessageThreadPost> MessageThreadPost::create(Receiver receiver)
{
    return std::shared_ptr<MessageThreadPost>(new MessageThreadPost(std::move(receiver)));
}

bool MessageThreadPost::onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

void MessageThreadPost::request(int bits)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!receiver)
            return;
        requested |= bits;
        if (posted)
            return;
        posted = true;
    }
    // Weak, so a message that is still queued when the last owner goes does nothing.
    std::weak_ptr<MessageThreadPost> self = weak_from_this();
    juce::MessageManager::callAsync([self] {
        if (std::shared_ptr<MessageThreadPost> post = self.lock())
            post->deliver();
    });
}

bool MessageThreadPost::pending() const
{
    std::lock_guard<std::mutex> guard(lock);
    return posted;
}

void MessageThreadPost::detach()
{
    std::lock_guard<std::mutex> guard(lock);
    receiver = nullptr;
    requested = 0;
}

void MessageThreadPost::deliver()
{
    // The editing threads' deliveries wait while the receiver reads the node system.
    auto changes = ChangeManager::holdLock();
    Receiver call;
    int bits = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Cleared before the receiver runs, so a request made during the call posts a new message.
        // The receiver is copied and called without the mutex, which request() and detach() lock.
        posted = false;
        bits = std::exchange(requested, 0);
        call = receiver;
    }
    if (call && bits != 0)
        call(bits);
}

#pragma once
// A request from any thread that something be brought up to date on the message thread: one
// posted message carries every request made until it is handled, and nothing is delivered once
// its receiver has gone. The change manager delivers events on the editing thread under its own
// lock; a receiver notified there must not take the message manager's lock (the message thread
// may be waiting for the change manager's), so it posts instead.
//
// The receiver is set and cleared on the message thread; requests may come from any thread.

#include <functional>
#include <memory>
#include <mutex>

class MessageThreadPost : public std::enable_shared_from_this<MessageThreadPost>
{
public:
    // Called on the message thread with the requests (bits) made since the last delivery.
    using Receiver = std::function<void(int requests)>;

    static std::shared_ptr<MessageThreadPost> create(Receiver receiver);

    // Adds the bits and posts one message unless one is already on its way.
    void request(int bits);
    // Whether requests wait for their delivery.
    bool pending() const;
    // No delivery after this; the receiver's owner calls it before it goes.
    void detach();

    // Whether the caller runs on the toolkit's message thread (false while no toolkit runs).
    static bool onMessageThread();

private:
    explicit MessageThreadPost(Receiver receiver) : receiver(std::move(receiver)) {}
    void deliver();

    mutable std::mutex lock;
    Receiver receiver;
    int requested = 0;
    bool posted = false;
};

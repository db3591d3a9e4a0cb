#pragma once
// What a script's render loop shares with the engine's threads and the message queue. The
// engine calls back and messages are posted with this block, never with the loop itself: once
// the loop's handler has gone, a message still queued or a callback that comes late finds no
// handler and does nothing.
//
// The engine has one new-image and one failure callback for the whole process, so at most one
// block holds them at a time. Claims and releases happen on the message thread; the engine's
// callbacks come on its notification thread and only post a message.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class LuaRenderCallbackHandler;

class LuaRenderControl : public std::enable_shared_from_this<LuaRenderControl>
{
public:
    explicit LuaRenderControl(LuaRenderCallbackHandler* handler) : owner(handler) {}
    LuaRenderControl(const LuaRenderControl&) = delete;
    LuaRenderControl& operator=(const LuaRenderControl&) = delete;

    // Message thread only; null once the handler has gone.
    LuaRenderCallbackHandler* handler() const { return owner; }
    // Releases the engine's callbacks first when this block holds them.
    void detach();

    // The change level whose images the loop waits for; 0 while no loop runs.
    uint64_t level() const { return waitedLevel.load(); }
    void setLevel(uint64_t level) { waitedLevel.store(level); }
    // Orders a loop's restart of the engine against the engine's new-image callback, so that a
    // callback never judges an image by the level of a previous run.
    std::mutex& startMutex() { return mutex; }

    // Registers the engine's callbacks for this block.
    void claimEngineCallbacks();
    // Removes them when this block holds them.
    void releaseEngineCallbacks();
    bool holdsEngineCallbacks() const;
    // The block that holds the engine's callbacks is waiting for images and is not this one.
    bool anotherLoopRenders() const;

    // Posts a message to the handler; dropped when the message loop is gone or quitting.
    void post(bool failure);

private:
    LuaRenderCallbackHandler* owner;
    std::atomic<uint64_t> waitedLevel{0};
    std::mutex mutex;

    // The block holding the engine's callbacks, when it is the one userData names.
    static std::shared_ptr<LuaRenderControl> holderNamed(const void* userData);
    static void newImageCallback(void* userData);
    static void renderFailureCallback(void* userData);
};

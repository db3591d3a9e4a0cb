#pragma once
// How the render target's notifications reach an interface client, and the render images lent to
// it. The render target tells the handler on its own threads under its consumer lock; the
// handler only notes what happened there and hands the client's callbacks to a notification
// thread of its own, which calls them with no engine lock and no lock of the handler held. So a
// callback may call any interface operation, stopping the render target among them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "image/RenderResult.h"
#include "nodes/RefCounter.h"
#include "render/RenderingConsumer.h"

class RenderTarget;

class ApiRenderCallbackHandler final : public RenderingConsumer
{
public:
    using Notification = void (*)(void* userData);
    using AsyncUpdate = void (*)(std::uint64_t changeLevel, void* userData);

    // The one handler of the library; its notification thread starts with the first attach.
    static ApiRenderCallbackHandler& instance();

    ApiRenderCallbackHandler() = default;
    ~ApiRenderCallbackHandler();
    ApiRenderCallbackHandler(const ApiRenderCallbackHandler&) = delete;
    ApiRenderCallbackHandler& operator=(const ApiRenderCallbackHandler&) = delete;

    void onRenderFailure() override;
    void onNewImage() override;
    void onRenderTargetDetached() override;

    // Clears both flags, registers with the target unless attached to it already and hands it
    // the asynchronous update callback.
    void attachTo(RenderTarget& target);

    bool imageReady();
    void resetImageReady();
    bool renderFailure();
    void resetRenderFailure();
    // Once these return, the callback replaced is not called again (a call already running on
    // another thread is waited for; one running on the calling thread is the caller itself).
    void setNewImageCallback(Notification callback, void* userData);
    void setFailureCallback(Notification callback, void* userData);
    void setAsyncUpdateCallback(AsyncUpdate callback, void* userData);
    bool hasAsyncUpdateCallback();

    // The results lent by one successful get-and-lock to the calling thread; the attached target
    // keeps its results until the lend ends.
    void addLend(RenderTarget& target, std::vector<RefPtr<RenderResult>> results);
    // Ends the calling thread's latest open lend: a lend is its holder's, and another thread's
    // unlock must not free pixels the holder still reads. False when the thread holds none.
    bool endLend();
    std::size_t openLendCount();

private:
    struct Callback
    {
        Notification call = nullptr;
        void* userData = nullptr;
    };

    struct Lend
    {
        std::thread::id holder;
        RenderTarget* target = nullptr; // null once the target is gone
        std::vector<RefPtr<RenderResult>> results;
    };

    void startNotifier(std::unique_lock<std::mutex>& lock);
    void runNotifier();
    // Under the mutex: until no callback runs on another thread.
    void waitForDelivery(std::unique_lock<std::mutex>& lock);

    // Serialises attaching; taken before the mutex, never by a notification: the target's consumer
    // lock is taken inside it, and notifications take the mutex inside the consumer lock.
    std::mutex attachMutex;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable delivered;
    bool imageReadyFlag = false;
    bool failureFlag = false;
    RenderTarget* attached = nullptr;
    Callback newImage;
    Callback failure;
    AsyncUpdate asyncUpdate = nullptr;
    void* asyncUserData = nullptr;
    // New images coalesce into one call; every failure gets its own.
    bool imagePending = false;
    int failuresPending = 0;
    bool delivering = false;
    bool stopping = false;
    std::thread notifier;
    std::thread::id notifierId;
    std::deque<Lend> lends;
};

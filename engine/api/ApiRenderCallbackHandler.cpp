#include "api/ApiRenderCallbackHandler.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "base/Log.h"
#include "render/RenderTarget.h"

ApiRenderCallbackHandler& ApiRenderCallbackHandler::instance()
{
    static ApiRenderCallbackHandler handler;
    return handler;
}

ApiRenderCallbackHandler::~ApiRenderCallbackHandler()
{
    // A target still alive must not call a consumer that is gone.
    RenderTarget* target = nullptr;
    {
        std::lock_guard<std::mutex> attachLock(attachMutex);
        {
            std::lock_guard<std::mutex> lock(mutex);
            target = attached;
        }
        if (target != nullptr)
            target->removeRenderingConsumer(this);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        attached = nullptr;
        stopping = true;
    }
    wake.notify_all();
    // A client's callback may end the process with exit(): the exit handlers then destroy the
    // handler on the notifier thread itself, which cannot wait for its own end.
    if (notifier.joinable() && notifier.get_id() == std::this_thread::get_id())
        notifier.detach();
    else if (notifier.joinable())
        notifier.join();
}

void ApiRenderCallbackHandler::onRenderFailure()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        failureFlag = true;
        ++failuresPending;
    }
    wake.notify_all();
}

void ApiRenderCallbackHandler::onNewImage()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        imageReadyFlag = true;
        imagePending = true;
    }
    wake.notify_all();
}

void ApiRenderCallbackHandler::onRenderTargetDetached()
{
    std::lock_guard<std::mutex> lock(mutex);
    imageReadyFlag = false;
    failureFlag = false;
    imagePending = false;
    failuresPending = 0;
    for (Lend& lend : lends)
        if (lend.target == attached)
            lend.target = nullptr;
    attached = nullptr;
}

void ApiRenderCallbackHandler::attachTo(RenderTarget& target)
{
    std::lock_guard<std::mutex> attachLock(attachMutex);
    AsyncUpdate update = nullptr;
    void* updateData = nullptr;
    bool registered = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        imageReadyFlag = false;
        failureFlag = false;
        registered = attached == &target;
        update = asyncUpdate;
        updateData = asyncUserData;
        startNotifier(lock);
    }
    if (!registered)
    {
        // Registration tells of a failure that already stands.
        target.addRenderingConsumer(this);
        std::lock_guard<std::mutex> lock(mutex);
        attached = &target;
    }
    else if (target.renderFailureStands())
        onRenderFailure(); // the flags were just cleared: the standing failure is news again
    target.setAsyncUpdateCallback(update, updateData);
}

bool ApiRenderCallbackHandler::imageReady()
{
    std::lock_guard<std::mutex> lock(mutex);
    return imageReadyFlag;
}

void ApiRenderCallbackHandler::resetImageReady()
{
    std::lock_guard<std::mutex> lock(mutex);
    imageReadyFlag = false;
}

bool ApiRenderCallbackHandler::renderFailure()
{
    std::lock_guard<std::mutex> lock(mutex);
    return failureFlag;
}

void ApiRenderCallbackHandler::resetRenderFailure()
{
    std::lock_guard<std::mutex> lock(mutex);
    failureFlag = false;
}

void ApiRenderCallbackHandler::setNewImageCallback(Notification callback, void* userData)
{
    std::unique_lock<std::mutex> lock(mutex);
    newImage = {callback, userData};
    waitForDelivery(lock);
}

void ApiRenderCallbackHandler::setFailureCallback(Notification callback, void* userData)
{
    std::unique_lock<std::mutex> lock(mutex);
    failure = {callback, userData};
    waitForDelivery(lock);
}

void ApiRenderCallbackHandler::setAsyncUpdateCallback(AsyncUpdate callback, void* userData)
{
    std::lock_guard<std::mutex> attachLock(attachMutex);
    RenderTarget* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        asyncUpdate = callback;
        asyncUserData = userData;
        target = attached;
    }
    if (target != nullptr)
        target->setAsyncUpdateCallback(callback, userData);
}

bool ApiRenderCallbackHandler::hasAsyncUpdateCallback()
{
    std::lock_guard<std::mutex> lock(mutex);
    return asyncUpdate != nullptr;
}

void ApiRenderCallbackHandler::addLend(RenderTarget& target, std::vector<RefPtr<RenderResult>> results)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Only the attached target tells the handler when it goes: another one keeps its results
    // unguarded, and the client's references keep the pixels alive all the same.
    RenderTarget* guarded = &target == attached ? &target : nullptr;
    if (guarded != nullptr)
        guarded->beginResultsLend();
    lends.push_back({std::this_thread::get_id(), guarded, std::move(results)});
}

bool ApiRenderCallbackHandler::endLend()
{
    Lend ended;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::thread::id caller = std::this_thread::get_id();
        const auto held = std::find_if(lends.rbegin(), lends.rend(),
                                       [caller](const Lend& lend) { return lend.holder == caller; });
        if (held == lends.rend())
            return false;
        ended = std::move(*held);
        lends.erase(std::next(held).base());
        // Under the mutex: a target that detaches meanwhile has cleared its lends first.
        if (ended.target != nullptr)
            ended.target->endResultsLend();
    }
    // The results are released here, outside the mutex.
    return true;
}

std::size_t ApiRenderCallbackHandler::openLendCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return lends.size();
}

void ApiRenderCallbackHandler::startNotifier(std::unique_lock<std::mutex>&)
{
    if (notifier.joinable() || stopping)
        return;
    // A thread the system refuses (address space or threads exhausted) must not fail the
    // attachment: the flags work without it, and the next attachment tries again.
    try
    {
        notifier = std::thread([this] { runNotifier(); });
    }
    catch (const std::system_error& refused)
    {
        Log::error("The render notification thread could not start (%s): the callbacks wait for the next "
                   "render target",
                   refused.what());
        return;
    }
    notifierId = notifier.get_id();
}

void ApiRenderCallbackHandler::runNotifier()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        wake.wait(lock, [this] { return stopping || imagePending || failuresPending > 0; });
        if (stopping)
            return;
        Callback callback;
        if (failuresPending > 0)
        {
            --failuresPending;
            callback = failure;
        }
        else
        {
            imagePending = false;
            callback = newImage;
        }
        if (callback.call == nullptr)
            continue;
        delivering = true;
        lock.unlock();
        try
        {
            callback.call(callback.userData);
        }
        catch (...)
        {
            Log::error("A render notification callback of the client threw an exception");
        }
        lock.lock();
        delivering = false;
        delivered.notify_all();
    }
}

void ApiRenderCallbackHandler::waitForDelivery(std::unique_lock<std::mutex>& lock)
{
    if (std::this_thread::get_id() == notifierId)
        return;
    delivered.wait(lock, [this] { return !delivering; });
}

#pragma once
// The client's side of the new-image callback: it only notes the call, as a plug-in posts a
// message to its main thread, and lets a test thread wait for the next one.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace apiClientImageSignal
{
class ImageSignal
{
public:
    static void onNewImage(void* userData) { static_cast<ImageSignal*>(userData)->raise(); }

    void raise()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            ++calls;
        }
        raised.notify_all();
    }

    bool waitForCall(int seen, std::chrono::seconds limit = std::chrono::seconds(180))
    {
        std::unique_lock<std::mutex> guard(lock);
        return raised.wait_for(guard, limit, [&] { return calls > seen; });
    }

    int count()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return calls;
    }

private:
    std::mutex lock;
    std::condition_variable raised;
    int calls = 0;
};
} // namespace apiClientImageSignal

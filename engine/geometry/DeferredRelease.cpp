#include "geometry/DeferredRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace deferredReleaseDetail
{
class Helper
{
public:
    static Helper& instance()
    {
        static Helper helper;
        return helper;
    }

    ~Helper()
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // Without a helper (the system refused the thread) or room in the queue, the item is
    // released here: a cancel waits for it, but nothing ever waits for a helper that never ran.
    void push(std::unique_ptr<DeferredRelease::Item> item)
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (helperRuns())
                try
                {
                    queue.push_back(std::move(item));
                    ++handed;
                }
                catch (const std::bad_alloc&)
                {
                }
        }
        if (item)
            item.reset();
        else
            changed.notify_all();
    }

    void waitUntilDropped()
    {
        std::unique_lock<std::mutex> hold(lock);
        const uint64_t target = handed;
        changed.wait(hold, [&] { return dropped >= target; });
    }

private:
    // Under lock.
    bool helperRuns()
    {
        if (thread.joinable())
            return true;
        try
        {
            thread = std::thread([this] { run(); });
            return true;
        }
        catch (const std::system_error&)
        {
            return false;
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> hold(lock);
        for (;;)
        {
            changed.wait(hold, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                return;
            std::unique_ptr<DeferredRelease::Item> item = std::move(queue.front());
            queue.pop_front();
            hold.unlock();
            item.reset();
            hold.lock();
            ++dropped;
            changed.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<DeferredRelease::Item>> queue;
    uint64_t handed = 0;
    uint64_t dropped = 0;
    bool stopping = false;
    std::thread thread;
};

// Built while the library loads, so that it is destroyed (and its thread joined) only after the
// library's stop at process exit, which may still hand it what a cancelled compile built.
const bool builtAtLoad = (Helper::instance(), true);
} // namespace deferredReleaseDetail

void DeferredRelease::push(std::unique_ptr<Item> item)
{
    deferredReleaseDetail::Helper::instance().push(std::move(item));
}

void DeferredRelease::waitUntilDropped()
{
    deferredReleaseDetail::Helper::instance().waitUntilDropped();
}

void DeferredRelease::returnFreedMemory()
{
    struct Trim : Item
    {
        ~Trim() override { returnFreedMemoryNow(); }
    };
    push(std::make_unique<Trim>());
}

void DeferredRelease::returnFreedMemoryNow()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

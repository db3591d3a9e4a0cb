#include "cuda/standin/WorkerPool.h"

namespace cudaStandIn {

WorkerPool::WorkerPool(unsigned threads)
{
    for (unsigned i = 1; i < threads; ++i)
        workers.emplace_back([this] { workerLoop(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

bool WorkerPool::run(std::size_t blockCount, const std::function<void(std::size_t)>& blockTask,
                     const std::function<bool()>* abandonCheck)
{
    std::lock_guard<std::mutex> oneRun(runLock);
    {
        std::lock_guard<std::mutex> guard(lock);
        task = &blockTask;
        abandon = abandonCheck != nullptr && *abandonCheck ? abandonCheck : nullptr;
        abandoned.store(false);
        count = blockCount;
        next.store(0);
        busyWorkers = 0;
        open = true;
        ++generation;
    }
    wake.notify_all();
    takeBlocks();
    std::unique_lock<std::mutex> guard(lock);
    // Every block is taken (or the rest abandoned): no worker joins any more.
    open = false;
    finished.wait(guard, [this] { return busyWorkers == 0; });
    task = nullptr;
    abandon = nullptr;
    return !abandoned.load();
}

void WorkerPool::workerLoop()
{
    unsigned long long seen = 0;
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        wake.wait(guard, [&] { return stopping || generation != seen; });
        if (stopping)
            return;
        seen = generation;
        if (!open)
            continue;
        ++busyWorkers;
        guard.unlock();
        takeBlocks();
        guard.lock();
        if (--busyWorkers == 0)
            finished.notify_all();
    }
}

void WorkerPool::takeBlocks()
{
    for (;;)
    {
        if (abandon != nullptr && (abandoned.load(std::memory_order_relaxed) || (*abandon)()))
        {
            // Blocks already handed out finish; the ones left are never taken.
            if (next.load() < count)
                abandoned.store(true);
            return;
        }
        const std::size_t index = next.fetch_add(1);
        if (index >= count)
            return;
        (*task)(index);
    }
}

} // namespace cudaStandIn

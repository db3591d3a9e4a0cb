#include "cuda/standin/WorkerPool.h"

#include "cuda/standin/AwakeWait.h"

#include <algorithm>
#include <utility>

namespace cudaStandIn {

WorkerPool::WorkerPool(unsigned threads) : shares(std::max(1u, threads))
{
    for (unsigned i = 1; i < threads; ++i)
        try
        {
            workers.emplace_back([this, i] { workerLoop(i); });
        }
        catch (const std::exception&)
        {
            // The system gives no more threads: the ones running take the shares of the rest.
            break;
        }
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
    // Launches that follow each other within the window are a render's passes: the workers wait
    // awake for the next. Launches far apart (a program's occasional ones) leave them asleep.
    const auto started = std::chrono::steady_clock::now();
    inSuccession = started - lastRunEnd < awakeWindow;
    bool sleepers = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        task = &blockTask;
        abandon = abandonCheck != nullptr && *abandonCheck ? abandonCheck : nullptr;
        abandoned.store(false);
        failure = nullptr;
        // Shares as even as they come, in block order: neighbouring blocks, which often write
        // the same cache lines, stay with one thread.
        const std::size_t each = blockCount / shares.size(), more = blockCount % shares.size();
        std::size_t start = 0;
        for (std::size_t i = 0; i < shares.size(); ++i)
        {
            shares[i].next.store(start, std::memory_order_relaxed);
            start += each + (i < more ? 1 : 0);
            shares[i].end = start;
        }
        busyWorkers = 0;
        open = true;
        ++generation;
        sleepers = asleep != 0;
    }
    if (sleepers)
        wake.notify_all();
    takeBlocksOrRecordFailure(0);
    {
        std::unique_lock<std::mutex> guard(lock);
        // Every block is taken (or the rest abandoned): no worker joins any more.
        open = false;
    }
    // The last blocks end within a block's time: waiting awake saves the caller a wake-up.
    if (!stayAwakeUntil([this] { return busyWorkers.load() == 0; }, awakeWindow))
    {
        std::unique_lock<std::mutex> guard(lock);
        finished.wait(guard, [this] { return busyWorkers.load() == 0; });
    }
    std::unique_lock<std::mutex> guard(lock);
    task = nullptr;
    abandon = nullptr;
    lastRunEnd = std::chrono::steady_clock::now();
    if (std::exception_ptr thrown = std::exchange(failure, nullptr))
    {
        guard.unlock();
        std::rethrow_exception(thrown);
    }
    return !abandoned.load();
}

unsigned WorkerPool::sleepingWorkers() const
{
    std::lock_guard<std::mutex> guard(lock);
    return asleep;
}

void WorkerPool::workerLoop(unsigned share)
{
    unsigned long long seen = 0;
    for (;;)
    {
        if (inSuccession.load())
            stayAwakeUntil([&] { return stopping.load() || generation.load() != seen; }, awakeWindow);
        std::unique_lock<std::mutex> guard(lock);
        if (!stopping && generation == seen)
        {
            ++asleep;
            wake.wait(guard, [&] { return stopping || generation != seen; });
            --asleep;
        }
        if (stopping)
            return;
        seen = generation;
        if (!open)
            continue;
        ++busyWorkers;
        guard.unlock();
        takeBlocksOrRecordFailure(share);
        guard.lock();
        if (--busyWorkers == 0)
            finished.notify_all();
    }
}

bool WorkerPool::blocksLeft() const
{
    for (const Share& share : shares)
        if (share.next.load() < share.end)
            return true;
    return false;
}

void WorkerPool::takeBlocksOrRecordFailure(unsigned share)
{
    try
    {
        takeBlocks(share);
    }
    catch (...)
    {
        // Blocks already handed out finish; the ones left are never taken, as after an abandon.
        std::lock_guard<std::mutex> guard(lock);
        if (!failure)
            failure = std::current_exception();
        for (Share& each : shares)
            each.next.store(each.end);
    }
}

void WorkerPool::takeBlocks(unsigned own)
{
    const std::size_t shareCount = shares.size();
    for (std::size_t offset = 0; offset < shareCount; ++offset)
    {
        Share& share = shares[(own + offset) % shareCount];
        for (;;)
        {
            if (abandon != nullptr && (abandoned.load(std::memory_order_relaxed) || (*abandon)()))
            {
                // Blocks already handed out finish; the ones left are never taken.
                if (blocksLeft())
                    abandoned.store(true);
                return;
            }
            // A share that is done is read, never written again: helpers pass over it cheaply.
            if (share.next.load(std::memory_order_relaxed) >= share.end)
                break;
            const std::size_t index = share.next.fetch_add(1);
            if (index >= share.end)
                break;
            (*task)(index);
        }
    }
}

} // namespace cudaStandIn

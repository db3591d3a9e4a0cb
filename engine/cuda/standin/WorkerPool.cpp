#include "cuda/standin/WorkerPool.h"

namespace cudaStandIn {

namespace {

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Asks ready() until it answers true or the window has passed; true when it did. The thread
// keeps its core meanwhile: on a machine that others load, one that gives it away waits a time
// slice of theirs to get it back, as one that sleeps does.
template <typename Ready>
bool stayAwakeUntil(const Ready& ready, std::chrono::microseconds window)
{
    const auto end = std::chrono::steady_clock::now() + window;
    for (unsigned round = 1;; ++round)
    {
        if (ready())
            return true;
        relax();
        if (round % 64 == 0 && std::chrono::steady_clock::now() >= end)
            return false;
    }
}

} // namespace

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
        count = blockCount;
        next.store(0);
        busyWorkers = 0;
        open = true;
        ++generation;
        sleepers = asleep != 0;
    }
    if (sleepers)
        wake.notify_all();
    takeBlocks();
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
    std::lock_guard<std::mutex> guard(lock);
    task = nullptr;
    abandon = nullptr;
    lastRunEnd = std::chrono::steady_clock::now();
    return !abandoned.load();
}

unsigned WorkerPool::sleepingWorkers() const
{
    std::lock_guard<std::mutex> guard(lock);
    return asleep;
}

void WorkerPool::workerLoop()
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

#pragma once
// The threads that run one device's blocks: a launch hands its block count to the pool and the
// calling thread works along until every block is done, or until the launch's abandon check
// answers true: each thread asks it before it takes its next block. A launch waits only for the
// workers that joined it: one that the system has not run yet when the blocks are all taken
// stays out, rather than holding up the launch's end until it gets a core.
//
// A render launches pass after pass with a fraction of a millisecond between them, while a
// thread woken from sleep reaches its core a millisecond or two later on a busy or virtual
// machine: while launches follow each other that closely, a worker that has left one stays
// awake for a short while, so that the next one's blocks start on every core at once. Then it
// sleeps until a launch wakes it; so does one that lost its core to others while it waited,
// since the system runs a woken sleeper ahead of them and a waiter that used up its turn behind
// them (AwakeWait.h).
//
// Each thread of the pool has a share of every launch's blocks, the same share launch after
// launch, and takes them in turn before it helps with the others' shares: a render's passes
// write the same pixels pass after pass, and a pixel last written on another core costs its
// cache lines' journey there, as a block counter shared by every thread costs its line's.
//
// No wait is without a way out: a worker the system refuses to start is left out (its share is
// taken by the others), and a block that throws leaves the blocks not yet taken undone; the
// launch waits for the workers in it to leave and then throws the first exception on the
// launching thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cudaStandIn {

class WorkerPool
{
public:
    // How long a worker stays awake for the next launch.
    static constexpr std::chrono::microseconds awakeWindow{1000};

    // threads counts the caller: a pool of 1 runs everything on the calling thread.
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs task(i) for every i below count and returns when all have returned; with an abandon
    // check, blocks not yet taken once it answers true are left out. True when every block ran.
    // A block's exception is thrown here once the workers have left the launch.
    bool run(std::size_t count, const std::function<void(std::size_t)>& task,
             const std::function<bool()>* abandon = nullptr);

    // Workers asleep until the next launch (the caller is not one of them).
    unsigned sleepingWorkers() const;

private:
    std::mutex runLock; // one launch at a time per pool
    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> workers;
    const std::function<void(std::size_t)>* task = nullptr;
    const std::function<bool()>* abandon = nullptr;
    std::atomic<bool> abandoned{false};
    std::exception_ptr failure; // the launch's first, under lock
    // One thread's share of the launch's blocks; a line of its own, which only its owner writes
    // until it helps with another's share.
    struct alignas(64) Share
    {
        std::atomic<std::size_t> next{0};
        std::size_t end = 0;
    };
    std::vector<Share> shares; // the caller's first, then the workers' in order
    std::atomic<unsigned> busyWorkers{0}; // workers that joined the launch and have not left it
    bool open = false;                    // workers may still join the launch
    // Written under lock; read without it by the workers that wait awake.
    std::atomic<unsigned long long> generation{0};
    std::atomic<bool> stopping{false};
    unsigned asleep = 0;
    // The last launch began right after the one before it (only the launching thread writes).
    std::atomic<bool> inSuccession{false};
    std::chrono::steady_clock::time_point lastRunEnd{};

    void workerLoop(unsigned share);
    // Takes blocks from its share, then from the others', until none is left or one throws.
    void takeBlocks(unsigned share);
    void takeBlocksOrRecordFailure(unsigned share);
    bool blocksLeft() const;
};

} // namespace cudaStandIn

#pragma once
// The threads that run one device's blocks: a launch hands its block count to the pool and the
// calling thread works along until every block is done, or until the launch's abandon check
// answers true: each thread asks it before it takes its next block. A launch waits only for the
// workers that joined it: one that the system has not run yet when the blocks are all taken
// stays out, rather than holding up the launch's end until it gets a core.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cudaStandIn {

class WorkerPool
{
public:
    // threads counts the caller: a pool of 1 runs everything on the calling thread.
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs task(i) for every i below count and returns when all have returned; with an abandon
    // check, blocks not yet taken once it answers true are left out. True when every block ran.
    bool run(std::size_t count, const std::function<void(std::size_t)>& task,
             const std::function<bool()>* abandon = nullptr);

private:
    std::mutex runLock; // one launch at a time per pool
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> workers;
    const std::function<void(std::size_t)>* task = nullptr;
    const std::function<bool()>* abandon = nullptr;
    std::atomic<bool> abandoned{false};
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    unsigned busyWorkers = 0; // workers that joined the launch and have not left it
    bool open = false;        // workers may still join the launch
    unsigned long long generation = 0;
    bool stopping = false;

    void workerLoop();
    void takeBlocks();
};

} // namespace cudaStandIn

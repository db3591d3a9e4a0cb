#pragma once
// The threads that run one device's blocks: a launch hands its block count to the pool and the
// calling thread works along until every block is done.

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

    // Runs task(i) for every i below count and returns when all have returned.
    void run(std::size_t count, const std::function<void(std::size_t)>& task);

private:
    std::mutex runLock; // one launch at a time per pool
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> workers;
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    unsigned busyWorkers = 0;
    unsigned long long generation = 0;
    bool stopping = false;

    void workerLoop();
    void takeBlocks();
};

} // namespace cudaStandIn

#pragma once
// The worker threads of one hierarchy build. A job is a number of tasks that the workers take in
// turn through one atomic counter, without a lock; each job wakes every worker once, never a
// task. The thread that hands out a job only waits for its end, calling a watcher between
// waits (progress, cancel).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

class BuildWorkers
{
public:
    // count threads named namePrefix followed by their number from 0; each appends its name to
    // names as it starts.
    BuildWorkers(const std::string& namePrefix, int count, std::vector<std::string>& names);
    // Stops and joins the threads.
    ~BuildWorkers();
    BuildWorkers(const BuildWorkers&) = delete;
    BuildWorkers& operator=(const BuildWorkers&) = delete;

    // Runs task(i) once for every i in [0, count) and returns when all have ended; watch, when
    // given, runs on the calling thread after every 300 ms of waiting.
    void run(size_t count, const std::function<void(size_t)>& task, const std::function<void()>& watch = nullptr);
    int size() const { return int(threads.size()); }

private:
    class Worker;

    void work();
    void recordName(const std::string& name);

    std::vector<std::unique_ptr<Worker>> threads;
    std::vector<std::string>& names;
    std::mutex namesLock;
    // The current job: written before generation moves on, read by workers after they see it.
    const std::function<void(size_t)>* task = nullptr;
    size_t taskCount = 0;
    std::atomic<size_t> next{0};
    std::atomic<int> running{0};
    std::atomic<uint64_t> generation{0};
    juce::WaitableEvent finished;
};

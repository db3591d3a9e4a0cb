#pragma once
// The worker threads of one hierarchy build. A job is a number of tasks that the workers take in
// turn through one atomic counter, without a lock; each job wakes every worker once, never a
// task. The thread that hands out a job only waits for its end, calling a watcher between
// waits (progress, cancel).
//
// Every wait has a way out: the job counts only the workers that started (a thread the system
// refuses, as it does when address space runs short, is left out, and without any the calling
// thread runs the tasks itself), and a task that throws ends its worker's share, stops the
// others taking more, and is thrown again on the calling thread once every worker has left the
// job.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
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
    // given, runs on the calling thread after every 300 ms of waiting. The first exception of a
    // task (or of watch) is thrown here after the workers have left the job; tasks not begun by
    // then are not run.
    void run(size_t count, const std::function<void(size_t)>& task, const std::function<void()>& watch = nullptr);
    // The workers that started.
    int size() const { return int(threads.size()); }

    // The next count worker threads of any pool fail to start, as the system refuses a thread.
    static void failThreadStartsForTesting(int count);
    // The next count tasks a worker thread takes throw std::bad_alloc instead of running, as an
    // allocation inside them does when memory runs out.
    static void failTasksForTesting(int count);

private:
    class Worker;

    void work();
    void recordName(const std::string& name);
    void recordFailure(std::exception_ptr failure);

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
    std::mutex failureLock;
    std::exception_ptr failure; // the job's first, under failureLock
};

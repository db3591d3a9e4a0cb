#include "geometry/bvh/BuildWorkers.h"

#include <new>

namespace buildWorkersDetail
{
std::atomic<int> refusedStarts{0};
std::atomic<int> failingTasks{0};

// Takes one of the faults still to come; false when none is left.
bool takeFault(std::atomic<int>& left)
{
    int count = left.load(std::memory_order_relaxed);
    while (count > 0)
        if (left.compare_exchange_weak(count, count - 1))
            return true;
    return false;
}
} // namespace buildWorkersDetail

class BuildWorkers::Worker : public juce::Thread
{
public:
    Worker(BuildWorkers& owner, const std::string& name) : juce::Thread(name), owner(owner) {}
    ~Worker() override { stopThread(-1); }

    bool start() { return !buildWorkersDetail::takeFault(buildWorkersDetail::refusedStarts) && startThread(); }

    void run() override
    {
        try
        {
            owner.recordName(getThreadName().toStdString());
        }
        catch (...)
        {
            // A name the list could not take changes nothing the build does.
        }
        uint64_t seen = 0;
        while (!threadShouldExit())
        {
            const uint64_t job = owner.generation.load(std::memory_order_acquire);
            if (job == seen)
            {
                // Woken by every new job; the timeout only guards against a lost wake-up.
                wait(1000);
                continue;
            }
            seen = job;
            owner.work();
        }
    }

private:
    BuildWorkers& owner;
};

BuildWorkers::BuildWorkers(const std::string& namePrefix, int count, std::vector<std::string>& names) : names(names)
{
    for (int i = 0; i < count; ++i)
        threads.push_back(std::make_unique<Worker>(*this, namePrefix + std::to_string(i)));
    // Only the threads that run count: a job waits for each of them.
    std::vector<std::unique_ptr<Worker>> started;
    for (auto& thread : threads)
        if (thread->start())
            started.push_back(std::move(thread));
    threads = std::move(started);
}

BuildWorkers::~BuildWorkers()
{
    for (auto& thread : threads)
        thread->signalThreadShouldExit();
    for (auto& thread : threads)
        thread->notify();
    threads.clear();
}

void BuildWorkers::failThreadStartsForTesting(int count)
{
    buildWorkersDetail::refusedStarts.store(count);
}

void BuildWorkers::failTasksForTesting(int count)
{
    buildWorkersDetail::failingTasks.store(count);
}

void BuildWorkers::recordName(const std::string& name)
{
    const std::lock_guard<std::mutex> hold(namesLock);
    names.push_back(name);
}

void BuildWorkers::recordFailure(std::exception_ptr thrown)
{
    {
        const std::lock_guard<std::mutex> hold(failureLock);
        if (!failure)
            failure = thrown;
    }
    // No task begins after a failure: the job is lost anyway.
    next.store(taskCount, std::memory_order_relaxed);
}

void BuildWorkers::run(size_t count, const std::function<void(size_t)>& job, const std::function<void()>& watch)
{
    if (threads.empty())
    {
        for (size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    task = &job;
    taskCount = count;
    next.store(0, std::memory_order_relaxed);
    running.store(int(threads.size()), std::memory_order_relaxed);
    finished.reset();
    generation.fetch_add(1, std::memory_order_release);
    for (auto& thread : threads)
        thread->notify();
    while (!finished.wait(300))
        if (watch)
            try
            {
                watch();
            }
            catch (...)
            {
                // The workers still read the job: it is thrown once they have left it.
                recordFailure(std::current_exception());
            }
    task = nullptr;
    std::exception_ptr thrown;
    {
        const std::lock_guard<std::mutex> hold(failureLock);
        thrown = std::exchange(failure, nullptr);
    }
    if (thrown)
        std::rethrow_exception(thrown);
}

void BuildWorkers::work()
{
    try
    {
        for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < taskCount;
             i = next.fetch_add(1, std::memory_order_relaxed))
        {
            if (buildWorkersDetail::takeFault(buildWorkersDetail::failingTasks))
                throw std::bad_alloc();
            (*task)(i);
        }
    }
    catch (...)
    {
        recordFailure(std::current_exception());
    }
    if (running.fetch_sub(1, std::memory_order_acq_rel) == 1)
        finished.signal();
}

#include "geometry/bvh/BuildWorkers.h"

class BuildWorkers::Worker : public juce::Thread
{
public:
    Worker(BuildWorkers& owner, const std::string& name) : juce::Thread(name), owner(owner) {}
    ~Worker() override { stopThread(-1); }

    void run() override
    {
        owner.recordName(getThreadName().toStdString());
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
    for (auto& thread : threads)
        thread->startThread();
}

BuildWorkers::~BuildWorkers()
{
    for (auto& thread : threads)
        thread->signalThreadShouldExit();
    for (auto& thread : threads)
        thread->notify();
    threads.clear();
}

void BuildWorkers::recordName(const std::string& name)
{
    const std::lock_guard<std::mutex> hold(namesLock);
    names.push_back(name);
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
            watch();
}

void BuildWorkers::work()
{
    for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < taskCount;
         i = next.fetch_add(1, std::memory_order_relaxed))
        (*task)(i);
    if (running.fetch_sub(1, std::memory_order_acq_rel) == 1)
        finished.signal();
}

#pragma once
// How long a test waits for something that must happen (a thread's result, a timer, a reply, a
// child process) before it fails. On a machine that other work keeps busy, threads and child
// processes run tens of seconds late, so the bound is generous; a passing test waits only until
// its condition holds, and only a failing one pays the whole bound.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include <juce_events/juce_events.h>

namespace testPatience
{

constexpr int milliseconds = 180000;

// Polls the condition every step until it holds or the patience is spent; the condition's last
// answer. For waits on other threads: nothing here runs the message loop.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds step = std::chrono::milliseconds(10),
               std::chrono::milliseconds patience = std::chrono::milliseconds(milliseconds))
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(step);
    }
    return true;
}

// Runs the message loop in slices until the condition holds or the patience is spent; the
// condition's last answer. For waits on timers and posted messages of this thread.
template <typename Condition>
bool pumpUntil(Condition condition, int patience = milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// Runs the call on a thread of its own and waits for it within the patience, passing on what it
// throws. A call that never ends ends the process with a line: it waits for good, and nothing
// else could stop it.
template <typename Call>
void finishesInTime(Call call)
{
    std::packaged_task<void()> task(call);
    std::future<void> ended = task.get_future();
    std::thread runner(std::move(task));
    if (ended.wait_for(std::chrono::milliseconds(milliseconds)) != std::future_status::ready)
    {
        std::fprintf(stderr, "a call did not end within %d ms\n", milliseconds);
        std::abort();
    }
    runner.join();
    ended.get();
}

} // namespace testPatience

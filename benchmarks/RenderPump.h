#pragma once
// What the benchmarks that time the engine's images in-process share: a clock in milliseconds, a
// consumer that counts the images and failures the render target reports, and a pump of the
// message loop (which delivers those reports) until a condition holds.

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>

#include "render/RenderingConsumer.h"

namespace renderPump
{
using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class CountingConsumer : public RenderingConsumer
{
public:
    void onRenderFailure() override { ++failures; }
    void onNewImage() override { ++images; }
    void onRenderTargetDetached() override {}

    std::atomic<int> images{0};
    std::atomic<int> failures{0};
};

// Pumps the message loop until the condition holds; false after the time-out.
template <typename Condition>
bool pumpUntil(Condition condition, int milliseconds)
{
    const Clock::time_point start = Clock::now();
    while (!condition())
    {
        if (millisecondsSince(start) > milliseconds)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}
} // namespace renderPump

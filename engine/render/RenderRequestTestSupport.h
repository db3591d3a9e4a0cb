#pragma once
// Test helpers of the render target's blending and requests: a render target on an engine of its
// own, and render threads on a do-nothing device that are registered with the target but never
// started, so a test plays their side of every hand-over itself.

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/TestPatience.h"
#include "base/ThreadStop.h"
#include "cuda/KernelSetStandIns.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"
#include "render/RenderThread.h"
#include "render/RenderingConsumer.h"

namespace renderRequestTest
{

// Answers every device operation at once with success and renders nothing.
class IdleRenderThread : public RenderThread
{
public:
    IdleRenderThread(RenderDevice& device, RenderTarget& target) : RenderThread("idle render thread", device, target)
    {
    }
    ~IdleRenderThread() override
    {
        stopThreadWithoutKill(*this);
    }

protected:
    int pickObjects(std::uint32_t, std::uint32_t, std::vector<PickHit>&) override { return 0; }
    int pickWhitePoint(std::uint32_t, std::uint32_t, Zizuza::Vec3<float>&) override { return 0; }
    int renderSamples(const RenderWorkItem&, const std::uint32_t*, float& samplesAdded, float) override
    {
        samplesAdded = 0.0f;
        return 0;
    }
    int toneMap(RenderPassId, std::uint32_t, std::uint32_t, RenderResult&) override { return 0; }
    int renderInfoPassImage(RenderPassesInfoTask&) override { return 0; }
};

// Runs the test's script as its whole life instead of the render loop, so a test speaks to the
// target from a real render thread.
class ScriptedRenderThread : public IdleRenderThread
{
public:
    using IdleRenderThread::IdleRenderThread;

    void run() override { script(); }

    // Runs the script on the thread and waits for it to end.
    void runScript(std::function<void()> steps)
    {
        script = std::move(steps);
        startThread();
        ASSERT_TRUE(waitForThreadToExit(testPatience::milliseconds));
    }

private:
    std::function<void()> script;
};

// Counts each call it hears.
struct CountingConsumer : RenderingConsumer
{
    std::atomic<int> failures{0};
    std::atomic<int> newImages{0};
    std::atomic<int> detached{0};

    void onRenderFailure() override { ++failures; }
    void onNewImage() override { ++newImages; }
    void onRenderTargetDetached() override { ++detached; }
};

// A render target on an engine of its own, with render threads that the test registers.
struct RenderTargetRig
{
    RenderEngine engine;
    std::unique_ptr<RenderTarget> target = std::make_unique<RenderTarget>(engine);
    kernelSetTest::StubRenderDevice device;
    std::vector<std::unique_ptr<IdleRenderThread>> threads;

    RenderTargetRig() = default;
    RenderTargetRig(const RenderTargetRig&) = delete;
    RenderTargetRig& operator=(const RenderTargetRig&) = delete;
    ~RenderTargetRig()
    {
        if (target)
            for (const auto& thread : threads)
                target->removeRenderThread(thread.get());
        target.reset();
        threads.clear();
    }

    IdleRenderThread& addThread()
    {
        threads.push_back(std::make_unique<IdleRenderThread>(device, *target));
        target->addRenderThread(threads.back().get());
        return *threads.back();
    }

    // Waits until a posted request waits for the render threads' answers; false after 4 s.
    bool waitForPostedRequest() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (target->pendingRequestAnswers() <= 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

class TargetRequests : public ::testing::Test, protected RenderTargetRig
{
};

} // namespace renderRequestTest

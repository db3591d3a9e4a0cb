// A reader that holds a render thread's results (as the blend does, through lockResults) must get
// the thread's answer whole: the thread replaces its results only under the same lock. In the
// engine the blend also reads only results of a request the thread has answered, which orders
// the two already; the reader here keeps no such rule, so a thread that writes its results without
// the lock shows as a report, and as a group read half replaced. For the ThreadSanitizer build
// only (test_render_results_tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "render/RenderThreadTestSupport.h"

namespace renderResultsThreadsTest
{
using namespace renderThreadTest;

const std::vector<RenderPassId> threePasses = {RENDER_PASS_BEAUTY, RenderPassId(1), RenderPassId(2)};

TEST(RenderResultsThreads, AReaderHoldingAThreadsResultsSeesEveryAnswerWhole)
{
    TestTarget target;
    RecordingRenderDevice device;
    ScriptedRenderThread thread(device, target.target);
    RenderTargetData snapshot = completeSnapshot(1);
    snapshot.setting(SettingsPart::RenderPassWipe) = part(wipePasses({threePasses[0], threePasses[1], threePasses[2]}), 1);
    snapshot.asyncTonemapPasses = orderedPasses({threePasses[0], threePasses[1], threePasses[2]});
    thread.setRenderData(snapshot);
    ASSERT_TRUE(thread.applyRenderData());
    thread.requestResults(1, 1);
    thread.answerResultRequest();
    ASSERT_EQ(thread.answeredRequestNumber(), 1u);

    std::atomic<bool> answersDone{false};
    std::atomic<int> reads{0};
    std::atomic<int> brokenReads{0};
    std::thread reader([&] {
        while (!answersDone.load())
        {
            RenderResultGroup& results = thread.lockResults();
            bool whole = results.count() == threePasses.size();
            for (std::size_t i = 0; whole && i < results.count(); ++i)
                whole = results.at(i)->renderPassId == threePasses[i] && results.at(i)->changeLevel == 1;
            thread.unlockResults();
            brokenReads += whole ? 0 : 1;
            ++reads;
        }
    });
    // The answers start once the reader reads, so the two overlap.
    while (reads.load() == 0)
        std::this_thread::yield();
    constexpr std::uint32_t answers = 400;
    for (std::uint32_t request = 2; request <= answers; ++request)
    {
        thread.requestResults(request, 1);
        thread.answerResultRequest();
    }
    answersDone = true;
    reader.join();
    EXPECT_EQ(thread.answeredRequestNumber(), answers);
    EXPECT_EQ(brokenReads.load(), 0) << "of " << reads.load() << " reads, some saw an answer half written";
}
} // namespace renderResultsThreadsTest

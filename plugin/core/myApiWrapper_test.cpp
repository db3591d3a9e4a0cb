#include "core/myApiWrapper.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/PluginTestFixture.h"

namespace plugintest {

TEST_F(PluginTest, AHeldGuardMakesAWaiterGiveUpAfter501Sleeps)
{
    myApiWrapper guard;
    ASSERT_EQ(guard.lock(), 1);
    const Int64 start = HostClock::get().nowMs();
    EXPECT_EQ(guard.lock(), 0);
    EXPECT_EQ(HostClock::get().nowMs() - start, 501 * 2);
    EXPECT_EQ(consoleCount("lock failed..."), 1);
    EXPECT_TRUE(guard.isHeld());
    // The wrapped calls give up the same way, without touching the engine.
    EXPECT_FALSE(guard.isRenderingPaused());
    guard.pauseRendering();
    RenderInfo record;
    record.maxSamples = 7;
    guard.getResultStatistics(Zizuza::RenderPassId(0), record, {0, 0});
    EXPECT_EQ(guard.getZizuzaStatistics(record, Zizuza::RenderPassId(0)), 0);
    EXPECT_EQ(record.maxSamples, 7u);
    EXPECT_EQ(consoleCount("lock failed..."), 5);

    guard.unlock();
    EXPECT_FALSE(guard.isHeld());
    const Int64 freeAt = HostClock::get().nowMs();
    EXPECT_EQ(guard.lock(), 1);
    EXPECT_EQ(HostClock::get().nowMs(), freeAt);
    // Anybody's unlock frees it; on a free guard it changes nothing.
    guard.unlock();
    guard.unlock();
    EXPECT_FALSE(guard.isHeld());
}

// Holders never overlap: a plain counter changed only under the guard stays exact.
TEST_F(PluginEngineTest, GuardSerialisesHoldersOnSeveralThreads)
{
    myApiWrapper guard;
    int inside = 0;
    int overlaps = 0;
    long total = 0;
    auto worker = [&] {
        for (int i = 0; i < 200; ++i)
        {
            if (!guard.lock())
                continue;
            overlaps += inside++;
            ++total;
            --inside;
            guard.unlock();
        }
    };
    std::thread a(worker), b(worker), c(worker);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(total + consoleCount("lock failed..."), 600);
}

} // namespace plugintest

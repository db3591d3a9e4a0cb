/*
 * Exercises the virtual clock through sleeps, locks and host threads, and can compare exact
 * millisecond counts because virtual time jumps straight to a deadline. The thread tests start
 * small C4DThread subclasses that share a lock or atomics with the main thread, and end them
 * before the test returns. The last test builds its own session, so that it can collect broken
 * rules in a list.
 */
#include <atomic>

#include "testing/HostTestFixture.h"

namespace hosttest {

TEST_F(HostTest, SleepsTakeNoRealTimeOnTheVirtualClock)
{
    const Int64 start = HostClock::get().nowMs();
    for (int i = 0; i < 501; ++i)
        GeSleep(2);
    EXPECT_EQ(HostClock::get().nowMs() - start, 1002);
    // An hour of sleeping would end the test by its time limit if it took real time.
    GeSleep(3600 * 1000);
    EXPECT_EQ(HostClock::get().nowMs() - start, 1002 + 3600 * 1000);
    EXPECT_EQ(GeGetTimer(), Int32(UInt32(UInt64(HostClock::get().nowMs()))));
}

// While a host thread runs, time stands still; it moves once every host thread waits, and a
// lock waits through the same clock.
TEST_F(HostTest, TimeStandsStillWhileAHostThreadRuns)
{
    AutoLock lock;
    std::atomic<int> stage {0};
    struct Holder : C4DThread
    {
        AutoLock* lock;
        std::atomic<int>* stage;
        Int64 heldFrom = 0;
        void Main() override
        {
            // The lock is taken before stage turns 1, so the main thread, which waits for that, is
            // sure to find it held.
            AutoLocker locker(*lock);
            *stage = 1;
            // The main thread's wait tests its condition only when woken, and a plain store to
            // stage wakes nobody.
            HostClock::get().notifyAll();
            heldFrom = HostClock::get().nowMs();
            // Busy work: no waits, so the clock cannot move.
            volatile UInt64 x = 0;
            for (int i = 0; i < 2000000; ++i)
                x = x + UInt64(i);
            *stage = 2;
            GeSleep(5000);
        }
    } holder;
    holder.lock = &lock;
    holder.stage = &stage;
    holder.Start();
    std::unique_lock<std::mutex> guard(HostClock::get().mutex());
    HostClock::get().wait(guard, [&] { return stage.load() >= 1; }, -1);
    // nowMs takes this same non-recursive mutex, so the guard has to let go of it first.
    guard.unlock();
    const Int64 before = HostClock::get().nowMs();
    // The main thread blocks on the lock; it gets it when the holder's sleep has passed.
    lock.Lock();
    // Stage 2 is set before the sleep and the locker lets go when Main returns, so the lock
    // changes hands exactly 5000 ms after heldFrom.
    EXPECT_EQ(stage.load(), 2);
    EXPECT_EQ(HostClock::get().nowMs() - holder.heldFrom, 5000);
    EXPECT_GE(HostClock::get().nowMs() - before, 0);
    lock.Unlock();
    holder.End();
    EXPECT_FALSE(holder.IsRunning());
}

TEST_F(HostTest, AutoLockerPassesALockTheThreadHolds)
{
    AutoLock lock;
    {
        AutoLocker outer(lock);
        EXPECT_TRUE(lock.IsLockedByMe());
        {
            AutoLocker inner(lock);
            EXPECT_TRUE(lock.IsLockedByMe());
        }
        EXPECT_TRUE(lock.IsLockedByMe()) << "the inner locker released nothing";
    }
    EXPECT_FALSE(lock.IsLockedByMe());
    // IsLockedByMe speaks for the calling thread alone; a second thread's TryLock shows that the
    // lock is free for others too.
    struct Taker : C4DThread
    {
        AutoLock* lock;
        std::atomic<bool> took {false};
        void Main() override
        {
            took = lock->TryLock();
            if (took)
                lock->Unlock();
        }
    } taker;
    taker.lock = &lock;
    taker.Start();
    taker.End();
    EXPECT_TRUE(taker.took);
}

TEST_F(HostTest, ThreadsReportBreaksAndEndingOnesWait)
{
    struct Loop : C4DThread
    {
        std::atomic<Int32> turns {0};
        void Main() override
        {
            while (!TestBreak())
            {
                ++turns;
                GeSleep(10);
            }
        }
        const Char* GetThreadName() override { return "Loop"; }
    } loop;
    EXPECT_TRUE(loop.Start());
    EXPECT_FALSE(loop.Start()) << "running already";
    session->runFor(100);
    EXPECT_EQ(RunningHostThreads(), std::vector<std::string> {"Loop"});
    loop.End(true);
    EXPECT_FALSE(loop.IsRunning());
    EXPECT_GE(loop.turns.load(), 1);
    EXPECT_TRUE(RunningHostThreads().empty());
}

} // namespace hosttest

namespace hosttest {

TEST(HostRulesTest, AThreadLeftRunningAfterTheEndOfActivityIsABrokenRule)
{
    // Declared before the session, whose callback holds a reference to it, so that it outlives the
    // session.
    std::vector<std::string> broken;
    HostSessionOptions o;
    o.onViolation = [&broken](const std::string& w) { broken.push_back(w); };
    HostSession session(o);
    struct Forever : C4DThread
    {
        void Main() override
        {
            while (!TestBreak())
                GeSleep(50);
        }
        const Char* GetThreadName() override { return "SendThread"; }
    } thread;
    thread.Start();
    // The thread still runs at this first call, which reports it by name; after End the second
    // call adds nothing, so the list holds one line.
    session.endActivity();
    thread.End();
    session.endActivity();
    EXPECT_EQ(broken, std::vector<std::string> {"host threads still run after the end of activity: SendThread"});
}

} // namespace hosttest

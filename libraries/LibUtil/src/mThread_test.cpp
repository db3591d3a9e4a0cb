#include "LibUtil/src/mThread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "LibUtil/src/mMutex.h"
#include "LibUtil/src/mSemaphore.h"
#include "LibUtil/src/mTime.h"

namespace mThreadTest {

intptr_t addOne(void* counter)
{
    ++*static_cast<std::atomic<int>*>(counter);
    return 7;
}

class Overriding : public mThread
{
public:
    intptr_t run() override
    {
        ran = true;
        return 0;
    }
    std::atomic<bool> ran{false};
};

bool semaphoreFileExists(const mString& platformName)
{
    return access(("/dev/shm/sem." + std::string(platformName.c_str() + 1)).c_str(), F_OK) == 0;
}

} // namespace mThreadTest

TEST(mThread, StartsOnceAndJoins)
{
    std::atomic<int> counter{0};
    mThread thread(mThreadTest::addOne, &counter);
    EXPECT_FALSE(thread.isStarted());
    thread.start();
    thread.start();
    thread.join();
    EXPECT_EQ(counter.load(), 1);
    EXPECT_EQ(thread.exitValue(), 0); // the start routine itself returns nothing
    thread.start();                   // a thread object runs once
    thread.join();
    EXPECT_EQ(counter.load(), 1);

    mThreadTest::Overriding overriding;
    overriding.start();
    overriding.join();
    EXPECT_TRUE(overriding.ran.load());
    EXPECT_GE(mThread::processorCount(), 1);
}

TEST(mThread, PrioritiesAreKeptAsImportanceValues)
{
    const struct { int32_t priority; bool fixed; int32_t importance; } cases[] = {
        {-4, false, 0}, {0, false, 32}, {2, true, 48}, {-10, true, 0},
    };
    for (const auto& c : cases)
    {
        mThread thread;
        thread.setPriority(c.priority, c.fixed);
        EXPECT_EQ(thread.importance(), 0) << "pending until start";
        thread.start();
        thread.join();
        EXPECT_EQ(thread.importance(), c.importance) << c.priority;
        EXPECT_EQ(thread.isFixedPriority(), c.fixed);
    }
}

TEST(mMutex, IsRecursiveAndExcludesOtherThreads)
{
    mMutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.tryLock());
    bool otherGotIt = true;
    std::thread other([&] { otherGotIt = mutex.tryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    mutex.unlock();
    mutex.unlock();
    std::thread again([&] {
        otherGotIt = mutex.tryLock();
        if (otherGotIt)
            mutex.unlock();
    });
    again.join();
    EXPECT_TRUE(otherGotIt);
}

TEST(mEvent, WaitsAreBoundedAndStaySignalled)
{
    mEvent event;
    EXPECT_FALSE(event.waitFor(0));
    EXPECT_FALSE(event.waitFor(20));
    std::thread setter([&] { event.set(); });
    EXPECT_TRUE(event.waitFor(mEvent::kInfinite));
    setter.join();
    EXPECT_TRUE(event.waitFor(0));
    event.reset();
    EXPECT_FALSE(event.waitFor(0));

    mMutex mutex;
    mCondition condition;
    bool ready = false;
    std::thread signaller([&] {
        mMutexLock lock(mutex);
        ready = true;
        condition.broadcast();
    });
    {
        mMutexLock lock(mutex);
        while (!ready)
            condition.wait(mutex);
    }
    signaller.join();
}

TEST(mSemaphore, CountsAndTimesOut)
{
    {
        mSemaphore semaphore;
        ASSERT_TRUE(semaphore.isOpen());
        EXPECT_EQ(semaphore.platformName().length(), 23);
        EXPECT_EQ(semaphore.platformName().c_str()[0], '/');
        EXPECT_FALSE(mThreadTest::semaphoreFileExists(semaphore.platformName())); // unlinked at once
        semaphore.post(2);
        EXPECT_TRUE(semaphore.waitFor(mSemaphoreHandle::kInfinite));
        EXPECT_TRUE(semaphore.waitFor(0));
        EXPECT_FALSE(semaphore.waitFor(0));
        EXPECT_FALSE(semaphore.waitFor(30));
        semaphore.post(0);
        semaphore.post(-3);
        EXPECT_FALSE(semaphore.tryWait());
        std::thread poster([&] { semaphore.post(1); });
        semaphore.wait();
        poster.join();
    }

    const std::string name = "mThreadTest." + std::to_string(getpid());
    {
        mNamedMutex named(mString(name.c_str()));
        EXPECT_TRUE(mThreadTest::semaphoreFileExists(mString(("/" + name).c_str())));
        EXPECT_TRUE(named.tryLock());
        EXPECT_FALSE(named.tryLock());
        named.unlock();
        named.lock();
        named.unlock();
    }
    sem_unlink(("/" + name).c_str());
}

TEST(mSemaphore, TimedWaitRejectsBadDeadlines)
{
    sem_t semaphore;
    ASSERT_EQ(sem_init(&semaphore, 0, 0), 0);
    timespec past = mDeadlineAfterMs(0);
    past.tv_sec -= 1;
    errno = 0;
    EXPECT_EQ(mSemTimedWait(&semaphore, past), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    timespec invalid = mDeadlineAfterMs(1000);
    invalid.tv_nsec = 1000000001;
    EXPECT_EQ(mSemTimedWait(&semaphore, invalid), -1);
    EXPECT_EQ(errno, EINVAL);
    timespec edge = mDeadlineAfterMs(0);
    edge.tv_nsec = 1000000000; // accepted: one second's worth of nanoseconds
    sem_post(&semaphore);
    EXPECT_EQ(mSemTimedWait(&semaphore, edge), 0);
    sem_destroy(&semaphore);
}

TEST(mTime, ClocksAndCalendar)
{
    // Threads that start measuring at once agree on one time base.
    std::vector<std::thread> threads;
    std::vector<int64_t> bases(4);
    for (size_t k = 0; k < bases.size(); ++k)
        threads.emplace_back([&bases, k] { bases[k] = mTimeBase(); });
    for (auto& thread : threads)
        thread.join();
    for (int64_t base : bases)
        EXPECT_EQ(base, bases[0]);
    EXPECT_GE(mElapsedNanos(), 0);

    const mDateTime half = mToDateTime(0.5);
    EXPECT_EQ(half.year, 1970);
    EXPECT_EQ(half.month, 1);
    EXPECT_EQ(half.day, 1);
    EXPECT_EQ(half.hour + half.minute + half.second, 0);
    EXPECT_EQ(half.nanosecond, 500000000);
    const mDateTime summer = mToDateTime(1433160000.25);
    EXPECT_EQ(summer.year, 2015);
    EXPECT_EQ(summer.month, 6);
    EXPECT_EQ(summer.hour, 12);
    EXPECT_NEAR(mFromDateTime(mToDateTime(1e9)), 1e9, 86400.0); // local reading of a UTC record

    EXPECT_FLOAT_EQ(mSecondsBetweenMs(4294967290u, 5u), 0.011f);
    EXPECT_GE(mCpuTime(), 0.0);
    EXPECT_GT(mWallClock(), 1.6e9);
}

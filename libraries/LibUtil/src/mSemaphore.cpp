/*
 * Opens, posts and waits on POSIX named semaphores, and adds a timed wait that takes an absolute
 * deadline. The handle class does the work for the mutex and semaphore wrappers. A handle whose
 * open failed ignores posts, and its timed and non-blocking waits report false.
 */
#include "LibUtil/src/mSemaphore.h"

#include <fcntl.h>
#include <sys/time.h>

#include <cerrno>

#include "LibUtil/src/mTime.h"
#include "LibUtil/src/mUuid.h"

namespace mSemaphoreDetail {

mString platformNameFor(const mString& name)
{
    return (name.length() > 0 && name.c_str()[0] == '/') ? name : mString("/") + name;
}

} // namespace mSemaphoreDetail

int mSemTimedWait(sem_t* semaphore, const timespec& deadline)
{
    // Trying first means an available count is taken even when the deadline has passed or is
    // malformed.
    if (sem_trywait(semaphore) == 0)
        return 0;
    if (deadline.tv_nsec > 1000000000L || deadline.tv_nsec < 0)
    {
        errno = EINVAL;
        return -1;
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    int64_t remainingSeconds = int64_t(deadline.tv_sec) - now.tv_sec;
    int64_t remainingNanos = int64_t(deadline.tv_nsec) - int64_t(now.tv_usec) * 1000;
    while (remainingNanos < 0)
    {
        // Borrows a second: 10 s 100 ns against a clock at 10 s 1000 ns leaves -900 ns, which
        // becomes -1 s and 999999100 ns, a timeout.
        remainingNanos += 1000000000;
        --remainingSeconds;
    }
    if (remainingSeconds < 0)
    {
        errno = ETIMEDOUT;
        return -1;
    }
    // The platform's own timed wait takes only normalised deadlines.
    timespec normalised = deadline;
    if (normalised.tv_nsec == 1000000000L)
    {
        normalised.tv_sec += 1;
        normalised.tv_nsec = 0;
    }
    for (;;)
    {
        // The deadline is absolute, so retrying after a signal does not lengthen the wait.
        if (sem_timedwait(semaphore, &normalised) == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

// O_CREAT without O_EXCL opens an existing semaphore as it stands; initialCount applies only to a
// new one.
mSemaphoreHandle::mSemaphoreHandle(const mString& name, unsigned initialCount, bool unlinkAtOnce)
    : platformName_(mSemaphoreDetail::platformNameFor(name)),
      semaphore_(sem_open(platformName_.c_str(), O_CREAT, 0600, initialCount))
{
    if (unlinkAtOnce && semaphore_ != SEM_FAILED)
        sem_unlink(platformName_.c_str());
}

mSemaphoreHandle::~mSemaphoreHandle()
{
    if (semaphore_ != SEM_FAILED)
        sem_close(semaphore_);
}

void mSemaphoreHandle::post(int32_t times)
{
    if (semaphore_ == SEM_FAILED)
        return;
    for (int32_t i = 0; i < times; ++i)
        sem_post(semaphore_);
}

bool mSemaphoreHandle::tryWait() { return semaphore_ != SEM_FAILED && sem_trywait(semaphore_) == 0; }

void mSemaphoreHandle::wait()
{
    if (semaphore_ == SEM_FAILED)
        return;
    while (sem_wait(semaphore_) != 0 && errno == EINTR)
    {
    }
}

bool mSemaphoreHandle::waitFor(uint32_t milliseconds)
{
    if (semaphore_ == SEM_FAILED)
        return false;
    if (milliseconds == kInfinite)
    {
        wait();
        return true;
    }
    return mSemTimedWait(semaphore_, mDeadlineAfterMs(milliseconds)) == 0;
}

// The count starts at 0, so a wait blocks until something is posted.
mSemaphore::mSemaphore() : handle_(mUuid::generate().toBase64Url(), 0, true) {}

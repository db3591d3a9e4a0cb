#include "LibUtil/src/mTime.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

#include <atomic>
#include <cmath>

namespace mTimeDetail {

std::atomic<int64_t> gTimeBase{0};

int64_t wallNanos()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return int64_t(now.tv_sec) * 1000000000 + int64_t(now.tv_usec) * 1000;
}

int64_t baseFor(int64_t now)
{
    int64_t base = gTimeBase.load();
    if (base == 0 && gTimeBase.compare_exchange_strong(base, now))
        return now;
    return base;
}

} // namespace mTimeDetail

int64_t mElapsedNanos()
{
    const int64_t now = mTimeDetail::wallNanos();
    return now - mTimeDetail::baseFor(now);
}

void mElapsedNanos(int64_t& out) { out = mElapsedNanos(); }
double mElapsedSeconds() { return static_cast<double>(mElapsedNanos()) * 1e-9; }
int64_t mNanosSince(int64_t mark) { return mElapsedNanos() - mark; }
double mSecondsSince(int64_t mark) { return static_cast<double>(mElapsedNanos() - mark) * 1e-9; }
int64_t mTimeBase() { return mTimeDetail::baseFor(mTimeDetail::wallNanos()); }

double mCpuTime()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    tms times_{};
    const long ticks = sysconf(_SC_CLK_TCK);
    if (times(&times_) != clock_t(-1) && ticks > 0)
        return double(times_.tms_utime) / double(ticks);
    const clock_t processor = clock();
    return processor == clock_t(-1) ? 0.0 : double(processor) / 1e6;
}

double mWallClock()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return double(now.tv_sec) + double(now.tv_usec) * 1e-6;
}

uint32_t mMillisecondClock()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return uint32_t(now.tv_sec) * 1000u + uint32_t(now.tv_usec) / 1000u;
}

void mMillisecondClock(uint32_t& out) { out = mMillisecondClock(); }

float mSecondsBetweenMs(uint32_t mark, uint32_t now) { return float(double(uint32_t(now - mark)) * 0.001); }
float mSecondsSinceMs(uint32_t mark) { return mSecondsBetweenMs(mark, mMillisecondClock()); }

mDateTime mToDateTime(double secondsSince1970)
{
    const double whole = std::floor(secondsSince1970);
    const time_t seconds = static_cast<time_t>(whole);
    tm fields{};
    gmtime_r(&seconds, &fields);
    mDateTime result;
    result.year = fields.tm_year + 1900;
    result.month = fields.tm_mon + 1;
    result.day = fields.tm_mday;
    result.hour = fields.tm_hour;
    result.minute = fields.tm_min;
    result.second = fields.tm_sec;
    result.nanosecond = static_cast<int32_t>((secondsSince1970 - whole) * 1e9);
    return result;
}

double mFromDateTime(const mDateTime& local)
{
    tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    return double(mktime(&fields)) + local.nanosecond * 1e-9;
}

timespec mDeadlineAfterMs(uint32_t milliseconds)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + milliseconds / 1000;
    long nanos = long(milliseconds % 1000) * 1000000L + long(now.tv_usec) * 1000L;
    if (nanos >= 1000000000L)
    {
        deadline.tv_sec += 1;
        nanos -= 1000000000L;
    }
    deadline.tv_nsec = nanos;
    return deadline;
}

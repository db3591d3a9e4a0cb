#pragma once
// Clocks of the base library: elapsed time from one process-wide time base, CPU time, the wall
// clock, a wrapping millisecond clock, and calendar records.

#include <ctime>
#include <cstdint>

struct mDateTime
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t nanosecond = 0;
};

int64_t mElapsedNanos();
void mElapsedNanos(int64_t& out);
double mElapsedSeconds();
int64_t mNanosSince(int64_t mark);
double mSecondsSince(int64_t mark);
// The process time base in nanoseconds since 1970; set by the first elapsed-time call.
int64_t mTimeBase();

double mCpuTime();
double mWallClock();

uint32_t mMillisecondClock();
void mMillisecondClock(uint32_t& out);
float mSecondsSinceMs(uint32_t mark);
// The wrapping difference the millisecond clock's users rely on, in seconds.
float mSecondsBetweenMs(uint32_t mark, uint32_t now);

mDateTime mToDateTime(double secondsSince1970);
double mFromDateTime(const mDateTime& local);

// The absolute time of day (since 1970) that lies the given milliseconds from now.
timespec mDeadlineAfterMs(uint32_t milliseconds);

/*
 * endTime adds the whole span since the latest startTime, so the two belong in pairs.
 */
#include "myTimer.h"

#include "HostGeneral.h"

void myTimer::startTime(Bool reset)
{
    if (reset)
        resetTimer();
    startMs = GeGetMilliSeconds();
}

void myTimer::endTime()
{
    endMs = GeGetMilliSeconds();
    count += 1.0;
    totalMs += endMs - startMs;
}

void myTimer::resetTimer()
{
    totalMs = 0.0;
    count = 0.0;
}

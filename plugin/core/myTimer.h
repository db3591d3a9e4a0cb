// A millisecond stopwatch on the host's clock that adds up start and end pairs.
#pragma once

#include "HostTypes.h"

class myTimer
{
public:
    // With reset, the sum and the count start again.
    void startTime(Bool reset);
    void endTime();
    Float getTimer() const { return totalMs; }
    void resetTimer();

    Float totalMs = 0.0;
    Float count = 0.0;
    Float startMs = 0.0;
    Float endMs = 0.0;
};

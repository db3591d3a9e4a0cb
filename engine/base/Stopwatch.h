#pragma once
// Elapsed wall time on the toolkit's high-resolution clock.

#include <cstdint>

class Stopwatch
{
public:
    explicit Stopwatch(bool startNow = true);

    void start();
    void reset();
    // Seconds since start; since the clock's origin while not started.
    double elapsedSeconds() const;

private:
    int64_t startTicks = 0;
};

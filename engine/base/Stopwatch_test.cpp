/*
 * Compares stopwatches with a measured sleep of 20 ms.
 */
#include "base/Stopwatch.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST(Stopwatch, MeasuresFromStartAndFromTheClockOriginWhenReset)
{
    Stopwatch watch;
    juce::Thread::sleep(20);
    const double elapsed = watch.elapsedSeconds();
    // Leaves one millisecond of slack below the sleep.
    EXPECT_GE(elapsed, 0.019);
    Stopwatch idle(false);
    EXPECT_GT(idle.elapsedSeconds(), elapsed); // counts from the clock's origin
    idle.start();
    // Holds as long as the restarted watch has run for less than the sleep.
    EXPECT_LT(idle.elapsedSeconds(), elapsed);
    idle.reset();
    EXPECT_GT(idle.elapsedSeconds(), elapsed);
}

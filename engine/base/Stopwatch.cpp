/*
 * Stores a tick count at start and turns the distance from it to now into seconds on each query.
 */
#include "base/Stopwatch.h"

#include <juce_core/juce_core.h>

Stopwatch::Stopwatch(bool startNow)
{
    if (startNow)
        start();
}

void Stopwatch::start()
{
    startTicks = juce::Time::getHighResolutionTicks();
}

void Stopwatch::reset()
{
    startTicks = 0;
}

double Stopwatch::elapsedSeconds() const
{
    return double(juce::Time::getHighResolutionTicks() - startTicks)
           / double(juce::Time::getHighResolutionTicksPerSecond());
}

#include "render/SpaceNavigatorBase.h"

#include <algorithm>

bool SpaceNavigatorBase::setConsumer(Consumer* newConsumer)
{
    consumer = newConsumer;
    return enable(newConsumer != nullptr);
}

void SpaceNavigatorBase::motionArrived(const float values[6])
{
    std::copy(values, values + 6, motion);
    pending = true;
    if (consumer != nullptr && !isTimerRunning())
        startTimer(tickMilliseconds);
}

void SpaceNavigatorBase::timerCallback()
{
    if (consumer == nullptr)
    {
        stopTimer();
        return;
    }
    ++ticks;
    if (!pending)
        return;
    elapsed = float(ticks) * (float(tickMilliseconds) / 1000.0f);
    Motion delivered{};
    std::copy(motion, motion + 6, delivered.values);
    delivered.elapsed = elapsed;
    consumer->spaceNavigatorMotion(delivered);
    if (std::all_of(motion, motion + 6, [](float v) { return v == 0.0f; }))
        stopTimer();
    ticks = 0;
    pending = false;
}

#pragma once
// The driver side shared by 3D-mouse drivers: the device stores its motion and calls
// motionArrived; a 25 ms timer delivers it to the consumer and stops once the device rests.

#include <juce_events/juce_events.h>

#include "render/SpaceNavigator.h"

class SpaceNavigatorBase : public SpaceNavigator, public juce::Timer
{
public:
    static constexpr int tickMilliseconds = 25;

    bool setConsumer(Consumer* newConsumer) override;
    void timerCallback() override;
    // Switches the device on (true) or off; true on success.
    virtual bool enable(bool on) = 0;

    // Called by the device after it stored new motion.
    void motionArrived(const float values[6]);

protected:
    Consumer* consumer = nullptr;
    float motion[6] = {0, 0, 0, 0, 0, 0};
    float elapsed = 0.0f;
    bool pending = false;
    int32_t ticks = 0;
};

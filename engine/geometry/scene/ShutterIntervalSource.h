#pragma once
// What the camera settings ask their render target: the shutter interval (start, end) relative
// to the current animation time, in the animation's time unit.

#include "base/ApiRecords.h"

class ShutterIntervalSource
{
public:
    virtual Zizuza::Vec2<float> shutterInterval() const = 0;

protected:
    ~ShutterIntervalSource() = default;
};

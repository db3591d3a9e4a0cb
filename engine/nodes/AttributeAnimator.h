#pragma once
// The interface of an animation of one attribute value: it writes the value for a scene time.

#include <iosfwd>
#include <string>

#include "base/ApiRecords.h"
#include "nodes/RefCounter.h"

class AttributeValue;

class AttributeAnimator : public RefCounter
{
public:
    // Writes the value for the time.
    virtual void apply(const float& time, AttributeValue& value) = 0;
    // First and last time of the animation.
    virtual Zizuza::Vec2<float> timeSpan() const = 0;
    // How many samples fall into the interval.
    virtual int sampleCount(Zizuza::Vec2<float> interval) const = 0;
    virtual void dump(std::ostream& out, unsigned id, const std::string& indent) const = 0;
};

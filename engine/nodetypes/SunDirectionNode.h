#pragma once
// The direction the sun shines from, computed from a place on earth, a day of the year and a
// local time: the default input of the daylight environment.

#include <cstdint>

#include "base/ApiRecords.h"
#include "nodes/Node.h"

struct SunPosition
{
    float latitude;  // degrees, north positive
    float longitude; // degrees, east positive
    int32_t month;   // 1..12
    int32_t day;     // 1..31
    float localHour; // hours since 0:00
    int32_t gmtOffset;
};

// Day of the year of a month and day, leap days left out: 1 January is 1, 31 December 365, and
// a day past the end of its month runs into the next month.
int32_t sunDayOfYear(int32_t month, int32_t day);

// The unit vector towards the sun (x east, y up, z south), by a solar position approximation
// good to a fraction of a degree.
Zizuza::Vec3<float> sunDirection(const SunPosition& where);

class SunDirectionNode : public Node
{
public:
    using Node::Node;

    bool onEvaluate() override;
};

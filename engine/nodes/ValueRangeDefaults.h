#pragma once
// Default transform and editor limits of a transform pin: 2 dimensions for UV transforms,
// 3 for spatial ones.

#include <cstdint>
#include <vector>

struct ValueRangeDefaults
{
    uint8_t dimCount;
    double scaleDefault = 1.0;
    double scaleMin = 0.001;
    double scaleMax = 1000.0;
    double rotationDefault = 0.0; // degrees
    double rotationMin = -360.0;
    double rotationMax = 360.0;
    double translationDefault = 0.0;
    double translationMin = -1000.0;
    double translationMax = 1000.0;

    explicit ValueRangeDefaults(uint8_t dimensionCount = 3) : dimCount(dimensionCount) {}

    // The largest dimension count of the pins (3 for none) with the standard limits.
    void resetFromPins(const std::vector<const ValueRangeDefaults*>& pins);
};

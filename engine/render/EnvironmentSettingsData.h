#pragma once
// The environment settings record: the sun and sky of a daylight environment, the power, whether
// the environment gives light at all, and the size and stamp of its importance-sampling table.

#include <cstddef>
#include <cstdint>

#include "base/ApiRecords.h"
#include "render/SettingsRecord.h"

struct EnvironmentSettingsFields
{
    int32_t nodeType = 0;
    Zizuza::Vec3<float> sunDirection{0, 0, 0};
    float turbidity = 0;
    float power = 0;
    int32_t model = 0;
    Zizuza::Vec3<float> skyColor{0, 0, 0};
    Zizuza::Vec3<float> sunsetColor{0, 0, 0};
    float sunSize = 1.0f;
    uint8_t black = 1;
    uint8_t padding57 = 0;
    // -2 while the environment's shader program is not known.
    int16_t shaderIndex = 0;
    int32_t samplingSize[2] = {0, 0};
    uint8_t padding68[4] = {};
    uint64_t samplingChangeLevel = 0;
};

static_assert(offsetof(EnvironmentSettingsFields, turbidity) == 16, "layout");
static_assert(offsetof(EnvironmentSettingsFields, sunsetColor) == 40, "layout");
static_assert(offsetof(EnvironmentSettingsFields, black) == 56, "layout");
static_assert(offsetof(EnvironmentSettingsFields, shaderIndex) == 58, "layout");
static_assert(offsetof(EnvironmentSettingsFields, samplingSize) == 60, "layout");
static_assert(offsetof(EnvironmentSettingsFields, samplingChangeLevel) == 72, "layout");
static_assert(sizeof(EnvironmentSettingsFields) == 80, "layout");

class EnvironmentSettingsData : public SettingsRecord<EnvironmentSettingsFields>
{
public:
    static constexpr int16_t noShader = -2;
};

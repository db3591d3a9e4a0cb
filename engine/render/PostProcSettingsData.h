#pragma once
// The post-processing settings record: bloom, glare and spectral glare.

#include <cstddef>
#include <cstdint>

#include "render/SettingsRecord.h"

struct PostProcSettingsFields
{
    int32_t nodeType = 0;
    uint8_t enabled = 0;
    uint8_t padding5[3] = {};
    float bloomPower = 0;
    float glarePower = 0;
    int32_t glareRayAmount = 0;
    float glareAngle = 0;
    float glareBlur = 0;
    float spectralIntensity = 0;
    float spectralShift = 0;
};

static_assert(offsetof(PostProcSettingsFields, bloomPower) == 8, "layout");
static_assert(sizeof(PostProcSettingsFields) == 36, "layout");

class PostProcSettingsData : public SettingsRecord<PostProcSettingsFields>
{
public:
    // All 36 payload bytes zero (the render thread's own copy, when post-processing is off).
    void resetPayload() { setPayload(PostProcSettingsFields()); }
};

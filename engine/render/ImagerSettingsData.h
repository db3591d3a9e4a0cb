#pragma once
// The imager settings record: how a rendered image becomes a displayable one (exposure, gamma,
// response curve, white balance, ...), plus the random value that every restart renews.

#include <cstddef>
#include <cstdint>

#include "render/CameraResponsePresets.h"
#include "render/SettingsRecord.h"

struct ImagerSettingsFields
{
    int32_t nodeType = 0;
    float exposure = 0;
    float gamma = 0;
    float highlightCompression = 0;
    float vignetting = 0;
    float saturation = 0;
    float hotpixelRemoval = 0;
    int32_t response = responseCurveId::LINEAR;
    uint8_t premultipliedAlpha = 0;
    uint8_t padding33[3] = {};
    int32_t minDisplaySamples = 0;
    uint8_t dithering = 0;
    uint8_t padding41[3] = {};
    float saturateToWhite = 0;
    float whiteBalance[3] = {0, 0, 0};
    int32_t randomValue = 0;
};

static_assert(offsetof(ImagerSettingsFields, response) == 28, "layout");
static_assert(offsetof(ImagerSettingsFields, minDisplaySamples) == 36, "layout");
static_assert(offsetof(ImagerSettingsFields, saturateToWhite) == 44, "layout");
static_assert(offsetof(ImagerSettingsFields, whiteBalance) == 48, "layout");
static_assert(sizeof(ImagerSettingsFields) == 64, "layout");

class ImagerSettingsData : public SettingsRecord<ImagerSettingsFields>
{
};

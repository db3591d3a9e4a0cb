#pragma once
// Ranges of float and int pins: component count, per-component labels, hard limits, slider
// limits and step, the default value and the editing flags. Clients read these records through
// the pin info's typed pointers, so field order and widths are fixed.

#include <cstdint>
#include <vector>

// Flags word of the range builders.
enum RangeFlags : uint32_t
{
    RANGE_LOGARITHMIC_ALLOWED = 1,
    RANGE_LOGARITHMIC_DEFAULT = 2, // only together with RANGE_LOGARITHMIC_ALLOWED
    RANGE_ASPECT_LOCK = 4          // floats only, only together with RANGE_LOGARITHMIC_ALLOWED
};

struct FloatRangeComponent
{
    const char* label = nullptr;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float sliderMinimum = 0.0f;
    float sliderMaximum = 0.0f;
    float step = 0.001f;
};

struct FloatRangeInfo
{
    uint8_t count = 0;
    FloatRangeComponent components[3];
    float defaultValue[3] = {0.0f, 0.0f, 0.0f};
    bool hasSliderRange = false;
    bool logarithmicAllowed = false;
    bool logarithmicDefault = false;
    bool offerAspectLock = false;

    // Each builder writes every field; slider limits are clipped to the hard limits.
    FloatRangeInfo& setScalar(uint32_t flags, float defaultX, float minimum, float maximum, float sliderMinimum,
                              float sliderMaximum, float step);
    FloatRangeInfo& setVec2(uint32_t flags, float defaultX, float defaultY, float minimum, float maximum,
                            float sliderMinimum, float sliderMaximum);
    FloatRangeInfo& setVec3(uint32_t flags, float defaultX, float defaultY, float defaultZ, float minimum,
                            float maximum, float sliderMinimum, float sliderMaximum);
    FloatRangeInfo& setAngles(float defaultX, float defaultY, float defaultZ);
    FloatRangeInfo& setColour(float red, float green, float blue);
    // The range within which a value feeding all the given pins can be edited.
    FloatRangeInfo& merge(const std::vector<const FloatRangeInfo*>& ranges);
};

struct IntRangeComponent
{
    const char* label = nullptr;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t sliderMinimum = 0;
    int32_t sliderMaximum = 0;
    float step = 1.0f;
};

struct IntRangeInfo
{
    uint8_t count = 0;
    IntRangeComponent components[3];
    int32_t defaultValue[3] = {0, 0, 0};
    bool hasSliderRange = false;
    bool logarithmicAllowed = false;
    bool logarithmicDefault = false;

    IntRangeInfo& setScalar(int32_t defaultX, int32_t minimum, int32_t maximum, uint32_t flags, int32_t sliderMinimum,
                            int32_t sliderMaximum);
    IntRangeInfo& setVec2(int32_t defaultX, int32_t defaultY, int32_t minimum, int32_t maximum, uint32_t flags,
                          int32_t sliderMinimum, int32_t sliderMaximum);
    IntRangeInfo& setVec3(int32_t defaultX, int32_t defaultY, int32_t defaultZ, int32_t minimum, int32_t maximum,
                          uint32_t flags, int32_t sliderMinimum, int32_t sliderMaximum);
    IntRangeInfo& setResolution(int32_t defaultWidth, int32_t defaultHeight, int32_t minimumWidth,
                                int32_t minimumHeight, int32_t maximumWidth, int32_t maximumHeight, uint32_t flags,
                                int32_t sliderMinimumWidth, int32_t sliderMinimumHeight, int32_t sliderMaximumWidth,
                                int32_t sliderMaximumHeight);
    IntRangeInfo& merge(const std::vector<const IntRangeInfo*>& ranges);
};

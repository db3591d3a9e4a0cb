#pragma once
// The emission settings of one material as the emitter sampling and the kernels read them: 16
// bytes. The default record is a material that emits nothing.

#include <cstddef>
#include <cstdint>

struct EmitterMaterialData
{
    enum Kind : int32_t
    {
        NotEmitting = 0,
        Emitting = 1,
        Portal = 2
    };

    int32_t kind = NotEmitting;
    float power = 0.0f;
    uint8_t surfaceBrightness = 0;
    uint8_t padding[3] = {0, 0, 0};
    float samplingRate = 0.0f;

    // Field by field; floats compare as floats.
    bool operator==(const EmitterMaterialData& other) const
    {
        return kind == other.kind && power == other.power && surfaceBrightness == other.surfaceBrightness
               && samplingRate == other.samplingRate;
    }
    bool operator!=(const EmitterMaterialData& other) const { return !(*this == other); }
};

static_assert(sizeof(EmitterMaterialData) == 16, "the kernels read 16-byte records");
static_assert(offsetof(EmitterMaterialData, surfaceBrightness) == 8, "brightness flag at byte 8");
static_assert(offsetof(EmitterMaterialData, samplingRate) == 12, "sampling rate at byte 12");

#pragma once
// A render thread's imager parameter block (the kernels' cuImagerParams, 96 bytes) kept in step
// with the imager settings, and the camera response curve of the chosen response preset.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/ColourSystem.h"

class ImagerSettingsData;
class KernelSettingsData;

class ImagerParams
{
public:
    static constexpr size_t blockSize = 96;
    using Block = std::array<uint8_t, blockSize>;
    // Flag bit of prepare: the image is shown at exposure 1.
    static constexpr int32_t unitExposureFlag = 0x20;
    // Fields that tone mapping adjusts per pass in its copy of a prepared block (floats).
    static constexpr size_t exposureOffset = 40;
    static constexpr size_t vignettingOffset = 52;

    ImagerParams();

    void update(const ImagerSettingsData& settings, bool panoramicCamera, int32_t stereoOutput);
    // Completes the block for one tone mapping; copy it before the next call.
    const Block& prepare(int32_t flags, bool hdrOutput, bool applyToneMapping, const KernelSettingsData& kernel);

    bool responseCurveChanged() const { return responseChanged; }
    // Clears the changed flag. The curves belong to the preset table and live as long as the
    // program; all null with a length of 0 when the preset has none.
    void takeResponseCurve(const float*& red, const float*& green, const float*& blue, uint64_t& length);

    const Block& block() const { return *data; }

private:
    std::unique_ptr<ColourSystem> colourSystem;
    std::unique_ptr<Block> data;
    float exposure = 0;
    uint8_t premultipliedAlpha = 0;
    int32_t responseId = 0;
    const float* curves[3] = {nullptr, nullptr, nullptr};
    uint64_t curveLength = 0;
    bool responseChanged = false;

    template <typename T>
    void put(size_t offset, T value);
};

#pragma once
// A render thread's imager block (the kernels' cuImagerParams) kept in step with the imager
// settings, and the camera response curve of the chosen response preset.

#include <cstdint>
#include <memory>

#include "contract/ImagerBlock.h"
#include "render/ColourSystem.h"

class ImagerSettingsData;
class KernelSettingsData;

class ImagerParams
{
public:
    using Block = ImagerBlock;
    // Flag bit of prepare: the image is shown at exposure 1.
    static constexpr int32_t unitExposureFlag = imagerFlags::infoImage;

    ImagerParams();

    void update(const ImagerSettingsData& settings, bool panoramicCamera, int32_t stereoOutput);
    // Completes the block for one tone mapping; copy it before the next call.
    const Block& prepare(int32_t flags, bool hdrOutput, bool applyToneMapping, const KernelSettingsData& kernel);

    bool responseCurveChanged() const { return responseChanged; }
    // Clears the changed flag. The curves belong to the preset table and live as long as the
    // program; all null with a length of 0 when the preset has none.
    void takeResponseCurve(const float*& red, const float*& green, const float*& blue, uint64_t& length);

    const Block& block() const { return data; }

private:
    std::unique_ptr<ColourSystem> colourSystem;
    Block data;
    float exposure = 0;
    uint8_t premultipliedAlpha = 0;
    int32_t responseId = 0;
    const float* curves[3] = {nullptr, nullptr, nullptr};
    uint64_t curveLength = 0;
    bool responseChanged = false;
};

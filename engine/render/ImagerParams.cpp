#include "render/ImagerParams.h"

#include <cfloat>
#include <cstring>
#include <limits>

#include "render/CameraResponsePresets.h"
#include "render/ImagerSettingsData.h"
#include "render/KernelSettingsData.h"

namespace imagerParamsDetail
{

// The kernels' colour system: Rec. 709 primaries with an equal-energy white.
constexpr int kernelColourSystem = 6;

namespace offsets
{
constexpr size_t flags = 0, colourMatrix = 4, exposure = ImagerParams::exposureOffset, inverseGamma = 44, highlightCompression = 48,
                 vignetting = ImagerParams::vignettingOffset, saturation = 56, hotPixelThreshold = 60, saturateToWhite = 64,
                 responsePresent = 68, premultipliedAlpha = 69, keepEnvironment = 70, dithering = 71,
                 applyToneMapping = 72, hdrOutput = 73, whiteBalance = 76, stereoOutput = 88, randomValue = 92;
}

// Pixels brighter than their neighbourhood by more than h / (1 - h) count as hot; from h = 1 on
// nothing does.
float hotPixelThreshold(float removal)
{
    return removal < 1.0f ? removal / (1.0f - removal) : std::numeric_limits<float>::infinity();
}

} // namespace imagerParamsDetail


template <typename T>
void ImagerParams::put(size_t offset, T value)
{
    std::memcpy(data->data() + offset, &value, sizeof(T));
}

ImagerParams::ImagerParams()
    : colourSystem(std::make_unique<ColourSystem>(imagerParamsDetail::kernelColourSystem)), data(std::make_unique<Block>())
{
    using namespace imagerParamsDetail;
    data->fill(0);
    // The kernels read the matrix by columns.
    for (size_t column = 0; column < 3; ++column)
        for (size_t row = 0; row < 3; ++row)
            put(offsets::colourMatrix + 4 * (column * 3 + row), colourSystem->matrix[row * 3 + column]);
    put(offsets::inverseGamma, 1.0f);
    put(offsets::highlightCompression, 1.0f);
    put(offsets::saturation, 1.0f);
    put(offsets::hotPixelThreshold, FLT_MAX);
    put(offsets::dithering, uint8_t(1));
}

void ImagerParams::update(const ImagerSettingsData& settings, bool panoramicCamera, int32_t stereoOutput)
{
    using namespace imagerParamsDetail;
    if (settings.response != responseId)
    {
        responseId = settings.response;
        const CameraResponsePreset* preset = cameraResponsePreset(responseId);
        curves[0] = preset ? preset->red : nullptr;
        curves[1] = preset ? preset->green : nullptr;
        curves[2] = preset ? preset->blue : nullptr;
        curveLength = preset ? preset->sampleCount : 0;
        const bool present = curves[0] && curves[1] && curves[2] && curveLength != 0;
        put(offsets::responsePresent, uint8_t(present ? 1 : 0));
        responseChanged = true;
    }
    exposure = settings.exposure;
    premultipliedAlpha = settings.premultipliedAlpha;
    put(offsets::inverseGamma, 1.0f / settings.gamma);
    put(offsets::highlightCompression, settings.highlightCompression);
    put(offsets::vignetting, panoramicCamera ? 0.0f : settings.vignetting);
    put(offsets::saturation, settings.saturation);
    put(offsets::saturateToWhite, settings.saturateToWhite);
    for (size_t i = 0; i < 3; ++i)
        put(offsets::whiteBalance + 4 * i, settings.whiteBalance[i]);
    put(offsets::stereoOutput, stereoOutput);
    put(offsets::hotPixelThreshold, hotPixelThreshold(settings.hotpixelRemoval));
    put(offsets::dithering, settings.dithering);
    put(offsets::randomValue, settings.randomValue);
}

const ImagerParams::Block& ImagerParams::prepare(int32_t flags, bool hdrOutput, bool applyToneMapping,
                                                 const KernelSettingsData& kernel)
{
    using namespace imagerParamsDetail;
    put(offsets::flags, flags);
    put(offsets::exposure, (flags & unitExposureFlag) ? 1.0f : exposure);
    put(offsets::applyToneMapping, uint8_t(applyToneMapping));
    put(offsets::hdrOutput, uint8_t(hdrOutput));
    put(offsets::premultipliedAlpha, kernel.alphaChannel ? premultipliedAlpha : uint8_t(0));
    put(offsets::keepEnvironment, kernel.alphaChannel ? kernel.keepEnvironment : uint8_t(1));
    return *data;
}

void ImagerParams::takeResponseCurve(const float*& red, const float*& green, const float*& blue, uint64_t& length)
{
    responseChanged = false;
    red = curves[0];
    green = curves[1];
    blue = curves[2];
    length = curveLength;
}

#include "render/ImagerParams.h"

#include <cfloat>
#include <limits>

#include "render/CameraResponsePresets.h"
#include "render/ImagerSettingsData.h"
#include "render/KernelSettingsData.h"

namespace imagerParamsDetail
{

// The kernels' colour system: Rec. 709 primaries with an equal-energy white.
constexpr int kernelColourSystem = 6;

// Pixels brighter than their neighbourhood by more than h / (1 - h) count as hot; from h = 1 on
// nothing does.
float hotPixelThreshold(float removal)
{
    return removal < 1.0f ? removal / (1.0f - removal) : std::numeric_limits<float>::infinity();
}

} // namespace imagerParamsDetail


ImagerParams::ImagerParams()
    : colourSystem(std::make_unique<ColourSystem>(imagerParamsDetail::kernelColourSystem))
{
    // The kernels read the matrix by columns.
    for (size_t column = 0; column < 3; ++column)
        for (size_t row = 0; row < 3; ++row)
            data.colourMatrix[column * 3 + row] = colourSystem->matrix[row * 3 + column];
    data.inverseGamma = 1.0f;
    data.highlightCompression = 1.0f;
    data.saturation = 1.0f;
    data.hotPixelThreshold = FLT_MAX;
    data.dithering = 1;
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
        data.responsePresent = present ? 1 : 0;
        responseChanged = true;
    }
    exposure = settings.exposure;
    premultipliedAlpha = settings.premultipliedAlpha;
    data.inverseGamma = 1.0f / settings.gamma;
    data.highlightCompression = settings.highlightCompression;
    data.vignetting = panoramicCamera ? 0.0f : settings.vignetting;
    data.saturation = settings.saturation;
    data.saturateToWhite = settings.saturateToWhite;
    for (size_t i = 0; i < 3; ++i)
        data.whiteBalance[i] = settings.whiteBalance[i];
    data.stereoOutput = stereoOutput;
    data.hotPixelThreshold = hotPixelThreshold(settings.hotpixelRemoval);
    data.dithering = settings.dithering;
    data.randomValue = settings.randomValue;
}

const ImagerParams::Block& ImagerParams::prepare(int32_t flags, bool hdrOutput, bool applyToneMapping,
                                                 const KernelSettingsData& kernel)
{
    using namespace imagerParamsDetail;
    data.flags = flags;
    data.exposure = (flags & unitExposureFlag) ? 1.0f : exposure;
    data.applyToneMapping = uint8_t(applyToneMapping);
    data.hdrOutput = uint8_t(hdrOutput);
    data.premultipliedAlpha = kernel.alphaChannel ? premultipliedAlpha : uint8_t(0);
    data.keepEnvironment = kernel.alphaChannel ? kernel.keepEnvironment : uint8_t(1);
    return data;
}

void ImagerParams::takeResponseCurve(const float*& red, const float*& green, const float*& blue, uint64_t& length)
{
    responseChanged = false;
    red = curves[0];
    green = curves[1];
    blue = curves[2];
    length = curveLength;
}

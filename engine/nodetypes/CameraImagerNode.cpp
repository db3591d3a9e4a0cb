/*
 * Declares the camera imager's pins and converts the exposure and gamma of old items to the
 * current model. The two conversion functions are pure arithmetic, and both return the given
 * exposure when the result is not finite. The upgrade works in a fixed order: first the gamma
 * correction for the item's version, then the F-stop and ISO factor, which is applied to the
 * exposure left by the first step.
 */
#include "nodetypes/CameraImagerNode.h"

#include <algorithm>
#include <cmath>

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/SettingPins.h"

namespace cameraImagerNodeDetail
{

// The limits serve both the F-stop pin and the clamp in exposureWithFStopAndIso, so changing them
// also changes how old items convert.
constexpr float defaultFStop = 2.8f;
constexpr float minimumFStop = 1.0f;
constexpr float maximumFStop = 64.0f;
// The grey level 118 of 255 that the exposure conversions are anchored at.
constexpr double middleGrey = 118.0 / 255.0;

// The number is the value P_RESPONSE holds and upgradeFromVersion compares with linearResponseId,
// so an id must keep its meaning; the pin starts at 105.
const EnumEntry responses[] = {
    {99, "Agfa|Agfacolor Futura 100CD"},
    {100, "Agfa|Agfacolor Futura 200CD"},
    {101, "Agfa|Agfacolor Futura 400CD"},
    {102, "Agfa|Agfacolor Futura II 100CD"},
    {103, "Agfa|Agfacolor Futura II 200CD"},
    {104, "Agfa|Agfacolor Futura II 400CD"},
    {105, "Agfa|Agfacolor HDC 100 plusCD"},
    {106, "Agfa|Agfacolor HDC 200 plusCD"},
    {107, "Agfa|Agfacolor HDC 400 plusCD"},
    {108, "Agfa|Agfacolor Optima II 100CD"},
    {109, "Agfa|Agfacolor Optima II 200CD"},
    {110, "Agfa|Agfacolor ultra 050 CD"},
    {111, "Agfa|Agfacolor Vista 100CD"},
    {112, "Agfa|Agfacolor Vista 200CD"},
    {113, "Agfa|Agfacolor Vista 400CD"},
    {114, "Agfa|Agfacolor Vista 800CD"},
    {115, "Agfa|Agfachrome CT precisa 100CD"},
    {116, "Agfa|Agfachrome CT precisa 200CD"},
    {117, "Agfa|Agfachrome RSX2 050CD"},
    {118, "Agfa|Agfachrome RSX2 100CD"},
    {119, "Agfa|Agfachrome RSX2 200CD"},
    {201, "Kodak|Advantix 100CD"},
    {202, "Kodak|Advantix 200CD"},
    {203, "Kodak|Advantix 400CD"},
    {204, "Kodak|Gold 100CD"},
    {205, "Kodak|Gold 200CD"},
    {206, "Kodak|Max Zoom 800CD"},
    {207, "Kodak|Portra 100TCD"},
    {208, "Kodak|Portra 160NCCD"},
    {209, "Kodak|Portra 160VCCD"},
    {210, "Kodak|Portra 800CD"},
    {211, "Kodak|Portra 400VCCD"},
    {212, "Kodak|Portra 400NCCD"},
    {213, "Kodak|Ektachrome 100 plusCD"},
    {214, "Kodak|Ektachrome 320TCD"},
    {215, "Kodak|Ektachrome 400XCD"},
    {216, "Kodak|Ektachrome 64CD"},
    {217, "Kodak|Ektachrome 64TCD"},
    {218, "Kodak|Ektachrome E100SCD"},
    {219, "Kodak|Ektachrome 100CD"},
    {220, "Kodak|Kodachrome 200CD"},
    {221, "Kodak|Kodachrome 25"},
    {222, "Kodak|Kodachrome 64CD"},
    {301, "Misc.|F125CD"},
    {302, "Misc.|F250CD"},
    {303, "Misc.|F400CD"},
    {304, "Misc.|FCICD"},
    {305, "Misc.|dscs315_1"},
    {306, "Misc.|dscs315_2"},
    {307, "Misc.|dscs315_3"},
    {308, "Misc.|dscs315_4"},
    {309, "Misc.|dscs315_5"},
    {310, "Misc.|dscs315_6"},
    {311, "Misc.|FP2900Z"},
    {linearResponseId, "Linear/Off"},
};

// F-stop and ISO end at version 2150000, so the upgrade has to take their values from the old
// pins.
const NodePinInfo pins[] = {
    settingFloatPin(P_EXPOSURE, "Exposure", "Exposure", 1.0f, 0.001f, 4096.0f, 3),
    settingFloatPin(P_GAMMA, "Gamma", "Output gamma correction", 1.0f, 0.1f, 32.0f, 3),
    settingFloatPin(P_HIGHLIGHT_COMPRESSION, "Highlight compression",
                    "Reduces burned out highlights by compressing them and reducing their contrast.", 0.0f, 0.0f, 1.0f,
                    0, {2110000}),
    settingEnumPin(P_RESPONSE, "Response", "Camera response curve", responses, uint32_t(std::size(responses)), 105),
    settingFloatPin(P_VIGNETTING, "Vignetting", "Amount of lens vignetting", 0.3f, 0.0f, 1.0f, 0),
    settingFloatPin(P_SATURATION, "Saturation", "Amount of saturation", 1.0f, 0.0f, 4.0f, 0),
    settingFloatPin(P_HOTPIXEL_REMOVAL, "Hotpixel removal", "Luminance Threshold for Firefly Reduction", 1.0f, 0.0f,
                    1.0f, 0),
    settingBoolPin(P_PREMULTIPLIED_ALPHA, "Pre-multiplied alpha", "If enabled, we pre-multiply an alpha value.", false),
    settingIntPin(P_MIN_DISPLAY_SAMPLES, "Minimum display samples",
                  "Minumum number of samples before the first image is displayed.", 1, 1, 32, 0),
    settingBoolPin(P_DITHERING, "Dithering", "Enables dithering to remove banding.", false),
    settingFloatPin(P_SATURATE_TO_WHITE, "Saturate to white", "Controls if clipping is done per channel or not.", 0.0f,
                    0.0f, 1.0f, 0),
    NodePinInfo::makeTexturePin(P_WHITE_BALANCE, "White point", "White point color", true,
                                TexturePinDefault(1.0f, 1.0f, 1.0f)),
    settingFloatPin(P_FSTOP, "F-stop", "F-stop", defaultFStop, minimumFStop, maximumFStop, 3, {0, 2150000}),
    settingFloatPin(P_ISO, "ISO", "ISO film speed", 100.0f, 1.0f, 800.0f, 1, {0, 2150000}),
};

const NodeInfo info(NT_IMAGER_CAMERA, PT_IMAGER, "|Imager|Camera", "Camera imager", 39, 0,
                    createNodeOfClass<CameraImagerNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace cameraImagerNodeDetail

float exposureForOldGamma(float exposure, float gamma)
{
    // The factor is middleGrey^(gamma - 1), with middleGrey about 0.463: gamma 1 leaves the
    // exposure alone, gamma 2 turns 1.0 into 0.463.
    const float result = float(double(exposure) * std::pow(cameraImagerNodeDetail::middleGrey, double(gamma) - 1.0));
    // An overflow or a NaN gamma falls back to the exposure as it was.
    return std::isfinite(result) ? result : exposure;
}

float exposureWithFStopAndIso(float exposure, float fStop, float iso)
{
    using namespace cameraImagerNodeDetail;
    // std::clamp would pass a NaN through, so it is replaced first. The lower limit of 1 also
    // keeps the division below away from zero.
    const float f = std::isnan(fStop) ? defaultFStop : std::clamp(fStop, minimumFStop, maximumFStop);
    // With exposure 1, F-stop 2.8 and ISO 100 this is 100 / 7.84, about 12.76, and the scaling
    // below gives about 0.59.
    const float exposed = iso * (exposure / (f * f));
    const float result = float(double(exposed) * 0.1 * 118.0 / 255.0);
    return std::isfinite(result) ? result : exposure;
}

void CameraImagerNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray* oldPins,
                                          ConversionContext&)
{
    NodePin& exposure = pin(P_EXPOSURE);
    NodePin& gamma = pin(P_GAMMA);
    // Up to 2049999 the exposure absorbs the gamma, which itself stays unchanged. The second
    // branch is reached only by version 2050000, where a gamma of 2.2 becomes 1.0 unless the
    // response is linear.
    if (oldVersion <= 2049999)
        exposure.writeFloat(exposureForOldGamma(exposure.readFloat(), gamma.readFloat()), 0);
    else if (oldVersion <= 2050000 && pin(P_RESPONSE).readInt() != linearResponseId)
        gamma.writeFloat(float(double(gamma.readFloat()) / 2.2), 0);
    if (oldVersion > 2149999)
        return;
    const NodePin* fStop = findOldPin(oldPins, P_FSTOP);
    const NodePin* iso = findOldPin(oldPins, P_ISO);
    // If either pin is absent, the exposure keeps only the first correction.
    if (fStop == nullptr || iso == nullptr)
        return;
    // The exposure is read again so that the gamma correction above is included.
    exposure.writeFloat(exposureWithFStopAndIso(exposure.readFloat(), fStop->readFloat(), iso->readFloat()), 0);
}

#include "render/ImagerSettings.h"

#include <juce_core/juce_core.h>

#include "base/Log.h"
#include "nodes/NodeTypes.h"

namespace imagerSettingsDetail
{

float inverseOrHundred(float c)
{
    return c > 0.01f ? 1.0f / c : 100.0f;
}

} // namespace imagerSettingsDetail

void whiteBalanceMultipliers(const Zizuza::Vec3<float>& colour, float multipliers[3])
{
    using imagerSettingsDetail::inverseOrHundred;
    const float r = inverseOrHundred(colour.x), g = inverseOrHundred(colour.y), b = inverseOrHundred(colour.z);
    const float v = 1.0f / ((0.3086f * r + 0.6094f * g) + 0.082f * b);
    multipliers[0] = r * v;
    multipliers[1] = g * v;
    multipliers[2] = b * v;
}

ImagerSettings::ImagerSettings()
{
    initDefaults(NT_IMAGER_CAMERA);
    // Two imagers started in the same millisecond still differ by their address.
    generator = std::make_unique<Lfsr113Wide>(uint64_t(reinterpret_cast<uintptr_t>(this)),
                                              uint64_t(juce::Time::getMillisecondCounter()));
    renewRandomValue(localStamp);
}

void ImagerSettings::renewRandomValue(uint64_t level)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    randomValue = generator->draw();
    localStamp = level;
    makeWritable().randomValue = randomValue;
}

void ImagerSettings::onDefaults()
{
    data->randomValue = randomValue;
}

void ImagerSettings::readNode()
{
    ImagerSettingsData& r = makeWritable();
    r.nodeType = int32_t(node->type());
    if (r.nodeType != NT_IMAGER_CAMERA)
    {
        reportError("Invalid imager node type: %d", r.nodeType);
        r.assignFrom(defaults);
        r.randomValue = randomValue;
        return;
    }
    r.exposure = pin(P_EXPOSURE).readFloat();
    r.gamma = pin(P_GAMMA).readFloat();
    r.vignetting = pin(P_VIGNETTING).readFloat();
    r.saturation = pin(P_SATURATION).readFloat();
    r.hotpixelRemoval = pin(P_HOTPIXEL_REMOVAL).readFloat();
    r.response = pin(P_RESPONSE).readInt();
    r.premultipliedAlpha = pin(P_PREMULTIPLIED_ALPHA).readBool();
    r.minDisplaySamples = pin(P_MIN_DISPLAY_SAMPLES).readInt();
    r.dithering = pin(P_DITHERING).readBool();
    r.saturateToWhite = pin(P_SATURATE_TO_WHITE).readFloat();
    whiteBalanceMultipliers(pin(P_WHITE_BALANCE).readFloat3(), r.whiteBalance);
    r.randomValue = randomValue;
    r.highlightCompression = 1.0f / (pin(P_HIGHLIGHT_COMPRESSION).readFloat() * -0.9f + 1.0f);
}

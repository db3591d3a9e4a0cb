#include "nodetypes/KernelPins.h"

#include <cfloat>

#include "nodes/Node.h"
#include "nodetypes/SettingPins.h"

namespace kernelPinsDetail
{
const char* const coherentDescription =
    "Runs the kernel more coherently which makes it usually faster, but may require at least a few hundred "
    "samples/pixel to get rid of visible artifacts";
} // namespace kernelPinsDetail

NodePinInfo maxSamplesPin(const char* label)
{
    return settingIntPin(P_MAX_SAMPLES, label, maxSamplesDescription, 16000, 1, 256000, 3);
}

NodePinInfo rayEpsilonPin(const char* description)
{
    FloatRangeInfo range;
    range.setScalar(3, 0.0001f, 1e-10f, 1000.0f, 1e-6f, 0.1f, 1e-6f);
    return NodePinInfo::makeFloatPin(P_RAY_EPSILON, "Ray epsilon", description, NT_FLOAT, range);
}

NodePinInfo filterSizePin(const char* label, const char* description, float value)
{
    return settingFloatPin(P_FILTERSIZE, label, description, value, 1.0f, 8.0f, 0);
}

NodePinInfo pathTermPowerPin()
{
    return settingFloatPin(P_PATH_TERM_POWER, "Path term. power",
                           "Path may get terminated when ray power is less then this value", 0.3f, 0.0f, 1.0f, 0,
                           {2100000});
}

NodePinInfo alphaShadowsPin(const char* label, const char* description, bool value, uint32_t minVersion)
{
    return settingBoolPin(P_ALPHA_SHADOWS, label, description, value, {minVersion});
}

NodePinInfo alphaChannelPin()
{
    return settingBoolPin(P_ALPHA_CHANNEL, "Alpha channel", "Enables a compositing alpha channel", false);
}

NodePinInfo keepEnvironmentPin()
{
    return settingBoolPin(P_KEEP_ENVIRONMENT, "Keep environment", "Keeps environment with enabled alpha channel.",
                          false);
}

NodePinInfo coherentRatioPin()
{
    return settingFloatPin(P_COHERENT_RATIO, "Coherent ratio", kernelPinsDetail::coherentDescription, 0.0f, 0.0f,
                           1.0f, 0, {2140000});
}

NodePinInfo staticNoisePin()
{
    return settingBoolPin(P_STATIC_NOISE, "Static noise", "If enabled, the noise patterns are kept stable between frames.",
                          false, {2110002});
}

NodePinInfo coherentModePin()
{
    return settingBoolPin(P_COHERENT_MODE, "Coherent mode", kernelPinsDetail::coherentDescription, false,
                          {2100000, 2140000});
}

NodePinInfo rrProbabilityPin(const char* description, uint32_t endVersion)
{
    return settingFloatPin(P_RR_PROB, "RR probability", description, 0.0f, 0.0f, 1.0f, 0, {0, endVersion});
}

NodePinInfo pathDiffuseDepthPin()
{
    return settingIntPin(P_MAX_DIFFUSEDEPTH, "Diffuse depth",
                         "The maximum path depth for which diffuse reflections are allowed", 8, 1, 2048, 3, {2000002});
}

NodePinInfo pathSpecularDepthPin()
{
    return settingIntPin(P_MAX_GLOSSYDEPTH, "Specular depth",
                         "The maximum path depth for which specular reflections/refractions are allowed", 24, 1, 2048,
                         3, {2000002});
}

NodePinInfo pathDepthPin(const char* label, const char* description, uint32_t endVersion)
{
    return settingIntPin(P_MAX_DEPTH, label, description, 16, 1, 2048, 3, {0, endVersion});
}

NodePinInfo causticBlurPin(uint32_t flags)
{
    return settingFloatPin(P_CAUSTIC_BLUR, "Caustic blur", "Caustic blur for noise reduction.", 0.01f, 0.0f, 1.0f,
                           flags);
}

NodePinInfo giClampPin()
{
    return settingFloatPin(P_GI_CLAMP, "GI clamp", "GI clamp reducing fireflies.", 1000000.0f, 0.001f, 1000000.0f, 3,
                           {2040000});
}

void upgradeCoherentMode(Node& node, const NodePinArray* oldPins)
{
    const NodePin* mode = findOldPin(oldPins, P_COHERENT_MODE);
    if (mode != nullptr && mode->readBool())
        node.pin(P_COHERENT_RATIO).writeFloat(coherentModeRatio, 0);
}

void upgradePathDepth(Node& node, const NodePinArray* oldPins)
{
    const NodePin* depth = findOldPin(oldPins, P_MAX_DEPTH);
    if (depth == nullptr)
        return;
    const int32_t value = depth->readInt();
    node.pin(P_MAX_DIFFUSEDEPTH).writeInt(value, 0);
    node.pin(P_MAX_GLOSSYDEPTH).writeInt(value, 0);
}

void restoreKeepEnvironment(Node& node, int32_t oldVersion)
{
    if (oldVersion < 2200002 || oldVersion > 2229999)
        return;
    NodePin& keep = node.pin(P_KEEP_ENVIRONMENT);
    if (keep.ownedItem() == nullptr && keep.connectedItem() == nullptr)
        keep.createDefaultNode(0);
}

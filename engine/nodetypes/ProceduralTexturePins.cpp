/*
 * Builds pin declarations shared by procedural textures, each fixing the label, range and default
 * so that the types using them stay alike.
 */
#include "nodetypes/ProceduralTexturePins.h"

NodePinInfo makeGreyTexturePin(PinId id, const char* label, float v, const char* description)
{
    return NodePinInfo::makeTexturePin(id, label, description, true, TexturePinDefault(false, v));
}

NodePinInfo makeTexturePowerPin()
{
    return makeGreyTexturePin(P_POWER, "Power", 0.9f, "Power/brightness");
}

// The minimum serves as lower end of both ranges and should not exceed the default: 1 gives 1 to
// 16 starting at 5.
NodePinInfo makeOctavesPin(int32_t minimum)
{
    return NodePinInfo::makeIntPin(P_OCTAVES, "Octaves", "Number of octaves", NT_INT,
                                   IntRangeInfo().setScalar(5, minimum, 16, 0, minimum, 16));
}

// A logarithmic scale needs a lower limit above zero, here 0.01.
NodePinInfo makeOutputGammaPin(uint32_t minVersion)
{
    return NodePinInfo::makeFloatPin(
        P_GAMMA, "Gamma", "Output gamma", NT_FLOAT,
        FloatRangeInfo().setScalar(RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT, 1.0f, 0.01f, 100.0f,
                                   0.01f, 100.0f, 0.001f),
        minVersion);
}

NodePinInfo makeSwitchPin(PinId id, const char* label, bool defaultValue, const char* description,
                          uint32_t minVersion)
{
    return NodePinInfo::makeBoolPin(id, label, description, NT_BOOL, defaultValue, minVersion);
}

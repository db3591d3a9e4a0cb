/*
 * Builds the pins common to both emission types, one function per pin, so that ids, defaults,
 * ranges and version limits agree between them. The functions keep no state and return each
 * description by value; the caller places it in its own pin table.
 */
#include "nodetypes/EmissionPins.h"

#include <cfloat>

#include "nodetypes/ProceduralTexturePins.h"
#include "nodetypes/TextureTransformPins.h"

namespace emissionPinsDetail
{
constexpr uint32_t logarithmic = RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT;
} // namespace emissionPinsDetail

// Values from 0 to FLT_MAX are allowed, while the second range covers 0.0001 to 100000. A power of
// 0 is therefore valid although it lies outside the second range.
NodePinInfo makeEmissionPowerPin()
{
    return NodePinInfo::makeFloatPin(
        P_POWER, "Power",
        "The total emitted power of the light source (radiant flux) or surface brightness (irradiance) if \"surface "
        "brightness\" is enabled",
        NT_FLOAT,
        FloatRangeInfo().setScalar(emissionPinsDetail::logarithmic, 100.0f, 0.0f, FLT_MAX, 0.0001f, 100000.0f, 0.001f));
}

// Off by default, which agrees with items from before the pin existed: their power was the total
// emitted power.
NodePinInfo makeSurfaceBrightnessPin()
{
    return makeSwitchPin(P_SURFACE_BRIGHTNESS, "Surface brightness", false,
                         "If enabled, \"power\" specifies the brightness of the surface and not the total emitted "
                         "power, i.e. the brightness of the emitter is indpendent of the area of the surface",
                         emitterSurfaceBrightnessSince);
}

// A constant 1.0 favours no direction.
NodePinInfo makeEmissionDistributionPin()
{
    return makeGreyTexturePin(P_DISTRIBUTION, "Distribution", 1.0f,
                              "The directional emission pattern of the light source.");
}

NodePinInfo makeSamplingRatePin()
{
    return NodePinInfo::makeFloatPin(
        P_SAMPLING_RATE, "Sampling rate",
        "Indicates how often this light source should be sampled. 1 is the default value, 0 means this light source "
        "is not sampled directly.",
        NT_FLOAT,
        FloatRangeInfo().setScalar(emissionPinsDetail::logarithmic, 1.0f, 0.0f, FLT_MAX, 0.0f, 10000.0f, 0.001f));
}

// On by default, so an item stored without this pin goes on lighting diffuse surfaces.
NodePinInfo makeCastIlluminationPin(const char* description)
{
    return makeSwitchPin(P_ILLUMINATION, "Cast illumination", true, description, emitterSurfaceBrightnessSince);
}

// The default of 1 puts emitters without a stored ID into the first pass; IDs run from 1 to 8.
NodePinInfo makeLightPassIdPin()
{
    return NodePinInfo::makeIntPin(P_LIGHT_PASS_ID, "Light pass ID",
                                   "ID of the light pass that captures the contribution of this emitter.", NT_INT,
                                   IntRangeInfo().setScalar(1, 1, 8, 0, 1, 8), emitterLightPassSince);
}

// The one pin here with an end version: it exists from 0 up to textureProjectionPinSince.
NodePinInfo makeDeprecatedOrientationPin()
{
    return NodePinInfo::makeFloatPin(P_ORIENTATION, "Orientation", "(deprecated) Orientation", NT_FLOAT,
                                     FloatRangeInfo().setAngles(0.0f, 0.0f, 0.0f), 0, textureProjectionPinSince);
}

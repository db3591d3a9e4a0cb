/*
 * Declares the black body emission node, whose pins join the shared emission pins with a
 * temperature and a normalise switch. It has no attributes of its own, and an old item is upgraded
 * through the helper for the emission distribution.
 */
#include "nodetypes/BlackBodyEmissionNode.h"

#include "nodetypes/EmissionPins.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProceduralTexturePins.h"
#include "nodetypes/TextureTransformPins.h"

namespace blackBodyEmissionNodeDetail
{

// Temperature starts at 6500 in a range of 500 to 12000, and normalising is on by default, so the
// power does not follow the temperature.
const NodePinInfo pins[] = {
    makeGreyTexturePin(P_TEX_OR_EFF, "Texture", 0.025f, "The emission texture (on the emitting surface)"),
    makeEmissionPowerPin(),
    makeSurfaceBrightnessPin(),
    NodePinInfo::makeFloatPin(P_TEMPERATURE, "Temperature", "Black body radiation temperature", NT_FLOAT,
                              FloatRangeInfo().setScalar(0, 6500.0f, 500.0f, 12000.0f, 500.0f, 12000.0f, 0.001f)),
    makeSwitchPin(P_NORMALIZE, "Normalize", true,
                  "Normalize the power of the blackbody emitter, i.e. make it independent of the temperature."),
    makeEmissionDistributionPin(),
    makeSamplingRatePin(),
    makeCastIlluminationPin("Light source casts illumination and shadows on diffuse objects"),
    makeLightPassIdPin(),
    makeDeprecatedOrientationPin(),
};

const NodeInfo info(NT_EMIS_BLACKBODY, PT_EMISSION, "|Emission|Black body", "Black body emission", 46, 0,
                    createNodeOfClass<BlackBodyEmissionNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace blackBodyEmissionNodeDetail

void BlackBodyEmissionNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*,
                                               const NodePinArray* oldPins, ConversionContext&)
{
    // The old attributes and the conversion context play no part; the old pins are enough.
    upgradeEmissionDistribution(*this, oldVersion, oldPins);
}

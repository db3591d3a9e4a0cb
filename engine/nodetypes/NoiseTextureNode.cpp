/*
 * Declares the pins of the noise texture, registers its type at load, and passes items of older
 * versions on to the shared texture transform upgrade.
 */
#include "nodetypes/NoiseTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProceduralTexturePins.h"
#include "nodetypes/TextureTransformPins.h"

namespace noiseTextureNodeDetail
{

const EnumEntry noiseTypes[] = {{0, "Perlin"}, {1, "Turbulence"}, {2, "Circular"}, {3, "Chips"}};
// Used for contrast, which spans six powers of ten, from 0.001 to 1000; on a linear slider nearly
// all of the travel would lie above 1. Omega stays within 0 to 1 and passes 0 instead.
constexpr uint32_t logarithmic = RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT;

// The only fractal texture that always had a projection pin.
const NodePinInfo pins[] = {
    NodePinInfo::makeEnumPin(P_NOISE_TYPE, "Noise type", "Noise type", NT_ENUM,
                             EnumPinInfo(noiseTypes, uint32_t(std::size(noiseTypes)), 0)),
    makeOctavesPin(1),
    NodePinInfo::makeFloatPin(P_OMEGA, "Omega", "Difference per octave interval", NT_FLOAT,
                              FloatRangeInfo().setScalar(0, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.001f)),
    makeTextureTransformPin(),
    makeTextureProjectionPin(0),
    makeSwitchPin(P_INVERT, "Invert", false, "Inert output"),
    makeOutputGammaPin(),
    NodePinInfo::makeFloatPin(
        P_CONTRAST, "Contrast", "Output contrast", NT_FLOAT,
        FloatRangeInfo().setScalar(logarithmic, 0.001f, 0.001f, 1000.0f, 0.001f, 1000.0f, 0.001f)),
};

const NodeInfo info(NT_TEX_NOISE, PT_TEXTURE, "|Textures|Generators|Noise", "Noise texture", 3, 0,
                    createNodeOfClass<NoiseTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace noiseTextureNodeDetail

// Only the old version and the old pins matter here. The type has no static attributes, and the
// old attributes and the conversion context are left unused.
void NoiseTextureNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray* oldPins,
                                          ConversionContext&)
{
    upgradeTextureTransform(*this, oldVersion, oldPins);
}

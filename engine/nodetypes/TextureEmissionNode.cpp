/*
 * Declares the texture emission type and upgrades its stored items. Apart from the texture, its
 * pins come from helper functions, and the upgrade is passed on to upgradeEmissionDistribution.
 */
#include "nodetypes/TextureEmissionNode.h"

#include "nodetypes/EmissionPins.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/TextureTransformPins.h"

namespace textureEmissionNodeDetail
{

// The deprecated orientation pin is still listed, although new items have no use for it.
const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_TEX_OR_EFF, "Texture", "The emission texture (on the emitting surface)", true,
                                TexturePinDefault(0.025f)),
    makeEmissionPowerPin(),
    makeSurfaceBrightnessPin(),
    makeEmissionDistributionPin(),
    makeSamplingRatePin(),
    makeCastIlluminationPin("If enabled, the light source casts illumination and shadows on diffuse objects"),
    makeLightPassIdPin(),
    makeDeprecatedOrientationPin(),
};

const NodeInfo info(NT_EMIS_TEXTURE, PT_EMISSION, "|Emission|Texture emission", "Texture emission", 47, 0,
                    createNodeOfClass<TextureEmissionNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace textureEmissionNodeDetail

// Hands on the node, its stored version and the old pins; the old attributes and the context are
// not needed, and the type declares no attributes of its own.
void TextureEmissionNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray* oldPins,
                                             ConversionContext&)
{
    upgradeEmissionDistribution(*this, oldVersion, oldPins);
}

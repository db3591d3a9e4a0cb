#include "nodetypes/TurbulenceTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProceduralTexturePins.h"
#include "nodetypes/TextureTransformPins.h"

namespace turbulenceTextureNodeDetail
{

// Older items were always turbulent, never inverted and had no gamma.
constexpr uint32_t outputPinsSince = 2100003;

const NodePinInfo pins[] = {
    makeTexturePowerPin(),
    makeGreyTexturePin(P_OFFSET, "Offset", 0.0f, "Coordinate offset"),
    makeOctavesPin(1),
    makeGreyTexturePin(P_OMEGA, "Omega", 0.5f, "Difference per octave interval"),
    makeTextureTransformPin(),
    makeTextureProjectionPin(),
    makeSwitchPin(P_TURBULENCE, "Use turbulence", true, "On - turbulence. Off - regular noise", outputPinsSince),
    makeSwitchPin(P_INVERT, "Invert", false, "Invert output", outputPinsSince),
    makeOutputGammaPin(outputPinsSince),
};

const NodeInfo info(NT_TEX_TURBULENCE, PT_TEXTURE, "|Textures|Generators|Turbulence", "Turbulence texture", 3, 0,
                    createNodeOfClass<TurbulenceTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace turbulenceTextureNodeDetail

void TurbulenceTextureNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*,
                                               const NodePinArray* oldPins, ConversionContext&)
{
    upgradeTextureTransform(*this, oldVersion, oldPins);
}

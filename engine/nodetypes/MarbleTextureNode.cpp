#include "nodetypes/MarbleTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProceduralTexturePins.h"
#include "nodetypes/TextureTransformPins.h"

namespace marbleTextureNodeDetail
{

const NodePinInfo pins[] = {
    makeTexturePowerPin(),
    makeGreyTexturePin(P_OFFSET, "Offset", 0.0f, "Coordinate offset"),
    makeOctavesPin(0),
    makeGreyTexturePin(P_OMEGA, "Omega", 0.5f, "Difference per octave interval"),
    makeGreyTexturePin(P_VARIANCE, "Variance", 0.5f, "Variance in contrast"),
    makeTextureTransformPin(),
    makeTextureProjectionPin(),
};

const NodeInfo info(NT_TEX_MARBLE, PT_TEXTURE, "|Textures|Generators|Marble", "Marble texture", 3, 0,
                    createNodeOfClass<MarbleTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace marbleTextureNodeDetail

void MarbleTextureNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray* oldPins,
                                           ConversionContext&)
{
    upgradeTextureTransform(*this, oldVersion, oldPins);
}

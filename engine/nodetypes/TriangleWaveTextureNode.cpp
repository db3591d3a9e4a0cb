#include "nodetypes/TriangleWaveTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProceduralTexturePins.h"
#include "nodetypes/TextureTransformPins.h"

namespace triangleWaveTextureNodeDetail
{

const NodePinInfo pins[] = {
    makeGreyTexturePin(P_OFFSET, "Offset", 0.0f, "Coordinate offset"),
    makeTextureTransformPin(),
    makeTextureProjectionPin(),
    makeDeprecatedCircularPin("(deprecated) Use a circular wave"),
};

const NodeInfo info(NT_TEX_TRIANGLEWAVE, PT_TEXTURE, "|Textures|Generators|Triangle wave", "Triangle wave texture",
                    3, 0, createNodeOfClass<TriangleWaveTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace triangleWaveTextureNodeDetail

void TriangleWaveTextureNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*,
                                                 const NodePinArray* oldPins, ConversionContext&)
{
    upgradeWaveTexture(*this, oldVersion, oldPins);
}

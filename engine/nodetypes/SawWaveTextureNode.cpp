/*
 * Declares the saw wave texture type with an offset, a placement and a deprecated circular pin,
 * and hands items of older versions to the upgrade that the sine wave texture also uses.
 */
#include "nodetypes/SawWaveTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProceduralTexturePins.h"
#include "nodetypes/TextureTransformPins.h"

namespace sawWaveTextureNodeDetail
{

const NodePinInfo pins[] = {
    makeGreyTexturePin(P_OFFSET, "Offset", 0.0f, "Coordinate Offset"),
    makeTextureTransformPin(),
    makeTextureProjectionPin(),
    makeDeprecatedCircularPin("(deprecated) Use a circulare wave"),
};

const NodeInfo info(NT_TEX_SAWWAVE, PT_TEXTURE, "|Textures|Generators|Saw wave", "Saw wave texture", 3, 0,
                    createNodeOfClass<SawWaveTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace sawWaveTextureNodeDetail

// Only the version and the old pins matter here; old attributes and context are ignored.
void SawWaveTextureNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray* oldPins,
                                            ConversionContext&)
{
    upgradeWaveTexture(*this, oldVersion, oldPins);
}

/*
 * Declares the sine wave texture type with the same four pins as the saw wave, and leaves items of
 * older versions to their common upgrade.
 */
#include "nodetypes/SineWaveTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProceduralTexturePins.h"
#include "nodetypes/TextureTransformPins.h"

namespace sineWaveTextureNodeDetail
{

const NodePinInfo pins[] = {
    makeGreyTexturePin(P_OFFSET, "Offset", 0.0f, "Coordinate Offset"),
    makeTextureTransformPin(),
    makeTextureProjectionPin(),
    makeDeprecatedCircularPin("(deprecated) Use a circulare wave"),
};

const NodeInfo info(NT_TEX_SINEWAVE, PT_TEXTURE, "|Textures|Generators|Sine wave texture", "Sine wave texture", 3, 0,
                    createNodeOfClass<SineWaveTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace sineWaveTextureNodeDetail

// Passes the new node with the stored version and pins to upgradeWaveTexture, so a change there
// affects both wave textures.
void SineWaveTextureNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray* oldPins,
                                             ConversionContext&)
{
    upgradeWaveTexture(*this, oldVersion, oldPins);
}

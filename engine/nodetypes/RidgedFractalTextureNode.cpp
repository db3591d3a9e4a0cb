/*
 * Declares the ridged fractal texture type with six pins and no attributes, and passes items of
 * older versions on to upgradeTextureTransform.
 */
#include "nodetypes/RidgedFractalTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProceduralTexturePins.h"
#include "nodetypes/TextureTransformPins.h"

namespace ridgedFractalTextureNodeDetail
{

const NodePinInfo pins[] = {
    makeTexturePowerPin(),
    makeGreyTexturePin(P_OFFSET, "Offset", 1.0f, "Noise offset"),
    makeOctavesPin(0),
    makeGreyTexturePin(P_LACUNARITY, "Lacunarity", 0.5f, "Noise amplitude amount"),
    makeTextureTransformPin(),
    makeTextureProjectionPin(),
};

// Has to stay below pins: objects at namespace scope in one file are initialised from top to
// bottom, and info is given the array and its size.
const NodeInfo info(NT_TEX_RGFRACTAL, PT_TEXTURE, "|Textures|Generators|Ridged fractal", "Ridged fractal texture", 3,
                    0, createNodeOfClass<RidgedFractalTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace ridgedFractalTextureNodeDetail

void RidgedFractalTextureNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*,
                                                  const NodePinArray* oldPins, ConversionContext&)
{
    upgradeTextureTransform(*this, oldVersion, oldPins);
}

/*
 * Declares the checks texture with two pins, transform and projection, and registers the factory
 * that creates its node. Its upgrade is handed entirely to the shared placement code.
 */
#include "nodetypes/ChecksTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/TextureTransformPins.h"

namespace checksTextureNodeDetail
{

const NodePinInfo pins[] = {
    makeTextureTransformPin(),
    makeTextureProjectionPin(),
};

const NodeInfo info(NT_TEX_CHECKS, PT_TEXTURE, "|Textures|Generators|Checks", "Checks texture", 3, 0,
                    createNodeOfClass<ChecksTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace checksTextureNodeDetail

void ChecksTextureNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray* oldPins,
                                           ConversionContext&)
{
    // The stored pins are passed along because the old placement is read from them, not from the
    // node's current pins.
    upgradeTextureTransform(*this, oldVersion, oldPins);
}

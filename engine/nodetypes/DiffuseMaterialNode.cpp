/*
 * Describes the diffuse material's pins and adapts the copy from a specular material. copyFrom
 * moves the specular transmission into the diffuse channel first and leaves the remaining pins to
 * the base class.
 */
#include "nodetypes/DiffuseMaterialNode.h"

#include "nodetypes/MaterialPins.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace diffuseMaterialNodeDetail
{

const std::vector<NodePinInfo> pins = surfaceMaterialPins(
    {
        materialDiffusePin(),
        NodePinInfo::makeTexturePin(P_ROUGHNESS, "Roughness",
                                    "Diffuse roughness to allow simulation of very rough surfaces like sand or clay",
                                    true, TexturePinDefault(false, 0.0f), diffuseRoughnessPinSince),
    },
    {
        NodePinInfo::makeTexturePin(P_TRANSMISSION, "Transmission",
                                    "Diffuse transmission channel which can be used for thin translucent objects",
                                    false, TexturePinDefault(0.0f)),
        NodePinInfo(P_MEDIUM, PT_MEDIUM, "Medium", "Medium inside the material if transmission is used", NT_UNKNOWN),
        NodePinInfo(P_EMISSION, PT_EMISSION, "Emission", "Emission channel", NT_UNKNOWN),
        NodePinInfo::makeBoolPin(P_MATTE, "Matte", "Switches the material to behave like a matte material", NT_BOOL,
                                 false),
    });

// pins.data() is read while this record is built, so the vector must stay defined above it:
// objects in one source file are initialised in the order of their definitions.
const NodeInfo info(NT_MAT_DIFFUSE, PT_MATERIAL, "|Materials|Diffuse", "Diffuse material", 15, 0,
                    createNodeOfClass<DiffuseMaterialNode>, pins.data(), uint32_t(pins.size()), nullptr, 0);

} // namespace diffuseMaterialNodeDetail

void DiffuseMaterialNode::copyFrom(const NodeItem& other)
{
    // Both materials have a P_TRANSMISSION pin. Once its content has gone to the diffuse pin, it
    // is detached, or the base copy would fill this node's transmission as well.
    if (isNodeOfType(other, NT_MAT_SPECULAR))
    {
        takeOverMaterialPin(*this, P_DIFFUSE, other, P_TRANSMISSION);
        detachReplacedPin(other, P_TRANSMISSION);
    }
    Node::copyFrom(other);
}

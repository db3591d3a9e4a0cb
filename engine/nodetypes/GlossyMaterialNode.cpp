/*
 * Builds the glossy material's pin table and, when copying from a specular material, settles the
 * index and specular pins before the general copy runs.
 */
#include "nodetypes/GlossyMaterialNode.h"

#include "nodetypes/MaterialPins.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace glossyMaterialNodeDetail
{

// The node info below reads this vector's data and size while it is constructed. Objects at
// namespace scope in one file are initialised in the order of their definitions, so the table has
// to stay above it.
const std::vector<NodePinInfo> pins = surfaceMaterialPins(
    {
        materialDiffusePin(),
        NodePinInfo::makeTexturePin(
            P_SPECULAR, "Specular",
            "Specular reflection channel which behaves like a coating on top of the diffuse layer", true,
            TexturePinDefault(false, 1.0f)),
        NodePinInfo::makeTexturePin(P_ROUGHNESS, "Roughness", "Roughness of the specular reflection channel", true,
                                    TexturePinDefault(false, 0.0632f)),
        materialIndexPin(1.3f, 1.0f, "Index of refraction controlling the Fresnel effect of the specular reflection"),
    },
    {materialFilmWidthPin(), materialFilmIndexPin()});

const NodeInfo info(NT_MAT_GLOSSY, PT_MATERIAL, "|Materials|Glossy", "Glossy material", 16, 0,
                    createNodeOfClass<GlossyMaterialNode>, pins.data(), uint32_t(pins.size()), nullptr, 0);

} // namespace glossyMaterialNodeDetail

void GlossyMaterialNode::copyFrom(const NodeItem& other)
{
    if (isNodeOfType(other, NT_MAT_SPECULAR))
    {
        // A specular index describes refraction; the coating keeps its own default.
        pin(P_INDEX).createDefaultNode(0);
        // The channel has a different pin id in each material, P_REFLECTION there and P_SPECULAR
        // here, so it is handed over explicitly.
        takeOverMaterialPin(*this, P_SPECULAR, other, P_REFLECTION);
    }
    Node::copyFrom(other);
}

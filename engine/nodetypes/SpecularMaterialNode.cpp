/*
 * Declares the specular material and decides what it keeps when it replaces a diffuse or glossy
 * one. In copyFrom, pins whose meaning moves to another id are taken over first, and the base
 * class then runs for every source. A source of another type goes straight to the base class.
 */
#include "nodetypes/SpecularMaterialNode.h"

#include "nodetypes/MaterialPins.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace specularMaterialNodeDetail
{

// surfaceMaterialPins builds the list at run time from the two given here, hence a vector. It is
// const, so the pointer that info gets from data() stays valid.
const std::vector<NodePinInfo> pins = surfaceMaterialPins(
    {
        NodePinInfo::makeTexturePin(P_REFLECTION, "Reflection", "Reflection channel", true, TexturePinDefault(1.0f)),
        NodePinInfo::makeTexturePin(
            P_TRANSMISSION, "Transmission",
            "Transmission channel controlling the light passing the surface of the material (via refraction)", true,
            TexturePinDefault(1.0f)),
        NodePinInfo::makeTexturePin(P_ROUGHNESS, "Roughness",
                                    "Roughness of the surface, affecting both reflection and transmission", true,
                                    TexturePinDefault(false, 0.0f)),
        materialIndexPin(1.45f, 0.1f,
                         "Index of refraction controlling the Fresnel effect of the reflection and refraction of "
                         "light when it enters/exits the material"),
        NodePinInfo::makeFloatPin(P_DISPERSION_COEFFICIENT_B, "Dispersion coefficient",
                                  "B parameter of the Cauchy dispersion model", NT_FLOAT,
                                  FloatRangeInfo().setScalar(0, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.001f)),
    },
    {
        NodePinInfo(P_MEDIUM, PT_MEDIUM, "Medium", "Medium inside the material", NT_MED_ABSORPTION),
        NodePinInfo::makeBoolPin(P_FAKE_SHADOWS, "Fake shadows",
                                 "If enabled, light will be traced directly through the material during the shadow "
                                 "calculation, ignoring refraction",
                                 NT_BOOL, false),
        NodePinInfo::makeBoolPin(P_REFRACTION_ALPHA, "Affect alpha",
                                 "Enable to have refractions affect the alpha channel", NT_BOOL, false,
                                 refractionAlphaPinSince),
        materialFilmWidthPin(),
        materialFilmIndexPin(),
    });

// Must follow pins, whose data and size it reads during static initialisation.
const NodeInfo info(NT_MAT_SPECULAR, PT_MATERIAL, "|Materials|Specular", "Specular material", 17, 0,
                    createNodeOfClass<SpecularMaterialNode>, pins.data(), uint32_t(pins.size()), nullptr, 0);

} // namespace specularMaterialNodeDetail

void SpecularMaterialNode::copyFrom(const NodeItem& other)
{
    if (isNodeOfType(other, NT_MAT_DIFFUSE))
    {
        // The diffuse colour becomes the transmission. This and the detaching have to come before
        // the base copy, since both materials use the id P_TRANSMISSION for different effects.
        takeOverMaterialPin(*this, P_TRANSMISSION, other, P_DIFFUSE);
        // A diffuse transmission is a different effect and is never taken over.
        detachReplacedPin(other, P_TRANSMISSION);
    }
    else if (isNodeOfType(other, NT_MAT_GLOSSY))
    {
        // The index gets this material's own default node before the base class copy runs.
        pin(P_INDEX).createDefaultNode(0);
        // What a glossy material calls specular is the reflection here, so the ids differ and the
        // pin has to be mapped by hand.
        takeOverMaterialPin(*this, P_REFLECTION, other, P_SPECULAR);
    }
    Node::copyFrom(other);
}

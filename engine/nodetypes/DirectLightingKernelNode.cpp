/*
 * Describes the settings of the direct lighting kernel and upgrades older items in two steps. Most
 * pins come from shared make functions, while the illumination mode, the three depths and the AO
 * distance are spelled out here. The upgrade itself is left to helpers that receive this node.
 */
#include "nodetypes/DirectLightingKernelNode.h"

#include "nodetypes/KernelPins.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/SettingPins.h"

namespace directLightingKernelNodeDetail
{

// An enum node stores the number, not the position in this list, so entries may change places but
// a number must keep its meaning.
const EnumEntry giModes[] = {
    {0, "None"}, {1, "Ambient"}, {2, "Sample environment"}, {3, "Ambient occlusion"}, {4, "Diffuse"},
};

// The diffuse depth ends at 8, while the specular and glossy depths may go up to 1024.
const NodePinInfo pins[] = {
    maxSamplesPin("Max. samples"),
    settingEnumPin(P_GI_MODE, "Global illumination mode", "Determines how global illumination is approximated",
                   giModes, uint32_t(std::size(giModes)), 3),
    settingIntPin(P_SPECULAR_DEPTH, "Specular depth",
                  "The maximum path depth for which specular reflections/refractions are allowed", 5, 1, 1024, 3),
    settingIntPin(P_GLOSSY_DEPTH, "Glossy depth", "The maximum path depth for which glossy reflections are allowed", 2,
                  1, 1024, 3),
    settingIntPin(P_DIFFUSE_DEPTH, "Diffuse depth", "The maximum path depth for which diffuse reflections are allowed",
                  2, 1, 8, 0),
    settingFloatPin(P_AO_DISTANCE, "AO distance", "Maximum distance for environment ambient occlusion (0=disable)",
                    3.0f, 0.01f, 1024.0f, 3),
    pathTermPowerPin(),
    rayEpsilonPin("Shadow ray offset distance"),
    filterSizePin("Filter size", filterSizeDescription, 1.2f),
    alphaShadowsPin("Alpha shadows", alphaShadowsDescription, true),
    alphaChannelPin(),
    keepEnvironmentPin(),
    coherentRatioPin(),
    staticNoisePin(),
    coherentModePin(),
    rrProbabilityPin("(deprecated) Russian Roulette Termination Probability (0=auto)", 2100000),
};

const NodeInfo info(NT_KERN_DIRECTLIGHTING, PT_KERNEL, "|Kernels|Direct lighting", "Direct lighting kernel", 42, 0,
                    createNodeOfClass<DirectLightingKernelNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace directLightingKernelNodeDetail

// Has no version check of its own, so both helpers run on every call and must decide for
// themselves whether there is anything to do. One is given the old pins, the other the version
// number.
void DirectLightingKernelNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*,
                                                  const NodePinArray* oldPins, ConversionContext&)
{
    upgradeCoherentMode(*this, oldPins);
    restoreKeepEnvironment(*this, oldVersion);
}

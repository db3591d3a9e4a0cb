/*
 * Declares the settings of the PMC kernel, registers its type at load, and adapts items of older
 * versions in two independent steps. Pins built by the shared kernel helpers stand beside pins
 * specific to this table.
 */
#include "nodetypes/PMCKernelNode.h"

#include "nodetypes/KernelPins.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/SettingPins.h"

namespace pmcKernelNodeDetail
{

// The last two pins are marked deprecated in their descriptions but remain in the table, so they
// count towards the 17 static pins that the index expects.
const NodePinInfo pins[] = {
    maxSamplesPin("Max. samples"),
    pathDiffuseDepthPin(),
    pathSpecularDepthPin(),
    pathTermPowerPin(),
    rayEpsilonPin("Shadow Ray Offset Distance"),
    settingFloatPin(P_EXPLORATION_STRENGTH, "Exploration strength", "Effort on investigating good paths", 0.7f, 0.0f,
                    1.0f, 0),
    settingFloatPin(P_DIRECT_LIGHT_IMPORTANCE, "Direct light importance", "Computational effort on direct lighting",
                    0.1f, 0.01f, 1.0f, 3),
    settingIntPin(P_MAX_REJECTS, "Max. rejects", "Maximum number of consecutive rejects", 500, 100, 10000, 3),
    filterSizePin("Filter Size", filterSizeDescription, 1.2f),
    alphaShadowsPin("Alpha shadows", alphaShadowsDescription, true),
    alphaChannelPin(),
    keepEnvironmentPin(),
    causticBlurPin(0),
    giClampPin(),
    settingIntPin(P_PARALLELISM, "Parallelism", "The number of samples running in parallel", 4, 1, 8, 0),
    pathDepthPin("Path depth", "(deprecated) Maximum path depth", 2000002),
    rrProbabilityPin("(deprecated) Russian Roulette Termination Probability (0=auto)", 2100000),
};

const NodeInfo info(NT_KERN_PMC, PT_KERNEL, "|Kernels|PMC", "PMC kernel", 42, 0, createNodeOfClass<PMCKernelNode>,
                    pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace pmcKernelNodeDetail

// The old attributes and the context are not needed, as this type declares no attributes.
void PMCKernelNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray* oldPins,
                                       ConversionContext&)
{
    // The path depth step works from the old pins without looking at the version, while the
    // environment step depends on the version and gets no old pins.
    upgradePathDepth(*this, oldPins);
    restoreKeepEnvironment(*this, oldVersion);
}

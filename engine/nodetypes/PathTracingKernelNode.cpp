/*
 * Declares the path tracing kernel's pins and node type, and carries nodes of older versions over
 * to the present pins. The static table feeds the type's info object, while the upgrade hands the
 * old pins to shared helpers.
 */
#include "nodetypes/PathTracingKernelNode.h"

#include "nodetypes/KernelPins.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace pathTracingKernelNodeDetail
{

const NodePinInfo pins[] = {
    maxSamplesPin("Max. samples"),
    pathDiffuseDepthPin(),
    pathSpecularDepthPin(),
    pathTermPowerPin(),
    rayEpsilonPin("Shadow Ray Offset Distance"),
    filterSizePin("Filter size", filterSizeDescription, 1.2f),
    alphaShadowsPin("Alpha shadows", alphaShadowsDescription, true),
    alphaChannelPin(),
    keepEnvironmentPin(),
    causticBlurPin(3),
    giClampPin(),
    coherentRatioPin(),
    staticNoisePin(),
    coherentModePin(),
    pathDepthPin("Path depth", "(deprecated) Maximum path depth", 2000002),
    rrProbabilityPin("(deprecated) Russian Roulette Termination Probability (0=auto)", 2100000),
};

const NodeInfo info(NT_KERN_PATHTRACING, PT_KERNEL, "|Kernels|Path tracing", "Path tracing kernel", 42, 0,
                    createNodeOfClass<PathTracingKernelNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace pathTracingKernelNodeDetail

// The first two steps work from the old pins, the last from the old version number alone; the
// attributes and the conversion context are not used.
void PathTracingKernelNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*,
                                               const NodePinArray* oldPins, ConversionContext&)
{
    upgradePathDepth(*this, oldPins);
    upgradeCoherentMode(*this, oldPins);
    restoreKeepEnvironment(*this, oldVersion);
}

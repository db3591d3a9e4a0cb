#include "nodetypes/MatPreviewKernelNode.h"

#include "nodetypes/KernelPins.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/SettingPins.h"

namespace matPreviewKernelNodeDetail
{

const EnumEntry objectTypes[] = {{2, "Sphere"}, {1, "Plane"}};

const NodePinInfo pins[] = {
    settingEnumPin(P_PREVIEW_OBJECT_TYPE, "Preview object type", "Type of object to render", objectTypes,
                   uint32_t(std::size(objectTypes)), 2),
    settingFloatPin(P_SIZE, "Object size", "Size of the rendered object", 1.0f, 0.001f, 1000.0f, 3),
    pathDepthPin("Max. depth", "Maximum tracing depth", NodePinInfo::allVersionsEnd),
    rrProbabilityPin("Russian roulette termination probability (0=auto)", NodePinInfo::allVersionsEnd),
    maxSamplesPin("Max samples"),
    alphaShadowsPin("Alpha shadows", alphaShadowsDescription, true),
    alphaChannelPin(),
};

const NodeInfo info(NT_KERN_MATPREVIEW, PT_KERNEL, "Material preview kernel", "Material preview kernel", 42, 0,
                    createNodeOfClass<MatPreviewKernelNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace matPreviewKernelNodeDetail

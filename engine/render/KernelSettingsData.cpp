#include "render/KernelSettingsData.h"

#include <cstring>

#include "nodes/NodeTypes.h"

namespace kernelSettingsDataDetail
{

size_t comparedKindBytes(int32_t nodeType)
{
    switch (nodeType)
    {
    case NT_KERN_PMC:
        return 16;
    case NT_KERN_DIRECTLIGHTING:
        return 20;
    case NT_KERN_INFO:
        return 28;
    case NT_KERN_MATPREVIEW:
        return 24;
    default:
        return 0;
    }
}

} // namespace kernelSettingsDataDetail


bool KernelSettingsData::equals(const KernelSettingsFields& other) const
{
    using namespace kernelSettingsDataDetail;
    const KernelSettingsFields& self = payload();
    constexpr size_t sharedStart = offsetof(KernelSettingsFields, rayEpsilon);
    constexpr size_t sharedEnd = offsetof(KernelSettingsFields, staticNoise);
    const auto* a = reinterpret_cast<const uint8_t*>(&self);
    const auto* b = reinterpret_cast<const uint8_t*>(&other);
    return self.nodeType == other.nodeType &&
           std::memcmp(a + sharedStart, b + sharedStart, sharedEnd - sharedStart) == 0 &&
           self.staticNoise == other.staticNoise &&
           std::memcmp(self.kindArea, other.kindArea, comparedKindBytes(self.nodeType)) == 0;
}

#include "AttributeLayout.h"

#include "nodes/IdNameRegistry.h"

namespace
{
const char* attributeLayoutNameOf(const AttributeInfo& info)
{
    return IdNameRegistry::instance().attributeName(info.id);
}
} // namespace

AttributeLayout::AttributeLayout(const AttributeInfoSet* owner, std::vector<const AttributeInfo*> validInfos,
                                 bool differs)
    : VersionLayout(owner, std::move(validInfos), differs, &attributeLayoutNameOf)
{
}

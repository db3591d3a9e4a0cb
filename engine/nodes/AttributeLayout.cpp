#include "AttributeLayout.h"

#include "nodes/IdNameRegistry.h"

AttributeLayout::AttributeLayout(const AttributeInfoSet* ownerSet, std::vector<const AttributeInfo*> validInfos,
                                 bool differsFromCurrentVersion)
    : owner(ownerSet), infos(std::move(validInfos)), differs(differsFromCurrentVersion)
{
    std::vector<int32_t> ids;
    ids.reserve(infos.size());
    for (const AttributeInfo* info : infos)
        ids.push_back(info->id);
    idTable.build(ids);
    const IdNameRegistry& registry = IdNameRegistry::instance();
    for (uint32_t index = 0; index < infos.size(); ++index)
        names.add(registry.attributeName(infos[index]->id), index);
}

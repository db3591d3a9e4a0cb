#include "NodePinInfoSet.h"

#include "app/Log.h"
#include "nodes/EngineVersion.h"

PinLayout::PinLayout(const NodePinInfoSet* ownerSet, std::vector<const NodePinInfo*> validInfos,
                     bool differsFromCurrentVersion)
    : owner(ownerSet), infos(std::move(validInfos)), differs(differsFromCurrentVersion)
{
    std::vector<int32_t> ids;
    ids.reserve(infos.size());
    for (const NodePinInfo* info : infos)
        ids.push_back(info->id);
    idTable.build(ids);
    for (uint32_t index = 0; index < infos.size(); ++index)
        names.add(infos[index]->name, index);
}

NodePinInfoSet::NodePinInfoSet(const NodePinInfo* pinInfos, uint32_t pinCount)
    : infos(pinInfos), count(pinInfos != nullptr ? pinCount : 0)
{
}

NodePinInfoSet::~NodePinInfoSet() = default;

const PinLayout* NodePinInfoSet::layoutForVersion(uint32_t version) const
{
    const auto cached = layouts.find(version);
    if (cached != layouts.end())
        return cached->second.get();
    std::vector<const NodePinInfo*> valid;
    bool differs = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const bool inVersion = infos[i].existsInVersion(version);
        if (inVersion)
            valid.push_back(&infos[i]);
        differs = differs || inVersion != infos[i].existsInVersion(currentEngineVersion);
    }
    auto layout = std::make_unique<PinLayout>(this, std::move(valid), differs);
    const PinLayout* result = layout.get();
    layouts.emplace(version, std::move(layout));
    return result;
}

const NodePinInfo& NodePinInfoSet::reportInvalidIndex(uint32_t index)
{
    reportError("Tried to access pin info via invalid index %u", index);
    return nullNodePinInfo();
}

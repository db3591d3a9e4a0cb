/*
 * Plugs pins into the shared version-layout code: the set hands its pin array and its cache to
 * cachedVersionLayout, and the layout gets a pin's name through a plain function pointer.
 */
#include "NodePinInfoSet.h"

#include "base/Log.h"

namespace
{
const char* pinLayoutNameOf(const NodePinInfo& info)
{
    return info.name;
}
} // namespace

PinLayout::PinLayout(const NodePinInfoSet* owner, std::vector<const NodePinInfo*> validInfos, bool differs)
    : VersionLayout(owner, std::move(validInfos), differs, &pinLayoutNameOf)
{
}

// A null array counts as empty whatever pinCount says, so a loop bounded by count never reads
// through it.
NodePinInfoSet::NodePinInfoSet(const NodePinInfo* pinInfos, uint32_t pinCount)
    : infos(pinInfos), count(pinInfos != nullptr ? pinCount : 0)
{
}

NodePinInfoSet::~NodePinInfoSet() = default;

const PinLayout* NodePinInfoSet::layoutForVersion(uint32_t version) const
{
    return cachedVersionLayout(layouts, this, infos, count, version);
}

const NodePinInfo& NodePinInfoSet::reportInvalidIndex(uint32_t index)
{
    // The same line as for attribute descriptions: clients and scripts match one text.
    reportError("Tried to access attribute info via invalid index %u", index);
    return nullNodePinInfo();
}

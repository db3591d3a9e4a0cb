#pragma once
// The static pins of a node type and, per engine version asked for, the layout of the pins that
// exist in that version (built once, kept for the set's life).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "nodes/NodePinInfo.h"
#include "nodes/VersionLayout.h"

class NodePinInfoSet;

// The pin twin of the attribute layout; pins are found by their own names.
class PinLayout : public VersionLayout<NodePinInfo, NodePinInfoSet>
{
public:
    PinLayout(const NodePinInfoSet* owner, std::vector<const NodePinInfo*> validInfos, bool differs);
};

class NodePinInfoSet
{
public:
    // The array is static and not owned; null when the type has no static pins.
    const NodePinInfo* infos;
    uint32_t count;

    NodePinInfoSet(const NodePinInfo* pinInfos, uint32_t pinCount);
    NodePinInfoSet(const NodePinInfoSet&) = delete;
    NodePinInfoSet& operator=(const NodePinInfoSet&) = delete;
    ~NodePinInfoSet();

    const PinLayout* layoutForVersion(uint32_t version) const;
    // Reports the index and returns the null pin info.
    static const NodePinInfo& reportInvalidIndex(uint32_t index);

private:
    mutable std::unordered_map<uint32_t, std::unique_ptr<PinLayout>> layouts;
};

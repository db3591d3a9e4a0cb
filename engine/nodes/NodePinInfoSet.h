#pragma once
// The static pins of a node type and, per engine version asked for, the layout of the pins that
// exist in that version (built once, kept for the set's life).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "nodes/IdIndexTable.h"
#include "nodes/NodePinInfo.h"

class NodePinInfoSet;

class PinLayout
{
public:
    static constexpr uint32_t notFound = IdIndexTable::notFound;

    PinLayout(const NodePinInfoSet* owner, std::vector<const NodePinInfo*> validInfos, bool differs);

    const NodePinInfoSet* set() const { return owner; }
    uint32_t count() const { return uint32_t(infos.size()); }
    const NodePinInfo* info(uint32_t index) const { return infos[index]; }
    bool differsFromCurrent() const { return differs; }
    uint32_t findIndex(PinId id) const { return idTable.find(id); }
    uint32_t findIndexByName(const char* name) const { return names.find(name); }

private:
    const NodePinInfoSet* owner;
    std::vector<const NodePinInfo*> infos;
    bool differs;
    IdIndexTable idTable;
    NameIndexMap names;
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

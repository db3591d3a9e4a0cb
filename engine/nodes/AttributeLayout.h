#pragma once
// The attributes of an info set that exist in one engine version, in the set's order; the
// position of an info here is the attribute index of every item built for that version.

#include <cstdint>
#include <vector>

#include "nodes/AttributeInfo.h"
#include "nodes/IdIndexTable.h"

class AttributeInfoSet;

class AttributeLayout
{
public:
    static constexpr uint32_t notFound = IdIndexTable::notFound;

    AttributeLayout(const AttributeInfoSet* owner, std::vector<const AttributeInfo*> validInfos, bool differs);

    const AttributeInfoSet* set() const { return owner; }
    uint32_t count() const { return uint32_t(infos.size()); }
    const AttributeInfo* info(uint32_t index) const { return infos[index]; }
    // The set's valid infos differ from those of the current version.
    bool differsFromCurrent() const { return differs; }

    // Index of the first info with the id, or notFound.
    uint32_t findIndex(AttributeId id) const { return idTable.find(id); }
    // Index of the last info whose id has this readable name, or notFound.
    uint32_t findIndexByName(const char* name) const { return names.find(name); }

    const IdIndexTable& idIndex() const { return idTable; }

private:
    const AttributeInfoSet* owner;
    std::vector<const AttributeInfo*> infos;
    bool differs;
    IdIndexTable idTable;
    NameIndexMap names;
};

#pragma once
// Every attribute a node or graph type has ever had, each with its version range, and the
// layouts of the attributes valid in each version asked for (built once, kept for the set's life).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "nodes/AttributeInfo.h"
#include "nodes/AttributeLayout.h"

class AttributeInfoSet
{
public:
    // Copies the infos; a null pointer gives an empty set whatever the count.
    AttributeInfoSet(const AttributeInfo* infos, uint32_t count);
    // The common set's infos followed by the specific set's; ids are not deduplicated.
    AttributeInfoSet(const AttributeInfoSet& common, const AttributeInfoSet& specific);
    AttributeInfoSet(const AttributeInfoSet&) = delete;
    AttributeInfoSet& operator=(const AttributeInfoSet&) = delete;
    ~AttributeInfoSet();

    uint32_t count() const { return uint32_t(infos.size()); }
    const AttributeInfo* data() const { return infos.data(); }
    // The info at the index, or the null attribute info after an error line.
    const AttributeInfo& infoAt(uint32_t index) const;
    // The first info with the id and its index; null and the count when absent.
    const AttributeInfo* findInfo(AttributeId id, uint32_t* index = nullptr) const;
    // Never null; pointers to layouts stay valid for the set's life.
    const AttributeLayout* layoutForVersion(uint32_t version) const;

    static const AttributeInfo& reportInvalidIndex(uint32_t index);

private:
    std::vector<AttributeInfo> infos;
    mutable std::unordered_map<uint32_t, std::unique_ptr<AttributeLayout>> layouts;

    void linkPackageAttributes();
};

// Stands in for an info that cannot be found: id 0, AT_UNKNOWN, every version.
const AttributeInfo& nullAttributeInfo();

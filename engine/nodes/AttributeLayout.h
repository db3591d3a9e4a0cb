#pragma once
// The attributes of an info set that exist in one engine version, in the set's order; the
// position of an info here is the attribute index of every item built for that version.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "nodes/AttributeInfo.h"
#include "nodes/AttributeValue.h"
#include "nodes/VersionLayout.h"

class AttributeInfoSet;

class AttributeLayout : public VersionLayout<AttributeInfo, AttributeInfoSet>
{
public:
    // Attributes are found by the readable names of their ids.
    AttributeLayout(const AttributeInfoSet* owner, std::vector<const AttributeInfo*> validInfos, bool differs);
    ~AttributeLayout();

    // The value an item of this layout holds where it keeps none of its own: the info's default,
    // never animated nor dirty. Made at the first call, as infos may live in other files' statics.
    const AttributeValue& defaultValue(uint32_t index) const
    {
        const std::vector<AttributeValue>* made = madeDefaults.load(std::memory_order_acquire);
        return (made != nullptr ? *made : defaultsMadeOnce())[index];
    }

    // The most values of their own an item of this layout has held: later blocks are made for
    // as many at once.
    uint32_t ownValuesNeeded() const { return mostOwnValues.load(std::memory_order_relaxed); }
    // An item of this layout made its n-th value of its own.
    void noteOwnValues(uint32_t values) const
    {
        itemsReaching[values].fetch_add(1, std::memory_order_relaxed);
        uint32_t most = mostOwnValues.load(std::memory_order_relaxed);
        while (values > most && !mostOwnValues.compare_exchange_weak(most, values, std::memory_order_relaxed))
        {
        }
    }
    // The values a new item's first block holds, whose later blocks hold blockUnit << k each:
    // the size that wastes the fewest values over the items made so far, where an item that
    // owns fewer leaves the rest unused and one that owns more makes a second block. One item
    // that owned a value more than all others (a scene's first mesh) thus leaves the first
    // block of the others as they need it. At least one value.
    uint32_t firstBlockValues(uint32_t blockUnit) const;

private:
    mutable std::atomic<uint32_t> mostOwnValues{0};
    // Entry n: the items that have made n values of their own (entry 0 unused).
    std::unique_ptr<std::atomic<uint64_t>[]> itemsReaching;
    mutable std::once_flag defaultsMade;
    mutable std::unique_ptr<std::vector<AttributeValue>> defaults;
    // Set once the defaults are made. Reads look here first: every pass through the once flag
    // goes through thread-local state, and items read their defaults at every lookup.
    mutable std::atomic<const std::vector<AttributeValue>*> madeDefaults{nullptr};

    const std::vector<AttributeValue>& defaultsMadeOnce() const;
    // The items that made that many values of their own and no more (of at most the most).
    int64_t stoppedAt(uint32_t values, uint32_t most) const;
};

#pragma once
// The attributes of an info set that exist in one engine version, in the set's order; the
// position of an info here is the attribute index of every item built for that version.

#include <atomic>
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

    // The most values of their own an item of this layout has held: new items make room for as
    // many at once.
    uint32_t ownValuesNeeded() const { return mostOwnValues.load(std::memory_order_relaxed); }
    void noteOwnValues(uint32_t values) const
    {
        uint32_t most = mostOwnValues.load(std::memory_order_relaxed);
        while (values > most && !mostOwnValues.compare_exchange_weak(most, values, std::memory_order_relaxed))
        {
        }
    }

private:
    mutable std::atomic<uint32_t> mostOwnValues{0};
    mutable std::once_flag defaultsMade;
    mutable std::unique_ptr<std::vector<AttributeValue>> defaults;
    // Set once the defaults are made. Reads look here first: every pass through the once flag
    // goes through thread-local state, and items read their defaults at every lookup.
    mutable std::atomic<const std::vector<AttributeValue>*> madeDefaults{nullptr};

    const std::vector<AttributeValue>& defaultsMadeOnce() const;
};

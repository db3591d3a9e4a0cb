/*
 * Learns from finished items how large the first value block of a new item should be, and makes
 * the shared default values on first use. Items report their n-th own value through
 * noteOwnValues(), and firstBlockValues() turns those counts into a size.
 */
#include "AttributeLayout.h"

#include <algorithm>

#include "nodes/IdNameRegistry.h"

namespace
{
const char* attributeLayoutNameOf(const AttributeInfo& info)
{
    return IdNameRegistry::instance().attributeName(info.id);
}
} // namespace

// The base is built first, so count() is valid here. One entry more than the attributes lets a
// count index directly, and the trailing parentheses zero the counters.
AttributeLayout::AttributeLayout(const AttributeInfoSet* owner, std::vector<const AttributeInfo*> validInfos,
                                 bool differs)
    : VersionLayout(owner, std::move(validInfos), differs, &attributeLayoutNameOf),
      itemsReaching(new std::atomic<uint64_t>[count() + 1]())
{
}

// Example with blockUnit 12 and items that owned 12 and 11: size 11 wastes 3 * 12 + 3 - 12 = 27,
// size 12 wastes 1, so 12 is chosen.
uint32_t AttributeLayout::firstBlockValues(uint32_t blockUnit) const
{
    const uint32_t most = ownValuesNeeded();
    // An item that owns more than the first block holds makes a second of 3 * blockUnit less
    // the first, in an allocation of its own: about three values more.
    const int64_t pastFirstBlock = 3 * int64_t(blockUnit) + 3;
    // The items that stopped at each count, and their values.
    int64_t items = 0, values = 0;
    for (uint32_t n = 1; n <= most; ++n)
    {
        const int64_t stopped = stoppedAt(n, most);
        items += stopped;
        values += stopped * n;
    }
    // Stays 1 when no item has made a value.
    uint32_t best = 1;
    int64_t bestWaste = -1;
    int64_t itemsWithin = 0, valuesWithin = 0;
    for (uint32_t first = 1; first <= most; ++first)
    {
        const int64_t stopped = stoppedAt(first, most);
        itemsWithin += stopped;
        valuesWithin += stopped * first;
        const int64_t waste = first * itemsWithin - valuesWithin + (items - itemsWithin) * pastFirstBlock -
                              (values - valuesWithin);
        // On a tie the larger size wins.
        if (bestWaste < 0 || waste <= bestWaste)
        {
            best = first;
            bestWaste = waste;
        }
    }
    return best;
}

// An item counts in each entry up to its total, so neighbours are subtracted: for totals 12 and
// 11, entry 11 holds 2 and entry 12 holds 1, leaving one stopped at 11.
int64_t AttributeLayout::stoppedAt(uint32_t values, uint32_t most) const
{
    const int64_t reached = int64_t(itemsReaching[values].load(std::memory_order_relaxed));
    const int64_t reachedMore =
        values < most ? int64_t(itemsReaching[values + 1].load(std::memory_order_relaxed)) : int64_t(0);
    // Counts read apart may pass each other.
    return std::max<int64_t>(0, reached - reachedMore);
}

AttributeLayout::~AttributeLayout() = default;

const std::vector<AttributeValue>& AttributeLayout::defaultsMadeOnce() const
{
    std::call_once(defaultsMade, [this] {
        auto made = std::make_unique<std::vector<AttributeValue>>();
        made->reserve(count());
        for (uint32_t i = 0; i < count(); ++i)
            made->emplace_back(info(i));
        defaults = std::move(made);
        // Published last: the release pairs with the acquire in defaultValue(), so a reader that
        // sees the pointer sees finished values.
        madeDefaults.store(defaults.get(), std::memory_order_release);
    });
    return *defaults;
}

/*
 * Keeps objects in walk order beside an index sorted by address, so that an object's place is
 * found by binary search. Filling goes clear, add, then seal; indexOf and changedSince need the
 * sealed index.
 */
#include "TopLevelOrder.h"

#include <algorithm>
#include <functional>

void TopLevelOrder::clear()
{
    order.clear();
    byAddress.clear();
}

void TopLevelOrder::add(BaseObject* op)
{
    order.push_back(op);
}

void TopLevelOrder::seal()
{
    byAddress.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        byAddress[i] = Int32(i);
    // std::less orders unrelated pointers, which a plain < does not guarantee.
    const std::less<const BaseObject*> before;
    std::sort(byAddress.begin(), byAddress.end(), [&](Int32 a, Int32 b) {
        const BaseObject* x = order[size_t(a)];
        const BaseObject* y = order[size_t(b)];
        return before(x, y) || (x == y && a < b);
    });
}

Int32 TopLevelOrder::indexOf(const BaseObject* op) const
{
    const std::less<const BaseObject*> before;
    const auto at = std::lower_bound(byAddress.begin(), byAddress.end(), op,
                                     [&](Int32 place, const BaseObject* wanted) { return before(order[size_t(place)], wanted); });
    // lower_bound also stops at a greater address when op is absent, hence the comparison.
    return at != byAddress.end() && order[size_t(*at)] == op ? *at : -1;
}

bool TopLevelOrder::changedSince(const BaseDocument& doc, UInt64 since, Int32 limit, std::vector<Int32>& places, UInt64& newest) const
{
    places.clear();
    newest = since;
    // Stopping at the first old stamp relies on the host listing the newest change first.
    for (const GeListNode* n = doc.GetFirstChangedObject(); n != nullptr && n->GetHDirtyStamp() > since; n = n->GetNextChanged())
    {
        const Int32 at = indexOf(static_cast<const BaseObject*>(n));
        // With limit 3, a fourth change ends the walk; places then holds only part of the changes.
        if (at < 0 || Int32(places.size()) >= limit)
            return false;
        places.push_back(at);
        newest = std::max(newest, n->GetHDirtyStamp());
    }
    std::sort(places.begin(), places.end());
    return true;
}

UInt64 newestObjectStamp(const BaseDocument& doc)
{
    const BaseObject* first = doc.GetFirstChangedObject();
    return first != nullptr ? first->GetHDirtyStamp() : 0;
}

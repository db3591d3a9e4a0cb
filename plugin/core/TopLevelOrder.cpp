#include "TopLevelOrder.h"

#include <algorithm>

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
        byAddress[i] = {order[i], Int32(i)};
    std::sort(byAddress.begin(), byAddress.end());
}

Int32 TopLevelOrder::indexOf(const BaseObject* op) const
{
    const auto at = std::lower_bound(byAddress.begin(), byAddress.end(), std::make_pair(op, Int32(-1)));
    return at != byAddress.end() && at->first == op ? at->second : -1;
}

bool TopLevelOrder::changedSince(const BaseDocument& doc, UInt64 since, Int32 limit, std::vector<Int32>& places, UInt64& newest) const
{
    places.clear();
    newest = since;
    for (const GeListNode* n = doc.GetFirstChangedObject(); n != nullptr && n->GetHDirtyStamp() > since; n = n->GetNextChanged())
    {
        const Int32 at = indexOf(static_cast<const BaseObject*>(n));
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

// The top-level objects of a document as a walk last met them, and which of them the host's
// change order shows changed since: a check that walks only those follows the edit, not the
// scene.
#pragma once

#include <utility>
#include <vector>

#include "c4d.h"

class TopLevelOrder
{
public:
    void clear();
    void reserve(size_t count) { order.reserve(count); }
    // In walk order; the object's place is its index.
    void add(BaseObject* op);
    // Ready for indexOf once every object was added.
    void seal();
    Int32 indexOf(const BaseObject* op) const;
    Int32 size() const { return Int32(order.size()); }
    BaseObject* at(Int32 place) const { return order[size_t(place)]; }

    // The places of the top-level objects of doc whose changes the host stamped after since,
    // in walk order; false when one is not among the walk's (the list changed) or when more
    // than limit changed. newest takes the newest stamp seen.
    bool changedSince(const BaseDocument& doc, UInt64 since, Int32 limit, std::vector<Int32>& places, UInt64& newest) const;

private:
    std::vector<BaseObject*> order;
    // The places in the order of the objects' addresses, for indexOf.
    std::vector<Int32> byAddress;
};

// The newest change the host stamped on the document's top-level objects (0 when none).
UInt64 newestObjectStamp(const BaseDocument& doc);

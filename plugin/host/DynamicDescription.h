// User data of a node: description containers under ids (700, n), whose values the node keeps.
#pragma once

#include <vector>

#include "BaseContainer.h"
#include "DescID.h"

class BaseList2D;

class DynamicDescription
{
public:
    // A new element (700, next free number) with the description container.
    DescID Alloc(const BaseContainer& datadescription);
    Bool Set(const DescID& descid, const BaseContainer& datadescription, BaseList2D* bl);
    // The element's description container, null when there is none.
    const BaseContainer* Find(const DescID& descid) const;
    Bool Remove(const DescID& descid);
    Int32 GetCount() const { return Int32(elements_.size()); }
    // Elements in order.
    Bool GetIndex(Int32 index, DescID& id, const BaseContainer** bc) const;

private:
    std::vector<std::pair<DescID, BaseContainer>> elements_;
};

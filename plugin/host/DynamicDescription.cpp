/*
 * Keeps a node's user data descriptions as a flat list in insertion order and finds them by the
 * number in the second level of their id. Lookups are linear and hand out pointers into that list,
 * so a pointer is good only until an element is added or removed. The list itself is made the
 * first time a node is asked for it.
 */
#include "DynamicDescription.h"

#include "BaseList2D.h"
#include "HostIds.h"
#include "NodeInternals.h"

DescID DynamicDescription::Alloc(const BaseContainer& datadescription)
{
    // One above the highest number in use, so gaps stay unfilled: 1, 2 and 5 give 6. An empty list
    // gives 1, and removing the highest element makes its number available again.
    Int32 next = 1;
    for (const auto& e : elements_)
        if (e.first[1].id >= next)
            next = e.first[1].id + 1;
    const DescID id(DescLevel(ID_USERDATA, DTYPE_SUBCONTAINER, 0), DescLevel(next));
    elements_.emplace_back(id, datadescription);
    return id;
}

// Replaces the description of an existing number in place, keeping its position, or appends a new
// element under the id given. With a node passed, either way marks its description as changed; ids
// outside user data are refused untouched.
Bool DynamicDescription::Set(const DescID& descid, const BaseContainer& datadescription, BaseList2D* bl)
{
    if (descid[0].id != ID_USERDATA || descid.GetDepth() < 2)
        return false;
    for (auto& e : elements_)
        if (e.first[1].id == descid[1].id)
        {
            e.second = datadescription;
            if (bl)
                hostnodes::bumpDirty(bl, DIRTYFLAGS_DESCRIPTION);
            return true;
        }
    elements_.emplace_back(descid, datadescription);
    if (bl)
        hostnodes::bumpDirty(bl, DIRTYFLAGS_DESCRIPTION);
    return true;
}

const BaseContainer* DynamicDescription::Find(const DescID& descid) const
{
    if (descid[0].id != ID_USERDATA || descid.GetDepth() < 2)
        return nullptr;
    for (const auto& e : elements_)
        if (e.first[1].id == descid[1].id)
            return &e.second;
    return nullptr;
}

Bool DynamicDescription::Remove(const DescID& descid)
{
    for (size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i].first[1].id == descid[1].id)
        {
            elements_.erase(elements_.begin() + std::ptrdiff_t(i));
            return true;
        }
    return false;
}

// Leaves id and bc unwritten when the index is out of range; bc may be null when only the id is
// wanted.
Bool DynamicDescription::GetIndex(Int32 index, DescID& id, const BaseContainer** bc) const
{
    if (index < 0 || index >= GetCount())
        return false;
    id = elements_[size_t(index)].first;
    if (bc)
        *bc = &elements_[size_t(index)].second;
    return true;
}

// Creates the empty list on first use, so even a caller that only reads gets an object, never
// null. The node's record owns it.
DynamicDescription* C4DAtom::GetDynamicDescription()
{
    NodeRecord& r = Record();
    if (!r.dynamicDescription)
        r.dynamicDescription = std::make_unique<DynamicDescription>();
    return r.dynamicDescription.get();
}

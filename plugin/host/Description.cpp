/*
 * Keeps a description's elements in the order they were added and finds them by linear search, the
 * first equal id winning. To build one for a node, its plug-in data goes first and may load the
 * elements itself; otherwise the resource registered for the node type is loaded. Loading by type
 * looks up the resource name and hands over to loading by name.
 */
#include "Description.h"

#include "BaseBitmap.h"
#include "C4DAtom.h"
#include "DescriptionResource.h"
#include "HostIds.h"
#include "NodeData.h"
#include "NodeRecord.h"
#include "PluginRegistry.h"

Bool Description::LoadDescription(Int32 nodeType)
{
    const PluginEntry* p = FindPlugin(nodeType);
    if (p == nullptr || !p->description.Content())
        return false;
    return LoadDescription(p->description);
}

Bool Description::LoadDescription(const String& resourceName)
{
    return DescriptionResource::load(resourceName, *this);
}

Bool Description::SetParameter(const DescID& id, const BaseContainer& param, const DescID& groupid)
{
    // Data type 0 matches any type, so setting a plain 1000 over a stored 1000 of type 5 replaces
    // container and group, while the element keeps its place and its typed id.
    for (Element& e : elements_)
        if (e.id == id)
        {
            e.bc = param;
            e.group = groupid;
            return true;
        }
    elements_.push_back({id, param, groupid});
    return true;
}

// The pointer leads into the element vector, so a later SetParameter that appends can invalidate
// it.
BaseContainer* Description::GetParameterI(const DescID& id, AtomArray* ar)
{
    for (Element& e : elements_)
        if (e.id == id)
            return &e.bc;
    return nullptr;
}

Bool Description::GetParameter(const DescID& id, BaseContainer& param, AtomArray* ar) const
{
    for (const Element& e : elements_)
        if (e.id == id)
        {
            param = e.bc;
            return true;
        }
    return false;
}

void Description::HostSetSingleDescID(const DescID* id)
{
    single_.reset(id ? new DescID(*id) : nullptr);
}

DescID Description::HostGroupOf(const DescID& id) const
{
    for (const Element& e : elements_)
        if (e.id == id)
            return e.group;
    return DescID();
}

void Description::HostBrowse(const std::function<void(const DescID&, const BaseContainer&, const DescID&)>& f) const
{
    for (const Element& e : elements_)
        f(e.id, e.bc, e.group);
}

Bool Description::HostIsHidden(const DescID& id) const
{
    for (const Element& e : elements_)
        if (e.id == id)
            return e.bc.GetBool(DESC_HIDE);
    return false;
}

DescriptionGetBitmap::~DescriptionGetBitmap()
{
    BaseBitmap::Free(bmp);
}

Bool HostBuildDescription(C4DAtom* node, Description* description, DESCFLAGS_DESC flags)
{
    if (node == nullptr || description == nullptr)
        return false;
    DESCFLAGS_DESC f = flags;
    Bool ok = true;
    if (NodeData* nd = node->Record().nodeData)
        ok = nd->GetDDescription(static_cast<GeListNode*>(node), description, f);
    // The load stands left of && so that it runs even after the plug-in returned false, and that
    // false still reaches the caller.
    if (!(f & DESCFLAGS_DESC_LOADED))
        ok = description->LoadDescription(node->GetType()) && ok;
    return ok;
}

Bool C4DAtom::GetDescription(Description* description, DESCFLAGS_DESC flags)
{
    return HostBuildDescription(this, description, flags);
}

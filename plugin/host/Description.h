// Descriptions: the parameters a node shows, each an element container under its id and a
// parent group. They load from the plug-in's description resources, written in a small text
// format of ours that serves only this host (see DescriptionResource.h).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "BaseContainer.h"
#include "DescID.h"

class AtomArray;

class Description
{
public:
    static Description* Alloc() { return new Description(); }
    static void Free(Description*& d)
    {
        delete d;
        d = nullptr;
    }

    // The resource of the node type (its registered description name) or of the name; false
    // when there is none or it does not parse.
    Bool LoadDescription(Int32 nodeType);
    Bool LoadDescription(const String& resourceName);
    // Adds or replaces the element.
    Bool SetParameter(const DescID& id, const BaseContainer& param, const DescID& groupid);
    // The element container, writable; null when the description has no such element.
    BaseContainer* GetParameterI(const DescID& id, AtomArray* ar);
    Bool GetParameter(const DescID& id, BaseContainer& param, AtomArray* ar) const;
    // The one id the host asks the description for, null when it asks for all of them.
    const DescID* GetSingleDescID() const { return single_.get(); }
    void HostSetSingleDescID(const DescID* id);

    Int32 HostElementCount() const { return Int32(elements_.size()); }
    // The parent group of an element, an empty id for none.
    DescID HostGroupOf(const DescID& id) const;
    // Elements in order: id, container, group.
    void HostBrowse(const std::function<void(const DescID&, const BaseContainer&, const DescID&)>& f) const;
    Bool HostIsHidden(const DescID& id) const;

private:
    struct Element
    {
        DescID id;
        BaseContainer bc;
        DescID group;
    };
    std::vector<Element> elements_;
    std::unique_ptr<DescID> single_;
};

// Fills a description of a node: its plug-in's GetDDescription, and the type's resource when
// the plug-in did not load it.
Bool HostBuildDescription(class C4DAtom* node, Description* description, DESCFLAGS_DESC flags);

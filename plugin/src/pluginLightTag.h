// The light tag: a host light as an engine emitter (black body or texture emission, power,
// temperature, distribution, efficiency, sampling, light pass) with the visibility of its
// geometry, read by the light collector. Two buttons set up a default and an IES emission;
// as an expression the tag keeps the accumulated rotation of the light and its parents.
#pragma once

#include <new>

#include "c4d.h"

class ZizuzaLightTag : public TagData
{
public:
    static NodeData* Alloc() { return new (std::nothrow) ZizuzaLightTag(); }

    Bool Init(GeListNode* node) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
    Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;
    EXECUTIONRESULT Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, Int32 priority, EXECUTIONFLAGS flags) override;

    // The reset button: float textures at the distribution (1) and the efficiency (0.025), in
    // place of every shader below the tag, and the standard values; the emission type and the
    // light-colour switch stay.
    void setDefault(GeListNode* node);
    // Addresses the element as a group.
    void hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide);

private:
    BaseObject* object_ = nullptr;  // the light of the last Execute
};

// Registers the help button's image as host icon 200000000, then the tag; false, with the tag
// unregistered, when the image does not load.
Bool RegisterZizuzaLightTag();

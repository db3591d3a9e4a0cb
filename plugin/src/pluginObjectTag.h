// The object tag: per-object export settings (mesh group, motion blur, visibility and object
// layer, subdivision, splines as hair, particle sources and fluid containers as instances or
// a volume medium). The exports read it; the tag itself sets up a volume medium the first time
// it is shown on a fluid container and shows the groups that fit its object.
#pragma once

#include <new>

#include "c4d.h"

class ZizuzaObjectTag : public TagData
{
public:
    static NodeData* Alloc() { return new (std::nothrow) ZizuzaObjectTag(); }

    Bool Init(GeListNode* node) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
    Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;

    void hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide);

private:
    // The object the tag was last seen on; null until then.
    BaseObject* object_ = nullptr;
};

Bool RegisterZizuzaObjectTag();

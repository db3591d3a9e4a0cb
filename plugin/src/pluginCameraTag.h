// The camera tag: the engine's lens, focus, stereo, motion blur, imager and post-processing
// settings of a host camera, kept in the tag's container for the camera export. The tag keeps
// f-stop and aperture coupled, shows the groups of the chosen camera type and, as an
// expression, copies a manual focus distance into the camera's target distance.
#pragma once

#include <new>

#include "c4d.h"

class ZizuzaCamera : public TagData
{
public:
    static NodeData* Alloc() { return new (std::nothrow) ZizuzaCamera(); }

    Bool Init(GeListNode* node) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
    Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;
    EXECUTIONRESULT Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, Int32 priority, EXECUTIONFLAGS flags) override;

    void hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide);
};

Bool RegisterZizuzaCamera();

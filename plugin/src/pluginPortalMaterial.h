// The plug-in's portal material (1029623): the engine makes a portal of every such material;
// in the host it only draws its preview, with the host's renderer in a scene of its own.
#pragma once

#include <new>

#include "c4d.h"

class ZizuzaPortalMaterial final : public MaterialData
{
public:
    static NodeData* Alloc() { return new (std::nothrow) ZizuzaPortalMaterial(); }

    Bool Init(GeListNode* node) override;
    // Every message is answered true; none reaches the host base.
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    INITRENDERRESULT InitRender(BaseMaterial* mat, const InitRenderStruct& irs) override { return INITRENDERRESULT_OK; }
    void CalcSurface(BaseMaterial* mat, VolumeData* vd) override {}
};

Bool RegisterZizuzaPortalMaterial();

// The plug-in's mix material (1029622): blends the two materials it links (1271, 1272) by an
// amount (1277) or an amount texture (1270). It tells the live render when it changes, asks
// the live controller to take it up, and marks the materials it mixes as used.
#pragma once

#include <new>

#include "c4d.h"
#include "core/PluginIds.h"
#include "PluginParameterIds.h"

class ZizuzaMixMaterial final : public MaterialData
{
public:
    static NodeData* Alloc() { return new (std::nothrow) ZizuzaMixMaterial(); }

    Bool Init(GeListNode* node) override;
    Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags, AliasTrans* trn) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
    Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;
    Int32 GetRenderInfo(BaseMaterial* mat) override;
    INITRENDERRESULT InitRender(BaseMaterial* mat, const InitRenderStruct& irs) override;
    void CalcSurface(BaseMaterial* mat, VolumeData* vd) override;
    Bool InitGLImage(BaseMaterial* mat, BaseDocument* doc, BaseThread* th, BaseBitmap* bmp, Int32 doccolorspace, Bool linearworkflow) override;

    BaseMaterial* lastMaterial() const { return lastMaterial_; }

private:
    // Slot 0 of the node's material ids, when it names a material of the active document.
    void takeLinkedMaterial(GeListNode* node);
    // The preview request (1011148) and the viewport texture, both rendered by the preview
    // manager; false, with the request's result not OK, when nothing was rendered.
    Bool renderPreview(GeListNode* node, MatPreviewGenerateImage* request);
    Bool openglPreview(BaseMaterial* mat, BaseBitmap* bmp);

    BaseMaterial* lastMaterial_ = nullptr;
    Vector64 color_ {1.0, 1.0, 1.0};
    Int32 updateCount_ = 0;
    Int32 glDirty_ = 0;
};

Bool RegisterZizuzaMixMaterial();

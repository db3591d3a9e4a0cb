// The plug-in's own host material (1029501), one class for the engine's diffuse, glossy and
// specular materials, chosen by its kind (2509). It holds the channels' values for the
// material conversion, shows one tab per channel that is on and applies to the kind, tells the
// live render and the mix materials that use it when it changes, draws its viewport texture,
// and gives the host's own renderer a simple diffuse surface.
#pragma once

#include <new>

#include "PluginParameterIds.h"
#include "c4d.h"

class MatLink;

class ZizuzaDiffuseMaterial final : public MaterialData
{
public:
    static NodeData* Alloc() { return new (std::nothrow) ZizuzaDiffuseMaterial(); }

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

    // The viewport texture drawn here, from the diffuse colour, image or RgbSpectrum and the
    // opacity image.
    Bool openglSWPreview(BaseMaterial* mat, BaseDocument* doc, BaseBitmap* bmp);
    // Scales the image of an image texture or host bitmap shader into target.
    static void bitmapToGL(BaseList2D* shader, BaseBitmap* target);
    // Mix materials of the node's document that mix the node get the update message; the scene
    // manager records that their next change needs no conversion.
    static void forceMixmatUpdates(GeListNode* node, Bool a, Bool b);
    // The engine's image of the live scene's converted material, when it is ready.
    Bool generatePreview(BaseDocument* doc, BaseBitmap* bmp, MatLink* link);
    // The engine's viewport texture of the material, rendered as a plane by the preview manager.
    Bool openglPreview(BaseMaterial* mat, BaseBitmap* bmp);

    Int32 lastKindShown() const { return lastKind_; }
    Int32 updateCount() const { return updateCount_; }

private:
    // The kind's tabs, help page and, on a switch to specular, its start values.
    void describeKind(GeListNode* node, Description* description, Int32 kind);
    // The host's material preview request (1011148): the live material's image, else one of
    // a temporary conversion. False, with the request's result not OK, whenever nothing was
    // rendered, so the host keeps its own preview.
    Bool renderPreview(GeListNode* node, MatPreviewGenerateImage* request);

    BaseShader* glShader_ = nullptr;
    Vector64 color_;
    Int32 lastKind_ = 0;
    BaseMaterial* lastMaterial_ = nullptr;
    Int32 updateCount_ = 0;
    Int32 glDirty_ = -1;
};

// The host's renderer surface of a material of colour A: A x (D + ambient) + S, with the
// multipass buffers when the host passes them.
void calcZizuzaSurface(VolumeData* vd, const Vector64& color);

// The request's result when a preview was not rendered.
constexpr Int32 kPreviewNotRendered = RENDERRESULT_ASSETMISSING;
// Previews may be drawn now: the live controller is up and not exporting or updating the scene,
// and the scene manager (when there is one) is neither busy nor previewing.
bool previewsMayRun(bool askSceneBusy);

Bool RegisterZizuzaDiffuseMaterial();

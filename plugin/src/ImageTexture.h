// The image texture shader: an image file in an engine material graph. It keeps its file in
// two forms (the text 1100 as the user gave it, the file name 1108), follows texture renames
// and asset collections, offers reload, edit and help, and samples the image itself for the
// host's material preview.
#pragma once

#include "ShaderFamily.h"

class ImageTexture final : public FamilyShader
{
public:
    ImageTexture();
    ~ImageTexture() override;
    static NodeData* Alloc() { return new (std::nothrow) ImageTexture(); }

    Bool Read(GeListNode* node, HyperFile* hf, Int32 level) override;
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
    Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Int32 GetRenderInfo(BaseShader* sh) override;
    INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) override;
    void FreeRender(BaseShader* sh) override;
    Vector64 Output(BaseShader* sh, ChannelData* cd) override;
    Bool InitGLImage(BaseShader* sh, BaseDocument* doc, BaseThread* th, BaseBitmap* bmp, Int32 doccolorspace, Bool linearworkflow) override;

private:
    BaseBitmap* preview_ = nullptr;
    COLORSPACETRANSFORMATION transform_ = COLORSPACETRANSFORMATION_NONE;
};

// The preview colour of the image at (u, v): the image fitted into the unit square, centred
// with its aspect kept, black outside it; white without an image, black for one without pixels.
// Reads stay inside the image (at u = 1 and the band's edges the last column or row).
Vector64 imagePreviewColour(const BaseBitmap* image, Float u, Float v, COLORSPACETRANSFORMATION transform);
// Whether the file may be opened with the system's program for it: it exists and has the
// suffix of an image.
bool isEditableImage(const Filename& file);

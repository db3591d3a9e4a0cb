// Engine render images as host images: the layers of a multi-layer bitmap (one per render pass,
// tagged with the pass id and a sub-id), the rows of a render's buffers, and the live viewer's
// image as a host bitmap.
#pragma once

#include <vector>

#include "api/zizuza.h"
#include "c4d.h"

// Row y of an engine image as red, green, blue, alpha floats (8-bit values divided by 255; a
// mono image gives its value as grey with alpha 1), each read with the stride of its type.
// False, with a log line, for a type this does not know; rgba then keeps its content.
bool renderImageRow(const Zizuza::ApiRenderImage& image, uint32_t y, std::vector<float>& rgba);

// One set of tonemapped render images and the multi-layer bitmap built from them, for one job
// on one thread.
class cImageState
{
public:
    cImageState() = default;
    ~cImageState();
    cImageState(const cImageState&) = delete;
    cImageState& operator=(const cImageState&) = delete;

    // Tonemaps every pass and adds one layer per pass, last image first; the beauty pass only
    // with includeBeauty. True when the bitmap exists afterwards.
    bool storeAllRenderPasses(int includeBeauty, Zizuza::TonemapType tonemap, int subId, int withAlpha);
    // A new layer holding the image; null when no layer could be added or the image's type is
    // unknown. index does not change the outcome.
    BaseBitmap* storeRenderPass(MultipassBitmap* bitmap, int index, Zizuza::RenderPassId passId, int subId, Zizuza::ApiRenderImage& image,
                                const ColorProfile* profile, int withAlpha);
    // The first layer with the pass id and, unless subId is 0, the sub-id.
    BaseBitmap* getLayerBitmap(int passId, int subId);
    bool getRenderImage(Zizuza::ApiRenderImage& out, Zizuza::RenderPassId passId);
    // Logs "pass [name] not found..." when the pass is not among the images.
    bool copyPassToVpBuffer(VPBuffer* buffer, Zizuza::RenderPassId passId, Zizuza::TonemapType tonemap, int opaque);
    // Cropped to the smaller of the two sizes; a buffer of fewer channels keeps the leading ones.
    void copyRenderImageToVPBuffer(VPBuffer* buffer, Zizuza::ApiRenderImage image, Zizuza::TonemapType tonemap, int opaque);
    void freeRenderImages();
    MultipassBitmap* getMultiBitmap() { return multiBitmap; }
    Int32 imageCount() const { return Int32(images.size); }

private:
    MultipassBitmap* multiBitmap = nullptr;
    Zizuza::ApiArray<Zizuza::ApiRenderImage> images;
};

class ImageManager
{
public:
    // The engine's first render image (8-bit RGBA, as the live viewer keeps it) into bitmap,
    // resized to the image; 0 when the engine has no render result or the image is no 8-bit
    // RGBA one. The image array and its lock are returned either way.
    int copyLVRenderBuffer(BaseBitmap* bitmap);
};

// The plug-in's image manager, from the live controller's registration to its closeAll.
extern ImageManager* imgMngr;

// Whether a buffer's profile asks for the sRGB-to-linear transformation of a copy in this
// tonemapping.
bool bufferNeedsLinearColours(const VPBuffer* buffer, Zizuza::TonemapType tonemap);

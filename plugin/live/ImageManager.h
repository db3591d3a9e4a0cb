// Engine render images as host images: the layers of a multi-layer bitmap (one per render pass,
// tagged with the pass id and a sub-id), the rows of a render's buffers, and the live viewer's
// image as a host bitmap.
#pragma once

#include <functional>
#include <vector>

#include "api/zizuza.h"
#include "c4d.h"

// Row y of an engine image as red, green, blue, alpha floats (8-bit values divided by 255; a
// mono image gives its value as grey with alpha 1), each read with the stride of its type.
// False, with a log line, for a type this does not know; rgba then keeps its content.
bool renderImageRow(const Zizuza::ApiRenderImage& image, uint32_t y, std::vector<float>& rgba);

// EXR compressions as the engine numbers them (the Live Viewer saves with ZIP).
enum class PassExrCompression : Int32 { NO_COMPRESSION = 1, RLE = 2, ZIPS = 3, ZIP = 4, PIZ = 5, PXR24 = 6, B44 = 7, B44A = 8 };
// The host's EXR save options, {0: {0: compression, 1: half floats}}; the host numbers the
// compressions as OpenEXR does (0 none, 1 RLE, 2 ZIPS, 3 ZIP, 4 PIZ ...). An unknown one is ZIP.
BaseContainer exrSaveOptions(PassExrCompression compression, bool half);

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

    // The stored layers as one layered file of the host format. An empty name asks the user
    // for the file (the host's save dialog for images, "Save all passes as " + extension, the
    // suffix forced); false when cancelled. The bitmap gets profile (null: it keeps its own);
    // options go to the host's save. A failed save, or nothing stored, logs
    // "Image:" + path + " could'nt be saved!!!!" and answers false.
    bool saveAsAllPasses(String name, int format, String extension, SAVEBIT bits, BaseContainer* options = nullptr,
                         const ColorProfile* profile = nullptr);
    // Every pass of the engine's render target as one layered EXR of 32-bit floats with alpha
    // (the passes are stored first when nothing is): false, with the line above, when the
    // render target is not the engine's or the file could not be written.
    bool savePassesAsZizuzaEXR(Zizuza::ApiNode* renderTarget, String path, PassExrCompression compression);
    // One file per stored layer, the last one too, named by fileFor from the layer's short
    // pass name (with "_" and its sub-id unless that is 0). With makeFolders the file's folder
    // is made when missing. A PNG of a pass id from 100000 goes through the plug-in's opaque
    // PNG. stop is asked before each layer; true skips the rest. Each failure logs the line
    // above. The number of files written.
    Int32 savePassFiles(const std::function<Filename(const String& shortName)>& fileFor, Int32 format, SAVEBIT bits,
                        const ColorProfile* profile, bool makeFolders, const std::function<bool()>& stop);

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

// The Live Viewer's "Save Render Passes As EXR" into the chosen file and "... As PSD" (which
// asks for its file): a fresh state stores every pass, the beauty included, HDR tonemapped with
// alpha, and writes it. False when nothing was written.
bool saveLiveViewerPassesAsExr(const Filename& file);
bool saveLiveViewerPassesAsPsd();

// The plug-in's image manager, from the live controller's registration to its closeAll.
extern ImageManager* imgMngr;

// Whether a buffer's profile asks for the sRGB-to-linear transformation of a copy in this
// tonemapping.
bool bufferNeedsLinearColours(const VPBuffer* buffer, Zizuza::TonemapType tonemap);

/*
 * Manages an image shader's file name, buttons and preview. The file is kept twice, as text and as
 * a Filename; the text is what assets, editing and the preview read, and the Filename is filled
 * from it on loading and before rendering. InitRender loads the bitmap and the colour transform,
 * Output then only reads them for each sample, and FreeRender drops the bitmap. The sampling
 * itself lives in imagePreviewColour, which depends on nothing but its arguments.
 */
#include "ImageTexture.h"

#include <cmath>

#include "core/CoreMessages.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"

namespace {

constexpr const char* kImageHelpPage = "tex_image.html";

enum : Int32 {
    IMAGE_BUTTON_RELOAD = 1116,
    IMAGE_BUTTON_EDIT = 1117,
    IMAGE_BUTTON_HELP = 1126,
    IMAGE_SEQUENCE_TIMING = 2004,
    IMAGE_SEQUENCE_TIMING_RANGE = 2,
};
// Shown only while the sequence timing is 2, otherwise hidden.
constexpr Int32 kRangeElements[] = {2006, 2007, 2003};
constexpr Int32 kHelpButtonSize = 32;
// 4 | 16 | 32: texture transform, bump and alpha.
constexpr Int32 kImageRenderInfo = 4 | 16 | 32;

// Lower case without the dot, since isEditableImage lowers the suffix before comparing.
constexpr const char* kImageSuffixes[] = {"png", "jpg", "jpeg", "tif", "tiff", "tga", "bmp", "gif", "psd", "psb", "exr", "hdr"};

// The index of the pixel at position x of n pixels, kept inside them (NaN reads the first).
Int32 pixelIndex(Float x, Int32 n)
{
    // Written as a negated comparison because any comparison with NaN is false, so NaN ends up
    // here together with the negative values.
    if (!(x >= 0.0))
        return 0;
    // Tested before the conversion, as turning a float too large for Int32 into one is undefined.
    // With n = 4, 3.9 gives 3 and 4.0 also gives 3.
    if (x >= Float(n))
        return n - 1;
    return Int32(x);
}

// 1108 takes 1100 when only the text is there.
void fillFileName(BaseContainer* bc)
{
    // A Filename that is already set wins and is never overwritten by the text.
    if (bc != nullptr && !bc->GetFilename(IMAGETEXTURE_FILENAME).Content() && bc->GetString(IMAGETEXTURE_FILE).Content())
        bc->SetFilename(IMAGETEXTURE_FILENAME, Filename(bc->GetString(IMAGETEXTURE_FILE)));
}

void editImage(const String& text)
{
    // The stored text may be a relative path, so it is resolved against the active document before
    // the file is looked for.
    const Filename resolved(correctFilePath(GetActiveDocument(), Filename(text)));
    if (!isEditableImage(resolved))
    {
        GePrint(String("Zizuza: no image file to edit: \"") + text + String("\""));
        return;
    }
    GeExecuteFile(resolved);
}

void renameTexture(GeListNode* node, BaseContainer* bc, RenameTextureMessage* rename)
{
    // Only an exact match of the stored text counts as this texture. Message has already made sure
    // that bc is not null.
    if (rename == nullptr || bc->GetString(IMAGETEXTURE_FILE) != rename->oldname.GetString())
        return;
    bc->SetString(IMAGETEXTURE_FILE, rename->newname.GetString());
    bc->SetFilename(IMAGETEXTURE_FILENAME, rename->newname);
    // Reports the change back to the sender through its own message.
    ++rename->changecnt;
    node->SetDirty(DIRTYFLAGS_DATA);
}

} // namespace

ImageTexture::ImageTexture() : FamilyShader(ID_IMAGE_TEXTURE)
{
}

ImageTexture::~ImageTexture()
{
    BaseBitmap::Free(preview_);
}

Bool ImageTexture::Read(GeListNode* node, HyperFile*, Int32)
{
    // Gives scenes that hold only the text a Filename as soon as they are loaded.
    if (node != nullptr)
        fillFileName(static_cast<BaseList2D*>(node)->GetDataInstance());
    return true;
}

Bool ImageTexture::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    addBitmapButton(IMAGE_BUTTON_HELP, description, kHelpButtonSize);
    showInputs(node, description);
    const bool range = getParameterLong(*node, IMAGE_SEQUENCE_TIMING, 0) == IMAGE_SEQUENCE_TIMING_RANGE;
    for (Int32 id : kRangeElements)
        hideTab(description, description->GetSingleDescID(), id, range ? 0 : 1);
    callHelpFor(kImageHelpPage);
    flags |= DESCFLAGS_DESC_LOADED;
    return ShaderData::GetDDescription(node, description, flags);
}

Bool ImageTexture::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    if (id[0].id == IMAGE_BUTTON_HELP)
    {
        // The host draws the icon from a bitmap button value, so one is made on each request;
        // nothing is read from the container.
        t_data = GeData(CUSTOMDATATYPE_BITMAPBUTTON, BitmapButtonStruct(static_cast<BaseList2D*>(node), id, 0));
        flags |= DESCFLAGS_GET_PARAM_GET;
    }
    return ShaderData::GetDParameter(node, id, t_data, flags);
}

Bool ImageTexture::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    if (id[0].id == IMAGE_BUTTON_HELP)
        flags |= DESCFLAGS_SET_PARAM_SET;
    return ShaderData::SetDParameter(node, id, t_data, flags);
}

Bool ImageTexture::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || data == nullptr)
        return false;
    auto* shader = static_cast<BaseList2D*>(node);
    BaseContainer* bc = shader->GetDataInstance();
    // The cases below all rely on the container, so without one the base class alone handles the
    // message.
    if (bc == nullptr)
        return ShaderData::Message(node, type, data);
    switch (type)
    {
    case MSG_DESCRIPTION_GETBITMAP: setBitmapButton(IMAGE_BUTTON_HELP, String("helpWCmd.png"), type, data); break;
    case MSG_GETALLASSETS:
        // An empty name would add an asset without a file, so it is left out.
        if (bc->GetString(IMAGETEXTURE_FILE).Content())
            static_cast<AssetData*>(data)->Add(Filename(bc->GetString(IMAGETEXTURE_FILE)), shader, 0);
        break;
    // Cuts the path off, so "tex/wood.png" becomes "wood.png".
    case MSG_FILENAME_ONLY: bc->SetString(IMAGETEXTURE_FILE, Filename(bc->GetString(IMAGETEXTURE_FILE)).GetFileString()); break;
    case MSG_RENAMETEXTURES: renameTexture(node, bc, static_cast<RenameTextureMessage*>(data)); break;
    case MSG_DESCRIPTION_COMMAND:
    {
        const Int32 button = static_cast<DescriptionCommand*>(data)->id[0].id;
        if (button == IMAGE_BUTTON_RELOAD)
        {
            bc->SetBool(IMAGETEXTURE_RELOAD, true);
            node->SetDirty(DIRTYFLAGS_ALL);
        }
        else if (button == IMAGE_BUTTON_EDIT)
            editImage(bc->GetString(IMAGETEXTURE_FILE));
        else if (button == IMAGE_BUTTON_HELP)
            SpecialEventAdd(MSG_ZIZUZA_OPEN_HELP, UInt(reinterpret_cast<uintptr_t>(kImageHelpPage)), 0);
        else
            pressAddButton(node, button);
        break;
    }
    default: break;
    }
    // The base class gets handled messages too, as the cases end in break and not in return.
    return ShaderData::Message(node, type, data);
}

Int32 ImageTexture::GetRenderInfo(BaseShader*)
{
    return kImageRenderInfo;
}

INITRENDERRESULT ImageTexture::InitRender(BaseShader* sh, const InitRenderStruct&)
{
    if (sh == nullptr)
        return INITRENDERRESULT_OK;
    BaseContainer* bc = sh->GetDataInstance();
    fillFileName(bc);
    // Frees the bitmap of an earlier InitRender, which would leak if no FreeRender came in
    // between.
    BaseBitmap::Free(preview_);
    preview_ = BaseBitmap::Alloc();
    BaseDocument* doc = sh->GetDocument();
    // A file that does not load leaves the bitmap without pixels: a black preview.
    if (preview_ != nullptr && bc != nullptr)
        preview_->Init(Filename(correctFilePath(doc, Filename(bc->GetString(IMAGETEXTURE_FILE)))), -1);
    // Looked up once here, so that Output does not need the document for each sample.
    transform_ = getColorTransform(doc);
    return INITRENDERRESULT_OK;
}

void ImageTexture::FreeRender(BaseShader*)
{
    BaseBitmap::Free(preview_);
}

Vector64 ImageTexture::Output(BaseShader*, ChannelData* cd)
{
    // The bitmap is only read here; it is replaced in InitRender and released in FreeRender.
    return cd == nullptr ? Vector64(0.0) : imagePreviewColour(preview_, cd->p.x, cd->p.y, transform_);
}

Bool ImageTexture::InitGLImage(BaseShader*, BaseDocument*, BaseThread*, BaseBitmap*, Int32, Bool)
{
    EventAdd();
    return true;
}

// Fits the whole image into the unit square, centred, with black bars on the two sides it does not
// fill. An image of 200 by 100 gives r = 0.5 and c = 0.25: v below 0.25 or above 0.75 is black,
// and v = 0.5 reads row (0.5 - 0.25) * 100 / 0.5 = 50.
Vector64 imagePreviewColour(const BaseBitmap* image, Float u, Float v, COLORSPACETRANSFORMATION transform)
{
    // No bitmap at all gives white, whereas one without pixels gives black. The size test also
    // keeps the divisions below from dividing by zero.
    if (image == nullptr)
        return Vector64(1.0);
    const Int32 w = image->GetBw(), h = image->GetBh();
    if (w <= 0 || h <= 0)
        return Vector64(0.0);
    Int32 column = 0, row = 0;
    const Float r = Float(h) / Float(w);
    if (r < 1.0)
    {
        const Float c = 0.5 - 0.5 * r;
        if (v < c || v > 1.0 - c)
            return Vector64(0.0);
        column = pixelIndex(u * w, w);
        row = pixelIndex((v - c) * h / r, h);
    }
    else
    {
        // The same with the axes swapped, for tall images. A square one comes here too, with rw =
        // 1 and d = 0, and so has no bars.
        const Float rw = Float(w) / Float(h);
        const Float d = 0.5 - 0.5 * rw;
        if (u < d || u > 1.0 - d)
            return Vector64(0.0);
        column = pixelIndex((u - d) * w / rw, w);
        row = pixelIndex(v * h, h);
    }
    UChar rgb[3] = {0, 0, 0};
    image->GetPixelCnt(column, row, 1, rgb, 3, COLORMODE_RGB, PIXELCNT_0);
    // Byte 128 becomes 0.5 and byte 255 becomes about 0.996, so the values stay below 1 before the
    // transform.
    constexpr Float kByte = 1.0 / 256.0;
    return TransformColor(Vector64(rgb[0] * kByte, rgb[1] * kByte, rgb[2] * kByte), transform);
}

bool isEditableImage(const Filename& file)
{
    // An empty name is turned away before the disk is asked.
    if (!file.Content() || !GeFExist(file))
        return false;
    // Lowering the suffix lets "PNG" match "png". Only the name decides; the file's content is not
    // opened.
    const String suffix = file.GetSuffix().ToLower();
    for (const char* s : kImageSuffixes)
        if (suffix == s)
            return true;
    return false;
}

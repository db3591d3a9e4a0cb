// The live viewer's background and foreground images, loaded from their objects' textures.
#include "ImageObject.h"

#include "HostMaterialIds.h"
#include "PluginParameterIds.h"
#include "zizuzaLive.h"

#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "export/ExportIds.h"
#include "materials/ImageSequence.h"
#include "materials/MatManager.h"

namespace {

Int32 documentFrame(BaseDocument* doc)
{
    return doc->GetTime().GetFrame(doc->GetFps());
}

} // namespace

void ImageObject::reset()
{
    // With the links empty, isUpdated compares null with null and gives 0 until an object is set
    // again.
    objectLink->SetLink(nullptr);
    lastObjectLink->SetLink(nullptr);
    lastMaterialLink->SetLink(nullptr);
    frame = 0;
    lastDirty = 0;
}

BaseMaterial* ImageObject::textureMaterial() const
{
    // Null at whichever step is missing: no object, no texture tag, or no material in the tag.
    // Only the object's first texture tag counts.
    BaseObject* op = object();
    BaseTag* tag = op != nullptr ? op->GetTag(Ttexture) : nullptr;
    return tag != nullptr ? static_cast<BaseMaterial*>(getParameterLink(*tag, TEXTURETAG_MATERIAL, Mbase)) : nullptr;
}

// Notes at most one kind of change per call, so one event can give 1 several times. After a new
// object is set, the first call takes the dirty sum, the second the object and the third the
// material; the fourth gives 0 if nothing else changed.
Int32 ImageObject::isUpdated(Float atFrame)
{
    BaseObject* op = object();
    BaseMaterial* material = textureMaterial();
    if (op != nullptr)
    {
        // One sum stands for the object, its material and the linked shader, so an edit to one of
        // them shows as a different number.
        Int32 dirty = Int32(op->GetHDirty(HDIRTYFLAGS_ALL) + op->GetHDirty(HDIRTYFLAGS_SHADER));
        if (material != nullptr)
        {
            dirty += Int32(material->GetHDirty(HDIRTYFLAGS_ALL));
            if (BaseList2D* linked = getParameterLink(*material, MATERIAL_COLOR_TEXTURE, 0))
                dirty += Int32(linked->GetHDirty(HDIRTYFLAGS_ALL));
        }
        if (dirty != lastDirty)
        {
            lastDirty = dirty;
            return 1;
        }
        // Nothing is recorded for the frame or the size. Both go on giving 1 until reload takes
        // over the new frame and sets up the bitmap in the new size.
        if (animated && Int32(atFrame) != frame)
            return 1;
        // The shader is needed here: without one, reload returns before it sizes the bitmap, and
        // the mismatch would be reported on every call.
        if (material != nullptr && shader() != nullptr && (width != bitmap->GetBw() || height != bitmap->GetBh()))
            return 1;
    }
    BaseObject* last = static_cast<BaseObject*>(lastObjectLink->ForceGetLink());
    // For a deleted object both links read null and match, so the loss shows in the material: null
    // now, against the last one noted.
    if (op == last)
    {
        if (material == lastMaterialLink->ForceGetLink())
            return 0;
        lastMaterialLink->SetLink(material);
        return 1;
    }
    lastObjectLink->SetLink(op);
    return 1;
}

Int32 ImageObject::reload(BaseDocument* doc, Int32 smooth)
{
    // Held to the end, as the bitmap is set up and filled in several steps that a reader under the
    // same lock must not see half done.
    AutoLocker locked(lock);
    BaseObject* op = object();
    if (doc == nullptr || op == nullptr)
        return 0;
    const bool visible = op->GetRenderMode() != MODE_OFF;
    // Taken before the early returns, so an animated image that cannot be loaded is not reported
    // again for the same frame.
    frame = documentFrame(doc);
    BaseMaterial* material = textureMaterial();
    if (material == nullptr || !visible)
        return 0;
    BaseList2D* found = nullptr;
    if (material->GetType() == Mmaterial)
        found = getParameterLink(*material, MATERIAL_COLOR_TEXTURE, 0);
    else if (material->GetType() == ID_ZIZUZA_MATERIAL)
        found = getParameterLink(*material, ZMAT_DIFFUSE_LINK, 0);
    // Stored even when null, so that shader() does not keep giving the texture of an earlier
    // material.
    shaderLink->SetLink(found);
    if (found == nullptr || width <= 0 || height <= 0)
        return 0;
    animated = isAnimatedBitmap(found);
    // Both kinds name a picture file, which is loaded directly; other shaders are rendered through
    // matManager further down.
    if (found->GetType() == Xbitmap || found->GetType() == ID_IMAGE_TEXTURE)
    {
        const String path = found->GetType() == Xbitmap ? getParameterFilename(*found, BITMAP_FILE, Filename()).GetString()
                                                         : getParameterString(*found, IMAGETEXTURE_FILE);
        String file = correctFilePath(doc, Filename(path));
        if (animated)
            file = getImageSekansName(doc, found, file);
        AutoAlloc<BaseBitmap> loaded;
        if (loaded->Init(Filename(file)) != IMAGERESULT_OK || bitmap->Init(width, height, 32) != IMAGERESULT_OK)
            return 0;
        // The picture is stretched over the full width x height, whatever its own proportions.
        loaded->ScaleIt(bitmap, 256, smooth != 0, false);
        return 1;
    }
    if (matManager == nullptr)
        return 0;
    // Four bytes a pixel, of which the copy below uses the first three.
    std::vector<UChar> buffer(size_t(width) * 4 * size_t(height));
    const COLORSPACETRANSFORMATION transform = getColorTransform(doc);
    const Int32 made = material->GetType() == ID_ZIZUZA_MATERIAL
                           ? matManager->RenderShader(material, static_cast<BaseShader*>(found), buffer.data(), nullptr, width, height, 1.0, transform)
                           : matManager->RenderChannel(material, doc, 0, buffer.data(), nullptr, width, height, 1.0, transform);
    if (!made || bitmap->Init(width, height, 32) != IMAGERESULT_OK)
        return 0;
    for (Int32 y = 0; y < height; ++y)
    {
        // The buffer's rows are taken from the last to the first: with height 6, bitmap row 0
        // comes from buffer row 5.
        const UChar* row = buffer.data() + size_t(height - 1 - y) * size_t(width) * 4;
        for (Int32 x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, row[4 * x], row[4 * x + 1], row[4 * x + 2]);
    }
    return 1;
}

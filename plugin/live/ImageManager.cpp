/*
 * Turns the engine's render images into host bitmaps and buffers. renderImageRow brings the known
 * pixel types to float RGBA, and both the layer writer and the viewport copy read through it; the
 * live viewer copy moves 8-bit pixels without it. storeAllRenderPasses fetches the images and adds
 * their layers to one bitmap that grows from call to call. The fetched images stay held for the
 * lookups by pass until a later successful fetch, freeRenderImages or the destructor gives them
 * back to the engine.
 */
#include "ImageManager.h"

#include <algorithm>
#include <cstring>

#include "core/Logging.h"
#include "core/StatisticsTexts.h"

ImageManager* imgMngr = nullptr;

namespace {

// The pitch counts bytes, and the address is rounded down to a multiple of 4: with the buffer at
// 4096 and a pitch of 10, row 1 starts at 4104. The product is taken in pointer width, so a large
// image does not overflow 32 bits.
const unsigned char* rowStart(const Zizuza::ApiRenderImage& image, uint32_t y)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(image.buffer) + uintptr_t(y) * image.pitch;
    return reinterpret_cast<const unsigned char*>(start & ~uintptr_t(3));
}

} // namespace

bool renderImageRow(const Zizuza::ApiRenderImage& image, uint32_t y, std::vector<float>& rgba)
{
    const uint32_t w = image.size.x;
    // These two cases fail without a log line, and before rgba is touched.
    if (image.buffer == nullptr || y >= image.size.y)
        return false;
    const int type = int(image.type);
    if (type != LDR_RGBA && type != LDR_MONO && type != HDR_RGBA && type != HDR_MONO)
    {
        info(String("render image of unknown type ") + String::IntToString(Int32(type)) + String(" ignored"));
        return false;
    }
    rgba.resize(size_t(w) * 4);
    const unsigned char* row = rowStart(image, y);
    switch (type)
    {
    case LDR_RGBA:
        for (size_t i = 0; i < size_t(w) * 4; ++i)
            rgba[i] = float(row[i]) / 255.0f;
        return true;
    case LDR_MONO:
        // A grey byte of 51 becomes 0.2, 0.2, 0.2, 1.
        for (uint32_t x = 0; x < w; ++x)
        {
            const float v = float(row[x]) / 255.0f;
            rgba[4 * x] = rgba[4 * x + 1] = rgba[4 * x + 2] = v;
            rgba[4 * x + 3] = 1.0f;
        }
        return true;
    case HDR_RGBA:
        // The source row already has the layout of rgba. Its values are taken unscaled, so they
        // may lie above 1.
        std::memcpy(rgba.data(), row, size_t(w) * 4 * sizeof(float));
        return true;
    case HDR_MONO:
        for (uint32_t x = 0; x < w; ++x)
        {
            float v;
            std::memcpy(&v, row + size_t(x) * sizeof(float), sizeof(float));
            rgba[4 * x] = rgba[4 * x + 1] = rgba[4 * x + 2] = v;
            rgba[4 * x + 3] = 1.0f;
        }
        return true;
    default: return false;
    }
}

// The profile is recognised by its info text, so a linear profile with another text answers false,
// as does a missing buffer or profile.
bool bufferNeedsLinearColours(const VPBuffer* buffer, Zizuza::TonemapType tonemap)
{
    const ColorProfile* profile = buffer != nullptr ? buffer->GetColorProfile() : nullptr;
    return profile != nullptr && profile->GetInfo(0) == String("Linear Color Space") && tonemap != Zizuza::HDR_TONEMAP_LINEAR;
}

// ---------------------------------------------------------------------------------------------

cImageState::~cImageState()
{
    freeRenderImages();
    MultipassBitmap::Free(multiBitmap);
}

void cImageState::freeRenderImages()
{
    if (images.data != nullptr || images.size != 0)
        Zizuza::ApiRenderEngine::freeRenderImages(images);
    // Emptied so that a second call, or the destructor after an explicit call, has nothing left to
    // give back.
    images = {};
}

bool cImageState::storeAllRenderPasses(int includeBeauty, Zizuza::TonemapType tonemap, int subId, int withAlpha)
{
    // Fetched into an array of its own, so that a failed tonemapping leaves the earlier images in
    // place; the loop below then builds layers from those.
    Zizuza::ApiArray<Zizuza::ApiRenderImage> fresh;
    if (Zizuza::ApiRenderEngine::synchronousTonemapAllRenderPasses(tonemap, fresh))
    {
        // Must come before the assignment, which overwrites the only record of the old array.
        freeRenderImages();
        images = fresh;
    }
    const ColorProfile* profile = ColorProfile::GetDefaultLinearRGB();
    const Int32 base = multiBitmap != nullptr ? multiBitmap->GetLayerCount() : 0;
    // The test comes before the decrement, which keeps the unsigned index from wrapping: three
    // images give 2, 1, 0, an empty array none.
    for (size_t i = images.size; i-- > 0;)
    {
        Zizuza::ApiRenderImage image = images.data[i];
        // The last image of the array sets the bitmap's size, even when it is a beauty pass that
        // gets no layer. With nothing but a skipped beauty, the answer is therefore true and the
        // bitmap has no new layer.
        if (multiBitmap == nullptr)
        {
            multiBitmap = MultipassBitmap::Alloc(Int32(image.size.x), Int32(image.size.y), COLORMODE_ARGBf);
            if (multiBitmap == nullptr)
                break;
            multiBitmap->SetColorProfile(profile);
        }
        if (image.renderPassId != 0 || includeBeauty)
            storeRenderPass(multiBitmap, base + Int32(i), image.renderPassId, subId, image, profile, withAlpha);
    }
    return multiBitmap != nullptr;
}

BaseBitmap* cImageState::storeRenderPass(MultipassBitmap* bitmap, int, Zizuza::RenderPassId passId, int subId, Zizuza::ApiRenderImage& image,
                                         const ColorProfile* profile, int withAlpha)
{
    if (bitmap == nullptr)
        return nullptr;
    std::vector<float> source;
    // Row 0 is read as a probe before AddLayer, so that an image of unknown type or without a
    // buffer leaves no empty layer behind. An image of height 0 has no row to read and still gets
    // its layer.
    if (!renderImageRow(image, 0, source) && image.size.y > 0)
        return nullptr;
    MultipassBitmap* layer = bitmap->AddLayer(nullptr, COLORMODE_ARGBf);
    if (layer == nullptr)
        return nullptr;
    // The pass id and the sub-id set here are what getLayerBitmap searches by.
    layer->SetParameter(MPBTYPE_USERID, GeData(Int32(passId)));
    layer->SetParameter(MPBTYPE_NAME, GeData(getPassName(long(passId))));
    layer->SetParameter(MPBTYPE_SAVE, GeData(true));
    layer->SetParameter(MPBTYPE_USERSUBID, GeData(Int32(subId)));
    layer->SetColorProfile(profile);
    BaseBitmap* alpha = nullptr;
    if (withAlpha)
    {
        // A channel is added only when the layer has none of its own. If that fails too, the
        // colours are still written and the separate alpha is left out.
        alpha = layer->GetInternalChannel();
        if (alpha == nullptr)
            alpha = layer->AddChannel(true, false);
    }
    const Int32 w = std::min(Int32(image.size.x), layer->GetBw());
    const Int32 h = std::min(Int32(image.size.y), layer->GetBh());
    std::vector<float> argb(size_t(std::max(w, 0)) * 4);
    for (Int32 y = 0; y < h; ++y)
    {
        renderImageRow(image, uint32_t(y), source);
        for (Int32 x = 0; x < w; ++x)
        {
            const float* s = &source[size_t(x) * 4];
            float* d = &argb[size_t(x) * 4];
            // Alpha moves to the front for ARGB: (0.1, 0.2, 0.3, 1) is stored as (1, 0.1, 0.2,
            // 0.3).
            d[0] = s[3], d[1] = s[0], d[2] = s[1], d[3] = s[2];
        }
        // 16 is the step in bytes from pixel to pixel: four floats.
        layer->SetPixelCnt(0, y, w, reinterpret_cast<UChar*>(argb.data()), 16, COLORMODE_ARGBf, PIXELCNT_0);
        // The channel takes whole numbers and the fraction is cut off: 0.5 gives 127.5 and is
        // stored as 127.
        if (alpha != nullptr)
            for (Int32 x = 0; x < w; ++x)
                layer->SetAlphaPixel(alpha, x, y, Int32(source[size_t(x) * 4 + 3] * 255.0f));
    }
    return layer;
}

BaseBitmap* cImageState::getLayerBitmap(int passId, int subId)
{
    if (multiBitmap == nullptr)
        return nullptr;
    for (Int32 i = 0; i < multiBitmap->GetLayerCount(); ++i)
    {
        MultipassBitmap* layer = multiBitmap->GetLayerNum(i);
        if (layer == nullptr || layer->GetParameter(MPBTYPE_USERID).GetInt32() != passId)
            continue;
        // A sub-id of 0 accepts the first layer of the pass, whatever sub-id it was stored with.
        if (subId == 0 || layer->GetParameter(MPBTYPE_USERSUBID).GetInt32() == subId)
            return layer;
    }
    return nullptr;
}

bool cImageState::getRenderImage(Zizuza::ApiRenderImage& out, Zizuza::RenderPassId passId)
{
    for (size_t i = 0; i < images.size; ++i)
        if (images.data[i].renderPassId == passId)
        {
            // Copies the description, not the pixels: the buffer pointer is the one held in
            // images, so it must not be used after freeRenderImages. Without a match, out stays as
            // it was.
            out = images.data[i];
            return true;
        }
    return false;
}

bool cImageState::copyPassToVpBuffer(VPBuffer* buffer, Zizuza::RenderPassId passId, Zizuza::TonemapType tonemap, int opaque)
{
    if (buffer == nullptr)
        return false;
    Zizuza::ApiRenderImage image {};
    if (getRenderImage(image, passId))
    {
        // True tells that the pass was found; the copy itself reports nothing back.
        copyRenderImageToVPBuffer(buffer, image, tonemap, opaque);
        return true;
    }
    info(String("pass [") + getPassName(long(passId)) + String("] not found..."));
    return false;
}

void cImageState::copyRenderImageToVPBuffer(VPBuffer* buffer, Zizuza::ApiRenderImage image, Zizuza::TonemapType tonemap, int opaque)
{
    if (buffer == nullptr)
        return;
    const Int32 w = std::min(Int32(image.size.x), buffer->GetBw());
    const Int32 rows = std::min(Int32(image.size.y), buffer->GetBh());
    const Int32 cpp = std::max(1, buffer->GetCpp());
    const bool linear = bufferNeedsLinearColours(buffer, tonemap);
    std::vector<float> source;
    // Holds at least four floats per pixel and starts at zero. Channels past the fourth are not
    // written below, so a buffer of six channels gets 0 in its last two.
    std::vector<float> row(size_t(std::max({Int32(image.size.x), buffer->GetBw(), 1})) * size_t(std::max(cpp, 4)));
    for (Int32 y = 0; y < rows; ++y)
    {
        if (!renderImageRow(image, uint32_t(y), source))
            return;
        for (Int32 x = 0; x < w; ++x)
        {
            const float* s = &source[size_t(x) * 4];
            Vector64 c(s[0], s[1], s[2]);
            // Only the colour is transformed; alpha goes on as read, or as 1 with opaque.
            if (linear)
                c = TransformColor(c, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
            const float values[4] = {float(c.x), float(c.y), float(c.z), opaque ? 1.0f : s[3]};
            float* d = &row[size_t(x) * size_t(cpp)];
            // One channel keeps red alone, three keep the colour without alpha.
            for (Int32 k = 0; k < std::min(cpp, 4); ++k)
                d[k] = values[k];
        }
        buffer->SetLine(0, y, w, row.data(), 32, false);
    }
}

// ---------------------------------------------------------------------------------------------

int ImageManager::copyLVRenderBuffer(BaseBitmap* bitmap)
{
    Zizuza::ApiArray<Zizuza::ApiRenderImage> images;
    // A refusal returns without the free and unlock at the end; past this line every path must
    // reach both.
    if (!Zizuza::ApiRenderEngine::getAndLockAllRenderImages(images))
        return 0;
    int copied = 0;
    if (bitmap != nullptr && images.size > 0 && images.data[0].type == LDR_RGBA)
    {
        const Zizuza::ApiRenderImage& image = images.data[0];
        const Int32 w = Int32(image.size.x), h = Int32(image.size.y);
        if (bitmap->GetBw() != w || bitmap->GetBh() != h)
            bitmap->Init(w, h, 32);
        // The size is read again after Init, so the copy stays within what the bitmap really has.
        const Int32 cw = std::min(w, bitmap->GetBw());
        const Int32 ch = std::min(h, bitmap->GetBh());
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        // Rows are packed tightly here, since the engine's pitch may be larger than the width
        // times 4.
        for (Int32 y = 0; y < h; ++y)
            std::memcpy(&pixels[size_t(y) * size_t(w)], rowStart(image, uint32_t(y)), size_t(w) * 4);
        // Each step of 4 bytes gives three colour bytes and passes over the alpha.
        for (Int32 y = 0; y < ch; ++y)
            bitmap->SetPixelCnt(0, y, cw, reinterpret_cast<UChar*>(&pixels[size_t(y) * size_t(w)]), 4, COLORMODE_RGB, PIXELCNT_0);
        copied = 1;
    }
    else if (images.size > 0)
        info(String("live image of type ") + String::IntToString(Int32(images.data[0].type)) + String(" not copied"));
    // The array is given back while the lock is still held, whether or not anything was copied.
    Zizuza::ApiRenderEngine::freeRenderImages(images);
    Zizuza::ApiRenderEngine::unlockRenderImages();
    return copied;
}

/*
 * Keeps an image as three floats per pixel, top row first, whatever its depth; the depth sets the
 * integer scale and whether an alpha channel is made. Alpha sits in separate depth 8 bitmaps,
 * owned by channels_, that hold one float per pixel in plane_, and the internal one is always at
 * index 0. Init sizes the storage, blank or from a file read with FreeImage, and the pixel calls,
 * ScaleIt and Save work on it from there. Colour conversions and the shown picture follow at the
 * end.
 */
#include "BaseBitmap.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ColorProfile.h"
#include "HostFiles.h"
#include "HostIds.h"
#include "HostState.h"
#include "ImageWriters.h"
#include "MultipassBitmap.h"

namespace {

// Both limits apply: 32768 by 8192 is exactly 2^28 pixels and passes, while 32768 by 32768 keeps
// to the side limit but has four times too many pixels. At 12 bytes of colour per pixel the
// largest image takes 3 GiB before alpha.
constexpr Int64 kMaxSide = 32768;
constexpr Int64 kMaxPixels = Int64(1) << 28;

// Rounds to the nearest step instead of cutting off, so 0.5 becomes 127.5 and then 128.
UChar to8(Float32 v)
{
    return UChar(std::lround(HostClamp01(v) * 255.0f));
}

} // namespace

BaseBitmap* BaseBitmap::Alloc()
{
    return new BaseBitmap();
}

void BaseBitmap::Free(BaseBitmap*& bmp)
{
    delete bmp;
    bmp = nullptr;
}

BaseBitmap::~BaseBitmap() = default;

// Depths 24 and 32 are the integer kinds, 96 and 128 the float kinds, and 32 and 128 bring an
// internal alpha channel. The checks come before the first change, so refused arguments leave the
// old image as it was. On success the old channels are destroyed, and pointers to them must not be
// used again.
IMAGERESULT BaseBitmap::Init(Int32 x, Int32 y, Int32 depth, INITBITMAPFLAGS flags)
{
    if (x <= 0 || y <= 0 || (depth != 24 && depth != 32 && depth != 96 && depth != 128 && depth != 8))
        return IMAGERESULT_MISC_ERROR;
    if (x > kMaxSide || y > kMaxSide || Int64(x) * Int64(y) > kMaxPixels)
        return IMAGERESULT_OUTOFMEMORY;
    width_ = x;
    height_ = y;
    depth_ = depth;
    rgb_.assign(size_t(x) * size_t(y) * 3, 0.0f);
    channels_.clear();
    // Has to be reset before AddChannel, which would otherwise take the internal channel as
    // present and read index 0 of the emptied list.
    internalChannel_ = false;
    if (depth == 32 || depth == 128)
        AddChannel(true, false);
    changed();
    return IMAGERESULT_OK;
}

IMAGERESULT BaseBitmap::Init(const Filename& name, Int32 frame, Bool* ismovie)
{
    if (ismovie)
        *ismovie = false;
    HostEnsureFreeImage();
    const std::string path = name.GetString().GetStdString();
    // The file's content decides the format first; the extension is only asked when the content is
    // not recognised.
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFIFFromFilename(path.c_str());
    // Tested before the format result is judged, so a missing file is reported as missing and not
    // as a wrong type.
    if (!GeFExist(name))
        return IMAGERESULT_NOTEXISTING;
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
        return IMAGERESULT_WRONGTYPE;
    // The header first: sizes are checked before the pixels are allocated.
    FIBITMAP* header = FreeImage_Load(fif, path.c_str(), FIF_LOAD_NOPIXELS);
    if (header == nullptr)
        return IMAGERESULT_FILESTRUCTURE;
    const Int64 w = FreeImage_GetWidth(header), h = FreeImage_GetHeight(header);
    FreeImage_Unload(header);
    if (w <= 0 || h <= 0)
        return IMAGERESULT_FILESTRUCTURE;
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        return IMAGERESULT_OUTOFMEMORY;
    FIBITMAP* src = FreeImage_Load(fif, path.c_str(), 0);
    if (src == nullptr)
        return IMAGERESULT_FILESTRUCTURE;
    // A 32 bit image counts as having alpha even if FreeImage does not call it transparent.
    const bool alpha = FreeImage_IsTransparent(src) || FreeImage_GetBPP(src) == 32 || FreeImage_GetImageType(src) == FIT_RGBAF ||
                       FreeImage_GetImageType(src) == FIT_RGBA16;
    const bool floats = FreeImage_GetImageType(src) == FIT_RGBF || FreeImage_GetImageType(src) == FIT_RGBAF;
    // One common float layout lets the copy loop below handle a single pixel type, whatever the
    // file held.
    FIBITMAP* rgba = FreeImage_ConvertToRGBAF(src);
    FreeImage_Unload(src);
    if (rgba == nullptr)
        return IMAGERESULT_FILESTRUCTURE;
    // Only float sources get a float depth: a 16 bit integer image with alpha becomes depth 32,
    // though its values are still stored as floats.
    const IMAGERESULT r = Init(Int32(w), Int32(h), floats ? (alpha ? 128 : 96) : (alpha ? 32 : 24));
    if (r == IMAGERESULT_OK)
    {
        // Null for depths 24 and 96, in which case the loop drops the source alpha.
        BaseBitmap* a = GetInternalChannel();
        for (Int32 y = 0; y < height_; ++y)
        {
            // FreeImage keeps the bottom row first.
            const FIRGBAF* row = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(rgba, unsigned(height_ - 1 - y)));
            for (Int32 x = 0; x < width_; ++x)
            {
                Float32* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
                p[0] = row[x].red;
                p[1] = row[x].green;
                p[2] = row[x].blue;
                if (a)
                    a->plane_[size_t(y) * size_t(width_) + size_t(x)] = row[x].alpha;
            }
        }
    }
    // Reached when Init fails too, so the converted image is freed on both paths.
    FreeImage_Unload(rgba);
    return r;
}

BaseBitmap* BaseBitmap::GetClone() const
{
    BaseBitmap* b = new BaseBitmap();
    CopyTo(b);
    return b;
}

// Replaces everything dst held, so pointers to its old channels become invalid. Channels are
// copied through GetClone, which comes back here for each of them, and their order is kept so that
// the internal one stays at index 0.
Bool BaseBitmap::CopyTo(BaseBitmap* dst) const
{
    if (dst == nullptr || dst == this)
        return false;
    dst->width_ = width_;
    dst->height_ = height_;
    dst->depth_ = depth_;
    dst->rgb_ = rgb_;
    dst->plane_ = plane_;
    dst->internalChannel_ = internalChannel_;
    dst->profile_ = profile_;
    dst->channels_.clear();
    for (const auto& c : channels_)
        dst->channels_.emplace_back(c->GetClone());
    dst->changed();
    return true;
}

// Takes values in the integer range given by scaleMax and stores them as 0 to 1. Alpha channels
// are left alone.
void BaseBitmap::Clear(Int32 r, Int32 g, Int32 b)
{
    const Float32 m = scaleMax();
    for (size_t i = 0; i + 2 < rgb_.size(); i += 3)
    {
        rgb_[i] = HostClamp01(Float32(r) / m);
        rgb_[i + 1] = HostClamp01(Float32(g) / m);
        rgb_[i + 2] = HostClamp01(Float32(b) / m);
    }
    changed();
}

namespace {

// One value of a plane of w by h values at the source position (sx, sy) in pixel units, pixel
// centres at whole numbers plus a half; positions outside take the nearest edge.
Float32 samplePlane(const std::vector<Float32>& plane, Int32 w, Int32 h, Int32 stride, Int32 offset, Float sx, Float sy, bool bilinear)
{
    const auto at = [&](Int32 x, Int32 y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return plane[(size_t(y) * size_t(w) + size_t(x)) * size_t(stride) + size_t(offset)];
    };
    if (!bilinear)
        return at(Int32(std::floor(sx)), Int32(std::floor(sy)));
    // Moves to a grid where pixel centres are whole numbers. For sx = 1.25, fx is 0.75, so the
    // result is a quarter of pixel 0 and three quarters of pixel 1. For sx = 0.25, x0 is -1, and
    // both neighbours clamp to pixel 0, which gives the plain edge value.
    const Float fx = sx - 0.5, fy = sy - 0.5;
    const Int32 x0 = Int32(std::floor(fx)), y0 = Int32(std::floor(fy));
    const Float32 tx = Float32(fx - x0), ty = Float32(fy - y0);
    const Float32 top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
    const Float32 bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

} // namespace

// The size already set on dst decides the scale, so dst has to be initialised first. An empty
// source paints dst black with zero alpha.
void BaseBitmap::ScaleIt(BaseBitmap* dst, Int32 intens, Bool sample, Bool) const
{
    if (dst == nullptr || dst == this || dst->width_ <= 0 || dst->height_ <= 0)
        return;
    BaseBitmap* dstAlpha = dst->GetChannelNum(0);
    const BaseBitmap* srcAlpha = GetChannelNum(0);
    const bool empty = width_ <= 0 || height_ <= 0;
    // An intens of 256 leaves colours unchanged and 128 halves them; alpha is not scaled by it.
    const Float32 gain = Float32(intens) / 256.0f;
    // Integer depths are cut at 1, while float depths keep highlights above it. Negative results
    // become 0 in both.
    const Float32 top = dst->depth_ <= 32 ? 1.0f : std::numeric_limits<Float32>::max();
    for (Int32 y = 0; y < dst->height_; ++y)
        for (Int32 x = 0; x < dst->width_; ++x)
        {
            const size_t i = size_t(y) * size_t(dst->width_) + size_t(x);
            // Maps pixel centre to pixel centre. Going from 4 columns to 2, x = 0 gives sx = 1.0,
            // and bilinear sampling there averages source columns 0 and 1 evenly.
            const Float sx = (x + 0.5) * Float(width_) / Float(dst->width_);
            const Float sy = (y + 0.5) * Float(height_) / Float(dst->height_);
            for (Int32 c = 0; c < 3; ++c)
                dst->rgb_[i * 3 + size_t(c)] = empty ? 0.0f : std::clamp(samplePlane(rgb_, width_, height_, 3, c, sx, sy, sample) * gain, 0.0f, top);
            // A source without a channel counts as opaque. A destination channel whose plane does
            // not fit the bitmap's size is skipped, as index i could run past its end.
            if (dstAlpha != nullptr && dstAlpha->plane_.size() == size_t(dst->width_) * size_t(dst->height_))
                dstAlpha->plane_[i] = empty ? 0.0f : (srcAlpha ? samplePlane(srcAlpha->plane_, width_, height_, 1, 0, sx, sy, sample) : 1.0f);
        }
    dst->changed();
}

// Positions outside the image read as black. Stored values beyond 0 to 1 are clamped here, so
// float highlights do not overflow the integers.
void BaseBitmap::GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const
{
    Float32 p[3] = {0, 0, 0};
    if (inside(x, y))
        HostGet(x, y, p);
    const Float32 m = scaleMax();
    *r = UInt16(std::lround(HostClamp01(p[0]) * m));
    *g = UInt16(std::lround(HostClamp01(p[1]) * m));
    *b = UInt16(std::lround(HostClamp01(p[2]) * m));
}

void BaseBitmap::SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b)
{
    if (!inside(x, y))
        return;
    const Float32 m = scaleMax();
    Float32* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
    p[0] = HostClamp01(Float32(r) / m);
    p[1] = HostClamp01(Float32(g) / m);
    p[2] = HostClamp01(Float32(b) / m);
    changed();
}

void BaseBitmap::HostGet(Int32 x, Int32 y, Float32* rgb) const
{
    if (!inside(x, y))
    {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    const Float32* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
    rgb[0] = p[0];
    rgb[1] = p[1];
    rgb[2] = p[2];
}

// A missing channel, a position outside, or a plane of another size reads as fully opaque, so
// callers need no special case for images without alpha.
Float32 BaseBitmap::HostAlpha(const BaseBitmap* channel, Int32 x, Int32 y) const
{
    if (channel == nullptr || !inside(x, y) || channel->plane_.size() != size_t(width_) * size_t(height_))
        return 1.0f;
    return channel->plane_[size_t(y) * size_t(width_) + size_t(x)];
}

// Keeps one derived copy and builds it again only when the key differs. The lock is held while
// make runs, so concurrent callers build it once, but make must not call this on the same bitmap
// or it would lock the mutex twice. A caller's shared pointer keeps an older copy alive after it
// has been replaced here.
std::shared_ptr<void> BaseBitmap::HostDrawnCopy(const std::function<std::shared_ptr<void>()>& make) const
{
    const BaseBitmap* alpha = GetInternalChannel();
    // The channel's address catches an alpha that was added or swapped, and its own revision
    // catches edits made directly on it.
    const UInt64 key[3] = {revision_, UInt64(reinterpret_cast<uintptr_t>(alpha)), alpha != nullptr ? alpha->revision_ : 0};
    std::lock_guard<std::mutex> lock(drawnLock_);
    if (drawn_ == nullptr || !std::equal(key, key + 3, drawnKey_))
    {
        drawn_ = make();
        std::copy(key, key + 3, drawnKey_);
    }
    return drawn_;
}

const Float32* BaseBitmap::HostRow(Int32 y) const
{
    return y >= 0 && y < height_ && width_ > 0 ? &rgb_[size_t(y) * size_t(width_) * 3] : nullptr;
}

// Returns null where HostAlpha would answer 1, so the caller has to supply the opaque value
// itself.
const Float32* BaseBitmap::HostAlphaRow(const BaseBitmap* channel, Int32 y) const
{
    if (channel == nullptr || y < 0 || y >= height_ || width_ <= 0 || channel->plane_.size() != size_t(width_) * size_t(height_))
        return nullptr;
    return &channel->plane_[size_t(y) * size_t(width_)];
}

Bool BaseBitmap::GetPixelCnt(Int32 x, Int32 y, Int32 cnt, UChar* buffer, Int32 inc, COLORMODE dstmode, PIXELCNT flags, ColorProfileConvert* conversion) const
{
    // The whole run must lie within one row. The sum is taken in 64 bits so that a huge cnt cannot
    // wrap around and pass.
    if (buffer == nullptr || cnt < 0 || !inside(x, y) || Int64(x) + cnt > width_)
        return false;
    const BaseBitmap* a = GetInternalChannel();
    for (Int32 i = 0; i < cnt; ++i)
    {
        Float32 p[3];
        HostGet(x + i, y, p);
        // Converts the float colour before it is rounded to 8 bits, and leaves alpha out of the
        // conversion.
        if (conversion)
            conversion->HostApply(p);
        const Float32 alpha = HostAlpha(a, x + i, y);
        // inc is the step in bytes from one pixel to the next, so pixels may be spaced wider than
        // their own 3, 4, 12 or 16 bytes.
        UChar* out = buffer + size_t(i) * size_t(inc);
        switch (dstmode)
        {
        case COLORMODE_RGB: out[0] = to8(p[0]), out[1] = to8(p[1]), out[2] = to8(p[2]); break;
        case COLORMODE_ARGB: out[0] = to8(alpha), out[1] = to8(p[0]), out[2] = to8(p[1]), out[3] = to8(p[2]); break;
        // Copied bytewise because a byte buffer need not be aligned for floats.
        case COLORMODE_RGBf: std::memcpy(out, p, 12); break;
        case COLORMODE_ARGBf:
        {
            const Float32 q[4] = {alpha, p[0], p[1], p[2]};
            std::memcpy(out, q, 16);
            break;
        }
        // An unsupported mode fails at the first pixel, before anything is written; with cnt 0 the
        // loop never gets here and the call succeeds.
        default: return false;
        }
    }
    return true;
}

Bool BaseBitmap::SetPixelCnt(Int32 x, Int32 y, Int32 cnt, UChar* buffer, Int32 inc, COLORMODE srcmode, PIXELCNT flags)
{
    if (buffer == nullptr || cnt < 0 || !inside(x, y) || Int64(x) + cnt > width_)
        return false;
    BaseBitmap* a = GetInternalChannel();
    for (Int32 i = 0; i < cnt; ++i)
    {
        const UChar* in = buffer + size_t(i) * size_t(inc);
        Float32 p[3];
        Float32 alpha = 1.0f;
        switch (srcmode)
        {
        case COLORMODE_RGB: p[0] = in[0] / 255.0f, p[1] = in[1] / 255.0f, p[2] = in[2] / 255.0f; break;
        case COLORMODE_ARGB: alpha = in[0] / 255.0f, p[0] = in[1] / 255.0f, p[1] = in[2] / 255.0f, p[2] = in[3] / 255.0f; break;
        case COLORMODE_RGBf: std::memcpy(p, in, 12); break;
        case COLORMODE_ARGBf:
        {
            Float32 q[4];
            std::memcpy(q, in, 16);
            alpha = q[0], p[0] = q[1], p[1] = q[2], p[2] = q[3];
            break;
        }
        default: return false;
        }
        Float32* dst = &rgb_[(size_t(y) * size_t(width_) + size_t(x + i)) * 3];
        dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
        // Modes without alpha leave the stored alpha as it was instead of making it opaque.
        if (a && (srcmode == COLORMODE_ARGB || srcmode == COLORMODE_ARGBf))
            a->plane_[size_t(y) * size_t(width_) + size_t(x + i)] = alpha;
    }
    changed();
    return true;
}

// The bitmap owns the channel and the caller gets a borrowed pointer. Asking again for an internal
// channel returns the existing one with its values. New channels start opaque.
BaseBitmap* BaseBitmap::AddChannel(Bool internal, Bool straight)
{
    if (internal && internalChannel_)
        return channels_[0].get();
    auto c = std::unique_ptr<BaseBitmap>(new BaseBitmap());
    c->width_ = width_;
    c->height_ = height_;
    c->depth_ = 8;
    c->plane_.assign(size_t(width_) * size_t(height_), 1.0f);
    BaseBitmap* made = c.get();
    if (internal)
    {
        // Goes in front to hold index 0, which raises the number of each channel already there by
        // one. Pointers to those channels stay valid, as only their owning pointers move.
        channels_.insert(channels_.begin(), std::move(c));
        internalChannel_ = true;
    }
    else
        channels_.push_back(std::move(c));
    return made;
}

BaseBitmap* BaseBitmap::GetInternalChannel() const
{
    return internalChannel_ ? channels_[0].get() : nullptr;
}

BaseBitmap* BaseBitmap::GetChannelNum(Int32 num) const
{
    return num >= 0 && num < GetChannelCount() ? channels_[size_t(num)].get() : nullptr;
}

// Gives 0 for a null channel or a position outside, unlike HostAlpha, which treats both as opaque.
void BaseBitmap::GetAlphaPixel(BaseBitmap* channel, Int32 x, Int32 y, UInt16* val) const
{
    *val = inside(x, y) && channel ? UInt16(std::lround(HostClamp01(HostAlpha(channel, x, y)) * 255.0f)) : 0;
}

Bool BaseBitmap::SetAlphaPixel(BaseBitmap* channel, Int32 x, Int32 y, Int32 val)
{
    if (channel == nullptr || !inside(x, y) || channel->plane_.size() != size_t(width_) * size_t(height_))
        return false;
    channel->plane_[size_t(y) * size_t(width_) + size_t(x)] = HostClamp01(Float32(val) / 255.0f);
    changed();
    return true;
}

IMAGERESULT BaseBitmap::Save(const Filename& name, Int32 format, BaseContainer* data, SAVEBIT savebits) const
{
    if (!HostImageFormatKnown(format))
        return IMAGERESULT_WRONGTYPE;
    if (width_ <= 0 || height_ <= 0)
        return IMAGERESULT_MISC_ERROR;
    if (!HostFiles::writeAllowed(name, "Saving an image"))
        return IMAGERESULT_FILEERROR;
    ImageSaveRequest request;
    request.alpha = (savebits & SAVEBIT_ALPHA) != 0;
    // The 32 bit flag wins if both are set, and 8 bits is the fallback.
    request.bits = (savebits & SAVEBIT_32BITCHANNELS) ? 32 : ((savebits & SAVEBIT_16BITCHANNELS) ? 16 : 8);
    request.composite = this;
    const auto* layered = dynamic_cast<const MultipassBitmap*>(this);
    // Layers are written only if the bitmap is a multipass one, the caller asks for them and the
    // format can hold them; otherwise, or if no layer is to be saved, the bitmap goes out as a
    // single unnamed layer.
    if (layered && (savebits & SAVEBIT_MULTILAYER) && HostImageFormatLayered(format))
    {
        std::vector<std::pair<const BaseBitmap*, String>> saved;
        layered->HostSavedLayers(saved);
        for (const auto& l : saved)
            request.layers.push_back(ImageLayer {l.first, l.second.GetStdString()});
        request.layered = !request.layers.empty();
    }
    if (request.layers.empty())
        request.layers.push_back(ImageLayer {this, std::string()});
    // EXR options: {0: {0: compression, 1: half floats}}.
    request.exrHalf = request.bits < 32;
    if (const BaseContainer* options = data ? data->GetContainerInstance(0) : nullptr)
    {
        // The value already in the request serves as the default, so a container may set one
        // option and leave the other.
        request.exrCompression = options->GetInt32(0, request.exrCompression);
        request.exrHalf = options->GetBool(1, request.exrHalf);
    }
    // Through a temporary file, so a failed save leaves no half image and keeps an old one.
    const std::string path = name.GetString().GetStdString();
    const std::string temp = path + ".tmp-save";
    std::string why;
    const IMAGERESULT r = WriteImageFile(format, temp, request, &why);
    // The rename is tried only after a complete write. The temporary file sits beside the target,
    // so the rename stays within one folder.
    if (r != IMAGERESULT_OK || std::rename(temp.c_str(), path.c_str()) != 0)
    {
        std::remove(temp.c_str());
        // A failed rename leaves why empty, hence the general text.
        HostState::get().console("Saving the image " + path + " failed: " + (why.empty() ? std::string("cannot write the file") : why));
        return r != IMAGERESULT_OK ? r : IMAGERESULT_FILEERROR;
    }
    return IMAGERESULT_OK;
}

Bool BaseBitmap::SetColorProfile(const ColorProfile* profile)
{
    profile_ = profile;
    return true;
}

// Stores the floats unclamped, unlike SetPixel, so values above 1 survive.
void BaseBitmap::HostSet(Int32 x, Int32 y, const Float32* rgb)
{
    if (!inside(x, y))
        return;
    Float32* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
    p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2];
    changed();
}

AutoBitmap::AutoBitmap(const String& name, Float scale)
{
    bmp_ = BaseBitmap::Alloc();
    // Free also sets bmp_ to null, so a picture that fails to load leaves the holder empty.
    if (bmp_->Init(HostState::get().pluginFolder + Filename("res") + Filename(name)) != IMAGERESULT_OK)
        BaseBitmap::Free(bmp_);
}

AutoBitmap::~AutoBitmap()
{
    BaseBitmap::Free(bmp_);
}

namespace {
// A straight piece near zero and a power curve above it. The limits of the two functions match:
// 0.04045 / 12.92 is about 0.0031308, where linearToSrgb switches over.
Float srgbToLinear(Float v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Float linearToSrgb(Float v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// Applies one curve to the three components. Mirroring matters because pow with a negative base
// and a fractional exponent gives NaN.
Vector64 each(const Vector64& v, Float (*f)(Float))
{
    // Negative values keep their sign, so the curve stays monotonic and defined everywhere.
    const auto g = [f](Float x) { return x < 0.0 ? -f(-x) : f(x); };
    return Vector64(g(v.x), g(v.y), g(v.z));
}
} // namespace

Vector64 TransformColor(const Vector64& input, COLORSPACETRANSFORMATION t)
{
    switch (t)
    {
    case COLORSPACETRANSFORMATION_LINEAR_TO_SRGB:
    case COLORSPACETRANSFORMATION_LINEAR_TO_VIEW: return each(input, linearToSrgb);
    case COLORSPACETRANSFORMATION_SRGB_TO_LINEAR: return each(input, srgbToLinear);
    default: return input;
    }
}

// Hue runs from 0 to 1 in six sectors, counted from the largest component. For (1, 0, 0.5) h is
// -0.5, then about -0.083 after the division, and adding 1 gives 0.917. Greys have no span and get
// hue 0, and black skips the division for saturation.
Vector64 RGBToHSV(const Vector64& c)
{
    const Float hi = std::max({c.x, c.y, c.z}), lo = std::min({c.x, c.y, c.z}), span = hi - lo;
    Float h = 0.0;
    if (span > 0.0)
    {
        if (hi == c.x)
            h = (c.y - c.z) / span;
        else if (hi == c.y)
            h = 2.0 + (c.z - c.x) / span;
        else
            h = 4.0 + (c.x - c.y) / span;
        h /= 6.0;
        if (h < 0.0)
            h += 1.0;
    }
    return Vector64(h, hi > 0.0 ? span / hi : 0.0, hi);
}

Vector64 HSVToRGB(const Vector64& c)
{
    const Float s = c.y, v = c.z;
    // Greys need no hue, and a hue that is not finite must not reach the conversion to an integer
    // below.
    if (!std::isfinite(c.x) || s <= 0.0)
        return Vector64(v, v, v);
    // Whole turns are dropped: hue 1.25 becomes 0.25 and then 1.5, so sector 1 with f = 0.5, and
    // full saturation and value give (0.5, 1, 0).
    const Float h = (c.x - std::floor(c.x)) * 6.0;
    // A tiny negative hue can round up to a full 6.0; the cap puts it in sector 5 with f = 1,
    // which gives the same colour as hue 0.
    const Int32 sector = std::min(5, Int32(h));
    const Float f = h - sector, p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    switch (sector)
    {
    case 0: return Vector64(v, t, p);
    case 1: return Vector64(q, v, p);
    case 2: return Vector64(p, v, t);
    case 3: return Vector64(p, q, v);
    case 4: return Vector64(t, p, v);
    default: return Vector64(v, p, q);
    }
}

Bool ShowBitmap(const BaseBitmap* bm)
{
    if (bm == nullptr || !HostState::get().requireMainThread("ShowBitmap"))
        return false;
    // Keeps a copy of its own, so the caller may change or free bm afterwards.
    HostState::get().shownPicture = std::shared_ptr<BaseBitmap>(bm->GetClone(), [](BaseBitmap* b) { BaseBitmap::Free(b); });
    HostState::get().record("ShowBitmap", {bm->GetBw(), bm->GetBh()});
    return true;
}

// The pointer is borrowed from the host state and can dangle once another picture is shown; it is
// null if none has been.
const BaseBitmap* HostShownBitmap()
{
    return HostState::get().shownPicture.get();
}

// Host bitmaps: RGB pixels with optional alpha channels, loaded and saved through FreeImage.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Filename.h"

class BaseContainer;

// Pixel layouts of GetPixelCnt / SetPixelCnt (stand-in choice of the values the plug-in
// names): 8-bit RGB, 8-bit ARGB, float RGB, float ARGB.
enum COLORMODE : Int32 { COLORMODE_RGB = 4, COLORMODE_ARGB = 5, COLORMODE_RGBf = 36, COLORMODE_ARGBf = 37 };
enum PIXELCNT : Int32 { PIXELCNT_0 = 0 };
enum INITBITMAPFLAGS : Int32 { INITBITMAPFLAGS_0 = 0 };

class ColorProfile;
class ColorProfileConvert;

class BaseBitmap
{
public:
    static BaseBitmap* Alloc();
    static void Free(BaseBitmap*& bmp);
    virtual ~BaseBitmap();
    BaseBitmap(const BaseBitmap&) = delete;
    BaseBitmap& operator=(const BaseBitmap&) = delete;

    // depth: 24 or 32 (8 bits a channel), 96 or 128 (floats). Sizes beyond 32768 a side or
    // 2^28 pixels are refused as out of memory.
    IMAGERESULT Init(Int32 x, Int32 y, Int32 depth = 24, INITBITMAPFLAGS flags = INITBITMAPFLAGS_0);
    IMAGERESULT Init(const Filename& name, Int32 frame = -1, Bool* ismovie = nullptr);
    Int32 GetBw() const { return width_; }
    Int32 GetBh() const { return height_; }
    Int32 GetBt() const { return depth_; }
    BaseBitmap* GetClone() const;
    Bool CopyTo(BaseBitmap* dst) const;
    void Clear(Int32 r, Int32 g, Int32 b);
    // Scales this image over the whole of dst, its colours times intens / 256: bilinear with
    // sample, else the nearest pixel. Stand-in choice: the image fills dst whatever the
    // proportions (nprop is taken and not used), dst's first alpha channel takes this image's
    // first one (opaque without), and an empty image leaves dst black and transparent.
    void ScaleIt(BaseBitmap* dst, Int32 intens, Bool sample, Bool nprop) const;

    // 8-bit values for 8-bit bitmaps, else 0..65535; outside the bitmap reads 0, writes nothing.
    void GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const;
    void SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b);
    Bool GetPixelCnt(Int32 x, Int32 y, Int32 cnt, UChar* buffer, Int32 inc, COLORMODE dstmode, PIXELCNT flags, ColorProfileConvert* conversion = nullptr) const;
    Bool SetPixelCnt(Int32 x, Int32 y, Int32 cnt, UChar* buffer, Int32 inc, COLORMODE srcmode, PIXELCNT flags);

    // Alpha channels are bitmaps of the parent; the internal one is the image's own alpha.
    BaseBitmap* AddChannel(Bool internal, Bool straight);
    BaseBitmap* GetInternalChannel() const;
    Int32 GetChannelCount() const { return Int32(channels_.size()); }
    BaseBitmap* GetChannelNum(Int32 num) const;
    void GetAlphaPixel(BaseBitmap* channel, Int32 x, Int32 y, UInt16* val) const;
    Bool SetAlphaPixel(BaseBitmap* channel, Int32 x, Int32 y, Int32 val);

    // PNG, JPEG, TGA and TIFF (FreeImage), EXR (OpenEXR), PSD and PSB (ImageWriters.h), with
    // the internal alpha when savebits asks for it and the channel depth it asks for where the
    // format has it; other formats answer IMAGERESULT_WRONGTYPE. Inside the sandbox only; a
    // failed save answers an error result and leaves no file behind.
    IMAGERESULT Save(const Filename& name, Int32 format, BaseContainer* data, SAVEBIT savebits) const;

    // The profile the pixels are in; a bitmap starts without one (read as sRGB).
    Bool SetColorProfile(const ColorProfile* profile);
    const ColorProfile* GetColorProfile() const { return profile_; }

    Int32 GetDirty() const { return dirty_; }
    void SetDirty() { changed(); }

    // Host side: the pixel as floats (0..1 for 8-bit bitmaps), and writing one; outside the
    // bitmap nothing is written.
    void HostGet(Int32 x, Int32 y, Float32* rgb) const;
    Float32 HostAlpha(const BaseBitmap* channel, Int32 x, Int32 y) const;
    void HostSet(Int32 x, Int32 y, const Float32* rgb);
    // Host side: row y's pixels, three floats each, and the channel's row y, one float each
    // (null where HostAlpha reads 1: no channel or no plane of the image's size); null outside.
    const Float32* HostRow(Int32 y) const;
    const Float32* HostAlphaRow(const BaseBitmap* channel, Int32 y) const;
    // Host side: what the drawing made of the pixels and the internal alpha (its own image of
    // them), kept with the bitmap and made again by make once either has changed since. Any
    // thread.
    std::shared_ptr<void> HostDrawnCopy(const std::function<std::shared_ptr<void>()>& make) const;

protected:
    BaseBitmap() = default;

private:
    bool inside(Int32 x, Int32 y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Every change of the pixels, a channel's values or the size counts.
    void changed()
    {
        ++dirty_;
        ++revision_;
    }
    Float32 scaleMax() const { return depth_ <= 32 ? 255.0f : 65535.0f; }

    Int32 width_ = 0, height_ = 0, depth_ = 24;
    std::vector<Float32> rgb_;       // 3 per pixel, 0..1
    std::vector<Float32> plane_;     // a channel's values, 0..1
    std::vector<std::unique_ptr<BaseBitmap>> channels_;
    bool internalChannel_ = false;   // channels_[0] is the image's own alpha
    Int32 dirty_ = 0;
    UInt64 revision_ = 0;
    const ColorProfile* profile_ = nullptr;
    mutable std::mutex drawnLock_;
    mutable std::shared_ptr<void> drawn_;
    mutable UInt64 drawnKey_[3] = {0, 0, 0};
};

// A bitmap loaded from the plug-in's "res" folder, freed with the holder.
class AutoBitmap
{
public:
    explicit AutoBitmap(const String& name, Float scale = 1.0);
    ~AutoBitmap();
    operator BaseBitmap*() const { return bmp_; }

private:
    BaseBitmap* bmp_ = nullptr;
};

// Host colour transformations of a colour (sRGB is the IEC 61966-2-1 curve; the view is sRGB).
Vector64 TransformColor(const Vector64& input, COLORSPACETRANSFORMATION colortransformation);
// RGB to hue, saturation and value, each 0..1 (a grey has hue and saturation 0), and back; the
// hue wraps around, saturation and value are taken as they are.
Vector64 RGBToHSV(const Vector64& color);
Vector64 HSVToRGB(const Vector64& color);

// The host's picture viewer. Stand-in choice: nothing is shown; the picture is recorded
// ("ShowBitmap": width, height) and a copy kept for the session to look at. False for null.
Bool ShowBitmap(const BaseBitmap* bm);
// Host side: the last picture shown, null before any.
const BaseBitmap* HostShownBitmap();

// Colour profiles of bitmaps and render buffers. The host knows two: sRGB and linear RGB; a
// conversion between them applies the sRGB curve (IEC 61966-2-1) one way or the other.
#pragma once

#include "BaseBitmap.h"

enum : Int32 { COLORPROFILEINFO_DESCRIPTION = 0 };

class ColorProfile
{
public:
    static const ColorProfile* GetDefaultSRGB();
    static const ColorProfile* GetDefaultLinearRGB();
    // Kind 0: the description, "sRGB IEC61966-2.1" or "Linear Color Space"; other kinds: empty.
    String GetInfo(Int32 info) const;
    Bool IsLinear() const { return linear_; }

private:
    explicit ColorProfile(bool linear) : linear_(linear) {}
    bool linear_;
};

class ColorProfileConvert
{
public:
    static ColorProfileConvert* Alloc() { return new ColorProfileConvert(); }
    static void Free(ColorProfileConvert*& c)
    {
        delete c;
        c = nullptr;
    }
    // Only RGB modes convert; a null profile counts as sRGB. The byte order switch is not
    // taken (stand-in choice: the host's buffers are always red first).
    Bool PrepareTransform(COLORMODE srccolormode, const ColorProfile* srcprofile, COLORMODE dstcolormode, const ColorProfile* dstprofile, Bool bgr);
    // Host side: converts one colour from the source profile into the target profile.
    void HostApply(Float32* rgb) const;

private:
    ColorProfileConvert() = default;
    Int32 direction_ = 0;  // 0 none, 1 sRGB to linear, -1 linear to sRGB
};

/*
 * Hands out the two shared profiles and converts colours between them. PrepareTransform reduces a
 * pair of profiles to a direction, which HostApply then follows; until it is called, colours pass
 * through unchanged.
 */
#include "ColorProfile.h"

const ColorProfile* ColorProfile::GetDefaultSRGB()
{
    static const ColorProfile profile(false);
    return &profile;
}

const ColorProfile* ColorProfile::GetDefaultLinearRGB()
{
    static const ColorProfile profile(true);
    return &profile;
}

String ColorProfile::GetInfo(Int32 info) const
{
    if (info != COLORPROFILEINFO_DESCRIPTION)
        return String();
    return String(linear_ ? "Linear Color Space" : "sRGB IEC61966-2.1");
}

Bool ColorProfileConvert::PrepareTransform(COLORMODE srccolormode, const ColorProfile* srcprofile, COLORMODE dstcolormode,
                                           const ColorProfile* dstprofile, Bool bgr)
{
    const bool srcLinear = srcprofile && srcprofile->IsLinear();
    const bool dstLinear = dstprofile && dstprofile->IsLinear();
    // A null source and a linear destination make srcLinear false and dstLinear true, which gives
    // 1; two profiles of the same kind give 0.
    direction_ = srcLinear == dstLinear ? 0 : (dstLinear ? 1 : -1);
    return true;
}

void ColorProfileConvert::HostApply(Float32* rgb) const
{
    if (direction_ == 0)
        return;
    const Vector64 v = TransformColor(Vector64(rgb[0], rgb[1], rgb[2]),
                                      direction_ > 0 ? COLORSPACETRANSFORMATION_SRGB_TO_LINEAR : COLORSPACETRANSFORMATION_LINEAR_TO_SRGB);
    rgb[0] = Float32(v.x), rgb[1] = Float32(v.y), rgb[2] = Float32(v.z);
}

/*
 * Converts float colours to and from byte, JUCE and HSV forms. Colours bound for JUCE pass through
 * two byte helpers, one truncating and one applying a power and rounding, while toIntBytes goes
 * around them and keeps out-of-range values. For channels in 0 to 1, toHsv and hsvToRgb undo each
 * other, up to float rounding.
 */
#include "ColorRGBA.h"

#include <algorithm>
#include <cmath>

#include <juce_graphics/juce_graphics.h>

#include "FloatConversion.h"

namespace
{
uint8_t colorTruncatedByte(float channel)
{
    return clampToByte(double(channel * 255.0f));
}

// Rounds half up after the power: 0.5 with exponent 1 gives 127.5 + 0.5, so 128, where truncation
// gives 127.
uint8_t colorGammaByte(float channel, float exponent)
{
    return clampToByte(std::floor(std::pow(double(channel), double(exponent)) * 255.0 + 0.5));
}
} // namespace

ColorRGBA::ColorRGBA(const juce::Colour& colour)
    : r(colour.getFloatRed()), g(colour.getFloatGreen()), b(colour.getFloatBlue()), a(colour.getFloatAlpha())
{
}

ColorRGBA ColorRGBA::fromBytes(const Zizuza::Vec4<int>& bytes)
{
    return ColorRGBA(bytes.x / 255.0f, bytes.y / 255.0f, bytes.z / 255.0f, bytes.w / 255.0f);
}

ColorRGBA ColorRGBA::fromHsv(float hue, float saturation, float value, float alpha)
{
    return hsvToRgb(hue, saturation, value, alpha);
}

ColorRGBA hsvToRgb(float hue, float saturation, float value, float alpha)
{
    const float h6 = hue * 6.0f;
    float base[3];
    // Hue is not wrapped: 1.0 makes h6 6, and the default case then gives blue 6 - 6 = 0, pure
    // red.
    switch (truncateToInt(h6))
    {
        case 0: base[0] = 1.0f; base[1] = h6; base[2] = 0.0f; break;
        case 1: base[0] = 2.0f - h6; base[1] = 1.0f; base[2] = 0.0f; break;
        case 2: base[0] = 0.0f; base[1] = 1.0f; base[2] = h6 - 2.0f; break;
        case 3: base[0] = 0.0f; base[1] = 4.0f - h6; base[2] = 1.0f; break;
        case 4: base[0] = h6 - 4.0f; base[1] = 0.0f; base[2] = 1.0f; break;
        default: base[0] = 1.0f; base[1] = 0.0f; base[2] = 6.0f - h6; break;
    }
    // Blends towards white by the missing saturation, then scales: 0.5 at saturation 0.75 and
    // value 0.8 becomes (0.375 + 0.25) * 0.8 = 0.5.
    for (float& c : base)
        c = (c * saturation + (1.0f - saturation)) * value;
    return ColorRGBA(base[0], base[1], base[2], alpha);
}

juce::Colour ColorRGBA::toJuceColour() const
{
    return juce::Colour(colorTruncatedByte(r), colorTruncatedByte(g), colorTruncatedByte(b), colorTruncatedByte(a));
}

juce::Colour ColorRGBA::toJuceColourGamma(float exponent) const
{
    const Zizuza::Vec4<uint8_t> bytes = toBytesGamma(exponent);
    return juce::Colour(bytes.x, bytes.y, bytes.z, bytes.w);
}

// Not clamped: 2.0 gives 510 and -0.2 gives -51.
Zizuza::Vec4<int> ColorRGBA::toIntBytes() const
{
    return Zizuza::Vec4<int>{truncateToInt(r * 255.0f), truncateToInt(g * 255.0f), truncateToInt(b * 255.0f),
                             truncateToInt(a * 255.0f)};
}

Zizuza::Vec4<uint8_t> ColorRGBA::toBytesGamma(float exponent) const
{
    return Zizuza::Vec4<uint8_t>{colorGammaByte(r, exponent), colorGammaByte(g, exponent), colorGammaByte(b, exponent),
                                 colorTruncatedByte(a)};
}

void ColorRGBA::toHsv(float& hue, float& saturation, float& value) const
{
    value = std::max({r, g, b});
    const float delta = value - std::min({r, g, b});
    // Guards both divisions below: greys have delta 0, and (0, -1, 0) has value 0 with delta 1.
    if (delta == 0.0f || value == 0.0f)
    {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    saturation = delta / value;
    if (value == r)
        hue = (g - b) / delta;
    else if (value == g)
        hue = (b - r) / delta + 2.0f;
    else
        hue = (r - g) / delta + 4.0f;
    hue /= 6.0f;
    // Red largest with blue above green gives a negative hue: (1, 0, 0.5) yields -0.5 / 6, moved
    // to about 0.917.
    if (hue < 0.0f)
        hue += 1.0f;
}

#pragma once
// Float RGBA colour, nominally 0 to 1 per channel (not clamped), with the 8-bit, gamma and HSV
// conversions that pin colours, swatches and imported materials use.

#include <cstdint>

#include "base/ApiRecords.h"

namespace juce { class Colour; }

class ColorRGBA
{
public:
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    ColorRGBA() = default;
    ColorRGBA(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    explicit ColorRGBA(const Zizuza::Vec3<float>& rgb) : r(rgb.x), g(rgb.y), b(rgb.z), a(1.0f) {}
    explicit ColorRGBA(const juce::Colour& colour);

    // Channels 0 to 255 divided by 255.
    static ColorRGBA fromBytes(const Zizuza::Vec4<int>& bytes);
    // Hue 0 to 1.
    static ColorRGBA fromHsv(float hue, float saturation, float value, float alpha);

    // Each channel times 255, truncated toward zero and clamped to 0..255.
    juce::Colour toJuceColour() const;
    // r, g and b raised to the exponent and rounded; alpha truncated.
    juce::Colour toJuceColourGamma(float exponent) const;
    Zizuza::Vec4<int> toIntBytes() const;
    Zizuza::Vec4<uint8_t> toBytesGamma(float exponent) const;
    void toHsv(float& hue, float& saturation, float& value) const;
    Zizuza::Vec3<float> rgb() const { return Zizuza::Vec3<float>{r, g, b}; }

    bool operator==(const ColorRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

ColorRGBA hsvToRgb(float hue, float saturation, float value, float alpha);

#include "render/ColourSystem.h"

#include <Imath/ImathMatrix.h>

namespace colourSystemDetail
{

struct Chromaticities
{
    float xRed, yRed, xGreen, yGreen, xBlue, yBlue, xWhite, yWhite;
};

constexpr float third = 1.0f / 3.0f;

constexpr Chromaticities presets[ColourSystem::presetCount] = {
    {0.67f, 0.33f, 0.21f, 0.71f, 0.14f, 0.08f, 0.3101f, 0.3162f},           // NTSC, illuminant C
    {0.64f, 0.33f, 0.29f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3291f},           // EBU, D65
    {0.630f, 0.340f, 0.310f, 0.595f, 0.155f, 0.070f, 0.3127f, 0.3291f},     // SMPTE, D65
    {0.67f, 0.33f, 0.21f, 0.71f, 0.15f, 0.06f, 0.3127f, 0.3291f},           // HDTV, D65
    {0.7355f, 0.2645f, 0.2658f, 0.7243f, 0.1669f, 0.0085f, third, third},   // CIE RGB, illuminant E
    {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3291f},           // Rec. 709, D65
    {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, third, third},               // Rec. 709, illuminant E
};

// (x / y, 1, z / y): the XYZ of a chromaticity at luminance 1.
Imath::V3d xyzOf(double x, double y)
{
    return Imath::V3d(x / y, 1.0, (1.0 - x - y) / y);
}

// Scales the primaries so that the white point (Y = 1) comes out as RGB (1, 1, 1); solved in
// double precision so that every preset's matrix rounds the same way on every machine.
std::array<float, 9> xyzToRgb(const Chromaticities& c)
{
    const Imath::V3d r = xyzOf(c.xRed, c.yRed), g = xyzOf(c.xGreen, c.yGreen), b = xyzOf(c.xBlue, c.yBlue);
    // Columns are the primaries: Imath multiplies row vectors, so build P transposed.
    const Imath::M33d primariesByRow(r.x, r.y, r.z, g.x, g.y, g.z, b.x, b.y, b.z);
    const Imath::V3d scale = xyzOf(c.xWhite, c.yWhite) * primariesByRow.inverse();
    Imath::M33d scaled = primariesByRow;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            scaled[column][row] *= scale[column];
    // scaled holds (P S) transposed, so its inverse is (P S)^-1 transposed.
    const Imath::M33d inverse = scaled.inverse();
    std::array<float, 9> matrix{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix[size_t(row * 3 + column)] = float(inverse[column][row]);
    return matrix;
}

} // namespace colourSystemDetail


ColourSystem::ColourSystem(int preset)
{
    using namespace colourSystemDetail;
    if (preset < 0 || preset >= presetCount)
        return;
    const Chromaticities& c = presets[preset];
    xRed = c.xRed;
    yRed = c.yRed;
    xGreen = c.xGreen;
    yGreen = c.yGreen;
    xBlue = c.xBlue;
    yBlue = c.yBlue;
    xWhite = c.xWhite;
    yWhite = c.yWhite;
    matrix = xyzToRgb(c);
}

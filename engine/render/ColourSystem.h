#pragma once
// An RGB colour space given by the CIE xy chromaticities of its primaries and white point, with
// the matrix that turns CIE XYZ into linear RGB of that space. The imager hands the kernels the
// matrix of preset 6 (Rec. 709 primaries, equal-energy white).

#include <array>

class ColourSystem
{
public:
    static constexpr int presetCount = 7;

    // An index outside 0 .. presetCount - 1 leaves every field zero.
    explicit ColourSystem(int preset);

    float xRed = 0, yRed = 0, xGreen = 0, yGreen = 0, xBlue = 0, yBlue = 0, xWhite = 0, yWhite = 0;
    float gamma = 0;
    // Row-major: linear RGB = matrix * (X, Y, Z).
    std::array<float, 9> matrix{};
};

#pragma once
// IES photometric files (the IESNA LM-63 text format) read as light distribution images: the
// reader parses angles and candela values, makeIesImage resamples them over the whole sphere of
// directions, horizontal angle across and vertical angle down, relative to the brightest one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct IesData
{
    enum Symmetry : int32_t
    {
        FULL = 0,       // 0 to 360 degrees given
        BILATERAL = 1,  // about the 0-180 plane: 0 to 180 given
        BILATERAL_90 = 2, // about the 90-270 plane: 90 to 270 given
        QUADRANT = 3,   // 0 to 90 given
        ROTATIONAL = 4, // one horizontal angle
    };

    // Degrees, in file order, brought into [0, 360).
    std::vector<float> verticalAngles;
    std::vector<float> horizontalAngles;
    // Horizontal-major: the value of horizontal h and vertical v is at h * vertical count + v,
    // already scaled by multiplier, ballast factor and lumens.
    std::vector<float> candela;
    float maximum = 0.0f;
    // 1 Type C, 2 Type B, 3 Type A.
    int32_t photometricType = 0;
    // 0 no TILT line, 1 NONE, 2 INCLUDE, 3 a tilt file name.
    int32_t tiltMode = 0;
    int32_t horizontalSymmetry = FULL;
};

class IesReader
{
public:
    // Most numbers a file may announce for one angle list, and for the whole candela table.
    static constexpr int32_t maxAngles = 1 << 16;
    static constexpr uint64_t maxCandelaValues = uint64_t(1) << 26;
    // The light image has at most this many rows and columns, finer than any measured
    // distribution (under 0.1 degree down, under 0.2 across); more angles are resampled.
    static constexpr unsigned maxImageSide = 2048;

    // False for text that is no complete IES file; the data are then undefined.
    bool parse(const void* bytes, size_t size);
    const IesData& data() const { return result; }
    // Whether a TILT line was found, so that the bytes were meant as IES data.
    bool looksLikeIes() const { return result.tiltMode != 0; }
    // The failure as "line %u: %s", empty after a success.
    const std::string& failure() const { return failureText; }

private:
    class Tokens;
    bool readHeader(Tokens& tokens);
    bool parseTilt(Tokens& tokens);
    bool readNumbers(Tokens& tokens);
    bool fail(const Tokens& tokens, const char* what);

    IesData result;
    std::string failureText;
};

struct IesImage
{
    // Row-major, top row (vertical angle 0) first.
    std::vector<float> pixels;
    unsigned width = 0;
    unsigned height = 0;
    std::string description;
    bool wrapX = true;
    bool wrapY = false;
};

// The data must come from a successful parse.
IesImage makeIesImage(const IesData& data);

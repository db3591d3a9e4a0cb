#pragma once
// The formats the render kernels and the host share beyond the launch arguments: how a film
// pixel accumulates samples, how the imager block is read, what the info flags mean, how the
// post-processing buffers are laid out, what a pick record holds and what the spectral tables
// mean. Plain constants, records and inline functions, so that kernels and host tests compute
// the same thing from the same description.
//
// Coordinates: pixel (0, 0) is the top-left pixel of the film, x grows to the right and y
// downward, as the camera's ray set-ups step; the tone-mapping output keeps that order (top row
// first), as render results store their rows.

#include <Imath/half.h>

#include "contract/DataTextures.h"
#include "contract/ImagerBlock.h"
#include "contract/KernelTiles.h"
#include "contract/PickRecord.h"
#include "contract/SpectralTableLayout.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kernelFormats {

// ---------------------------------------------------------------------------------------------
// Launch shapes

using kernelTiles::tileHeight;
using kernelTiles::tileUnit;
using kernelTiles::tileWidth;

inline std::uint32_t roundUp(std::uint32_t value, std::uint32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// ---------------------------------------------------------------------------------------------
// Film

// One pixel of a float4 pass buffer. Every pass holds the weighted sum of its samples' values,
// sum(w * value); the sum of the weights, sum(w), is kept in the w of the BEAUTY buffer only,
// which the tone mapping binds as its weights. Colour passes hold CIE XYZ (the imager's matrix
// turns them into RGB); info buffers hold the info value (below) and their own sum(w) in w.
struct FilmPixel
{
    float x = 0, y = 0, z = 0, w = 0;
};
static_assert(sizeof(FilmPixel) == 16, "a film pixel is a float4");

// The float alpha buffers hold sum(w * alpha) with the weights of the BEAUTY buffer.
inline void accumulateSample(FilmPixel& pixel, const float value[3], float weight, bool keepsWeight)
{
    pixel.x += weight * value[0];
    pixel.y += weight * value[1];
    pixel.z += weight * value[2];
    if (keepsWeight)
        pixel.w += weight;
}

// The mean value of a pass pixel, given the weight sum of its BEAUTY pixel; 0 where no sample
// has landed yet.
inline void resolvePixel(const FilmPixel& pixel, float weightSum, float value[3])
{
    const float scale = weightSum > 0 ? 1.0f / weightSum : 0.0f;
    value[0] = pixel.x * scale;
    value[1] = pixel.y * scale;
    value[2] = pixel.z * scale;
}

inline float resolveAlpha(float alphaSum, float weightSum)
{
    return weightSum > 0 ? std::min(1.0f, std::max(0.0f, alphaSum / weightSum)) : 0.0f;
}

// Subsampling by s (1, 2 or 4): one sample stands for the s x s block of pixels whose top-left
// pixel is a multiple of s, and the sample kernels accumulate it into every pixel of that block
// that lies inside the film. Readers may so read any pixel; the tone mapping reads the block's
// top-left one.
inline std::uint32_t subsampleBlockOrigin(std::uint32_t coordinate, std::uint32_t s)
{
    return s > 1 ? coordinate - coordinate % s : coordinate;
}

// ---------------------------------------------------------------------------------------------
// Imager block

// The imager's matrix from CIE XYZ to linear RGB of its colour space, read from the block once
// for a run of pixels.
struct ColourMatrix
{
    float rows[3][3];

    explicit ColourMatrix(const unsigned char* block)
    {
        const ImagerBlock imager = imagerBlockFrom(block);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                rows[row][column] = imager.colourMatrix[3 * column + row];
    }

    void apply(const float xyz[3], float rgb[3]) const
    {
        for (int row = 0; row < 3; ++row)
        {
            float sum = 0;
            for (int column = 0; column < 3; ++column)
                sum += rows[row][column] * xyz[column];
            rgb[row] = sum;
        }
    }
};

// Linear RGB of the imager's colour space from CIE XYZ.
inline void xyzToRgb(const unsigned char* block, const float xyz[3], float rgb[3])
{
    ColourMatrix(block).apply(xyz, rgb);
}

// Luminance weights of linear Rec. 709 RGB (the imager's primaries): saturation and highlight
// handling keep this luminance.
constexpr float lumaRed = 0.2126f, lumaGreen = 0.7152f, lumaBlue = 0.0722f;

// ---------------------------------------------------------------------------------------------
// Info images (imagerFlags)

// Info values as the info kernel writes them (before weighting): normals and tangents as unit
// vectors in world space; position in world space; Z depth as the distance along the camera's
// view axis in x (y, z 0); texture coordinates (u, v, w); motion vector in pixels per shutter
// interval (x right, y down, z 0); ids and masks as colours in [0, 1]; 0 where the ray hits
// nothing. The info alpha buffer holds sum(w * coverage).

// ---------------------------------------------------------------------------------------------
// Post-processing buffers

// Rows of the post-processing buffers are the film width rounded up to a tile width. The two
// small work buffers (2 * P bytes, P = padded width * padded height) hold one half float per
// pixel: the channel being processed. The large one (6 * P bytes) holds the three channels
// (red, green, blue) of the accumulated glow per pixel, interleaved. All values are linear RGB
// after white balance and exposure, which the camera tone mapping adds to the pixel.
using Half = Imath::half;

inline std::uint32_t postProcessingRowPixels(std::uint32_t filmWidth)
{
    return roundUp(filmWidth, tileWidth);
}

inline std::uint64_t postProcessingIndex(std::uint32_t x, std::uint32_t y, std::uint32_t filmWidth)
{
    return std::uint64_t{y} * postProcessingRowPixels(filmWidth) + x;
}

inline std::uint64_t postProcessingSumIndex(std::uint32_t x, std::uint32_t y, std::uint32_t filmWidth,
                                            std::uint32_t channel)
{
    return postProcessingIndex(x, y, filmWidth) * 3 + channel;
}

// ---------------------------------------------------------------------------------------------
// Picking

// The pick buffer and its records are the contract's.
using ::maxPickRecords;
using ::pickBufferBytes;
using ::PickRecord;

// The white point pick: the linear RGB of the picked pixel (before white balance and exposure),
// averaged over its 3 x 3 neighbourhood inside the film and scaled so that its largest channel
// is 1; (1, 1, 1) where the film holds nothing there.
constexpr std::uint32_t whitePointBytes = 12;

// ---------------------------------------------------------------------------------------------
// Spectral tables

// The tables' layout is the contract's.
using namespace spectralLayout;

// Where a wavelength lies in the curves' samples: the sample below it and the share of the next.
struct ReflectancePosition
{
    int below = 0;
    float t = 0.0f;
};

inline ReflectancePosition reflectancePosition(float wavelengthNm)
{
    const float step = (reflectanceLongNm - reflectanceShortNm) / static_cast<float>(reflectanceSamples - 1);
    const float position = std::min(static_cast<float>(reflectanceSamples - 1),
                                    std::max(0.0f, (reflectanceLongNm - wavelengthNm) / step));
    ReflectancePosition at;
    at.below = std::min(reflectanceSamples - 2, static_cast<int>(position));
    at.t = position - static_cast<float>(at.below);
    return at;
}

inline float reflectanceAt(const float* curve, const ReflectancePosition& at)
{
    return curve[at.below] * (1.0f - at.t) + curve[at.below + 1] * at.t;
}

inline float reflectanceAt(const float* curve, float wavelengthNm)
{
    return reflectanceAt(curve, reflectancePosition(wavelengthNm));
}

// Smits' RGB to reflectance spectrum: white times the smallest channel, then the two curves the
// channels' order picks, times the differences; the same at every wavelength of a colour.
struct SmitsTerms
{
    ReflectanceCurve curves[3];
    float weights[3];
};

inline SmitsTerms smitsTerms(const float rgb[3])
{
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    if (r <= g && r <= b)
    {
        if (g <= b)
            return {{WhiteCurve, CyanCurve, BlueCurve}, {r, g - r, b - g}};
        return {{WhiteCurve, CyanCurve, GreenCurve}, {r, b - r, g - b}};
    }
    if (g <= r && g <= b)
    {
        if (r <= b)
            return {{WhiteCurve, MagentaCurve, BlueCurve}, {g, r - g, b - r}};
        return {{WhiteCurve, MagentaCurve, RedCurve}, {g, b - g, r - b}};
    }
    if (r <= g)
        return {{WhiteCurve, YellowCurve, GreenCurve}, {b, r - b, g - r}};
    return {{WhiteCurve, YellowCurve, RedCurve}, {b, g - b, r - g}};
}

inline float rgbReflectance(const float* const curves[reflectanceCurveCount], const SmitsTerms& terms,
                            const ReflectancePosition& at)
{
    return terms.weights[0] * reflectanceAt(curves[terms.curves[0]], at) +
           terms.weights[1] * reflectanceAt(curves[terms.curves[1]], at) +
           terms.weights[2] * reflectanceAt(curves[terms.curves[2]], at);
}

// rgbReflectance at four places in SSE lanes, lane for lane the same arithmetic in the same
// order: the same floats.
inline __m128 rgbReflectances(const float* const curves[reflectanceCurveCount], const SmitsTerms& terms,
                              const ReflectancePosition (&at)[4])
{
    const __m128 t = _mm_setr_ps(at[0].t, at[1].t, at[2].t, at[3].t);
    const __m128 rest = _mm_sub_ps(_mm_set1_ps(1.0f), t);
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < 3; ++k)
    {
        const float* curve = curves[terms.curves[k]];
        const __m128 below = _mm_setr_ps(curve[at[0].below], curve[at[1].below], curve[at[2].below], curve[at[3].below]);
        const __m128 above = _mm_setr_ps(curve[at[0].below + 1], curve[at[1].below + 1], curve[at[2].below + 1],
                                         curve[at[3].below + 1]);
        const __m128 term = _mm_mul_ps(_mm_set1_ps(terms.weights[k]),
                                       _mm_add_ps(_mm_mul_ps(below, rest), _mm_mul_ps(above, t)));
        sum = k == 0 ? term : _mm_add_ps(sum, term);
    }
    return sum;
}

// Smits' RGB to reflectance spectrum at one wavelength, from the seven curves.
inline float rgbReflectance(const float* const curves[reflectanceCurveCount], const float rgb[3], float wavelengthNm)
{
    return rgbReflectance(curves, smitsTerms(rgb), reflectancePosition(wavelengthNm));
}

// ---------------------------------------------------------------------------------------------
// Texture references the image kernels read

constexpr filmBuffer::Id filmTexture = filmBuffer::colour;
constexpr filmBuffer::Id weightsTexture = filmBuffer::weights;
constexpr filmBuffer::Id alphaTexture = filmBuffer::alpha;
using dataTexture::responseCurves;

} // namespace kernelFormats

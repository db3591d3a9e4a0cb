// Tone mapping: one column slice of a pass image into the output buffer, 4 bytes (RGBA 8-bit)
// or 16 bytes (RGBA float) per pixel, top row first, the slice starting at the buffer's origin.
// "do_simpletonemap" shows info images, "do_cameratonemap" colour passes through the whole
// imager block (formats in KernelFormats.h).
#include "cuda/standin/kernels/ImageKernelSupport.h"

#include <emmintrin.h>

#include <cmath>
#include <optional>
#include <type_traits>

namespace cudaStandIn {

namespace {

using namespace kernelFormats;
using namespace imageKernels;

constexpr std::int32_t layerShadowsPass = 11;
constexpr std::int32_t layerBlackShadowsPass = 12;

struct OutputPixel
{
    float rgba[4] = {0, 0, 0, 0};
};

// What every pixel of a launch reads.
struct FilmSource
{
    const unsigned char* imager = nullptr;
    const TextureView* film = nullptr;
    const TextureView* weights = nullptr;
    const TextureView* alpha = nullptr; // null: the pass has no alpha
    std::uint32_t subsample = 1;
};

FilmSource filmSource(const BlockContext& block, std::int32_t subsample, std::uint32_t alphaFlag)
{
    FilmSource source;
    source.imager = imagerBlock(block);
    source.film = &block.texture(filmTexture);
    source.weights = &block.texture(weightsTexture);
    source.alpha = alphaFlag != 0 ? &block.texture(alphaTexture) : nullptr;
    source.subsample = subsample > 1 ? static_cast<std::uint32_t>(subsample) : 1;
    return source;
}

// Where one slice goes: the output buffer and the first image column it holds.
struct SliceTarget
{
    PitchedDeviceMemory output;
    std::uint32_t pitch = 0;
    std::uint32_t columnOffset = 0;
    bool floatOutput = false;
    std::uint32_t bytesPerPixel() const { return floatOutput ? 16 : 4; }
};

// 8-bit channels: the dither offset (in 1/255 steps) is added, then rounded and clamped.
std::uint8_t toByte(float value, float dither)
{
    const float scaled = value * 255.0f + dither + 0.5f;
    if (!(scaled > 0.0f)) // NaN too
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

// A hash of pixel, pass, channel and the render's random value, uniform in [-0.5, 0.5).
float ditherOffset(std::uint32_t x, std::uint32_t y, std::uint32_t pass, std::uint32_t random, std::uint32_t channel)
{
    std::uint32_t h = (x * 0x8da6b343u) ^ (y * 0xd8163841u) ^ (pass * 0xcb1ab31fu) ^ random ^ (channel * 0x165667b1u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return static_cast<float>(h >> 8) / 16777216.0f - 0.5f;
}

// Where the pixels [x0, x1] of row y go, and how many of them from x0 on the output buffer
// holds (count); null when it holds none.
unsigned char* outputRow(BlockContext& block, const SliceTarget& target, std::uint32_t y, std::uint32_t x0,
                         std::uint32_t x1, std::uint32_t& count)
{
    const std::uint32_t bpp = target.bytesPerPixel();
    count = 0;
    if (x0 < target.columnOffset || y >= target.output.height)
        return nullptr;
    const std::uint32_t fitting = target.pitch / bpp; // pixels a row of the buffer holds
    const std::uint32_t first = x0 - target.columnOffset;
    if (first >= fitting)
        return nullptr;
    count = std::min(x1 - x0 + 1, fitting - first);
    return block.deviceArray<unsigned char>(
        target.output.ptr + std::uint64_t{y} * target.pitch + std::uint64_t{first} * bpp, std::uint64_t{count} * bpp);
}

// Writes the pixels [x0, x1] of row y; pixels outside the output buffer are dropped.
template <typename PixelFunction>
void writeRow(BlockContext& block, const SliceTarget& target, std::uint32_t y, std::uint32_t x0, std::uint32_t x1,
              PixelFunction pixelAt)
{
    std::uint32_t count = 0;
    unsigned char* row = outputRow(block, target, y, x0, x1, count);
    if (row == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        pixelAt(x0 + i, row + std::uint64_t{i} * target.bytesPerPixel());
}

void storePixel(unsigned char* out, const OutputPixel& pixel, bool floatOutput, const float dither[3])
{
    if (floatOutput)
    {
        std::memcpy(out, pixel.rgba, sizeof pixel.rgba);
        return;
    }
    for (int c = 0; c < 4; ++c)
        out[c] = toByte(pixel.rgba[c], c < 3 ? dither[c] : 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Info images

OutputPixel infoPixel(const FilmSource& source, std::uint32_t x, std::uint32_t y)
{
    OutputPixel pixel;
    const std::uint32_t xs = subsampleBlockOrigin(x, source.subsample), ys = subsampleBlockOrigin(y, source.subsample);
    const float weightSum = filmTexel(*source.weights, xs, ys).w;
    if (!(weightSum > 0))
    {
        pixel.rgba[3] = source.alpha != nullptr ? 0.0f : 1.0f;
        return pixel;
    }
    const ImagerBlock imager = imagerBlockFrom(source.imager);
    const std::int32_t flags = imager.flags;
    const float coverage = source.alpha != nullptr ? alphaTexel(*source.alpha, xs, ys) : weightSum;
    const bool coordinate = (flags & imagerFlags::infoCoordinate) != 0;
    float value[3];
    resolvePixel(filmTexel(*source.film, xs, ys), coordinate ? coverage : weightSum, value);
    const float exposure = imager.exposure;
    const bool toneMapped = imager.applyToneMapping != 0;
    const bool isSigned = (flags & imagerFlags::infoSigned) != 0;
    for (int c = 0; c < 3; ++c)
    {
        float v = value[c] * exposure;
        if (toneMapped && isSigned)
            v = coordinate ? std::clamp(v, 0.0f, 1.0f) : 0.5f + 0.5f * std::clamp(v, -1.0f, 1.0f);
        pixel.rgba[c] = v;
    }
    pixel.rgba[3] = source.alpha != nullptr ? resolveAlpha(coverage, weightSum) : 1.0f;
    return pixel;
}

void simpleToneMap(BlockContext& block, void* const* arguments)
{
    SliceTarget target;
    target.output = argument<PitchedDeviceMemory>(arguments, 0);
    target.pitch = argument<std::uint32_t>(arguments, 1);
    const auto filmWidth = argument<std::uint32_t>(arguments, 2);
    target.columnOffset = argument<std::uint32_t>(arguments, 3);
    const FilmSource source = filmSource(block, argument<std::int32_t>(arguments, 4), argument<std::uint32_t>(arguments, 5));
    target.floatOutput = imagerBlockFrom(source.imager).hdrOutput != 0;
    const auto filmHeight = static_cast<std::uint32_t>(source.film->height);
    if (filmWidth == 0 || filmHeight == 0)
        return;
    BlockPixels pixels;
    if (!blockPixels(block, target.columnOffset, 0, filmWidth - 1, filmHeight - 1, pixels))
        return;
    const float noDither[3] = {0, 0, 0};
    for (std::uint32_t y = pixels.y0; y <= pixels.y1; ++y)
        writeRow(block, target, y, pixels.x0, pixels.x1, [&](std::uint32_t x, unsigned char* out) {
            storePixel(out, infoPixel(source, x, y), target.floatOutput, noDither);
        });
}

// ---------------------------------------------------------------------------------------------
// Colour passes

// Four pixels of a row in SSE lanes. Each helper gives, lane by lane, the bits of the scalar
// step it is named after, NaN and signed zeros included: the lane code of a colour pass must
// give the image the pixel-by-pixel code gives.
namespace lanes {

using Floats = __m128;

inline Floats all(float v) { return _mm_set1_ps(v); }

inline Floats select(Floats mask, Floats whenSet, Floats otherwise)
{
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

// std::max(0.0f, v): v where 0 < v, else 0 (NaN too), as maxps keeps its second operand
// unless the first is greater.
inline Floats maxZero(Floats v) { return _mm_max_ps(v, _mm_setzero_ps()); }
// std::min(1.0f, v): v where v < 1, else 1 (NaN too).
inline Floats minOne(Floats v) { return _mm_min_ps(v, all(1.0f)); }
// std::clamp(v, 0.0f, 1.0f), which passes NaN on: 1 where 1 < v, then 0 where that is below 0.
inline Floats clampUnit(Floats v) { return _mm_max_ps(_mm_setzero_ps(), _mm_min_ps(all(1.0f), v)); }
// c > 0 ? c : 0.
inline Floats positiveOrZero(Floats v) { return _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), v); }

inline Floats columns(std::uint32_t x)
{
    return _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(std::int32_t(x)), _mm_set_epi32(3, 2, 1, 0)));
}

// The colour and alpha of four pixels, a lane each.
struct Pixels
{
    Floats rgb[3];
    Floats alpha;
};

} // namespace lanes

// The imager block's values every pixel of a colour pass reads, read once a block.
struct DisplaySettings
{
    ColourMatrix matrix;
    Rgb scale;
    bool toneMapping;
    bool coverageWeighted; // without the environment the film's colour is already weighted by coverage
    bool premultiplied;
    float vignetting, saturation, knee, toWhite, inverseGamma;

    DisplaySettings(const unsigned char* imagerData, bool withAlpha)
        : DisplaySettings(imagerData, imagerBlockFrom(imagerData), withAlpha)
    {
    }

    DisplaySettings(const unsigned char* imagerData, const ImagerBlock& imager, bool withAlpha)
        : matrix(imagerData),
          scale(exposureScale(imagerData)),
          toneMapping(imager.applyToneMapping != 0),
          coverageWeighted(withAlpha && imager.keepEnvironment == 0),
          premultiplied(imager.premultipliedAlpha != 0),
          vignetting(imager.vignetting),
          saturation(imager.saturation),
          toWhite(imager.saturateToWhite),
          inverseGamma(imager.inverseGamma)
    {
        const float compression = imager.highlightCompression;
        knee = compression > 1.0f ? 1.0f - 1.0f / compression : 0.0f;
    }
};

// Darkening towards the corners: 1 - vignetting * (squared distance from the centre relative to
// the half diagonal's), clamped at 0.
class Vignette
{
public:
    Vignette(float vignetting, std::uint32_t width, std::uint32_t height)
        : vignetting(vignetting),
          halfWidth(0.5f * static_cast<float>(width)),
          halfHeight(0.5f * static_cast<float>(height)),
          halfDiagonalSquared(halfWidth * halfWidth + halfHeight * halfHeight)
    {
    }

    bool darkens() const { return vignetting != 0.0f; }

    float factor(std::uint32_t x, std::uint32_t y) const
    {
        const float dx = static_cast<float>(x) + 0.5f - halfWidth, dy = static_cast<float>(y) + 0.5f - halfHeight;
        const float r2 = (dx * dx + dy * dy) / halfDiagonalSquared;
        return std::max(0.0f, 1.0f - vignetting * r2);
    }

    // The factors of the pixels x to x + 3 of row y.
    lanes::Floats factors(std::uint32_t x, std::uint32_t y) const
    {
        using namespace lanes;
        const Floats dx = _mm_sub_ps(_mm_add_ps(columns(x), all(0.5f)), all(halfWidth));
        const float dy = static_cast<float>(y) + 0.5f - halfHeight;
        const Floats r2 = _mm_div_ps(_mm_add_ps(_mm_mul_ps(dx, dx), all(dy * dy)), all(halfDiagonalSquared));
        return maxZero(_mm_sub_ps(all(1.0f), _mm_mul_ps(all(vignetting), r2)));
    }

private:
    float vignetting, halfWidth, halfHeight, halfDiagonalSquared;
};

// The render device binds the curves as one-dimensional arrays (tex1D), which fetch1D does not
// read; linear memory is read as well.
float curveTexel(const TextureView& curve, std::size_t index)
{
    if (curve.kind != TextureView::Kind::Array1D)
        return fetch1D(curve, static_cast<long long>(index)).f[0];
    const float centre = static_cast<float>(index) + 0.5f;
    return sample1D(curve, curve.normalisedCoordinates ? centre / static_cast<float>(curve.width) : centre).f[0];
}

// The elements of a curve bound as the render device binds them (a one-channel float array,
// point filtering, unnormalised coordinates): a read at a texel's centre is then that element as
// it is, whatever the address mode. Null for any other binding, which curveTexel samples.
const float* plainCurveElements(const TextureView& curve)
{
    using Red = dataTexture::RowOf<dataTexture::responseRed>;
    static_assert(std::is_same<Red, dataTexture::RowOf<dataTexture::responseGreen>>::value &&
                      std::is_same<Red, dataTexture::RowOf<dataTexture::responseBlue>>::value,
                  "the three curves are declared alike");
    const bool plain = curve.kind == TextureView::Kind::Array1D &&
                       holdsDeclaredTexels<dataTexture::responseRed>(curve) &&
                       curve.filterMode == CU_TR_FILTER_MODE_POINT && !curve.normalisedCoordinates &&
                       curve.data != nullptr;
    return plain ? reinterpret_cast<const float*>(curve.data) : nullptr;
}

// One channel's response curve: linear between its samples over [0, 1].
class ResponseCurve
{
public:
    explicit ResponseCurve(const TextureView& curve)
        : curve(&curve),
          elements(plainCurveElements(curve)),
          samples(curve.width),
          lastStart(samples >= 2 ? samples - 2 : 0),
          lastPosition(static_cast<float>(samples >= 2 ? samples - 1 : 0)),
          lastStartPosition(static_cast<float>(lastStart))
    {
    }

    float operator()(float value) const
    {
        if (samples < 2)
            return value;
        const float position = std::clamp(value, 0.0f, 1.0f) * lastPosition;
        // The sample below, the last but one at the top (and for NaN, which stays NaN).
        const std::size_t below =
            position < lastStartPosition
                ? std::min(static_cast<std::size_t>(static_cast<std::int64_t>(position)), lastStart)
                : lastStart;
        const float t = position - static_cast<float>(static_cast<std::int64_t>(below));
        if (elements != nullptr)
            return elements[below] * (1.0f - t) + elements[below + 1] * t;
        return curveTexel(*curve, below) * (1.0f - t) + curveTexel(*curve, below + 1) * t;
    }

    // Whether the curve reads four values at once.
    bool readsLanes() const { return samples < 2 || elements != nullptr; }

    // The curve at four values, for a curve that readsLanes().
    lanes::Floats operator()(lanes::Floats value) const
    {
        using namespace lanes;
        if (samples < 2)
            return value;
        const Floats position = _mm_mul_ps(clampUnit(value), all(lastPosition));
        // Below the last start the position is small and not negative, and cut to an integer it
        // is the sample below; NaN and the top take the last start.
        const __m128i inside = _mm_castps_si128(_mm_cmplt_ps(position, all(lastStartPosition)));
        const __m128i below =
            _mm_or_si128(_mm_and_si128(inside, _mm_cvttps_epi32(position)),
                         _mm_andnot_si128(inside, _mm_set1_epi32(static_cast<std::int32_t>(lastStart))));
        const Floats t = _mm_sub_ps(position, _mm_cvtepi32_ps(below));
        alignas(16) std::int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), below);
        const Floats low = _mm_set_ps(elements[index[3]], elements[index[2]], elements[index[1]], elements[index[0]]);
        const Floats high =
            _mm_set_ps(elements[index[3] + 1], elements[index[2] + 1], elements[index[1] + 1], elements[index[0] + 1]);
        return _mm_add_ps(_mm_mul_ps(low, _mm_sub_ps(all(1.0f), t)), _mm_mul_ps(high, t));
    }

private:
    const TextureView* curve;
    const float* elements; // read as they are, when bound so
    std::size_t samples, lastStart;
    float lastPosition, lastStartPosition;
};

struct CameraToneMap
{
    CameraToneMap(BlockContext& block, void* const* arguments)
        : pass(argument<std::int32_t>(arguments, 0)),
          glow(halfBuffer(block, argument<DeviceMemory>(arguments, 3))),
          filmWidth(argument<std::uint32_t>(arguments, 4)),
          outputWidth(argument<std::uint32_t>(arguments, 6)),
          outputHeight(argument<std::uint32_t>(arguments, 7)),
          source(filmSource(block, argument<std::int32_t>(arguments, 9), argument<std::uint32_t>(arguments, 12))),
          settings(source.imager, source.alpha != nullptr),
          vignette(settings.vignetting, outputWidth, outputHeight),
          film(*source.film, 4),
          weights(*source.weights, 4),
          alpha(source.alpha != nullptr ? *source.alpha : *source.film, 1),
          weightsInFilm(weights.sameTexelsAs(film)),
          blackImage(pass == layerShadowsPass || pass == layerBlackShadowsPass)
    {
        if (imagerBlockFrom(source.imager).responsePresent != 0)
            for (int c = 0; c < 3; ++c)
            {
                response[c].emplace(block.texture(responseCurves[c]));
                inLanes = inLanes && response[c]->readsLanes();
            }
    }

    std::int32_t pass;
    HalfBuffer glow; // accumulated post-processing, or none
    std::uint32_t filmWidth, outputWidth, outputHeight;
    FilmSource source;
    DisplaySettings settings;
    Vignette vignette;
    FilmTexels film, weights, alpha;
    bool weightsInFilm; // the weight sums are the film's own fourth channel
    bool blackImage;    // the shadow passes: the shadow is the alpha of a black image
    std::optional<ResponseCurve> response[3]; // curves, when the block has them
    bool inLanes = true;                      // the curves, if any, read four values at once
};

// The display steps on a straight (not premultiplied) linear colour.
Rgb displayColour(const CameraToneMap& tone, Rgb rgb, std::uint32_t x, std::uint32_t y)
{
    const DisplaySettings& settings = tone.settings;
    if (tone.vignette.darkens()) // a factor of 1 changes nothing
    {
        const float vignette = tone.vignette.factor(x, y);
        for (float& c : rgb)
            c *= vignette;
    }
    const float luma = lumaRed * rgb[0] + lumaGreen * rgb[1] + lumaBlue * rgb[2];
    for (float& c : rgb)
        c = std::max(0.0f, luma + (c - luma) * settings.saturation);
    for (float& c : rgb)
        c = c / (1.0f + c * settings.knee);
    const float brightest = std::max({rgb[0], rgb[1], rgb[2]});
    if (brightest > 1.0f && settings.toWhite > 0.0f)
    {
        const float t = std::min(1.0f, settings.toWhite * (brightest - 1.0f));
        for (float& c : rgb)
            c += (brightest - c) * t;
    }
    for (int c = 0; c < 3; ++c)
        if (tone.response[c])
            rgb[c] = (*tone.response[c])(rgb[c]);
    // glibc's powf(x, 1) is x for every non-negative float: at the default gamma of 1 the three
    // library calls a pixel, a large share of every image the viewer is sent, change nothing.
    const bool unitGamma = settings.inverseGamma == 1.0f;
    for (float& c : rgb)
        c = c > 0.0f ? (unitGamma ? c : std::pow(c, settings.inverseGamma)) : 0.0f;
    return rgb;
}

OutputPixel cameraPixel(const CameraToneMap& tone, std::uint32_t x, std::uint32_t y)
{
    OutputPixel pixel;
    const DisplaySettings& settings = tone.settings;
    const std::uint32_t xs = subsampleBlockOrigin(x, tone.source.subsample);
    const std::uint32_t ys = subsampleBlockOrigin(y, tone.source.subsample);
    const FilmPixel filmPixel = tone.film.pixel(xs, ys);
    const float weightSum = tone.weightsInFilm ? filmPixel.w : tone.weights.pixel(xs, ys).w;
    Rgb rgb = linearRgb(settings.matrix, filmPixel, weightSum);
    const std::uint64_t glowIndex = postProcessingSumIndex(x, y, tone.filmWidth, 0);
    const bool glowing = tone.glow.holds(glowIndex + 2);
    for (int c = 0; c < 3; ++c)
    {
        rgb[c] *= settings.scale[c];
        if (glowing)
            rgb[c] += static_cast<float>(tone.glow.data[glowIndex + c]);
    }
    if (tone.blackImage)
        rgb = {0, 0, 0};
    const float alpha = tone.source.alpha != nullptr ? resolveAlpha(tone.alpha.value(xs, ys), weightSum) : 1.0f;
    if (settings.coverageWeighted)
        for (float& c : rgb)
            c = alpha > 0.0f ? c / alpha : 0.0f;
    if (settings.toneMapping)
        rgb = displayColour(tone, rgb, x, y);
    if (settings.coverageWeighted && settings.premultiplied)
        for (float& c : rgb)
            c *= alpha;
    std::copy(rgb.begin(), rgb.end(), pixel.rgba);
    pixel.rgba[3] = alpha;
    return pixel;
}

// A block's rows lie a film row apart, further than the processor's own prefetching follows a
// run of reads: every row the block reads is asked for at once, so that their loads overlap
// rather than come one after the other.
void prefetchBlock(const CameraToneMap& tone, const BlockPixels& pixels)
{
    const std::uint32_t s = tone.source.subsample;
    const std::uint32_t x0 = subsampleBlockOrigin(pixels.x0, s), x1 = subsampleBlockOrigin(pixels.x1, s);
    for (std::uint32_t y = subsampleBlockOrigin(pixels.y0, s); y <= pixels.y1; y += s)
    {
        tone.film.prefetch(x0, x1, y);
        if (!tone.weightsInFilm)
            tone.weights.prefetch(x0, x1, y);
        if (tone.source.alpha != nullptr)
            tone.alpha.prefetch(x0, x1, y);
    }
}

// displayColour of four pixels, x to x + 3 of row y.
void displayColours(const CameraToneMap& tone, lanes::Floats rgb[3], std::uint32_t x, std::uint32_t y)
{
    using namespace lanes;
    const DisplaySettings& settings = tone.settings;
    if (tone.vignette.darkens())
    {
        const Floats vignette = tone.vignette.factors(x, y);
        for (int c = 0; c < 3; ++c)
            rgb[c] = _mm_mul_ps(rgb[c], vignette);
    }
    const Floats luma = _mm_add_ps(_mm_add_ps(_mm_mul_ps(all(lumaRed), rgb[0]), _mm_mul_ps(all(lumaGreen), rgb[1])),
                                   _mm_mul_ps(all(lumaBlue), rgb[2]));
    for (int c = 0; c < 3; ++c)
        rgb[c] = maxZero(_mm_add_ps(luma, _mm_mul_ps(_mm_sub_ps(rgb[c], luma), all(settings.saturation))));
    for (int c = 0; c < 3; ++c)
        rgb[c] = _mm_div_ps(rgb[c], _mm_add_ps(all(1.0f), _mm_mul_ps(rgb[c], all(settings.knee))));
    if (settings.toWhite > 0.0f)
    {
        // std::max({r, g, b}) keeps the first of the largest: g where r < g, then b where that < b.
        const Floats brightest = _mm_max_ps(rgb[2], _mm_max_ps(rgb[1], rgb[0]));
        const Floats whitening = _mm_cmpgt_ps(brightest, all(1.0f));
        const Floats t = minOne(_mm_mul_ps(all(settings.toWhite), _mm_sub_ps(brightest, all(1.0f))));
        for (int c = 0; c < 3; ++c)
            rgb[c] = select(whitening, _mm_add_ps(rgb[c], _mm_mul_ps(_mm_sub_ps(brightest, rgb[c]), t)), rgb[c]);
    }
    for (int c = 0; c < 3; ++c)
        if (tone.response[c])
            rgb[c] = (*tone.response[c])(rgb[c]);
    for (int c = 0; c < 3; ++c)
    {
        rgb[c] = positiveOrZero(rgb[c]);
        if (settings.inverseGamma != 1.0f) // see displayColour
        {
            alignas(16) float v[4];
            _mm_store_ps(v, rgb[c]);
            for (float& value : v)
                value = value > 0.0f ? std::pow(value, settings.inverseGamma) : 0.0f;
            rgb[c] = _mm_load_ps(v);
        }
    }
}

// cameraPixel of the four pixels x to x + 3 of row y; false, with nothing worked out, where one
// of their texels is read through the driver's sampling.
bool cameraPixels(const CameraToneMap& tone, std::uint32_t x, std::uint32_t y, lanes::Pixels& pixels)
{
    using namespace lanes;
    const DisplaySettings& settings = tone.settings;
    const std::uint32_t s = tone.source.subsample, ys = subsampleBlockOrigin(y, s);
    const unsigned char* texels[4];
    const unsigned char* weightTexels[4];
    const unsigned char* alphaTexels[4];
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        const std::uint32_t xs = subsampleBlockOrigin(x + i, s);
        texels[i] = tone.film.element(xs, ys);
        weightTexels[i] = tone.weightsInFilm ? texels[i] : tone.weights.element(xs, ys);
        alphaTexels[i] = tone.source.alpha != nullptr ? tone.alpha.element(xs, ys) : texels[i];
        if (texels[i] == nullptr || weightTexels[i] == nullptr || alphaTexels[i] == nullptr)
            return false;
    }
    // The film pixels, one a row, turned into one channel a row.
    Floats film[4];
    for (int i = 0; i < 4; ++i)
        film[i] = _mm_loadu_ps(reinterpret_cast<const float*>(texels[i]));
    _MM_TRANSPOSE4_PS(film[0], film[1], film[2], film[3]);
    auto channelOf = [](const unsigned char* const at[4], std::size_t offset) {
        float v[4];
        for (int i = 0; i < 4; ++i)
            std::memcpy(&v[i], at[i] + offset, sizeof(float));
        return _mm_loadu_ps(v);
    };
    const Floats weightSum = tone.weightsInFilm ? film[3] : channelOf(weightTexels, 3 * sizeof(float));
    const Floats positiveWeight = _mm_cmpgt_ps(weightSum, _mm_setzero_ps());

    // linearRgb: the mean XYZ through the matrix, each sum from zero as ColourMatrix::apply adds.
    const Floats scale = _mm_and_ps(positiveWeight, _mm_div_ps(all(1.0f), weightSum));
    Floats xyz[3];
    for (int c = 0; c < 3; ++c)
        xyz[c] = _mm_mul_ps(film[c], scale);
    Floats* rgb = pixels.rgb;
    for (int row = 0; row < 3; ++row)
    {
        Floats sum = _mm_setzero_ps();
        for (int column = 0; column < 3; ++column)
            sum = _mm_add_ps(sum, _mm_mul_ps(all(settings.matrix.rows[row][column]), xyz[column]));
        rgb[row] = _mm_mul_ps(sum, all(settings.scale[row]));
    }
    if (tone.glow.data != nullptr)
    {
        float glow[3][4] = {};
        float glowing[4];
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            const std::uint64_t glowIndex = postProcessingSumIndex(x + i, y, tone.filmWidth, 0);
            const bool holds = tone.glow.holds(glowIndex + 2);
            const std::uint32_t mask = holds ? ~0u : 0u;
            std::memcpy(&glowing[i], &mask, sizeof mask);
            for (int c = 0; c < 3 && holds; ++c)
                glow[c][i] = static_cast<float>(tone.glow.data[glowIndex + c]);
        }
        const Floats glowMask = _mm_loadu_ps(glowing);
        for (int c = 0; c < 3; ++c)
            rgb[c] = select(glowMask, _mm_add_ps(rgb[c], _mm_loadu_ps(glow[c])), rgb[c]);
    }
    if (tone.blackImage)
        for (int c = 0; c < 3; ++c)
            rgb[c] = _mm_setzero_ps();
    Floats alpha = all(1.0f);
    if (tone.source.alpha != nullptr)
        alpha = _mm_and_ps(positiveWeight, minOne(maxZero(_mm_div_ps(channelOf(alphaTexels, 0), weightSum))));
    if (settings.coverageWeighted)
    {
        const Floats covered = _mm_cmpgt_ps(alpha, _mm_setzero_ps());
        for (int c = 0; c < 3; ++c)
            rgb[c] = _mm_and_ps(covered, _mm_div_ps(rgb[c], alpha));
    }
    if (settings.toneMapping)
        displayColours(tone, rgb, x, y);
    if (settings.coverageWeighted && settings.premultiplied)
        for (int c = 0; c < 3; ++c)
            rgb[c] = _mm_mul_ps(rgb[c], alpha);
    pixels.alpha = alpha;
    return true;
}

// storePixel for four pixels side by side; dither[c] holds the offsets of channel c.
void storePixels(unsigned char* out, const lanes::Pixels& pixels, bool floatOutput, const lanes::Floats dither[3])
{
    using namespace lanes;
    if (floatOutput)
    {
        Floats rows[4] = {pixels.rgb[0], pixels.rgb[1], pixels.rgb[2], pixels.alpha};
        _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
        for (int i = 0; i < 4; ++i)
            _mm_storeu_ps(reinterpret_cast<float*>(out + 16 * i), rows[i]);
        return;
    }
    // toByte: 0 unless above 0 (NaN too), 255 from 255 on, else cut to an integer.
    auto bytes = [](Floats value, Floats offset) {
        const Floats scaled = _mm_add_ps(_mm_add_ps(_mm_mul_ps(value, all(255.0f)), offset), all(0.5f));
        const __m128i top = _mm_castps_si128(_mm_cmpge_ps(scaled, all(255.0f)));
        const __m128i cut = _mm_or_si128(_mm_andnot_si128(top, _mm_cvttps_epi32(scaled)),
                                         _mm_and_si128(top, _mm_set1_epi32(255)));
        return _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(scaled, _mm_setzero_ps())), cut);
    };
    const __m128i red = bytes(pixels.rgb[0], dither[0]), green = bytes(pixels.rgb[1], dither[1]);
    const __m128i blue = bytes(pixels.rgb[2], dither[2]), alpha = bytes(pixels.alpha, _mm_setzero_ps());
    const __m128i packed = _mm_or_si128(_mm_or_si128(red, _mm_slli_epi32(green, 8)),
                                        _mm_or_si128(_mm_slli_epi32(blue, 16), _mm_slli_epi32(alpha, 24)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}

// One row of a block's pixels: four at a time where their texels allow, one at a time elsewhere.
void toneMapRow(BlockContext& block, const CameraToneMap& tone, const SliceTarget& target, std::uint32_t y,
                const BlockPixels& pixels, bool dithering, std::uint32_t random)
{
    std::uint32_t count = 0;
    unsigned char* row = outputRow(block, target, y, pixels.x0, pixels.x1, count);
    if (row == nullptr)
        return;
    const bool dithered = dithering && !target.floatOutput;
    const auto pass = static_cast<std::uint32_t>(tone.pass);
    const std::uint32_t bpp = target.bytesPerPixel();
    std::uint32_t i = 0;
    lanes::Pixels lanePixels;
    for (; tone.inLanes && i + 4 <= count; i += 4)
    {
        const std::uint32_t x = pixels.x0 + i;
        if (!cameraPixels(tone, x, y, lanePixels))
            break;
        lanes::Floats dither[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        if (dithered)
            for (std::uint32_t c = 0; c < 3; ++c)
                dither[c] = _mm_set_ps(ditherOffset(x + 3, y, pass, random, c), ditherOffset(x + 2, y, pass, random, c),
                                       ditherOffset(x + 1, y, pass, random, c), ditherOffset(x, y, pass, random, c));
        storePixels(row + std::uint64_t{i} * bpp, lanePixels, target.floatOutput, dither);
    }
    for (; i < count; ++i)
    {
        const std::uint32_t x = pixels.x0 + i;
        float dither[3] = {0, 0, 0};
        if (dithered)
            for (std::uint32_t c = 0; c < 3; ++c)
                dither[c] = ditherOffset(x, y, pass, random, c);
        storePixel(row + std::uint64_t{i} * bpp, cameraPixel(tone, x, y), target.floatOutput, dither);
    }
}

void cameraToneMap(BlockContext& block, void* const* arguments)
{
    const CameraToneMap tone(block, arguments);
    SliceTarget target;
    target.output = argument<PitchedDeviceMemory>(arguments, 1);
    target.pitch = argument<std::uint32_t>(arguments, 2);
    target.columnOffset = argument<std::uint32_t>(arguments, 8);
    const bool dithering = argument<std::uint32_t>(arguments, 11) != 0;
    target.floatOutput = imagerBlockFrom(tone.source.imager).hdrOutput != 0;
    if (tone.outputWidth == 0 || tone.outputHeight == 0)
        return;
    BlockPixels pixels;
    if (!blockPixels(block, target.columnOffset, 0, tone.outputWidth - 1, tone.outputHeight - 1, pixels))
        return;
    const auto random = static_cast<std::uint32_t>(imagerBlockFrom(tone.source.imager).randomValue);
    prefetchBlock(tone, pixels);
    for (std::uint32_t y = pixels.y0; y <= pixels.y1; ++y)
        toneMapRow(block, tone, target, y, pixels, dithering, random);
}

constexpr unsigned u32 = 4;

[[maybe_unused]] const bool registered =
    registerKernel({"do_simpletonemap", {pitchedArgument, u32, u32, u32, u32, u32}, {0, 0, 0}, 0, simpleToneMap}) &&
    registerKernel({"do_cameratonemap",
                    {u32, pitchedArgument, u32, memoryArgument, u32, u32, u32, u32, u32, u32, u32, u32, u32},
                    {0, 0, 0},
                    0,
                    cameraToneMap});

} // namespace

} // namespace cudaStandIn

/*
 * Evaluates the nodes of a shader program at a surface point, as an RGBA colour, a scalar or a
 * spectrum. Scalars are the channel mean of an evaluated colour; spectra follow gaussian, mix and
 * multiply nodes wavelength by wavelength and convert other nodes from their colour. For colours,
 * evaluateOther picks a helper by the node's code word, and the helpers evaluate their operands
 * recursively with the depth raised by one. Noise patterns share one NoiseSource, whose
 * permutation is read on first use; gradient and falloff nodes read one shared float table, and
 * dirt traces rays in the scene.
 */
#include "cuda/standin/kernels/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "contract/GeoMath.h"
#include "contract/ShaderWords.h"
#include "cuda/standin/kernels/Bsdf.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

namespace cudaStandIn {

using namespace geomath;
using shading::ColourSpectra;
using shading::Spectrum;
using shading::Wavelengths;
using shading::spectralSamples;

namespace {

// Bounds the recursion through operands, so a node that leads back to itself cannot exhaust the
// stack through scalarAt or spectrumAt.
constexpr int deepestOperand = 64;
constexpr int mostOctaves = 16;
constexpr int mostDirtRays = 64;
// Where a gaussian spectrum is sampled when it must be an RGB colour.
constexpr float rgbWavelengthsNm[3] = {610.0f, 550.0f, 465.0f};

// Alpha is zero here, while grey gives one, so a node that yields black for missing data differs
// from one that computes zero.
const Float4 black{0, 0, 0, 0};

Float4 grey(float v)
{
    return {v, v, v, 1.0f};
}

Float4 lerp4(const Float4& a, const Float4& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// The argument order matters: a NaN fails the comparison inside max and comes out as 0, which
// several callers rely on.
float saturate(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// Rounds towards minus infinity, so patterns continue across zero: -0.25 gives 0.75.
float fraction(float v)
{
    return v - std::floor(v);
}

std::uint32_t hash(std::uint32_t v)
{
    return traceKernels::SampleRandom::mix(v);
}

// Keeps the top 24 bits, which a float holds exactly, so the result stays below one; the largest
// is 16777215 / 16777216.
float unitHash(std::uint32_t v)
{
    return float(hash(v) >> 8) * (1.0f / 16777216.0f);
}

// Copies the bits rather than converting the value. Note that 0 and -0 give different words.
std::uint32_t floatBits(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A small non-negative octave count from a value operand; NaN and negatives give one.
int octaveCount(float value, int fallback)
{
    // NaN and infinities take the fallback; finite values are rounded and held to 1..16, so 2.6
    // gives 3 and -2 gives 1.
    if (!std::isfinite(value))
        return fallback;
    return std::max(1, std::min(mostOctaves, int(std::lround(value))));
}

// Contrast pins start at their least value, 0.001, which leaves the value as it is; more
// spreads values away from one half.
constexpr float neutralContrast = 0.001f;

// With contrast 1.001 the slope is 2: 0.75 becomes 1, and 0.2 would be -0.1 and is held at 0.
// There is no upper limit, so 0.9 becomes 1.3.
float contrastAdjusted(float v, float contrast)
{
    if (!std::isfinite(contrast) || contrast <= neutralContrast)
        return v;
    return std::max(0.0f, (v - 0.5f) * (1.0f + contrast - neutralContrast) + 0.5f);
}

// One turn is the full circle. A third of a turn gives k = s = 0.5 and cosA = -0.5, which moves
// red to green, green to blue and blue to red. Greys stay as they are; saturated colours can get
// negative components at other angles.
Float3 rotateHue(const Float3& c, float turns)
{
    // Rotation about the grey axis (Rodrigues with axis (1, 1, 1) / √3).
    const float angle = 2.0f * shading::pi * turns;
    const float cosA = std::cos(angle), sinA = std::sin(angle);
    const float k = (1.0f - cosA) / 3.0f, s = sinA / std::sqrt(3.0f);
    return {c.x * (cosA + k) + c.y * (k - s) + c.z * (k + s), c.x * (k + s) + c.y * (cosA + k) + c.z * (k - s),
            c.x * (k - s) + c.y * (k + s) + c.z * (cosA + k)};
}

// A fixed pseudo-random number in 0..255, the same in every run, so the fallback noise pattern is
// repeatable.
int fallbackPermutation(int i)
{
    return int(hash(std::uint32_t(i) * 0x9E3779B9u + 0x2545F491u) & 0xFFu);
}

// Its first and second derivatives vanish at 0 and 1, so neighbouring noise cells join without
// visible creases. The midpoint stays put: fade(0.5) = 0.5.
float fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// The low four bits of the hash choose a gradient with two non-zero components of ±1, so the dot
// product needs no multiplication: h = 0 gives x + y, h = 3 gives -x - y.
float gradientDot(int h, float x, float y, float z)
{
    h &= 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

} // namespace

// Fills the permutation on the first noise call with a finite point, from the bound texture or
// else from a fixed shuffle. A table with one value outside 0..255 is rejected as a whole.
void NoiseSource::readPermutation() const
{
    ready = true;
    // The last read is at entry 2 * 255 = 510, hence the least width of 512.
    const TextureView& table = block.texture(dataTexture::noisePermutation);
    const bool bound = table.kind == TextureView::Kind::Linear && table.width >= 512;
    // The table holds P[k] at even entries; a permutation of 0..255 repeated.
    bool valid = bound;
    for (int k = 0; k < 256 && valid; ++k)
    {
        permutation[k] = fetch1D(table, 2LL * k).i[0];
        valid = permutation[k] >= 0 && permutation[k] < 256;
    }
    // Starts over from the identity, which also overwrites the entries already read from a
    // rejected table.
    if (!valid)
    {
        // A shuffled identity keeps it a permutation.
        for (int k = 0; k < 256; ++k)
            permutation[k] = k;
        // Swaps entry k with one at 0..k; swapping never duplicates or loses a value.
        for (int k = 255; k > 0; --k)
            std::swap(permutation[k], permutation[fallbackPermutation(k) % (k + 1)]);
    }
    // The second copy lets noise index with X + 1 (up to 256) and with sums of two bytes plus one
    // (up to 511) without wrapping each time.
    for (int k = 0; k < 256; ++k)
        permutation[256 + k] = permutation[k];
}

// Gradient noise with a period of 256 along each axis. It is zero at whole-number coordinates,
// where the offset to the only corner that counts is zero, and also for a point that is not
// finite.
float NoiseSource::noise(const Float3& p) const
{
    if (!isFinite(p))
        return 0.0f;
    if (!ready)
        readPermutation();
    const float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    // The fmod comes before the conversion to int, so huge coordinates cannot overflow it; adding
    // 256 makes negatives wrap upwards. A floor of -1 gives 255, and 300 gives 44.
    const int X = int(std::fmod(fx, 256.0f) + 256.0f) & 255, Y = int(std::fmod(fy, 256.0f) + 256.0f) & 255,
              Z = int(std::fmod(fz, 256.0f) + 256.0f) & 255;
    const float x = p.x - fx, y = p.y - fy, z = p.z - fz;
    const float u = fade(x), v = fade(y), w = fade(z);
    const int* P = permutation;
    // Chains the three cell coordinates through the permutation; adding one to an index selects
    // the neighbouring corner along y or z.
    const int A = P[X] + Y, AA = P[A & 511] + Z, AB = P[(A + 1) & 511] + Z;
    const int B = P[X + 1] + Y, BA = P[B & 511] + Z, BB = P[(B + 1) & 511] + Z;
    auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
    // Blends the eight corners along x, then y, then z. Each corner sees the point relative to
    // itself, hence the -1 on the far sides.
    return lerp(w,
                lerp(v, lerp(u, gradientDot(P[AA & 511], x, y, z), gradientDot(P[BA & 511], x - 1, y, z)),
                     lerp(u, gradientDot(P[AB & 511], x, y - 1, z), gradientDot(P[BB & 511], x - 1, y - 1, z))),
                lerp(v, lerp(u, gradientDot(P[(AA + 1) & 511], x, y, z - 1), gradientDot(P[(BA + 1) & 511], x - 1, y, z - 1)),
                     lerp(u, gradientDot(P[(AB + 1) & 511], x, y - 1, z - 1),
                          gradientDot(P[(BB + 1) & 511], x - 1, y - 1, z - 1))));
}

// Sums octaves of noise, with omega scaling the amplitude and lacunarity the frequency from one to
// the next. With absolute set, each octave is folded at zero and the result lies in 0..1 for
// non-negative omega instead of -1..1.
float NoiseSource::fractal(const Float3& p, int octaves, float omega, bool absolute, float lacunarity) const
{
    if (!std::isfinite(omega))
        omega = 0.5f;
    if (!std::isfinite(lacunarity) || lacunarity <= 0.0f)
        lacunarity = 2.0f;
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f, frequency = 1.0f;
    for (int octave = 0; octave < std::max(1, std::min(mostOctaves, octaves)); ++octave)
    {
        const float n = noise(scale(p, frequency));
        sum += amplitude * (absolute ? std::fabs(n) : n);
        total += amplitude;
        amplitude *= omega;
        frequency *= lacunarity;
    }
    // Dividing by the summed amplitudes keeps the range independent of the octave count: three
    // octaves at omega 0.5 divide by 1.75. A negative omega can bring that sum to zero or below,
    // which gives 0.
    return total > 0.0f ? std::max(-1.0f, std::min(1.0f, sum / total)) : 0.0f;
}

// The scene may be null; dirtAt then answers zero.
ShaderProgramEvaluator::ShaderProgramEvaluator(const BlockContext& block, const DeviceScene* scene)
    : TextureEvaluator(block), tables(block.texture(dataTexture::gradientData)), scene(scene), noiseSource(block)
{
}

float ShaderProgramEvaluator::scalar(std::uint16_t index, const TexturePoint& point, float fallback) const
{
    return scalarAt(index, point, fallback, 0);
}

// The fallback stands in for an operand that is absent or lies too deep. Alpha has no part in the
// mean.
float ShaderProgramEvaluator::scalarAt(std::uint16_t index, const TexturePoint& point, float fallback, int depth) const
{
    // A blank entry (also any position past the program) is none.
    if (index == shaderCode::none || depth > deepestOperand || program.entry(index)[codeWord] == shaderCode::none)
        return fallback;
    const Float4 v = evaluateAt(index, point, depth);
    return (v.x + v.y + v.z) / 3.0f;
}

Spectrum ShaderProgramEvaluator::spectrum(std::uint16_t index, const TexturePoint& point, const Wavelengths& wavelengths,
                                          const ColourSpectra& colours) const
{
    return spectrumAt(index, point, wavelengths, colours, 0);
}

// Combining colours first and converting afterwards would blur narrow gaussians into broad RGB
// spectra, so these nodes are followed here. An absent or too deep operand yields a default
// Spectrum.
Spectrum ShaderProgramEvaluator::spectrumAt(std::uint16_t index, const TexturePoint& point,
                                            const Wavelengths& wavelengths, const ColourSpectra& colours,
                                            int depth) const
{
    if (index == shaderCode::none || depth > deepestOperand)
        return {};
    const ShaderNode entry = program.entry(index);
    switch (entry[codeWord])
    {
    case shaderCode::gaussianSpectrum: {
        Spectrum s;
        for (int i = 0; i < spectralSamples; ++i)
            s[i] = gaussianAt(entry, point, wavelengths.nm[i], depth);
        return s;
    }
    // The linear combinations keep each operand's own spectrum.
    case shaderCode::mix:
    case shaderCode::cosineMix: {
        float amount = saturate(scalarAt(entry[mixTextureWord::amount], point, 0.5f, depth + 1));
        // Eases the blend at both ends: 0.25 becomes about 0.146, while 0, 0.5 and 1 stay put. The
        // same formula stands in combining and has to agree, or a mix would differ between colour
        // and spectrum.
        if (entry[mixTextureWord::code] == shaderCode::cosineMix)
            amount = 0.5f - 0.5f * std::cos(shading::pi * amount);
        return (1.0f - amount) * spectrumAt(entry[mixTextureWord::first], point, wavelengths, colours, depth + 1) +
               amount * spectrumAt(entry[mixTextureWord::second], point, wavelengths, colours, depth + 1);
    }
    case shaderCode::multiply:
        return spectrumAt(entry[multiplyWord::first], point, wavelengths, colours, depth + 1) *
               spectrumAt(entry[multiplyWord::second], point, wavelengths, colours, depth + 1);
    // The depth is not raised, since this evaluates the same entry again rather than an operand.
    default: return colours.of(evaluateAt(index, point, depth), wavelengths);
    }
}

// The wavelength operand runs from the shortest to the longest mean, so an absent one puts the
// peak midway. One width away from the mean the value is exp(-0.5), about 0.61, of the power.
float ShaderProgramEvaluator::gaussianAt(const ShaderNode& entry, const TexturePoint& point, float wavelengthNm,
                                         int depth) const
{
    const float mean = gaussianShortestNm + (gaussianLongestNm - gaussianShortestNm) *
                                                scalarAt(entry[gaussianSpectrumWord::wavelength], point, 0.5f,
                                                         depth + 1);
    const float width = gaussianWidthScaleNm * scalarAt(entry[gaussianSpectrumWord::width], point, 0.2f, depth + 1);
    const float power = scalarAt(entry[gaussianSpectrumWord::power], point, 1.0f, depth + 1);
    // A width of zero, below zero or NaN would break the division, so the spectrum becomes a line
    // one nanometre wide around the mean.
    if (!(width > 0.0f))
        return std::fabs(wavelengthNm - mean) < 0.5f ? power : 0.0f;
    const float d = (wavelengthNm - mean) / width;
    const float v = power * std::exp(-0.5f * d * d);
    return std::isfinite(v) ? v : 0.0f;
}

// Passes depth on unchanged because the helpers raise it per operand; falloffAt and dirtAt take
// none as they evaluate no operands. An unknown code gives black.
Float4 ShaderProgramEvaluator::evaluateOther(const ShaderNode& entry, const TexturePoint& point, int depth) const
{
    switch (entry[codeWord])
    {
    case shaderCode::gaussianSpectrum: {
        Float4 c{0, 0, 0, 1};
        // Samples in the order red, green, blue, so that the index matches the colour channel.
        for (int i = 0; i < 3; ++i)
            c[i] = gaussianAt(entry, point, rgbWavelengthsNm[i], depth);
        return c;
    }
    case shaderCode::turbulence:
    case shaderCode::sineWave:
    case shaderCode::triangleWave:
    case shaderCode::sawWave:
    case shaderCode::checks:
    case shaderCode::marble:
    case shaderCode::ridgedFractal:
    case shaderCode::noise:
    case shaderCode::side:
    case shaderCode::randomColour: return procedural(entry, point, depth);
    case shaderCode::invert:
    case shaderCode::mix:
    case shaderCode::multiply:
    case shaderCode::cosineMix:
    case shaderCode::clamp: return combining(entry, point, depth);
    case shaderCode::colourCorrection: return colourCorrected(entry, point, depth);
    case shaderCode::gradient: return gradientAt(entry, point, depth);
    case shaderCode::falloff: return falloffAt(entry, point);
    case shaderCode::dirt: return dirtAt(entry, point);
    default: return black;
    }
}

// The default branch treats the node as a clamp, so a code newly routed here from evaluateOther
// needs its own case.
Float4 ShaderProgramEvaluator::combining(const ShaderNode& entry, const TexturePoint& point, int depth) const
{
    switch (entry[codeWord])
    {
    case shaderCode::invert: {
        const Float4 t = evaluateAt(entry[invertWord::texture], point, depth + 1);
        return {1.0f - t.x, 1.0f - t.y, 1.0f - t.z, t.w};
    }
    case shaderCode::mix:
    case shaderCode::cosineMix: {
        float amount = saturate(scalarAt(entry[mixTextureWord::amount], point, 0.5f, depth + 1));
        if (entry[mixTextureWord::code] == shaderCode::cosineMix)
            amount = 0.5f - 0.5f * std::cos(shading::pi * amount);
        return lerp4(evaluateAt(entry[mixTextureWord::first], point, depth + 1),
                     evaluateAt(entry[mixTextureWord::second], point, depth + 1), amount);
    }
    case shaderCode::multiply: {
        const Float4 a = evaluateAt(entry[multiplyWord::first], point, depth + 1);
        const Float4 b = evaluateAt(entry[multiplyWord::second], point, depth + 1);
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    default: { // clamp
        const Float4 v = evaluateAt(entry[clampWord::input], point, depth + 1);
        // An absent bound becomes infinite and so limits nothing; the evaluated colour of an
        // absent entry would not serve as one.
        const Float4 low = entry[clampWord::low] == shaderCode::none
                               ? Float4{-INFINITY, -INFINITY, -INFINITY, -INFINITY}
                                                             : evaluateAt(entry[clampWord::low], point, depth + 1);
        const Float4 high = entry[clampWord::high] == shaderCode::none ? Float4{INFINITY, INFINITY, INFINITY, INFINITY}
                                                              : evaluateAt(entry[clampWord::high], point, depth + 1);
        Float4 out = v;
        // Alpha passes through unclamped. The upper bound is applied last and wins if the bounds
        // cross: low 0.8 with high 0.3 gives 0.3.
        for (unsigned c = 0; c < 3; ++c)
            out[c] = std::min(high[c], std::max(low[c], v[c]));
        return out;
    }
    }
}

// The steps run in a fixed order that affects the result: invert, hue, saturation, then per
// channel gamma, contrast and brightness. Alpha is carried over from the input.
Float4 ShaderProgramEvaluator::colourCorrected(const ShaderNode& entry, const TexturePoint& point, int depth) const
{
    const Float4 input = evaluateAt(entry[colourCorrectionWord::texture], point, depth + 1);
    Float3 c{input.x, input.y, input.z};
    if (entry[colourCorrectionWord::invert] == 1)
        c = {1.0f - c.x, 1.0f - c.y, 1.0f - c.z};
    const float hue = value(entry[colourCorrectionWord::hue], 0.0f);
    if (std::isfinite(hue) && hue != 0.0f)
        c = rotateHue(c, hue);
    const float saturation = value(entry[colourCorrectionWord::saturation], 1.0f);
    if (std::isfinite(saturation))
    {
        // Moves the colour along the line through the grey of equal luminance: 0 gives that grey,
        // 1 changes nothing, and more pushes away from it. At 2, pure red gets a green of -0.2126.
        const float luminance = 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
        c = add(Float3{luminance, luminance, luminance}, scale(sub(c, Float3{luminance, luminance, luminance}), saturation));
    }
    const float gamma = value(entry[colourCorrectionWord::gamma], 1.0f);
    const float contrast = value(entry[colourCorrectionWord::contrast], 0.0f);
    const std::uint16_t brightnessEntry = entry[colourCorrectionWord::brightness];
    const Float4 brightness =
        brightnessEntry == shaderCode::none ? grey(1.0f) : evaluateAt(brightnessEntry, point, depth + 1);
    Float4 out{0, 0, 0, input.w};
    for (unsigned i = 0; i < 3; ++i)
    {
        // Hue and saturation can leave negative components, and pow would turn those into NaN.
        float v = std::max(0.0f, c[i]);
        // The exponent is the reciprocal, so gamma 2 brightens 0.5 to about 0.71; the noise
        // patterns use gamma itself as the exponent and darken instead.
        if (gamma > 0.0f && std::isfinite(gamma) && gamma != 1.0f)
            v = std::pow(v, 1.0f / gamma);
        // Brightness multiplies last and nothing limits the product, so results above one are
        // possible.
        out[i] = contrastAdjusted(v, contrast) * brightness[i];
    }
    return out;
}

// Side, random colour, waves, checks and noise return early. What remains is taken for turbulence,
// marble or, failing both, ridged fractal, so a new code must be handled before that shared part.
Float4 ShaderProgramEvaluator::procedural(const ShaderNode& entry, const TexturePoint& point, int depth) const
{
    const std::uint16_t code = entry[codeWord];
    if (code == shaderCode::side)
    {
        const bool front = !point.backface;
        // The comparison acts as an exclusive or: front faces give 1, or back faces when inverted.
        return grey(front != (entry[sideWord::invert] == 1) ? 1.0f : 0.0f);
    }
    if (code == shaderCode::randomColour)
    {
        const float seed = value(entry[randomColourWord::seed], 0.0f);
        // The colour depends only on the object and the rounded seed, so it is constant over an
        // object. A seed that is not finite counts as 0.
        const std::uint32_t key = hash(point.objectId * 0x9E3779B9u ^ std::uint32_t(std::isfinite(seed) ? std::lround(seed) : 0));
        return {unitHash(key), unitHash(key + 1), unitHash(key + 2), 1.0f};
    }
    if (code == shaderCode::sineWave || code == shaderCode::triangleWave || code == shaderCode::sawWave ||
        code == shaderCode::checks)
    {
        const Float3 c = textureCoordinates(entry[waveWord::projection], point);
        if (code == shaderCode::checks)
        {
            // Neighbouring cells differ by one in this sum, so its parity alternates along each
            // axis: (0.5, 0.5, 0) gives 0 and (1.5, 0.5, 0) gives 1. The absolute value below is
            // needed because fmod keeps the sign of negative sums.
            const float cells = std::floor(c.x) + std::floor(c.y) + std::floor(c.z);
            return grey(std::isfinite(cells) && std::fmod(std::fabs(cells), 2.0f) >= 1.0f ? 1.0f : 0.0f);
        }
        // The waves vary along x alone with a period of one, so an offset of 0.5 shifts them by
        // half a wave.
        const float x = c.x + scalarAt(entry[waveWord::offset], point, 0.0f, depth + 1);
        if (!std::isfinite(x))
            return black;
        if (code == shaderCode::sineWave)
            return grey(0.5f + 0.5f * std::sin(2.0f * shading::pi * x));
        // Rises from 0 at x = 0 to 1 at 0.5 and falls back: 0.25 gives 0.5.
        if (code == shaderCode::triangleWave)
            return grey(1.0f - std::fabs(2.0f * fraction(x) - 1.0f));
        return grey(fraction(x));
    }
    if (code == shaderCode::noise)
    {
        const Float3 c = textureCoordinates(entry[noiseWord::projection], point);
        const int octaves = octaveCount(value(entry[noiseWord::octaves], 4.0f), 4);
        const float omega = value(entry[noiseWord::omega], 0.5f);
        float v = 0.0f;
        switch (entry[noiseWord::type])
        {
        case 1: v = noiseSource.fractal(c, octaves, omega, true); break;
        // Rings around the z axis, displaced by the noise: a distance of 1.3 with noise 0.4 gives
        // 1.5, hence 0.5.
        case 2: v = fraction(std::sqrt(c.x * c.x + c.y * c.y) + 0.5f * noiseSource.fractal(c, octaves, omega, false)); break;
        case 3: {
            // Shifts all three coordinates by the same noise, then gives each unit cell of the
            // warped space one flat random value, which makes irregular patches.
            const Float3 warped = add(c, scale(Float3{1, 1, 1}, 0.5f * noiseSource.fractal(c, octaves, omega, false)));
            const std::uint32_t cell = floatBits(std::floor(warped.x)) * 73856093u ^
                                       floatBits(std::floor(warped.y)) * 19349663u ^
                                       floatBits(std::floor(warped.z)) * 83492791u;
            v = unitHash(cell);
            break;
        }
        default: v = 0.5f + 0.5f * noiseSource.fractal(c, octaves, omega, false); break;
        }
        // Inversion precedes gamma: 0.2 with gamma 2 gives 0.8 squared, 0.64, where the other
        // order would give 0.96.
        if (entry[noiseWord::invert] == 1)
            v = 1.0f - v;
        const float gamma = value(entry[noiseWord::gamma], 1.0f);
        if (gamma > 0.0f && std::isfinite(gamma) && gamma != 1.0f)
            v = std::pow(saturate(v), gamma);
        return grey(contrastAdjusted(saturate(v), value(entry[noiseWord::contrast], 0.0f)));
    }
    // Turbulence, marble and ridged fractal share offset, power, projection and octaves.
    const std::uint16_t offsetEntry = entry[fractalWord::offset];
    const Float4 offset = offsetEntry == shaderCode::none ? black : evaluateAt(offsetEntry, point, depth + 1);
    // The offset colour's channels are added as x, y and z, so a textured offset distorts the
    // pattern.
    const Float3 c =
        add(textureCoordinates(entry[fractalWord::projection], point), Float3{offset.x, offset.y, offset.z});
    const float power = scalarAt(entry[fractalWord::power], point, 1.0f, depth + 1);
    const int octaves = octaveCount(value(entry[fractalWord::octaves], 8.0f), 8);
    float v = 0.0f;
    if (code == shaderCode::turbulence)
    {
        // Both bits are written into a word that starts as none, so its bits read as they stand.
        const std::uint16_t flags = entry[turbulenceWord::flags];
        const bool turbulent = (flags & turbulenceBit::turbulent) != 0;
        const bool inverted = (flags & turbulenceBit::inverted) != 0;
        const float omega = scalarAt(entry[turbulenceWord::omega], point, 0.5f, depth + 1);
        const float f = noiseSource.fractal(c, octaves, omega, turbulent);
        // The folded noise already starts at zero, while the signed one has to be moved from -1..1
        // to 0..1.
        v = turbulent ? f : 0.5f + 0.5f * f;
        if (inverted)
            v = 1.0f - v;
        const float gamma = value(entry[turbulenceWord::gamma], 1.0f);
        if (gamma > 0.0f && std::isfinite(gamma) && gamma != 1.0f)
            v = std::pow(saturate(v), gamma);
    }
    else if (code == shaderCode::marble)
    {
        const float variance = scalarAt(entry[marbleWord::variance], point, 1.0f, depth + 1);
        const float omega = scalarAt(entry[marbleWord::omega], point, 0.5f, depth + 1);
        const float f = noiseSource.fractal(c, octaves, omega, true);
        // Sine bands along x with a period of one, pushed aside by the noise in proportion to
        // variance; zero variance leaves straight bands.
        v = 0.5f + 0.5f * std::sin(2.0f * shading::pi * (c.x + variance * f));
    }
    else
    {
        const float lacunarity = scalarAt(entry[ridgedFractalWord::lacunarity], point, 2.0f, depth + 1);
        float sum = 0.0f, amplitude = 1.0f, total = 0.0f, frequency = 1.0f;
        for (int octave = 0; octave < octaves; ++octave)
        {
            // Noise near zero becomes a crest, and squaring narrows it: 0 gives 1, 0.5 gives 0.25.
            // The fold happens inside each octave, which is why fractal cannot be used here.
            const float ridge = 1.0f - std::fabs(noiseSource.noise(scale(c, frequency)));
            sum += amplitude * ridge * ridge;
            total += amplitude;
            amplitude *= 0.5f;
            frequency *= std::isfinite(lacunarity) && lacunarity > 0.0f ? lacunarity : 2.0f;
        }
        v = total > 0.0f ? sum / total : 0.0f;
    }
    // Power scales after the limit to 0..1, so it can lift the pattern above one.
    return grey(saturate(v) * power);
}

// Reads the first channel of element i. Returns false, with value untouched, for a table of
// another kind or format or an index past its end; callers then give black or skip interpolation.
bool ShaderProgramEvaluator::tableFloat(std::size_t i, float& value) const
{
    if (tables.kind != TextureView::Kind::Linear || tables.format != CU_AD_FORMAT_FLOAT || i >= tables.width)
        return false;
    // Raw bits: the pair words are integers stored in the float array.
    std::memcpy(&value, tables.data + 4 * i * tables.channels, 4);
    return true;
}

// A gradient holds 256 pairs of floats, a blend factor and a word naming two colour entries. It
// thus spans 512 floats, two of the 256-float units that the table number counts.
Float4 ShaderProgramEvaluator::gradientAt(const ShaderNode& entry, const TexturePoint& point, int depth) const
{
    const std::uint16_t table = entry[gradientWord::table];
    if (table == shaderCode::none)
        return black;
    const std::size_t base = std::size_t(table) * 256;
    const float x = saturate(scalarAt(entry[gradientWord::input], point, 0.0f, depth + 1));
    const float position = (std::isfinite(x) ? x : 0.0f) * 255.0f;
    const bool smooth = entry[gradientWord::smooth] == 1;
    // Smooth lookup rounds down and stops at 254 so that i + 1 exists; otherwise the nearest
    // sample is taken. Input 0.5 is position 127.5: smooth starts at 127 and goes half way on,
    // plain takes 128.
    const int i = smooth ? std::min(254, int(position)) : int(std::lround(position));
    float t = 0.0f, pairBits = 0.0f;
    if (!tableFloat(base + 2 * std::size_t(i), t) || !tableFloat(base + 2 * std::size_t(i) + 1, pairBits))
        return black;
    std::uint32_t pair = floatBits(pairBits);
    if (smooth)
    {
        float nextT = 0.0f, nextPairBits = 0.0f;
        // Factors can be interpolated only between samples that blend the same two colours; where
        // the pair changes, the next factor refers to other colours and this sample's own is kept.
        if (tableFloat(base + 2 * std::size_t(i + 1), nextT) && tableFloat(base + 2 * std::size_t(i + 1) + 1, nextPairBits) &&
            floatBits(nextPairBits) == pair)
            t += (nextT - t) * (position - float(i));
    }
    if (!std::isfinite(t))
        return black;
    t = saturate(t);
    // The high half names the colour at t = 0 and the low half the one at t = 1: 0x00030007 blends
    // from entry 3 to entry 7.
    const std::uint16_t high = std::uint16_t(pair >> 16), low = std::uint16_t(pair & 0xFFFFu);
    return lerp4(evaluateAt(high, point, depth + 1), evaluateAt(low, point, depth + 1), t);
}

// Looks up a curve of 256 floats by the angle between normal and view: position 0 is head-on, 255
// grazing, and a cosine of 0.5 falls midway between samples 127 and 128. The absolute value treats
// both sides of a surface alike.
Float4 ShaderProgramEvaluator::falloffAt(const ShaderNode& entry, const TexturePoint& point) const
{
    const std::uint16_t table = entry[falloffWord::table];
    if (table == shaderCode::none)
        return black;
    const std::size_t base = std::size_t(table) * 256;
    const float cosine = std::fabs(dot(point.normal, point.view));
    const float position = saturate(1.0f - (std::isfinite(cosine) ? cosine : 1.0f)) * 255.0f;
    const int i = std::min(254, int(position));
    float a = 0.0f, b = 0.0f;
    if (!tableFloat(base + std::size_t(i), a) || !tableFloat(base + std::size_t(i) + 1, b))
        return black;
    return grey(a + (b - a) * (position - float(i)));
}

// Gives the share of rays over the hemisphere around the normal that meet something within the
// radius, times strength. Without a scene or with an unusable radius nothing can occlude, so it is
// zero.
Float4 ShaderProgramEvaluator::dirtAt(const ShaderNode& entry, const TexturePoint& point) const
{
    if (scene == nullptr || scene->isEmpty())
        return grey(0.0f);
    const float strength = value(entry[dirtWord::strength], 1.0f);
    const float details = value(entry[dirtWord::details], 1.0f);
    const float radius = value(entry[dirtWord::radius], 1.0f);
    const float tolerance = saturate(value(entry[dirtWord::tolerance], 0.0f));
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return grey(0.0f);
    // Four rays per unit of details, held to 4..64: details 10 gives 40 rays.
    const int rays = std::max(4, std::min(mostDirtRays, int(std::isfinite(details) ? 4.0f * details : 4.0f)));
    // Inverting sends the rays to the other side of the surface, where they find convex edges and
    // thin parts instead of crevices.
    const Float3 n = entry[dirtWord::invertNormal] == 1 ? scale(point.normal, -1.0f) : point.normal;
    const Float3 t = normalize(cross(std::fabs(n.x) < 0.9f ? Float3{1, 0, 0} : Float3{0, 1, 0}, n));
    const Float3 b = cross(n, t);
    // Seeding from the position's bits makes the same point cast the same rays each time, while
    // nearby points get different ones.
    const std::uint32_t seed = floatBits(point.position.x) * 73856093u ^ floatBits(point.position.y) * 19349663u ^
                               floatBits(point.position.z) * 83492791u;
    int occluded = 0;
    for (int r = 0; r < rays; ++r)
    {
        // Stratified in the first number, hashed in the second.
        const Float3 local = shading::cosineHemisphere((float(r) + unitHash(seed + 2 * r)) / float(rays),
                                                       unitHash(seed + 2 * r + 1));
        TraversalRay ray;
        ray.direction = normalize(add(add(scale(t, local.x), scale(b, local.y)), scale(n, local.z)));
        // Tolerance lifts the rays off the surface, so that gentle curvature does not darken.
        ray.origin = add(point.position, scale(n, 1e-4f * std::max(1.0f, length(point.position)) + tolerance * radius));
        ray.tMax = radius;
        if (scene->occluded(ray))
            ++occluded;
    }
    // With 10 of 40 rays blocked and strength 2 this is 0.5. A strength that is not finite counts
    // as 1, and the result is limited to 0..1.
    const float dirt = float(occluded) / float(rays) * (std::isfinite(strength) ? strength : 1.0f);
    return grey(saturate(dirt));
}

} // namespace cudaStandIn

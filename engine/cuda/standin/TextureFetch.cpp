// Texture reads with the driver's semantics: element or normalised reads of the eight array
// formats, point or bilinear filtering, and the wrap, clamp, mirror and border address modes.
// Bilinear reads of the image layouts (TextureView::Layout) take a path of their own: each texel
// loaded at its fixed width into four SSE lanes, the four addressed once per lookup, and the
// filter in the lanes, with the general path's arithmetic in the same order, so that both give
// the same bits.
#include "base/HalfFloat.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/ModuleInstance.h"

#include <Imath/half.h>

#include <immintrin.h>

#include <cmath>
#include <cstring>

namespace cudaStandIn {

namespace {

template <typename T>
T load(const unsigned char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// The element's channels read in one go, each kept as an integer and turned into the float the
// kernel sees; the format is told once per texel, not once per channel.
template <typename Element, typename Integer, typename ToFloat>
void readChannels(const unsigned char* element, unsigned channels, Texel& texel, ToFloat toFloat)
{
    Element values[4];
    std::memcpy(values, element, channels * sizeof(Element));
    for (unsigned c = 0; c < channels; ++c)
    {
        texel.i[c] = static_cast<Integer>(values[c]);
        texel.f[c] = toFloat(values[c]);
    }
}

template <typename Element, typename ToFloat>
void readFloatChannels(const unsigned char* element, unsigned channels, Texel& texel, ToFloat toFloat)
{
    Element values[4];
    std::memcpy(values, element, channels * sizeof(Element));
    for (unsigned c = 0; c < channels; ++c)
        texel.f[c] = toFloat(values[c]);
}

Texel readTexel(const TextureView& texture, std::size_t x, std::size_t y)
{
    Texel texel;
    const unsigned channelBytes = formatChannelBytes(texture.format);
    const unsigned char* element = texture.data + y * texture.pitch + x * channelBytes * texture.channels;
    const unsigned channels = texture.channels < 4 ? texture.channels : 4;
    const bool normalised = texture.normalisedRead;
    switch (texture.format)
    {
    case CU_AD_FORMAT_UNSIGNED_INT8:
        readChannels<std::uint8_t, std::int32_t>(element, channels, texel, [normalised](std::uint8_t v) {
            return normalised ? std::int32_t{v} / 255.0f : static_cast<float>(v);
        });
        break;
    case CU_AD_FORMAT_SIGNED_INT8:
        readChannels<std::int8_t, std::int32_t>(element, channels, texel, [normalised](std::int8_t v) {
            return normalised ? std::fmax(std::int32_t{v} / 127.0f, -1.0f) : static_cast<float>(v);
        });
        break;
    case CU_AD_FORMAT_UNSIGNED_INT16:
        readChannels<std::uint16_t, std::int32_t>(element, channels, texel, [normalised](std::uint16_t v) {
            return normalised ? std::int32_t{v} / 65535.0f : static_cast<float>(v);
        });
        break;
    case CU_AD_FORMAT_SIGNED_INT16:
        readChannels<std::int16_t, std::int32_t>(element, channels, texel, [normalised](std::int16_t v) {
            return normalised ? std::fmax(std::int32_t{v} / 32767.0f, -1.0f) : static_cast<float>(v);
        });
        break;
    case CU_AD_FORMAT_UNSIGNED_INT32:
        readChannels<std::uint32_t, std::int32_t>(element, channels, texel,
                                                  [](std::uint32_t v) { return static_cast<float>(v); });
        break;
    case CU_AD_FORMAT_SIGNED_INT32:
        readChannels<std::int32_t, std::int32_t>(element, channels, texel,
                                                 [](std::int32_t v) { return static_cast<float>(v); });
        break;
    case CU_AD_FORMAT_HALF:
        readFloatChannels<std::uint16_t>(element, channels, texel, [](std::uint16_t bits) {
            Imath::half value;
            value.setBits(bits);
            return static_cast<float>(value);
        });
        break;
    case CU_AD_FORMAT_FLOAT:
        readFloatChannels<float>(element, channels, texel, [](float v) { return v; });
        break;
    }
    return texel;
}

// Maps a texel index into the texture along one axis; false when it reads the border.
bool addressTexel(long long& index, std::size_t size, CUaddress_mode mode, bool normalisedCoordinates)
{
    if (size == 0)
        return false;
    const auto n = static_cast<long long>(size);
    // Wrapping and mirroring exist only for normalised coordinates; otherwise they clamp.
    if (!normalisedCoordinates && (mode == CU_TR_ADDRESS_MODE_WRAP || mode == CU_TR_ADDRESS_MODE_MIRROR))
        mode = CU_TR_ADDRESS_MODE_CLAMP;
    switch (mode)
    {
    case CU_TR_ADDRESS_MODE_WRAP: index = ((index % n) + n) % n; return true;
    case CU_TR_ADDRESS_MODE_MIRROR: {
        const long long period = 2 * n;
        const long long m = ((index % period) + period) % period;
        index = m < n ? m : period - 1 - m;
        return true;
    }
    case CU_TR_ADDRESS_MODE_BORDER: return index >= 0 && index < n;
    case CU_TR_ADDRESS_MODE_CLAMP:
    default: index = index < 0 ? 0 : (index >= n ? n - 1 : index); return true;
    }
}

Texel texelAt(const TextureView& texture, long long x, long long y)
{
    if (!addressTexel(x, texture.width, texture.addressMode[0], texture.normalisedCoordinates) ||
        !addressTexel(y, texture.height, texture.addressMode[1], texture.normalisedCoordinates))
        return Texel{};
    return readTexel(texture, static_cast<std::size_t>(x), static_cast<std::size_t>(y));
}

// Coordinates far outside any texture address the same texel as the nearest representable one.
double texelCoordinate(float coordinate, std::size_t size, bool normalised)
{
    double u = normalised ? static_cast<double>(coordinate) * static_cast<double>(size) : coordinate;
    const double limit = 1e15;
    return u < -limit ? -limit : (u > limit ? limit : u);
}

bool filtersLinearly(const TextureView& texture)
{
    const bool floatResult = texture.normalisedRead || texture.format == CU_AD_FORMAT_HALF ||
                             texture.format == CU_AD_FORMAT_FLOAT;
    return texture.filterMode == CU_TR_FILTER_MODE_LINEAR && floatResult;
}

Texel blend(const Texel& a, const Texel& b, float weight)
{
    Texel out;
    for (int c = 0; c < 4; ++c)
        out.f[c] = a.f[c] * (1.0f - weight) + b.f[c] * weight;
    return out;
}

// --- The image layouts' bilinear path ---------------------------------------------------------

using Layout = TextureView::Layout;

// Widening halves is exact either way; processors with F16C do four in one instruction.
bool hasF16c()
{
    static const bool supported = processorHasF16c();
    return supported;
}

// Out of line: the lanes' callers are built for the baseline, which has no F16C.
__attribute__((target("avx,f16c"))) __m128 halfLanesF16c(const unsigned char* element)
{
    return _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(element)));
}

inline float halfBits(std::uint16_t bits)
{
    Imath::half value;
    value.setBits(bits);
    return static_cast<float>(value);
}

// v / 255 for every byte v, each the general path's division to the bit.
struct Unorm8Quotients
{
    float value[256]{};
    constexpr Unorm8Quotients()
    {
        for (int v = 0; v < 256; ++v)
            value[v] = static_cast<float>(v) / 255.0f;
    }
};
constexpr Unorm8Quotients unorm8Quotients;

// A texel of the layout in four lanes, unused channels 0; normalised 8-bit channels as v / 255,
// the general path's division.
template <Layout layout, bool f16c>
inline __m128 texelLanes(const unsigned char* element)
{
    switch (layout)
    {
    case Layout::Unorm8x4: {
        // Four table reads in place of a division: the lookup's four texels kept the divider
        // busy for longer than the loads take.
        const float* quotients = unorm8Quotients.value;
        return _mm_setr_ps(quotients[element[0]], quotients[element[1]], quotients[element[2]],
                           quotients[element[3]]);
    }
    case Layout::Unorm8x1: return _mm_set_ss(std::int32_t{*element} / 255.0f);
    case Layout::Half4:
        if constexpr (f16c)
            return halfLanesF16c(element);
        else
        {
            std::uint16_t bits[4];
            std::memcpy(bits, element, sizeof bits);
            return _mm_setr_ps(halfBits(bits[0]), halfBits(bits[1]), halfBits(bits[2]), halfBits(bits[3]));
        }
    case Layout::Half1: {
        std::uint16_t bits;
        std::memcpy(&bits, element, 2);
        return _mm_set_ss(halfBits(bits));
    }
    case Layout::Float4: return _mm_loadu_ps(reinterpret_cast<const float*>(element));
    case Layout::Float1: {
        float value;
        std::memcpy(&value, element, 4);
        return _mm_set_ss(value);
    }
    case Layout::General: break;
    }
    return _mm_setzero_ps();
}

constexpr unsigned texelBytesOf(Layout layout)
{
    switch (layout)
    {
    case Layout::Unorm8x1: return 1;
    case Layout::Unorm8x4:
    case Layout::Float1: return 4;
    case Layout::Half1: return 2;
    case Layout::Half4: return 8;
    case Layout::Float4: return 16;
    case Layout::General: break;
    }
    return 0;
}

// The two neighbouring texels a bilinear lookup reads along one axis, from the lower one's
// index: inside the texture both are the index and the next, which is all but the edge texels'
// case; there each goes through the address mode. An index that reads the border is left out.
struct AxisPair
{
    std::size_t index[2];
    bool inside[2];
};

inline AxisPair addressPair(long long first, std::size_t size, CUaddress_mode mode, bool normalisedCoordinates)
{
    AxisPair pair;
    if (first >= 0 && static_cast<unsigned long long>(first) + 1 < size)
    {
        pair.index[0] = static_cast<std::size_t>(first);
        pair.index[1] = pair.index[0] + 1;
        pair.inside[0] = pair.inside[1] = true;
        return pair;
    }
    for (int k = 0; k < 2; ++k)
    {
        long long index = first + k;
        pair.inside[k] = addressTexel(index, size, mode, normalisedCoordinates);
        pair.index[k] = pair.inside[k] ? static_cast<std::size_t>(index) : 0;
    }
    return pair;
}

// floor for the coordinates sample() makes (within ±1e15 + 1), without a call to the library's.
inline double floorOf(double u)
{
    const double truncated = static_cast<double>(static_cast<long long>(u));
    return truncated > u ? truncated - 1.0 : truncated;
}

// blend() in four lanes: a (1 - w) + b w, rounding for rounding.
inline __m128 blendLanes(__m128 a, __m128 b, float weight)
{
    return _mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(1.0f - weight)), _mm_mul_ps(b, _mm_set1_ps(weight)));
}

template <Layout layout, bool f16c>
inline Texel bilinearLanes(const TextureView& texture, double u, double v)
{
    const double ub = u - 0.5, vb = v - 0.5;
    const double uFloor = floorOf(ub), vFloor = floorOf(vb);
    const auto a = static_cast<float>(ub - uFloor), b = static_cast<float>(vb - vFloor);
    const AxisPair xs = addressPair(static_cast<long long>(uFloor), texture.width, texture.addressMode[0],
                                    texture.normalisedCoordinates);
    const AxisPair ys = addressPair(static_cast<long long>(vFloor), texture.height, texture.addressMode[1],
                                    texture.normalisedCoordinates);
    constexpr unsigned texelBytes = texelBytesOf(layout);
    __m128 rows[2];
    for (int r = 0; r < 2; ++r)
    {
        const unsigned char* row = texture.data + ys.index[r] * texture.pitch;
        const __m128 left = xs.inside[0] && ys.inside[r] ? texelLanes<layout, f16c>(row + xs.index[0] * texelBytes)
                                                         : _mm_setzero_ps();
        const __m128 right = xs.inside[1] && ys.inside[r] ? texelLanes<layout, f16c>(row + xs.index[1] * texelBytes)
                                                          : _mm_setzero_ps();
        rows[r] = blendLanes(left, right, a);
    }
    Texel texel;
    _mm_storeu_ps(texel.f, blendLanes(rows[0], rows[1], b));
    return texel;
}

// The bilinear lookup of a 2D view of an image layout, as sample() gives it.
Texel bilinearImage(const TextureView& texture, double u, double v)
{
    switch (texture.layout)
    {
    case Layout::Unorm8x4: return bilinearLanes<Layout::Unorm8x4, false>(texture, u, v);
    case Layout::Unorm8x1: return bilinearLanes<Layout::Unorm8x1, false>(texture, u, v);
    case Layout::Half4:
        return hasF16c() ? bilinearLanes<Layout::Half4, true>(texture, u, v)
                         : bilinearLanes<Layout::Half4, false>(texture, u, v);
    case Layout::Half1: return bilinearLanes<Layout::Half1, false>(texture, u, v);
    case Layout::Float4: return bilinearLanes<Layout::Float4, false>(texture, u, v);
    case Layout::Float1: return bilinearLanes<Layout::Float1, false>(texture, u, v);
    case Layout::General: break;
    }
    return Texel{};
}

// --- The image layouts' reads at coordinates in [0, 1] -----------------------------------------

// A neighbour one past either edge (-1 or size) through the address mode; false for the border.
// Mirroring there reads the edge texel, as clamping does.
inline bool addressEdge(int& index, int size, CUaddress_mode mode)
{
    switch (mode)
    {
    case CU_TR_ADDRESS_MODE_WRAP: index = index < 0 ? size - 1 : 0; return true;
    case CU_TR_ADDRESS_MODE_BORDER: return false;
    default: index = index < 0 ? 0 : size - 1; return true;
    }
}

// bilinearLanes for x, y in [0, 1] of a view with normalised coordinates: the lower texel index
// is then -1 to size - 1, so the pair needs at most one fix at one edge, in 32 bits, and the
// floor is a truncation of a positive number. The arithmetic is bilinearLanes', to the bit.
template <Layout layout, bool f16c>
__m128 unitBilinearLanes(const TextureView& texture, float x, float y)
{
    const double ub = static_cast<double>(x) * static_cast<double>(texture.width) - 0.5;
    const double vb = static_cast<double>(y) * static_cast<double>(texture.height) - 0.5;
    // ub + 1 is exact: ub carries at most 41 significant bits.
    const int i = static_cast<int>(ub + 1.0) - 1, j = static_cast<int>(vb + 1.0) - 1;
    const auto a = static_cast<float>(ub - i), b = static_cast<float>(vb - j);
    const int width = static_cast<int>(texture.width), height = static_cast<int>(texture.height);
    int xs[2] = {i, i + 1}, ys[2] = {j, j + 1};
    bool xInside[2] = {true, true}, yInside[2] = {true, true};
    if (i < 0)
        xInside[0] = addressEdge(xs[0], width, texture.addressMode[0]);
    if (i + 1 >= width)
        xInside[1] = addressEdge(xs[1], width, texture.addressMode[0]);
    if (j < 0)
        yInside[0] = addressEdge(ys[0], height, texture.addressMode[1]);
    if (j + 1 >= height)
        yInside[1] = addressEdge(ys[1], height, texture.addressMode[1]);
    constexpr unsigned texelBytes = texelBytesOf(layout);
    __m128 rows[2];
    for (int r = 0; r < 2; ++r)
    {
        const unsigned char* row = texture.data + static_cast<std::size_t>(ys[r]) * texture.pitch;
        const __m128 left = xInside[0] && yInside[r]
                                ? texelLanes<layout, f16c>(row + static_cast<std::size_t>(xs[0]) * texelBytes)
                                : _mm_setzero_ps();
        const __m128 right = xInside[1] && yInside[r]
                                 ? texelLanes<layout, f16c>(row + static_cast<std::size_t>(xs[1]) * texelBytes)
                                 : _mm_setzero_ps();
        rows[r] = blendLanes(left, right, a);
    }
    return blendLanes(rows[0], rows[1], b);
}

TextureView::UnitBilinear unitBilinearOf(const TextureView& texture)
{
    const bool twoDimensional = texture.kind == TextureView::Kind::Pitched2D || texture.kind == TextureView::Kind::Array2D;
    // Sizes beyond 32-bit indices keep the general path.
    const std::size_t largest = std::size_t{1} << 30;
    if (!twoDimensional || !texture.normalisedCoordinates || texture.filterMode != CU_TR_FILTER_MODE_LINEAR ||
        texture.data == nullptr || texture.width == 0 || texture.height == 0 || texture.width >= largest ||
        texture.height >= largest)
        return nullptr;
    switch (texture.layout)
    {
    case Layout::Unorm8x4: return unitBilinearLanes<Layout::Unorm8x4, false>;
    case Layout::Unorm8x1: return unitBilinearLanes<Layout::Unorm8x1, false>;
    case Layout::Half4:
        return hasF16c() ? unitBilinearLanes<Layout::Half4, true> : unitBilinearLanes<Layout::Half4, false>;
    case Layout::Half1: return unitBilinearLanes<Layout::Half1, false>;
    case Layout::Float4: return unitBilinearLanes<Layout::Float4, false>;
    case Layout::Float1: return unitBilinearLanes<Layout::Float1, false>;
    case Layout::General: break;
    }
    return nullptr;
}

Texel sample(const TextureView& texture, float x, float y)
{
    if (texture.kind == TextureView::Kind::Unbound || !std::isfinite(x) || !std::isfinite(y))
        return Texel{};
    const double u = texelCoordinate(x, texture.width, texture.normalisedCoordinates);
    const double v = texelCoordinate(y, texture.height, texture.normalisedCoordinates);
    if (!filtersLinearly(texture))
        return texelAt(texture, static_cast<long long>(std::floor(u)), static_cast<long long>(std::floor(v)));
    if (texture.layout != TextureView::Layout::General && texture.kind != TextureView::Kind::Array1D)
        return bilinearImage(texture, u, v);
    const double ub = u - 0.5, vb = v - 0.5;
    const auto x0 = static_cast<long long>(std::floor(ub));
    const auto a = static_cast<float>(ub - std::floor(ub));
    if (texture.kind == TextureView::Kind::Array1D)
        return blend(texelAt(texture, x0, 0), texelAt(texture, x0 + 1, 0), a);
    const auto y0 = static_cast<long long>(std::floor(vb));
    const auto b = static_cast<float>(vb - std::floor(vb));
    const Texel top = blend(texelAt(texture, x0, y0), texelAt(texture, x0 + 1, y0), a);
    const Texel bottom = blend(texelAt(texture, x0, y0 + 1), texelAt(texture, x0 + 1, y0 + 1), a);
    return blend(top, bottom, b);
}

} // namespace

void prepareTexelReads(TextureView& texture)
{
    const bool unorm8 = texture.format == CU_AD_FORMAT_UNSIGNED_INT8 && texture.normalisedRead;
    const bool one = texture.channels == 1, four = texture.channels == 4;
    Layout layout = Layout::General;
    if (unorm8 && (one || four))
        layout = one ? Layout::Unorm8x1 : Layout::Unorm8x4;
    else if (texture.format == CU_AD_FORMAT_HALF && (one || four))
        layout = one ? Layout::Half1 : Layout::Half4;
    else if (texture.format == CU_AD_FORMAT_FLOAT && (one || four))
        layout = one ? Layout::Float1 : Layout::Float4;
    texture.layout = layout;
    texture.unitBilinear = unitBilinearOf(texture);
}

Texel fetch1D(const TextureView& texture, long long index)
{
    if (texture.kind != TextureView::Kind::Linear || index < 0 || static_cast<std::size_t>(index) >= texture.width)
        return Texel{};
    return readTexel(texture, static_cast<std::size_t>(index), 0);
}

Texel sample1D(const TextureView& texture, float x)
{
    if (texture.kind != TextureView::Kind::Array1D)
        return Texel{};
    return sample(texture, x, 0.0f);
}

Texel sample2D(const TextureView& texture, float x, float y)
{
    if (texture.kind != TextureView::Kind::Pitched2D && texture.kind != TextureView::Kind::Array2D)
        return Texel{};
    return sample(texture, x, y);
}

Texel sampleUnit2D(const TextureView& texture, float x, float y)
{
    if (texture.unitBilinear == nullptr || !(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f))
        return sample2D(texture, x, y);
    Texel texel;
    _mm_storeu_ps(texel.f, texture.unitBilinear(texture, x, y));
    return texel;
}

} // namespace cudaStandIn

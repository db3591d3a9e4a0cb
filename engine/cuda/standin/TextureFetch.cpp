// Texture reads with the driver's semantics: element or normalised reads of the eight array
// formats, point or bilinear filtering, and the wrap, clamp, mirror and border address modes.
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/ModuleInstance.h"

#include <Imath/half.h>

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

Texel sample(const TextureView& texture, float x, float y)
{
    if (texture.kind == TextureView::Kind::Unbound || !std::isfinite(x) || !std::isfinite(y))
        return Texel{};
    const double u = texelCoordinate(x, texture.width, texture.normalisedCoordinates);
    const double v = texelCoordinate(y, texture.height, texture.normalisedCoordinates);
    if (!filtersLinearly(texture))
        return texelAt(texture, static_cast<long long>(std::floor(u)), static_cast<long long>(std::floor(v)));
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

} // namespace cudaStandIn

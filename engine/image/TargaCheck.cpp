#include "image/TargaCheck.h"

#include <cstring>

#include "image/ByteOrder.h"

namespace targaCheckDetail
{
using Bytes = const uint8_t*;
using namespace byteOrder;

constexpr size_t headerBytes = 18;
constexpr size_t footerBytes = 26;
constexpr uint8_t runLengthFlag = 8;

std::string ofBytes(size_t n)
{
    return std::to_string(n) + " bytes";
}

// The 18-byte header: its fields must agree with one another and with the data that follows.
struct TargaHeader
{
    uint32_t idLength, mapType, imageType, mapFirst, mapLength, mapEntryBits, width, height, pixelBits, descriptor;

    explicit TargaHeader(Bytes b)
        : idLength(b[0]), mapType(b[1]), imageType(b[2]), mapFirst(le16(b + 3)), mapLength(le16(b + 5)),
          mapEntryBits(b[7]), width(le16(b + 12)), height(le16(b + 14)), pixelBits(b[16]), descriptor(b[17])
    {
    }

    bool mapped() const { return (imageType & 7) == 1; }
    bool runLength() const { return imageType & runLengthFlag; }
    uint32_t pixelBytes() const { return (pixelBits + 7) / 8; }
    uint64_t pixels() const { return uint64_t(width) * height; }
    uint64_t mapBytes() const { return mapType ? uint64_t(mapLength) * ((mapEntryBits + 7) / 8) : 0; }
    // Where the colour map and the pixels start: after the header and the id field.
    uint64_t mapOffset() const { return headerBytes + uint64_t(idLength); }
    uint64_t pixelOffset() const { return mapOffset() + mapBytes(); }
};

std::string fieldsRefusal(const TargaHeader& h)
{
    const uint32_t kind = h.imageType & ~uint32_t(runLengthFlag);
    if (h.mapType > 1 || kind < 1 || kind > 3 || (h.imageType & ~11u) != 0)
        return "image type " + std::to_string(h.imageType) + " with colour map type " + std::to_string(h.mapType);
    if (h.width == 0 || h.height == 0)
        return "no pixels";
    // The decoder reads 15-bit map entries as 16-bit ones from a map sized for 15 bits.
    if (h.mapType && h.mapEntryBits != 16 && h.mapEntryBits != 24 && h.mapEntryBits != 32)
        return "colour map entries of " + std::to_string(h.mapEntryBits) + " bits";
    if (h.mapped() && (!h.mapType || h.mapLength == 0 || h.pixelBits != 8 || h.mapFirst + h.mapLength > 256))
        return "a colour-mapped image without a colour map of up to 256 entries for 8-bit indexes";
    const bool trueColour = kind == 2;
    if (trueColour ? (h.pixelBits != 15 && h.pixelBits != 16 && h.pixelBits != 24 && h.pixelBits != 32)
                   : h.pixelBits != 8)
        return std::to_string(h.pixelBits) + "-bit pixels for image type " + std::to_string(h.imageType);
    return {};
}

// Calls pixel(at) for the first byte of each pixel's value in turn, as the packets give them;
// false when the packets run past the data or the image, or end before its last pixel, with why.
template <typename Pixel>
bool walkPackets(const TargaHeader& h, Bytes b, size_t n, Pixel&& pixel, std::string& refusal)
{
    const uint64_t pixelBytes = h.pixelBytes();
    uint64_t made = 0;
    for (uint64_t pos = h.pixelOffset(); made < h.pixels();)
    {
        if (pos >= n)
        {
            refusal = "run-length data cut short after " + std::to_string(made) + " of " + std::to_string(h.pixels())
                      + " pixels";
            return false;
        }
        const uint8_t packet = b[pos++];
        const uint64_t count = (packet & 0x7F) + 1;
        const bool repeated = packet & 0x80;
        const uint64_t end = pos + (repeated ? pixelBytes : count * pixelBytes);
        if (end > n)
        {
            refusal = "a run-length packet runs past the end of " + ofBytes(n);
            return false;
        }
        if (made + count > h.pixels())
        {
            refusal = "a run-length packet runs past the last pixel";
            return false;
        }
        for (uint64_t i = 0; i < count; ++i)
            pixel(size_t(repeated ? pos : pos + i * pixelBytes));
        pos = end;
        made += count;
    }
    return true;
}

// The version 2 footer points at an extension area, which may point at a thumbnail the
// decoder reads whole from between the thumbnail's offset and the footer.
std::string footerRefusal(const TargaHeader& h, Bytes b, size_t n)
{
    if (n < headerBytes + footerBytes || std::memcmp(b + n - 18, "TRUEVISION-XFILE.", 18) != 0)
        return {};
    const uint64_t footer = n - footerBytes;
    const uint64_t extension = le32(b + footer);
    if (extension == 0)
        return {};
    const uint64_t extensionBytes = 495;
    if (extension < headerBytes || extension + extensionBytes > footer)
        return "the extension area lies outside the data";
    const uint64_t stamp = le32(b + extension + 482);
    if (stamp == 0)
        return {};
    if (stamp < headerBytes || stamp + 2 > footer)
        return "the thumbnail lies outside the data";
    const uint64_t stampBytes = uint64_t(b[stamp]) * b[stamp + 1] * h.pixelBytes();
    return stamp + 2 + stampBytes <= footer ? std::string() : "the thumbnail runs past the footer";
}
} // namespace targaCheckDetail

std::string targaRefusal(const uint8_t* b, size_t n)
{
    using namespace targaCheckDetail;
    if (!b || n < headerBytes)
        return "a header cut short";
    const TargaHeader h(b);
    std::string refusal = fieldsRefusal(h);
    if (!refusal.empty())
        return refusal;
    if (h.pixelOffset() >= n)
        return "the id field (" + std::to_string(h.idLength) + " bytes) and colour map run past the end of " + ofBytes(n);
    if (h.runLength())
        walkPackets(h, b, n, [](size_t) {}, refusal);
    else if (h.pixels() * h.pixelBytes() > n - h.pixelOffset())
        refusal = "pixel data cut short: " + std::to_string(h.pixels()) + " pixels in " + ofBytes(n);
    return refusal.empty() ? footerRefusal(h, b, n) : refusal;
}

void uncompressedTarga(const uint8_t* b, size_t n, std::vector<uint8_t>& copy)
{
    using namespace targaCheckDetail;
    const TargaHeader h(b);
    const bool keepsMap = h.mapped();
    const size_t pixelBytes = h.pixelBytes();
    copy.assign(b, b + headerBytes);
    copy.reserve(headerBytes + size_t(h.mapBytes()) + size_t(h.pixels()) * pixelBytes);
    copy[0] = 0;
    copy[2] = uint8_t(h.imageType & ~runLengthFlag);
    // The decoder has no 15-bit case; it reads such pixels as 16-bit ones without their top bit.
    copy[16] = uint8_t(h.pixelBits == 15 ? 16 : h.pixelBits);
    if (keepsMap)
        copy.insert(copy.end(), b + h.mapOffset(), b + h.pixelOffset());
    else
    {
        // No colour map: its type and its five bytes of description.
        copy[1] = 0;
        std::memset(copy.data() + 3, 0, 5);
    }
    const uint64_t pixelsAt = h.pixelOffset();
    if (!h.runLength())
    {
        copy.insert(copy.end(), b + pixelsAt, b + pixelsAt + h.pixels() * pixelBytes);
        return;
    }
    std::string unused;
    walkPackets(h, b, n, [&](size_t at) { copy.insert(copy.end(), b + at, b + at + pixelBytes); }, unused);
}

bool peekTargaSize(const uint8_t* b, size_t n, uint64_t& width, uint64_t& height, uint64_t& bitsPerPixel)
{
    using namespace targaCheckDetail;
    if (!b || n < headerBytes)
        return false;
    const TargaHeader h(b);
    width = h.width;
    height = h.height;
    bitsPerPixel = h.pixelBits;
    return true;
}

#include "image/ImageFormatCheck.h"

#include <cstdint>
#include <cstring>

#include <FreeImage.h>

#include "image/ByteOrder.h"

namespace imageFormatCheckDetail
{
using Bytes = const uint8_t*;
using namespace byteOrder;

bool startsWith(Bytes b, size_t n, const char* prefix, size_t length)
{
    return n >= length && std::memcmp(b, prefix, length) == 0;
}

template <size_t length>
bool startsWith(Bytes b, size_t n, const char (&prefix)[length])
{
    return startsWith(b, n, prefix, length - 1);
}

std::string ofBytes(size_t n)
{
    return std::to_string(n) + " bytes";
}

const char* const noSignature = "no signature of the format";

// The 18-byte header of a TARGA file, which has no signature: its fields must agree with one
// another and with the data that follows them.
struct TargaHeader
{
    uint32_t idLength, mapType, imageType, mapFirst, mapLength, mapEntryBits, width, height, pixelBits;

    explicit TargaHeader(Bytes b)
        : idLength(b[0]), mapType(b[1]), imageType(b[2]), mapFirst(le16(b + 3)), mapLength(le16(b + 5)),
          mapEntryBits(b[7]), width(le16(b + 12)), height(le16(b + 14)), pixelBits(b[16])
    {
    }

    bool mapped() const { return (imageType & 7) == 1; }
    bool runLength() const { return imageType & 8; }
    uint32_t pixelBytes() const { return (pixelBits + 7) / 8; }
    uint64_t pixels() const { return uint64_t(width) * height; }
    // Where the pixels start: after the header, the id field and the colour map.
    uint64_t pixelOffset() const { return 18 + uint64_t(idLength) + (mapType ? uint64_t(mapLength) * ((mapEntryBits + 7) / 8) : 0); }
};

std::string targaFieldsRefusal(const TargaHeader& h)
{
    const uint32_t kind = h.imageType & ~8u;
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

// Every run-length packet must lie within the data and within the image, and together they
// must make all its pixels.
std::string targaPacketsRefusal(const TargaHeader& h, Bytes b, size_t n)
{
    const uint64_t pixelBytes = h.pixelBytes();
    uint64_t made = 0;
    for (uint64_t pos = h.pixelOffset(); made < h.pixels();)
    {
        if (pos >= n)
            return "run-length data cut short after " + std::to_string(made) + " of " + std::to_string(h.pixels()) + " pixels";
        const uint8_t packet = b[pos++];
        const uint64_t count = (packet & 0x7F) + 1;
        pos += packet & 0x80 ? pixelBytes : count * pixelBytes;
        made += count;
        if (pos > n)
            return "a run-length packet runs past the end of " + ofBytes(n);
        if (made > h.pixels())
            return "a run-length packet runs past the last pixel";
    }
    return {};
}

// The version 2 footer points at an extension area, which may point at a thumbnail the
// decoder reads whole.
std::string targaFooterRefusal(const TargaHeader& h, Bytes b, size_t n)
{
    if (n < 18 + 26 || std::memcmp(b + n - 18, "TRUEVISION-XFILE.", 18) != 0)
        return {};
    const uint64_t extension = le32(b + n - 26);
    if (extension == 0)
        return {};
    const uint64_t extensionBytes = 495;
    if (extension < 18 || extension + extensionBytes > n - 26)
        return "the extension area lies outside the data";
    const uint64_t stamp = le32(b + extension + 482);
    if (stamp == 0)
        return {};
    if (stamp < 18 || stamp + 2 > n)
        return "the thumbnail lies outside the data";
    const uint64_t stampBytes = uint64_t(b[stamp]) * b[stamp + 1] * h.pixelBytes();
    return stamp + 2 + stampBytes <= n ? std::string() : "the thumbnail runs past the end of " + ofBytes(n);
}

std::string targaRefusal(Bytes b, size_t n)
{
    if (n < 18)
        return "a header cut short";
    const TargaHeader h(b);
    std::string refusal = targaFieldsRefusal(h);
    if (!refusal.empty())
        return refusal;
    if (h.pixelOffset() >= n)
        return "the id field (" + std::to_string(h.idLength) + " bytes) and colour map run past the end of " + ofBytes(n);
    if (h.runLength())
        refusal = targaPacketsRefusal(h, b, n);
    else if (h.pixels() * h.pixelBytes() > n - h.pixelOffset())
        refusal = "pixel data cut short: " + std::to_string(h.pixels()) + " pixels in " + ofBytes(n);
    return refusal.empty() ? targaFooterRefusal(h, b, n) : refusal;
}

std::string bmpRefusal(Bytes b, size_t n)
{
    if (!startsWith(b, n, "BM") || n < 18)
        return noSignature;
    const uint64_t infoBytes = le32(b + 14);
    if (infoBytes != 12 && infoBytes != 16 && infoBytes != 40 && infoBytes != 52 && infoBytes != 56 && infoBytes != 64
        && infoBytes != 108 && infoBytes != 124)
        return "an information header of " + std::to_string(infoBytes) + " bytes";
    if (14 + infoBytes > n)
        return "the information header runs past the end of " + ofBytes(n);
    return le32(b + 10) <= n ? std::string() : "the pixel data starts past the end of " + ofBytes(n);
}

std::string icoRefusal(Bytes b, size_t n)
{
    if (n < 6 || be16(b) != 0 || (le16(b + 2) != 1 && le16(b + 2) != 2) || le16(b + 4) == 0)
        return noSignature;
    const uint64_t count = le16(b + 4);
    if (6 + 16 * count > n)
        return "the directory of " + std::to_string(count) + " images runs past the end of " + ofBytes(n);
    for (uint64_t i = 0; i < count; ++i)
    {
        Bytes entry = b + 6 + 16 * i;
        if (uint64_t(le32(entry + 12)) + le32(entry + 8) > n)
            return "image " + std::to_string(i) + " lies outside the data";
    }
    return {};
}

std::string tiffRefusal(Bytes b, size_t n)
{
    const bool little = startsWith(b, n, "II");
    if (n < 8 || (!little && !startsWith(b, n, "MM")))
        return noSignature;
    const uint32_t version = little ? le16(b + 2) : be16(b + 2);
    uint64_t directory = 0;
    if (version == 42)
        directory = little ? le32(b + 4) : be32(b + 4);
    else if (version == 43 && n >= 16)
        directory = little ? le64(b + 8) : be64(b + 8);
    else
        return noSignature;
    return directory >= 8 && directory + 2 <= n ? std::string() : "the first directory lies outside the data";
}

std::string pcxRefusal(Bytes b, size_t n)
{
    if (n < 128 || b[0] != 0x0A || b[1] > 5 || b[1] == 1 || b[2] > 1)
        return noSignature;
    if (b[3] != 1 && b[3] != 2 && b[3] != 4 && b[3] != 8)
        return std::to_string(b[3]) + " bits per plane";
    if (le16(b + 8) < le16(b + 4) || le16(b + 10) < le16(b + 6))
        return "a window whose end comes before its start";
    return b[65] >= 1 && b[65] <= 4 ? std::string() : std::to_string(b[65]) + " planes";
}

std::string rasRefusal(Bytes b, size_t n)
{
    if (n < 32 || be32(b) != 0x59A66A95)
        return noSignature;
    const uint32_t depth = be32(b + 12);
    if (be32(b + 4) == 0 || be32(b + 8) == 0)
        return "no pixels";
    return depth == 1 || depth == 8 || depth == 24 || depth == 32 ? std::string()
                                                                  : std::to_string(depth) + "-bit pixels";
}

std::string sgiRefusal(Bytes b, size_t n)
{
    if (n < 512 || be16(b) != 474)
        return noSignature;
    if (b[2] > 1 || (b[3] != 1 && b[3] != 2) || be16(b + 4) < 1 || be16(b + 4) > 3)
        return "storage, sample size or dimension out of range";
    return be16(b + 6) && be16(b + 8) ? std::string() : "no pixels";
}

std::string riffRefusal(Bytes b, size_t n)
{
    if (n < 12 || !startsWith(b, n, "RIFF") || std::memcmp(b + 8, "WEBP", 4) != 0)
        return noSignature;
    return uint64_t(le32(b + 4)) + 8 <= n ? std::string() : "the data is shorter than its length of " + std::to_string(le32(b + 4));
}

std::string pnmRefusal(Bytes b, size_t n, const char* kinds)
{
    if (n < 3 || b[0] != 'P' || !std::strchr(kinds, b[1]) || b[1] == 0)
        return noSignature;
    return b[2] == ' ' || b[2] == '\t' || b[2] == '\r' || b[2] == '\n' ? std::string() : noSignature;
}

std::string signatureRefusal(bool present)
{
    return present ? std::string() : noSignature;
}

std::string notReadFromOutside()
{
    return "its decoder is not used on outside data";
}
} // namespace imageFormatCheckDetail

std::string imageFormatRefusal(int imageLibraryFormat, const void* bytes, size_t size)
{
    using namespace imageFormatCheckDetail;
    const auto* b = static_cast<Bytes>(bytes);
    const size_t n = b ? size : 0;
    switch (imageLibraryFormat)
    {
    case FIF_PNG: return signatureRefusal(startsWith(b, n, "\x89PNG\r\n\x1a\n"));
    case FIF_MNG: return signatureRefusal(startsWith(b, n, "\x8aMNG\r\n\x1a\n"));
    case FIF_JNG: return signatureRefusal(startsWith(b, n, "\x8bJNG\r\n\x1a\n"));
    case FIF_JPEG: return signatureRefusal(startsWith(b, n, "\xff\xd8\xff"));
    case FIF_GIF: return signatureRefusal(n >= 13 && (startsWith(b, n, "GIF87a") || startsWith(b, n, "GIF89a")));
    case FIF_HDR: return signatureRefusal(startsWith(b, n, "#?RADIANCE") || startsWith(b, n, "#?RGBE"));
    case FIF_PSD: return signatureRefusal(startsWith(b, n, "8BPS"));
    case FIF_DDS: return signatureRefusal(n >= 128 && startsWith(b, n, "DDS ") && le32(b + 4) == 124);
    case FIF_IFF:
        return signatureRefusal(n >= 12 && startsWith(b, n, "FORM")
                                && (std::memcmp(b + 8, "ILBM", 4) == 0 || std::memcmp(b + 8, "PBM ", 4) == 0));
    case FIF_J2K: return signatureRefusal(startsWith(b, n, "\xff\x4f\xff\x51"));
    case FIF_JP2: return signatureRefusal(startsWith(b, n, "\0\0\0\x0cjP  \r\n\x87\n", 12));
    case FIF_XBM: return signatureRefusal(startsWith(b, n, "#define"));
    case FIF_XPM: return signatureRefusal(startsWith(b, n, "/* XPM */"));
    case FIF_JXR: return signatureRefusal(n >= 4 && startsWith(b, n, "II\xbc") && b[3] <= 1);
    // A picture of the C64 painter: a load address and 10001 bytes the decoder reads as one record.
    case FIF_KOALA: return n >= 10003 ? std::string() : "shorter than the 10003 bytes of the format";
    case FIF_PBM:
    case FIF_PGM:
    case FIF_PPM:
    case FIF_PBMRAW:
    case FIF_PGMRAW:
    case FIF_PPMRAW: return pnmRefusal(b, n, "123456");
    case FIF_PFM: return pnmRefusal(b, n, "Ff");
    case FIF_TARGA: return targaRefusal(b, n);
    case FIF_BMP: return bmpRefusal(b, n);
    case FIF_ICO: return icoRefusal(b, n);
    case FIF_TIFF: return tiffRefusal(b, n);
    case FIF_PCX: return pcxRefusal(b, n);
    case FIF_RAS: return rasRefusal(b, n);
    case FIF_SGI: return sgiRefusal(b, n);
    case FIF_WEBP: return riffRefusal(b, n);
    // Formats without a signature to check (WBMP, fax), and decoders written for trusted files
    // (Kodak Photo CD, Dr. Halo, Macintosh pictures, camera raw data).
    default: return notReadFromOutside();
    }
}

#include "image/ImageSizeClaim.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <limits>
#include <string>

#include <FreeImage.h>

#include "image/ByteOrder.h"
#include "image/TiffStripCheck.h"

namespace imageSizeClaimDetail
{
constexpr uint64_t unlimited = std::numeric_limits<uint64_t>::max();

uint64_t saturatingProduct(uint64_t a, uint64_t b)
{
    return a != 0 && b > unlimited / a ? unlimited : a * b;
}

using namespace byteOrder;

bool setClaim(ImageSizeClaim& claim, uint64_t width, uint64_t height, uint64_t bitsPerPixel)
{
    claim.width = width;
    claim.height = height;
    claim.bitsPerPixel = bitsPerPixel;
    return true;
}

// Where the first image descriptor starts (after its 0x2C), or 0 when there is none.
size_t gifDescriptor(const uint8_t* b, size_t n)
{
    size_t pos = 13;
    if (b[10] & 0x80)
        pos += size_t(3) << ((b[10] & 7) + 1);
    while (pos < n)
    {
        const uint8_t block = b[pos++];
        if (block == 0x2C)
            return pos;
        if (block != 0x21 || pos >= n)
            return 0;
        ++pos; // the extension's label
        while (pos < n && b[pos] != 0)
            pos += size_t(b[pos]) + 1;
        ++pos;
    }
    return 0;
}

// The first image's code size: its decoder's string table starts with 2^size + 2 entries of
// the 4096 it has, and pixels of up to 8 bits need no more than 8.
std::string gifRefusal(const uint8_t* b, size_t n)
{
    const size_t descriptor = n >= 13 ? gifDescriptor(b, n) : 0;
    if (descriptor == 0 || descriptor + 9 > n)
        return "no GIF image descriptor";
    const uint8_t flags = b[descriptor + 8];
    const size_t codeSize = descriptor + 9 + ((flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0);
    if (codeSize >= n)
        return "GIF image data missing";
    return b[codeSize] >= 1 && b[codeSize] <= 8 ? std::string()
                                                : "GIF code size " + std::to_string(b[codeSize]) + " out of 1 to 8";
}

// The first image descriptor after the global colour table and any extension blocks; the
// library decodes that image alone, at up to 8 bits a pixel.
bool peekGif(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    if (n < 13)
        return false;
    const size_t pos = gifDescriptor(b, n);
    return pos != 0 && pos + 8 <= n && setClaim(claim, le16(b + pos + 4), le16(b + pos + 6), 8);
}

// The header chunk, with the samples the colour type and bit depth give: exact, where the
// library's header reading tells the bits of the bitmap it would make.
bool peekPng(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    if (n < 26 || std::memcmp(b + 12, "IHDR", 4) != 0)
        return false;
    static const uint8_t samples[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint8_t colourType = b[25];
    const uint64_t channels = colourType < 7 && samples[colourType] ? samples[colourType] : 4;
    return setClaim(claim, be32(b + 16), be32(b + 20), channels * std::max<uint8_t>(b[24], 1));
}

// The resolution line after the header lines: "-Y 480 +X 640" or another orientation. Numbers
// past the 31 bits the library reads them into are no size: it reads them inconsistently.
bool peekHdr(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    const char* text = reinterpret_cast<const char*>(b);
    const char* end = text + n;
    const char* blank = nullptr;
    for (const char* p = text; p + 1 < end && !blank; ++p)
        if (p[0] == '\n' && p[1] == '\n')
            blank = p + 2;
    if (!blank)
        return false;
    uint64_t sides[2] = {};
    const char* p = blank;
    for (uint64_t& side : sides)
    {
        if (end - p < 3 || (p[0] != '-' && p[0] != '+') || (p[1] != 'X' && p[1] != 'Y') || p[2] != ' ')
            return false;
        const auto [stop, error] = std::from_chars(p + 3, end, side);
        if (error != std::errc() || side == 0 || side > uint64_t(INT32_MAX))
            return false;
        p = stop < end && *stop == ' ' ? stop + 1 : stop;
    }
    // The first number counts rows when the line starts with Y.
    const bool rowsFirst = blank[1] == 'Y';
    return setClaim(claim, rowsFirst ? sides[1] : sides[0], rowsFirst ? sides[0] : sides[1], 96);
}

// The file header of a Photoshop document (version 1) or large document (version 2).
bool peekPsd(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    if (n < 26 || std::memcmp(b, "8BPS", 4) != 0 || (be16(b + 4) != 1 && be16(b + 4) != 2))
        return false;
    const uint32_t channels = be16(b + 12), depth = be16(b + 22);
    if (channels == 0 || channels > 56 || (depth != 1 && depth != 8 && depth != 16 && depth != 32))
        return false;
    return setClaim(claim, be32(b + 18), be32(b + 14), uint64_t(channels) * depth);
}

bool peekDds(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    return n >= 20 && std::memcmp(b, "DDS ", 4) == 0 && setClaim(claim, le32(b + 16), le32(b + 12), 32);
}

bool peekSgi(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    if (n < 12 || be16(b) != 474)
        return false;
    const uint64_t channels = std::max<uint32_t>(be16(b + 10), 1);
    const uint64_t bytesPerChannel = std::max<uint8_t>(b[3], 1);
    return setClaim(claim, be16(b + 6), be16(b + 8), channels * bytesPerChannel * 8);
}

// The bitmap header chunk of an IFF picture, wherever it comes among the chunks.
bool peekIff(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    if (n < 12 || std::memcmp(b, "FORM", 4) != 0)
        return false;
    for (size_t pos = 12; pos + 8 <= n;)
    {
        const uint64_t length = be32(b + pos + 4);
        if (std::memcmp(b + pos, "BMHD", 4) == 0)
            return pos + 8 + 9 <= n
                   && setClaim(claim, be16(b + pos + 8), be16(b + pos + 10), std::max<uint8_t>(b[pos + 16], 8));
        if (length > n)
            return false;
        pos += 8 + size_t(length) + (length & 1);
    }
    return false;
}

// The codestream's size marker. The decoder holds every sample of every component as a 32-bit
// integer, so that is what a pixel costs.
bool peekCodestream(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    if (n < 42 || be16(b) != 0xFF4F || be16(b + 2) != 0xFF51)
        return false;
    const uint32_t right = be32(b + 8), bottom = be32(b + 12), left = be32(b + 16), top = be32(b + 20);
    if (right <= left || bottom <= top)
        return false;
    return setClaim(claim, right - left, bottom - top, uint64_t(32) * std::max<uint32_t>(be16(b + 40), 1));
}

// The boxes of a JP2 file, up to the one that holds the codestream.
bool peekJp2(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    for (size_t pos = 0; pos + 8 <= n;)
    {
        uint64_t length = be32(b + pos);
        size_t header = 8;
        if (length == 1)
        {
            if (pos + 16 > n)
                return false;
            length = be64(b + pos + 8);
            header = 16;
        }
        else if (length == 0)
            length = n - pos;
        if (std::memcmp(b + pos + 4, "jp2c", 4) == 0)
            return peekCodestream(b + pos + header, n - pos - header, claim);
        if (length < header || length > n - pos)
            return false;
        pos += size_t(length);
    }
    return false;
}

// The number after the first "<name>_<what>" of the text's #define lines.
bool xbmDefine(const char* text, size_t n, const char* what, uint64_t& value)
{
    const size_t whatLength = std::strlen(what);
    for (size_t pos = 0; pos + whatLength < n; ++pos)
    {
        if (std::memcmp(text + pos, what, whatLength) != 0)
            continue;
        const char* p = text + pos + whatLength;
        const char* end = text + n;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        return std::from_chars(p, end, value).ec == std::errc();
    }
    return false;
}

bool peekXbm(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    const char* text = reinterpret_cast<const char*>(b);
    uint64_t width = 0, height = 0;
    return xbmDefine(text, n, "_width", width) && xbmDefine(text, n, "_height", height)
           && setClaim(claim, width, height, 1);
}

// The first frame header (SOF0 to SOF15 but DHT, JPG and DAC) after the segments before it,
// found as the decoder finds markers: bytes that are no marker, fill bytes and stuffed zeros
// are passed over. The decoder's header reading runs its start, which for a progressive frame
// clears a coefficient buffer of the frame's whole size and reads every scan into it.
bool peekJpeg(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    size_t pos = 2;
    while (pos + 1 < n)
    {
        if (b[pos] != 0xFF || b[pos + 1] == 0xFF || b[pos + 1] == 0x00)
        {
            ++pos;
            continue;
        }
        const uint8_t marker = b[pos + 1];
        pos += 2;
        // Markers without a length: the temporary marker and the restart markers.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // A second start, the end or a scan before any frame: the decoder reads no size either.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || pos + 2 > n)
            return false;
        const uint32_t length = be16(b + pos);
        if (length < 2 || length > n - pos)
            return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
        {
            if (length < 8)
                return false;
            const uint64_t components = std::max<uint8_t>(b[pos + 7], 1);
            return setClaim(claim, be16(b + pos + 5), be16(b + pos + 3), 8 * components);
        }
        pos += length;
    }
    return false;
}

// The header chunk of a JNG and the frame header of the JPEG stream its JDAT chunks carry: the
// library's header reading decodes that stream as it decodes a JPEG's, at the stream's own size,
// whatever the header chunk says.
bool peekJng(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    if (n < 8 + 8 + 16 || std::memcmp(b + 12, "JHDR", 4) != 0)
        return false;
    std::string stream;
    for (size_t pos = 8; pos + 8 <= n;)
    {
        const uint64_t length = be32(b + pos);
        if (length > n - pos - 8)
            break;
        if (std::memcmp(b + pos + 4, "JDAT", 4) == 0)
            stream.append(reinterpret_cast<const char*>(b + pos + 8), size_t(length));
        pos += 8 + size_t(length) + 4;
    }
    ImageSizeClaim frame;
    if (!peekJpeg(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), frame))
        return false;
    // Grey, colour, grey with alpha, colour with alpha.
    const uint8_t colourType = b[24];
    const uint64_t headerBits = colourType == 10 ? 24 : colourType == 12 ? 16 : colourType == 14 ? 32 : 8;
    const uint64_t width = std::max<uint64_t>(be32(b + 16), frame.width);
    const uint64_t height = std::max<uint64_t>(be32(b + 20), frame.height);
    return setClaim(claim, width, height, std::max(headerBits, frame.bitsPerPixel));
}

bool peekKoala(const uint8_t*, size_t, ImageSizeClaim& claim)
{
    return setClaim(claim, 320, 200, 8);
}

struct Peek
{
    FREE_IMAGE_FORMAT format;
    bool (*read)(const uint8_t*, size_t, ImageSizeClaim&);
};

const Peek peeks[] = {
    {FIF_PNG, peekPng}, {FIF_HDR, peekHdr},        {FIF_PSD, peekPsd}, {FIF_GIF, peekGif},
    {FIF_DDS, peekDds}, {FIF_SGI, peekSgi},        {FIF_IFF, peekIff}, {FIF_J2K, peekCodestream},
    {FIF_JP2, peekJp2}, {FIF_XBM, peekXbm},        {FIF_KOALA, peekKoala}, {FIF_JPEG, peekJpeg},
    {FIF_JNG, peekJng},
};

const Peek* peekOf(int format)
{
    for (const Peek& peek : peeks)
        if (peek.format == format)
            return &peek;
    return nullptr;
}

// Chunks of the PNG family (PNG, MNG, JNG): every length must lie within the data, or the
// library allocates what a damaged length says before it finds the data missing.
std::string chunksRefusal(const uint8_t* b, size_t n)
{
    for (size_t pos = 8; pos + 8 <= n;)
    {
        const uint64_t length = be32(b + pos);
        if (length > n - pos - 8)
            return "a chunk of " + std::to_string(length) + " bytes runs past the end of " + std::to_string(n) + " bytes";
        pos += 8 + size_t(length) + 4;
    }
    return {};
}

// Bytes a PackBits row takes and gives: a header n of 0 to 127 copies n + 1 bytes, one of 129 to
// 255 repeats the next byte 257 - n times, 128 does nothing.
bool packBitsRowFits(const uint8_t* row, size_t packed, uint64_t rowBytes)
{
    uint64_t produced = 0;
    for (size_t pos = 0; pos < packed;)
    {
        const uint8_t header = row[pos++];
        if (header < 128)
        {
            produced += uint64_t(header) + 1;
            pos += size_t(header) + 1;
        }
        else if (header > 128)
        {
            produced += 257 - uint64_t(header);
            pos += 1;
        }
        if (pos > packed || produced > rowBytes)
            return false;
    }
    return produced == rowBytes;
}

// The sections of a Photoshop document must lie within the data, and its merged image must be
// all there: the library's reader trusts every length and run it finds.
std::string psdRefusal(const uint8_t* b, size_t n)
{
    ImageSizeClaim claim;
    if (!peekPsd(b, n, claim))
        return "damaged PSD header";
    const bool large = be16(b + 4) == 2;
    size_t pos = 26;
    for (int section = 0; section < 3; ++section)
    {
        const bool wide = large && section == 2;
        if (pos + (wide ? 8 : 4) > n)
            return "PSD sections run past the end";
        const uint64_t length = wide ? be64(b + pos) : be32(b + pos);
        pos += wide ? 8 : 4;
        if (length > n - pos)
            return "PSD sections run past the end";
        pos += size_t(length);
    }
    if (pos + 2 > n)
        return "PSD image data missing";
    const uint32_t compression = be16(b + pos);
    pos += 2;
    const uint64_t rows = saturatingProduct(claim.height, be16(b + 12));
    const uint64_t rowBytes = (claim.width * be16(b + 22) + 7) / 8;
    if (compression == 0)
        return saturatingProduct(rows, rowBytes) <= n - pos ? std::string() : "PSD image data cut short";
    if (compression != 1)
        return {};
    const size_t countBytes = large ? 4 : 2;
    if (rows > (n - pos) / countBytes)
        return "PSD row lengths cut short";
    size_t data = pos + size_t(rows) * countBytes;
    for (uint64_t row = 0; row < rows; ++row)
    {
        const uint8_t* entry = b + pos + size_t(row) * countBytes;
        const uint64_t packed = large ? be32(entry) : be16(entry);
        if (packed > n - data || !packBitsRowFits(b + data, size_t(packed), rowBytes))
            return "PSD row " + std::to_string(row) + " does not unpack to its width";
        data += size_t(packed);
    }
    return {};
}
} // namespace imageSizeClaimDetail

uint64_t ImageSizeClaim::pixels() const
{
    return imageSizeClaimDetail::saturatingProduct(width, height);
}

uint64_t ImageSizeClaim::bytes() const
{
    using namespace imageSizeClaimDetail;
    const uint64_t rowBits = saturatingProduct(width, std::max<uint64_t>(bitsPerPixel, 8));
    const uint64_t rowBytes = rowBits == unlimited ? unlimited : (rowBits + 7) / 8;
    return saturatingProduct(rowBytes, height);
}

uint64_t imageLibraryExpansion(int imageLibraryFormat)
{
    switch (imageLibraryFormat)
    {
    case FIF_PNG: return 1032;
    case FIF_JPEG:
    case FIF_JNG: return 1536;
    default: return 4096;
    }
}

std::string imageClaimRefusal(const ImageSizeClaim& claim, uint64_t encodedBytes, uint64_t expansion)
{
    using namespace imageSizeClaimDetail;
    if (claim.pixels() <= imageDecodeFloorPixels || claim.bytes() <= saturatingProduct(encodedBytes, expansion))
        return {};
    return std::to_string(claim.width) + " x " + std::to_string(claim.height) + " pixels of "
           + std::to_string(claim.bitsPerPixel) + " bits cannot come from " + std::to_string(encodedBytes)
           + " bytes";
}

bool hasImageSizePeek(int imageLibraryFormat)
{
    return imageSizeClaimDetail::peekOf(imageLibraryFormat) != nullptr;
}

bool peekImageSize(int imageLibraryFormat, const void* bytes, size_t size, ImageSizeClaim& claim)
{
    using namespace imageSizeClaimDetail;
    const Peek* peek = peekOf(imageLibraryFormat);
    return bytes && peek && peek->read(static_cast<const uint8_t*>(bytes), size, claim);
}

std::string imageStructureRefusal(int imageLibraryFormat, const void* bytes, size_t size)
{
    using namespace imageSizeClaimDetail;
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (!b)
        return {};
    switch (imageLibraryFormat)
    {
    case FIF_PNG:
    case FIF_MNG:
    case FIF_JNG: return chunksRefusal(b, size);
    case FIF_PSD: return psdRefusal(b, size);
    case FIF_GIF: return gifRefusal(b, size);
    case FIF_TIFF: return tiffStripsRefusal(b, size);
    default: return {};
    }
}

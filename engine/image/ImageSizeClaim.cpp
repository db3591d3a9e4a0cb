#include "image/ImageSizeClaim.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <limits>
#include <string>

#include <FreeImage.h>

#include "image/ByteOrder.h"
#include "image/JpegMetadataFilter.h"
#include "image/NetpbmCheck.h"
#include "image/PsdCheck.h"
#include "image/TargaCheck.h"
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

bool peekPsd(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    return peekPsdSize(b, n, claim.width, claim.height, claim.bitsPerPixel);
}

// The information header of a Windows bitmap: OS/2's of 12 bytes with 16-bit sides, the others
// with 32-bit ones, a negative height for rows stored top first.
bool peekBmp(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    if (n < 26 || b[0] != 'B' || b[1] != 'M')
        return false;
    if (le32(b + 14) == 12)
        return setClaim(claim, le16(b + 18), le16(b + 20), le16(b + 24));
    if (n < 30)
        return false;
    const int32_t height = int32_t(le32(b + 22));
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    return setClaim(claim, le32(b + 18), rows, le16(b + 28));
}

bool peekDds(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    return n >= 20 && std::memcmp(b, "DDS ", 4) == 0 && setClaim(claim, le32(b + 16), le32(b + 12), 32);
}

// The first frame header (SOF0 to SOF15 but DHT, JPG and DAC) after the segments before it,
// found as the decoder finds markers (JpegMetadataFilter.h). The decoder's header reading runs
// its start, which for a progressive frame clears a coefficient buffer of the frame's whole size
// and reads every scan into it.
bool peekJpeg(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    for (size_t code = nextJpegMarker(b, n, 2); code < n; code = nextJpegMarker(b, n, code + 1))
    {
        const uint8_t marker = b[code];
        // A second start, the end or a scan before any frame: the decoder reads no size either.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return false;
        if (!jpegMarkerHasLength(marker))
            continue;
        if (code + 3 > n)
            return false;
        const uint32_t length = be16(b + code + 1);
        if (length < 2 || length > n - code - 1)
            return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
        {
            if (length < 8)
                return false;
            const uint64_t components = std::max<uint8_t>(b[code + 8], 1);
            return setClaim(claim, be16(b + code + 6), be16(b + code + 4), 8 * components);
        }
        code += length;
    }
    return false;
}

struct Peek
{
    FREE_IMAGE_FORMAT format;
    bool (*read)(const uint8_t*, size_t, ImageSizeClaim&);
};

bool peekTarga(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    return peekTargaSize(b, n, claim.width, claim.height, claim.bitsPerPixel);
}

bool peekNetpbm(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    NetpbmHeader header;
    std::string refusal;
    return readNetpbmHeader(b, n, header, refusal) && setClaim(claim, header.width, header.height, header.bitsPerPixel());
}

bool peekTiff(const uint8_t* b, size_t n, ImageSizeClaim& claim)
{
    return peekTiffSize(b, n, claim.width, claim.height, claim.bitsPerPixel);
}

const Peek peeks[] = {
    {FIF_PNG, peekPng},       {FIF_HDR, peekHdr},       {FIF_PSD, peekPsd},       {FIF_GIF, peekGif},
    {FIF_DDS, peekDds},       {FIF_JPEG, peekJpeg},     {FIF_TARGA, peekTarga},   {FIF_TIFF, peekTiff},
    {FIF_PBM, peekNetpbm},    {FIF_PGM, peekNetpbm},    {FIF_PPM, peekNetpbm},    {FIF_PBMRAW, peekNetpbm},
    {FIF_PGMRAW, peekNetpbm}, {FIF_PPMRAW, peekNetpbm}, {FIF_PFM, peekNetpbm},    {FIF_BMP, peekBmp},
};

const Peek* peekOf(int format)
{
    for (const Peek& peek : peeks)
        if (peek.format == format)
            return &peek;
    return nullptr;
}

// Chunks of a PNG: every length must lie within the data, or the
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
    case FIF_PNG: return chunksRefusal(b, size);
    case FIF_PSD: return psdRefusal(b, size);
    case FIF_GIF: return gifRefusal(b, size);
    case FIF_TIFF: return tiffStripsRefusal(b, size);
    default: return {};
    }
}

#include "image/JpegMetadataFilter.h"

#include <cstring>

#include "image/ByteOrder.h"

namespace jpegMetadataFilterDetail
{
constexpr uint8_t startOfImage = 0xD8;
constexpr uint8_t endOfImage = 0xD9;
constexpr uint8_t jfifSegment = 0xE0;
constexpr uint8_t adobeSegment = 0xEE;
constexpr uint8_t firstApplication = 0xE0;
constexpr uint8_t lastApplication = 0xEF;
constexpr uint8_t comment = 0xFE;

// The JPEG library reads a JFIF segment (density) and an Adobe segment (the colour transform)
// itself; every other application segment and every comment only reaches the image library's
// metadata parsers.
bool onlyMetadata(uint8_t marker, const uint8_t* payload, size_t length)
{
    if (marker == comment)
        return true;
    if (marker < firstApplication || marker > lastApplication || marker == adobeSegment)
        return false;
    return marker != jfifSegment || length < 5 || std::memcmp(payload, "JFIF\0", 5) != 0;
}
} // namespace jpegMetadataFilterDetail

bool jpegMarkerHasLength(uint8_t marker)
{
    using namespace jpegMetadataFilterDetail;
    // Frames (those the library does not decode stop it), tables, scans, restart intervals,
    // line counts, application segments and comments.
    const bool frameOrTable = marker >= 0xC0 && marker <= 0xCF;
    const bool known = frameOrTable || marker == 0xDA || marker == 0xDB || marker == 0xDC || marker == 0xDD
                       || (marker >= firstApplication && marker <= lastApplication) || marker == comment;
    return known;
}

size_t nextJpegMarker(const uint8_t* b, size_t n, size_t pos)
{
    for (; pos + 1 < n; ++pos)
    {
        if (b[pos] != 0xFF)
            continue;
        size_t code = pos + 1;
        while (code < n && b[code] == 0xFF)
            ++code;
        if (code < n && b[code] != 0x00)
            return code;
        pos = code;
    }
    return n;
}

std::string jpegWithoutMetadata(const uint8_t* b, size_t n, std::vector<uint8_t>& filtered)
{
    using namespace jpegMetadataFilterDetail;
    filtered.clear();
    if (!b || n < 2 || b[0] != 0xFF || b[1] != startOfImage)
        return "no JPEG start of image";
    filtered.reserve(n);
    filtered.insert(filtered.end(), b, b + 2);
    // Bytes from copied up to the next marker are kept as they are: scan data, or what the JPEG
    // library passes over.
    size_t copied = 2;
    for (size_t code = nextJpegMarker(b, n, 2); code < n; code = nextJpegMarker(b, n, copied))
    {
        const uint8_t marker = b[code];
        // The marker with its fill bytes.
        const size_t markerStart = code - 1;
        if (!jpegMarkerHasLength(marker))
        {
            filtered.insert(filtered.end(), b + copied, b + code + 1);
            copied = code + 1;
            if (marker == endOfImage)
                return {};
            continue;
        }
        if (code + 3 > n)
            return "a JPEG segment cut short at the end of " + std::to_string(n) + " bytes";
        const size_t length = byteOrder::be16(b + code + 1);
        if (length < 2 || length > n - code - 1)
            return "a JPEG segment of " + std::to_string(length) + " bytes runs past the end of " + std::to_string(n)
                   + " bytes";
        const size_t end = code + 1 + length;
        size_t fillStart = markerStart;
        while (fillStart > copied && b[fillStart - 1] == 0xFF)
            --fillStart;
        filtered.insert(filtered.end(), b + copied, b + fillStart);
        if (!onlyMetadata(marker, b + code + 3, length - 2))
            filtered.insert(filtered.end(), b + fillStart, b + end);
        copied = end;
    }
    filtered.insert(filtered.end(), b + copied, b + n);
    return {};
}

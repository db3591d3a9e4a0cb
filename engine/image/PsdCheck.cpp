#include "image/PsdCheck.h"

#include <cstring>
#include <limits>

#include "image/ByteOrder.h"

namespace psdCheckDetail
{
using namespace byteOrder;

constexpr size_t headerBytes = 26;
constexpr size_t colourTableBytes = 768;

enum ColourMode : uint32_t
{
    BITMAP = 0,
    GREYSCALE = 1,
    INDEXED = 2,
    RGB = 3,
    CMYK = 4,
    MULTICHANNEL = 7,
    DUOTONE = 8,
    LAB = 9,
};

// The resources the reader decodes pixels by.
constexpr uint32_t indexedColourCount = 1046;
constexpr uint32_t transparentIndex = 1047;

uint64_t saturatingProduct(uint64_t a, uint64_t b)
{
    return a != 0 && b > std::numeric_limits<uint64_t>::max() / a ? std::numeric_limits<uint64_t>::max() : a * b;
}

struct Header
{
    bool large;
    uint32_t channels, height, width, depth, mode;
};

bool readHeader(const uint8_t* b, size_t n, Header& h)
{
    if (!b || n < headerBytes || std::memcmp(b, "8BPS", 4) != 0 || (be16(b + 4) != 1 && be16(b + 4) != 2))
        return false;
    h = {be16(b + 4) == 2, be16(b + 12), be32(b + 14), be32(b + 18), be16(b + 22), be16(b + 24)};
    return h.channels >= 1 && h.channels <= 56 && (h.depth == 1 || h.depth == 8 || h.depth == 16 || h.depth == 32);
}

// Where the three sections after the header start and end, and the merged image's data.
struct Sections
{
    size_t colourData, colourEnd, resources, resourcesEnd, imageData;
};

bool readSections(const uint8_t* b, size_t n, const Header& h, Sections& s)
{
    size_t pos = headerBytes;
    size_t starts[3], ends[3];
    for (int section = 0; section < 3; ++section)
    {
        // The layer section of a large document has an 8-byte length.
        const bool wide = h.large && section == 2;
        if (pos + (wide ? 8 : 4) > n)
            return false;
        const uint64_t length = wide ? be64(b + pos) : be32(b + pos);
        pos += wide ? 8 : 4;
        if (length > n - pos)
            return false;
        starts[section] = pos;
        pos += size_t(length);
        ends[section] = pos;
    }
    s = {starts[0], ends[0], starts[1], ends[1], pos};
    return true;
}

// Modes, depths and channels the reader makes a bitmap of as it should: 1 bit for bitmap mode
// alone, an indexed image with its 768-byte table, and at least the channels the mode's colours
// need.
std::string modeRefusal(const Header& h, const Sections& s)
{
    const std::string combination = std::to_string(h.channels) + " channels of " + std::to_string(h.depth)
                                    + " bits in colour mode " + std::to_string(h.mode);
    if ((h.depth == 1) != (h.mode == BITMAP))
        return combination;
    switch (h.mode)
    {
    case BITMAP:
    case GREYSCALE:
    case DUOTONE:
    case MULTICHANNEL: return {};
    case INDEXED:
        if (h.depth != 8)
            return combination;
        return s.colourEnd - s.colourData == colourTableBytes ? std::string() : "an indexed image without its colour table";
    case RGB:
    case LAB: return h.channels >= 3 ? std::string() : combination;
    case CMYK: return h.channels >= 4 ? std::string() : combination;
    default: return combination;
    }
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

std::string imageDataRefusal(const uint8_t* b, size_t n, const Header& h, size_t pos)
{
    if (pos + 2 > n)
        return "PSD image data missing";
    const uint32_t compression = be16(b + pos);
    pos += 2;
    const uint64_t rows = saturatingProduct(h.height, h.channels);
    const uint64_t rowBytes = (uint64_t(h.width) * h.depth + 7) / 8;
    if (compression == 0)
        return saturatingProduct(rows, rowBytes) <= n - pos ? std::string() : "PSD image data cut short";
    if (compression != 1)
        return "PSD image compression " + std::to_string(compression);
    const size_t countBytes = h.large ? 4 : 2;
    if (rows > (n - pos) / countBytes)
        return "PSD row lengths cut short";
    size_t data = pos + size_t(rows) * countBytes;
    for (uint64_t row = 0; row < rows; ++row)
    {
        const uint8_t* entry = b + pos + size_t(row) * countBytes;
        const uint64_t packed = h.large ? be32(entry) : be16(entry);
        if (packed > n - data || !packBitsRowFits(b + data, size_t(packed), rowBytes))
            return "PSD row " + std::to_string(row) + " does not unpack to its width";
        data += size_t(packed);
    }
    return {};
}

void append32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// The resources the pixels depend on, each as a resource of two bytes without a name; a
// damaged list gives none (the reader then takes every colour of the table and no transparency).
std::vector<uint8_t> pixelResources(const uint8_t* b, const Sections& s)
{
    std::vector<uint8_t> kept;
    for (size_t pos = s.resources; pos + 4 + 2 + 2 <= s.resourcesEnd;)
    {
        if (std::memcmp(b + pos, "8BIM", 4) != 0)
            return {};
        const uint32_t id = be16(b + pos + 4);
        const size_t nameBytes = (size_t(b[pos + 6]) + 2) & ~size_t(1);
        const size_t sizeAt = pos + 6 + nameBytes;
        if (sizeAt + 4 > s.resourcesEnd)
            return {};
        const uint64_t size = be32(b + sizeAt);
        const uint64_t padded = size + (size & 1);
        if (padded > s.resourcesEnd - sizeAt - 4)
            return {};
        if ((id == indexedColourCount || id == transparentIndex) && size >= 2)
        {
            kept.insert(kept.end(), {'8', 'B', 'I', 'M', uint8_t(id >> 8), uint8_t(id), 0, 0});
            append32(kept, 2);
            kept.insert(kept.end(), b + sizeAt + 4, b + sizeAt + 6);
        }
        pos = sizeAt + 4 + size_t(padded);
    }
    return kept;
}
} // namespace psdCheckDetail

bool peekPsdSize(const uint8_t* b, size_t n, uint64_t& width, uint64_t& height, uint64_t& bitsPerPixel)
{
    using namespace psdCheckDetail;
    Header h;
    if (!readHeader(b, n, h))
        return false;
    width = h.width;
    height = h.height;
    bitsPerPixel = uint64_t(h.channels) * h.depth;
    return true;
}

std::string psdRefusal(const uint8_t* b, size_t n)
{
    using namespace psdCheckDetail;
    Header h;
    Sections s;
    if (!readHeader(b, n, h))
        return "damaged PSD header";
    if (!readSections(b, n, h, s))
        return "PSD sections run past the end";
    const std::string refusal = modeRefusal(h, s);
    return refusal.empty() ? imageDataRefusal(b, n, h, s.imageData) : refusal;
}

void psdWithoutMetadata(const uint8_t* b, size_t n, std::vector<uint8_t>& copy)
{
    using namespace psdCheckDetail;
    Header h;
    Sections s;
    readHeader(b, n, h);
    readSections(b, n, h, s);
    copy.assign(b, b + headerBytes);
    const bool table = h.mode == INDEXED;
    append32(copy, table ? uint32_t(colourTableBytes) : 0);
    if (table)
        copy.insert(copy.end(), b + s.colourData, b + s.colourEnd);
    const std::vector<uint8_t> resources = pixelResources(b, s);
    append32(copy, uint32_t(resources.size()));
    copy.insert(copy.end(), resources.begin(), resources.end());
    // No layers: a length of 0, of 8 bytes in a large document.
    copy.insert(copy.end(), h.large ? 8 : 4, 0);
    copy.insert(copy.end(), b + s.imageData, b + n);
}

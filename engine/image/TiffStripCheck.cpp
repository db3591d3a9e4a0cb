/*
 * Parses the first directory of an in-memory TIFF and works out whether the strips or tiles it
 * lists can hold the image it describes. Directory::read() has to succeed before queries on a
 * Directory mean anything; layoutOf() then turns the tags into one Layout for both kinds of piece,
 * and piecesRefusal() compares that with the offsets and byte counts. Claimed sizes are multiplied
 * with saturation, so an absurd claim fails a test instead of wrapping round. No pixel data is
 * decoded.
 */
#include "image/TiffStripCheck.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "image/ByteOrder.h"

namespace tiffStripCheckDetail
{
enum Tag : uint32_t
{
    IMAGE_WIDTH = 256,
    IMAGE_LENGTH = 257,
    BITS_PER_SAMPLE = 258,
    COMPRESSION = 259,
    PHOTOMETRIC = 262,
    STRIP_OFFSETS = 273,
    SAMPLES_PER_PIXEL = 277,
    ROWS_PER_STRIP = 278,
    STRIP_BYTE_COUNTS = 279,
    PLANAR_CONFIGURATION = 284,
    TILE_WIDTH = 322,
    TILE_LENGTH = 323,
    TILE_OFFSETS = 324,
    TILE_BYTE_COUNTS = 325,
};

constexpr uint32_t noCompression = 1;
constexpr uint32_t separatePlanes = 2;
// Subsampled colour differences change what a row needs; such data is only checked for lying
// within the file.
constexpr uint32_t photometricYCbCr = 6;

constexpr uint64_t unlimited = std::numeric_limits<uint64_t>::max();

uint64_t saturatingProduct(uint64_t a, uint64_t b)
{
    return a != 0 && b > unlimited / a ? unlimited : a * b;
}

// Rounds up: 5 rows in strips of 2 give 3. A zero divisor gives 0, so tiles of no width come out
// as no pieces.
uint64_t ceilDivision(uint64_t a, uint64_t b)
{
    return b == 0 ? 0 : a / b + (a % b != 0);
}

// One entry of the directory: its type, its count and where its values start.
struct Field
{
    uint32_t type = 0;
    uint64_t count = 0;
    // Offset from the start of the data, at most its size, so that subtracting it from the size
    // cannot wrap.
    size_t values = 0;
};

class Directory
{
public:
    Directory(const uint8_t* data, size_t size) : b(data), n(size) {}

    // False when the first directory does not lie within the data.
    bool read()
    {
        if (n < 8 || (b[0] != b[1]) || (b[0] != 'I' && b[0] != 'M'))
            return false;
        // Has to be set before the first call of number(), which picks its byte order from it.
        little = b[0] == 'I';
        big = number(b + 2, 2) == 43;
        const size_t entrySize = big ? 20 : 12;
        const size_t countSize = big ? 8 : 2;
        const uint64_t first = big ? (n >= 16 ? number(b + 8, 8) : 0) : number(b + 4, 4);
        if (first < 8 || first > n || countSize > n - first)
            return false;
        const uint64_t entries = number(b + first, countSize);
        // Dividing the space left, rather than multiplying the count, keeps a huge count from
        // overflowing. With 100 bytes left after the count, a classic directory can have at most 8
        // entries of 12 bytes.
        if (entries > (n - first - countSize) / entrySize)
            return false;
        for (uint64_t i = 0; i < entries; ++i)
        {
            const uint8_t* entry = b + first + countSize + i * entrySize;
            Field field;
            field.type = uint32_t(number(entry + 2, 2));
            field.count = number(entry + 4, big ? 8 : 4);
            const size_t inlineSize = big ? 8 : 4;
            const uint8_t* value = entry + (big ? 12 : 8);
            const uint64_t bytes = saturatingProduct(field.count, typeSize(field.type));
            const uint64_t elsewhere = std::min<uint64_t>(number(value, inlineSize), n);
            // Values that fit in the entry are stored there, otherwise the entry holds their
            // offset. Two shorts take 4 bytes and stay in a classic entry; three take 6 and lie
            // elsewhere. A type of unknown size counts as 0 bytes here and is turned down later by
            // within().
            field.values = bytes <= inlineSize ? size_t(value - b) : size_t(elsewhere);
            // emplace() keeps the first entry of a repeated tag.
            fields.emplace(uint32_t(number(entry, 2)), field);
        }
        return true;
    }

    bool has(uint32_t tag) const { return fields.count(tag) != 0; }
    uint64_t count(uint32_t tag) const { return has(tag) ? fields.at(tag).count : 0; }

    // Whether all the field's values lie within the data.
    bool within(uint32_t tag) const
    {
        // An absent field passes; a caller that needs it has to look at count(), which is then 0.
        const auto found = fields.find(tag);
        if (found == fields.end())
            return true;
        const uint64_t bytes = saturatingProduct(found->second.count, typeSize(found->second.type));
        return typeSize(found->second.type) != 0 && bytes <= n - found->second.values;
    }

    // The index-th value of an integer field that lies within the data, or the fallback.
    uint64_t value(uint32_t tag, uint64_t index, uint64_t fallback) const
    {
        const auto found = fields.find(tag);
        if (found == fields.end() || index >= found->second.count)
            return fallback;
        const uint32_t size = typeSize(found->second.type);
        const uint64_t at = found->second.values + index * size;
        return size == 0 || at + size > n ? fallback : number(b + at, size);
    }

private:
    const uint8_t* b;
    size_t n;
    bool little = true;
    bool big = false;
    std::map<uint32_t, Field> fields;

    // The integer types (bytes, shorts, longs and their signed and 8-byte kinds); 0 for others,
    // which no field checked here may have.
    static uint32_t typeSize(uint32_t type)
    {
        switch (type)
        {
        case 1:
        case 6:
        case 7: return 1;
        case 3:
        case 8: return 2;
        case 4:
        case 9:
        case 13: return 4;
        case 16:
        case 17:
        case 18: return 8;
        default: return 0;
        }
    }

    // Does no bounds check of its own, so callers make sure that size bytes lie at p.
    uint64_t number(const uint8_t* p, size_t size) const
    {
        using namespace byteOrder;
        switch (size)
        {
        case 1: return p[0];
        case 2: return little ? le16(p) : be16(p);
        case 4: return little ? le32(p) : be32(p);
        default: return little ? le64(p) : be64(p);
        }
    }
};

// The strips or tiles of the image, each with the rows it holds.
struct Layout
{
    uint32_t offsets;
    uint32_t byteCounts;
    const char* piece;
    uint64_t pieces;
    uint64_t rowBytes;
    uint64_t rowsPerPiece;
    uint64_t height; // rows of a whole plane, for the last strip
    bool tiled;
};

Layout layoutOf(const Directory& directory)
{
    const uint64_t width = directory.value(IMAGE_WIDTH, 0, 0);
    const uint64_t height = directory.value(IMAGE_LENGTH, 0, 0);
    const uint64_t samples = std::max<uint64_t>(directory.value(SAMPLES_PER_PIXEL, 0, 1), 1);
    const uint64_t bits = std::max<uint64_t>(directory.value(BITS_PER_SAMPLE, 0, 1), 1);
    // In separate planes each sample has strips or tiles of its own: with 3 samples there are
    // three times as many pieces, and a row holds one sample a pixel instead of three.
    const bool separate = directory.value(PLANAR_CONFIGURATION, 0, 1) == separatePlanes;
    const uint64_t samplesPerRow = separate ? 1 : samples;
    const uint64_t planes = separate ? samples : 1;
    if (directory.has(TILE_WIDTH))
    {
        const uint64_t tileWidth = directory.value(TILE_WIDTH, 0, 0);
        const uint64_t tileLength = directory.value(TILE_LENGTH, 0, 0);
        const uint64_t tiles = saturatingProduct(ceilDivision(width, tileWidth), ceilDivision(height, tileLength));
        // A tile is stored whole even where it overhangs the image, so its own width and length
        // set its size. An image of 20 x 18 in tiles of 16 needs 2 x 2 tiles; with three 8-bit
        // samples a row is 48 bytes and a tile 768.
        return {TILE_OFFSETS, TILE_BYTE_COUNTS, "tile", saturatingProduct(tiles, planes),
                ceilDivision(saturatingProduct(saturatingProduct(tileWidth, bits), samplesPerRow), 8), tileLength,
                tileLength, true};
    }
    // Without the tag, or with one larger than the height, the image is a single strip. The lower
    // limit of 1 covers a stored 0 and an image of no rows.
    const uint64_t rowsPerStrip = std::max<uint64_t>(std::min(directory.value(ROWS_PER_STRIP, 0, height), height), 1);
    return {STRIP_OFFSETS, STRIP_BYTE_COUNTS, "strip",
            saturatingProduct(ceilDivision(height, rowsPerStrip), planes),
            ceilDivision(saturatingProduct(saturatingProduct(width, bits), samplesPerRow), 8), rowsPerStrip, height,
            false};
}

std::string piecesRefusal(const Directory& directory, const Layout& layout, size_t n)
{
    const std::string pieces = std::string(layout.piece) + "s";
    // Comes before the loop because value() would quietly give 0 for an entry beyond the data.
    if (!directory.within(layout.offsets) || !directory.within(layout.byteCounts))
        return "the " + pieces + "' offsets or byte counts lie outside the data";
    // Past this test the number of pieces is no more than the offsets stored in the data, so the
    // size of the data bounds the loop below however large an image is claimed.
    if (directory.count(layout.offsets) < layout.pieces)
        return std::to_string(directory.count(layout.offsets)) + " " + pieces + " of the "
               + std::to_string(layout.pieces) + " the image needs";
    const bool counted = directory.count(layout.byteCounts) >= layout.pieces;
    const bool raw = directory.value(COMPRESSION, 0, noCompression) == noCompression
                     && directory.value(PHOTOMETRIC, 0, 0) != photometricYCbCr;
    // Rows start again at 0 with each plane. For 5 rows in strips of 2 and 3 planes, strip 5 has
    // index 5 % 3 = 2 in its plane, starts at row 4 and holds the one row left.
    const uint64_t piecesPerPlane = layout.tiled ? layout.pieces : ceilDivision(layout.height, layout.rowsPerPiece);
    for (uint64_t i = 0; i < layout.pieces; ++i)
    {
        const uint64_t offset = directory.value(layout.offsets, i, 0);
        const uint64_t firstRow = (i % std::max<uint64_t>(piecesPerPlane, 1)) * layout.rowsPerPiece;
        const uint64_t rowsLeft = layout.height - std::min(layout.height, firstRow);
        const uint64_t rows = layout.tiled ? layout.rowsPerPiece : std::min(layout.rowsPerPiece, rowsLeft);
        const uint64_t need = raw ? saturatingProduct(rows, layout.rowBytes) : 0;
        // The reader makes up the byte counts of uncompressed data that has none, and of a lone
        // uncompressed strip whose count cannot be right (none, past the end or short of the
        // image), from what the rows need; it reads that much.
        const bool lone = raw && layout.pieces == 1 && !layout.tiled;
        const uint64_t bytes = counted && !lone ? directory.value(layout.byteCounts, i, 0)
                               : raw            ? need
                                                : 0;
        // offset is compared first, as n - offset would wrap for an offset past the end.
        if (offset > n || bytes > n - offset)
            return std::string(layout.piece) + " " + std::to_string(i) + " of " + std::to_string(bytes)
                   + " bytes lies outside the data";
        if (bytes < need)
            return std::string(layout.piece) + " " + std::to_string(i) + " holds " + std::to_string(bytes)
                   + " bytes of the " + std::to_string(need) + " its rows need";
    }
    return {};
}
} // namespace tiffStripCheckDetail

std::string tiffStripsRefusal(const void* bytes, size_t size)
{
    using namespace tiffStripCheckDetail;
    if (!bytes)
        return {};
    Directory directory(static_cast<const uint8_t*>(bytes), size);
    if (!directory.read())
        return "the first directory lies outside the data";
    return piecesRefusal(directory, layoutOf(directory), size);
}

bool peekTiffSize(const void* bytes, size_t size, uint64_t& width, uint64_t& height, uint64_t& bitsPerPixel)
{
    using namespace tiffStripCheckDetail;
    Directory directory(static_cast<const uint8_t*>(bytes), size);
    // Directory only stores the pointer when built, so null is caught here before read() looks
    // through it.
    if (!bytes || !directory.read())
        return false;
    width = directory.value(IMAGE_WIDTH, 0, 0);
    height = directory.value(IMAGE_LENGTH, 0, 0);
    const uint64_t samples = std::max<uint64_t>(directory.value(SAMPLES_PER_PIXEL, 0, 1), 1);
    bitsPerPixel = saturatingProduct(samples, std::max<uint64_t>(directory.value(BITS_PER_SAMPLE, 0, 1), 1));
    return true;
}

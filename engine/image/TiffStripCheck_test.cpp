/*
 * Builds small TIFF files in memory, some with false byte counts, missing offsets or a cut end,
 * and checks what tiffStripsRefusal() says of them. TiffShape describes a file and tiff() lays it
 * out through Writer in either byte order. A file that should pass is also decoded and its first
 * and last pixels compared, while one that should be refused must fail to load through ImageBuffer
 * too. The packed file that passes is not decoded.
 */
#include "image/TiffStripCheck.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/ImageBuffer.h"

namespace tiffStripCheckTest
{
// A TIFF of 8-bit RGB pixels of 0x40, in strips of rowsPerStrip rows or square tiles.
struct TiffShape
{
    // The defaults give 18 bytes a row and three strips of 36, 36 and 18 bytes, the sizes the
    // cases below vary.
    uint32_t width = 6;
    uint32_t height = 5;
    uint32_t rowsPerStrip = 2;
    uint32_t tileSize = 0; // tiles of this size instead of strips
    bool bigEndian = false;
    // Only the tag changes with this: tiff() writes the same unpacked bytes whatever it says.
    uint32_t compression = 1;
    // The byte counts written, where they differ from the pieces' full sizes.
    std::vector<uint32_t> byteCounts;
    // Fewer offsets than pieces, where set.
    uint32_t offsetsGiven = 0;
};

class Writer
{
public:
    explicit Writer(bool bigEndian) : big(bigEndian) {}
    void u16(uint32_t v) { put(v, 2); }
    void u32(uint32_t v) { put(v, 4); }
    std::string bytes;

private:
    bool big;
    void put(uint32_t v, int size)
    {
        // Big-endian puts out the highest byte first: for two bytes the shifts are 8 and 0, for
        // little-endian 0 and 8.
        for (int i = 0; i < size; ++i)
            bytes += char(v >> (8 * (big ? size - 1 - i : i)));
    }
};

std::string tiff(const TiffShape& shape)
{
    const bool tiled = shape.tileSize != 0;
    const uint32_t pieceWidth = tiled ? shape.tileSize : shape.width;
    const uint32_t pieceRows = tiled ? shape.tileSize : shape.rowsPerStrip;
    const uint32_t across = tiled ? (shape.width + pieceWidth - 1) / pieceWidth : 1;
    const uint32_t down = (shape.height + pieceRows - 1) / pieceRows;
    std::vector<uint32_t> sizes;
    // Tiles are stored at full size, but the last strip holds only the rows left: 5 - 2 * 2 = 1
    // row, 18 bytes.
    for (uint32_t row = 0; row < down; ++row)
        for (uint32_t column = 0; column < across; ++column)
            sizes.push_back(pieceWidth * 3 * (tiled ? pieceRows : std::min(pieceRows, shape.height - row * pieceRows)));
    const std::vector<uint32_t>& counts = shape.byteCounts.empty() ? sizes : shape.byteCounts;
    const uint32_t offsets = shape.offsetsGiven ? shape.offsetsGiven : uint32_t(sizes.size());
    // Has to equal the number of fields listed below, seven common ones and four for strips or
    // tiles, because the positions of the arrays are worked out from it.
    const uint32_t entries = 11;
    const uint32_t arrays = 8 + 2 + 12 * entries + 4;
    // The three bit depths take 6 bytes. For the default shape arrays is 146, the offsets start at
    // 152, the byte counts at 164 and the pixels at 176.
    const uint32_t offsetsAt = arrays + 6, countsAt = offsetsAt + 4 * offsets;
    uint32_t data = countsAt + 4 * uint32_t(counts.size());

    Writer out(shape.bigEndian);
    out.bytes = shape.bigEndian ? "MM" : "II";
    out.u16(42);
    out.u32(8);
    out.u16(entries);
    struct Entry
    {
        uint32_t tag, type, count, value;
    };
    const uint32_t pieceCounts = uint32_t(counts.size());
    std::vector<Entry> fields = {{256, 4, 1, shape.width}, {257, 4, 1, shape.height}, {258, 3, 3, arrays},
                                 {259, 3, 1, shape.compression}, {262, 3, 1, 2}, {277, 3, 1, 3}, {284, 3, 1, 1}};
    if (tiled)
        fields.insert(fields.end(), {{322, 4, 1, shape.tileSize}, {323, 4, 1, shape.tileSize},
                                     {324, 4, offsets, offsetsAt}, {325, 4, pieceCounts, countsAt}});
    else
        fields.insert(fields.end(), {{273, 4, offsets, offsetsAt}, {278, 4, 1, shape.rowsPerStrip},
                                     {279, 4, pieceCounts, countsAt}, {296, 3, 1, 1}});
    // TIFF wants directory entries in ascending order of tag.
    std::sort(fields.begin(), fields.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    for (const Entry& field : fields)
    {
        out.u16(field.tag);
        out.u16(field.type);
        out.u32(field.count);
        // A single short fills the first two bytes of the four-byte value; written as a 32-bit
        // number it would land in the last two in a big-endian file.
        if (field.type == 3 && field.count == 1)
        {
            out.u16(field.value);
            out.u16(0);
        }
        else
            out.u32(field.value);
    }
    out.u32(0);
    for (int sample = 0; sample < 3; ++sample)
        out.u16(8);
    for (uint32_t piece = 0; piece < offsets; ++piece)
    {
        out.u32(data);
        // Moves on by the true size and not the written count, so a false count does not shift the
        // pieces after it.
        data += sizes[piece];
    }
    for (uint32_t count : counts)
        out.u32(count);
    // The pixels of all pieces are written even where offsets are left out.
    for (uint32_t size : sizes)
        out.bytes += std::string(size, '\x40');
    return out.bytes;
}

TiffShape withCounts(TiffShape shape, std::vector<uint32_t> counts)
{
    shape.byteCounts = std::move(counts);
    return shape;
}
} // namespace tiffStripCheckTest

TEST(TiffStripCheck, StripsAndTilesMustHoldTheirRowsWithinTheData)
{
    using tiffStripCheckTest::TiffShape;
    using tiffStripCheckTest::tiff;
    using tiffStripCheckTest::withCounts;
    TiffShape big;
    big.bigEndian = true;
    TiffShape tiles;
    tiles.width = 20;
    tiles.height = 18;
    tiles.tileSize = 16;
    TiffShape lone;
    // Five rows a strip take in the whole image: one strip of 90 bytes.
    lone.rowsPerStrip = 5;
    TiffShape lzw;
    lzw.compression = 5;
    TiffShape missing;
    missing.offsetsGiven = 2;
    const struct
    {
        const char* name;
        std::string bytes;
        // Null means the check must pass but nothing is decoded; other text is the start of the
        // refusal expected.
        const char* refusal; // empty: checked and decoded
    } cases[] = {
        {"strips", tiff(TiffShape()), ""},
        {"big-endian strips", tiff(big), ""},
        {"tiles over the edges", tiff(tiles), ""},
        // The reader takes what the rows need for a lone strip whose count cannot be right.
        {"a lone strip counting no bytes", tiff(withCounts(lone, {0})), ""},
        {"a lone strip counting too many", tiff(withCounts(lone, {5000})), ""},
        {"a strip short of its rows", tiff(withCounts(TiffShape(), {36, 35, 18})), "strip 1 holds 35 bytes of the 36 its rows need"},
        {"a tile short of its rows", tiff(withCounts(tiles, {768, 768, 768, 700})), "tile 3 holds 700 bytes of the 768"},
        {"the data cut in the last strip", tiff(TiffShape()).substr(0, tiff(TiffShape()).size() - 10), "strip 2 of 18 bytes lies outside the data"},
        {"a lone strip cut", tiff(withCounts(lone, {0})).substr(0, 200), "strip 0 of 90 bytes lies outside the data"},
        // Packed strips are checked for where they lie.
        {"packed strips", tiff(withCounts(lzw, {10, 10, 10})), nullptr},
        {"a packed strip past the end", tiff(withCounts(lzw, {10, 10, 1000})), "strip 2 of 1000 bytes lies outside the data"},
        {"fewer offsets than strips", tiff(missing), "2 strips of the 3 the image needs"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string refusal = tiffStripsRefusal(c.bytes.data(), c.bytes.size());
        if (c.refusal == nullptr)
        {
            EXPECT_EQ(refusal, "");
            continue;
        }
        EXPECT_EQ(refusal.substr(0, std::string(c.refusal).size()), c.refusal);
        if (*c.refusal)
        {
            EXPECT_FALSE(ImageBuffer::loadFromMemory(c.bytes.data(), c.bytes.size(), COLOUR));
            continue;
        }
        RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(c.bytes.data(), c.bytes.size(), COLOUR);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelByteCount(), size_t(image->width()) * image->height() * 4);
        const auto* pixels = static_cast<const unsigned char*>(image->pixels());
        EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + 4), (std::vector<unsigned char>{0x40, 0x40, 0x40, 0xff}));
        // The last pixel comes from the last strip or tile, so a piece read as zeros at the end
        // would show here.
        EXPECT_EQ(std::vector<unsigned char>(pixels + image->pixelByteCount() - 4, pixels + image->pixelByteCount()),
                  (std::vector<unsigned char>{0x40, 0x40, 0x40, 0xff}));
    }
}

#include "lua/LuaImageProperties.h"

#include <gtest/gtest.h>

#include "api/zizuza.h"
#include "image/ImageBuffer.h"

namespace luaImagePropertiesTest
{

LuaProperties filledTable(std::vector<int32_t> size, int32_t type)
{
    LuaImageProperties table{RefPtr<ImageBuffer>()};
    table.get("size").setArrayValue(LuaValueArray(size.data(), size.size()));
    table.get("type").setValue(LuaValue(type));
    return table;
}

TEST(LuaImageProperties, DescribesEachTypeFromItsImage)
{
    const struct
    {
        ImageType type;
        int byteSize, channels, bytesPerPixel, bytesPerChannel;
        bool alpha, colour, hdr;
    } cases[] = {
        {LDR_RGBA, 24, 4, 4, 1, true, true, false},
        {LDR_MONO, 8, 1, 1, 1, false, false, false}, // 6 bytes padded to whole words
        {HDR_RGBA, 96, 4, 16, 4, true, true, true},
        {HDR_MONO, 24, 1, 4, 4, false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        RefPtr<ImageBuffer> image = ImageBuffer::create({3, 2}, c.type);
        image->setSourceInfo("from a test");
        const LuaImageProperties table(image);
        EXPECT_EQ(table.map().size(), 10u);
        EXPECT_EQ(table.get("size").arrayValue().at(0).getInt(), 3);
        EXPECT_EQ(table.get("size").arrayValue().at(1).getInt(), 2);
        EXPECT_EQ(table.get("type").value().getInt(), int(c.type));
        EXPECT_EQ(table.get("byteSize").value().getInt(), c.byteSize);
        EXPECT_EQ(table.get("channelCount").value().getInt(), c.channels);
        EXPECT_EQ(table.get("bytesPerPixel").value().getInt(), c.bytesPerPixel);
        EXPECT_EQ(table.get("bytesPerChannel").value().getInt(), c.bytesPerChannel);
        EXPECT_EQ(table.get("hasTransparancy").value().getBool(), c.alpha);
        EXPECT_EQ(table.get("hasColour").value().getBool(), c.colour);
        EXPECT_EQ(table.get("isHdr").value().getBool(), c.hdr);
        EXPECT_STREQ(table.get("sourceInfo").value().getString(), "from a test");
    }
}

TEST(LuaImageProperties, DocumentationTableIsAllZeroAndOnlySizeAndTypeAreWritable)
{
    const LuaImageProperties table{RefPtr<ImageBuffer>()};
    EXPECT_EQ(table.get("size").arrayValue().size(), 2u);
    EXPECT_EQ(table.get("size").arrayValue().at(0).getInt(), 0);
    EXPECT_EQ(table.get("type").value().getInt(), 0);
    EXPECT_EQ(table.get("channelCount").value().getInt(), 0) << "although type 0 has four channels";
    EXPECT_FALSE(table.get("hasColour").value().getBool());
    EXPECT_STREQ(table.get("sourceInfo").value().getString(), "");
    for (const auto& [key, entry] : table.map())
    {
        EXPECT_EQ(entry.isWritable(), key == "size" || key == "type") << key;
        EXPECT_FALSE(entry.isBindable()) << key;
    }
    EXPECT_STREQ(table.get("type").description(), "Type of the image, zizuza.image.type.");
}

TEST(LuaImageProperties, CreatesOnlyImagesThatTheSizeAndTypeDescribe)
{
    const struct
    {
        std::vector<int32_t> size;
        int32_t type;
        bool created;
    } cases[] = {
        {{5, 5}, 3, true},
        {{5, 5, 9}, 0, true}, // later elements are ignored
        {{0, 5}, 0, false},
        {{5, -1}, 0, false},
        {{5}, 0, false},
        {{5, 5}, 4, false},
        {{5, 5}, -1, false},
        {{65536, 65536}, LDR_RGBA, false}, // 2^32 pixels: no 32-bit wrap to zero
        {{0x7fffffff, 0x7fffffff}, HDR_MONO, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.size.size() << " elements, type " << c.type);
        const RefPtr<ImageBuffer> image = createImageFromProperties(filledTable(c.size, c.type));
        ASSERT_EQ(bool(image), c.created);
        if (image && c.size[0] == 5)
        {
            EXPECT_EQ(image->width(), 5u);
            EXPECT_EQ(image->height(), 5u);
            EXPECT_EQ(image->type(), ImageType(c.type));
            const unsigned char* pixels = image->pixels();
            EXPECT_TRUE(std::all_of(pixels, pixels + image->pixelByteCount(), [](unsigned char b) { return b == 0; }));
        }
    }
}

TEST(LuaImageProperties, ScriptImagesStayBelowTwoToThe28PixelsAndTwoGibibytes)
{
    EXPECT_TRUE(luaImageSizeAllowed(16384, 16384, LDR_MONO));
    EXPECT_FALSE(luaImageSizeAllowed(16385, 16384, LDR_MONO));
    EXPECT_TRUE(luaImageSizeAllowed(16384, 8192 - 1, HDR_RGBA));
    EXPECT_FALSE(luaImageSizeAllowed(16384, 8192, HDR_RGBA)) << "2^27 pixels of 16 bytes are 2 GiB";
    EXPECT_FALSE(luaImageSizeAllowed(0xffffffffu, 0xffffffffu, LDR_MONO));
}

TEST(LuaImageProperties, RenderImagesAreCopiedRowByRowWithTheLastRowFirst)
{
    // Two rows of 2 LDR_MONO pixels, 8 bytes apart: the bytes past each row are not copied.
    const unsigned char rows[] = {1, 2, 91, 92, 93, 94, 95, 96, 3, 4, 97, 98, 99, 99, 99, 99};
    Zizuza::ApiRenderImage render{};
    render.type = LDR_MONO;
    render.size = {2, 2};
    render.pitch = 8;
    render.buffer = rows;
    const RefPtr<ImageBuffer> image = imageFromRenderImage(render);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 2u);
    EXPECT_EQ(image->height(), 2u);
    EXPECT_EQ(image->type(), LDR_MONO);
    EXPECT_EQ(std::vector<unsigned char>(image->pixels(), image->pixels() + 4), (std::vector<unsigned char>{3, 4, 1, 2}));

    const struct
    {
        const char* what;
        uint32_t width, height, pitch;
        int32_t type;
        bool withPixels;
        bool created;
    } cases[] = {
        {"no rows", 2, 0, 8, LDR_MONO, true, true},
        {"no pixel buffer", 2, 2, 8, LDR_MONO, false, false},
        {"pitch shorter than a row", 3, 2, 8, LDR_RGBA, true, false},
        {"unknown type", 2, 2, 8, 4, true, false},
        {"above the script image limit", 1u << 15, 1u << 14, 1u << 15, LDR_MONO, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        render.size = {c.width, c.height};
        render.pitch = c.pitch;
        render.type = ImageType(c.type);
        render.buffer = c.withPixels ? rows : nullptr;
        EXPECT_EQ(bool(imageFromRenderImage(render)), c.created);
    }
}

} // namespace luaImagePropertiesTest

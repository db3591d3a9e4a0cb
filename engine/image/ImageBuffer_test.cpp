#include "image/ImageBuffer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "LibUtil/src/mAllocationMeterTestSupport.h"
#include "base/FuzzTestSupport.h"
#include "base/Log.h"
#include "image/ExrReader.h"
#include "image/ImageFileTestSupport.h"
#include "image/ImageSizeClaim.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMultiPartOutputFile.h>
#include <OpenEXR/ImfOutputPart.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/ImfTiledRgbaFile.h>

namespace imageBufferTest
{
std::vector<std::string>& loggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void recordLine(const char* line)
{
    loggedLines().emplace_back(line ? line : "");
}

template <typename T>
std::vector<T> pixelsOf(const ImageBuffer& image)
{
    std::vector<T> values(image.pixelByteCount() / sizeof(T));
    std::memcpy(values.data(), image.pixels(), values.size() * sizeof(T));
    return values;
}

juce::MemoryBlock encode(const void* pixels, unsigned width, unsigned height, ImageType type)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(ImageBuffer::streamToMemory(pixels, {width, height}, width * imageTypeInfo(type).bytesPerPixel, type,
                                            true, block));
    return block;
}

RefPtr<ImageBuffer> decode(const juce::MemoryBlock& block, ImageChannels channels)
{
    return ImageBuffer::loadFromMemory(block.getData(), block.getSize(), channels);
}

TEST(ImageBufferTest, CreatedImagesArePackedToWholeWords)
{
    RefPtr<ImageBuffer> mono = ImageBuffer::create({3, 1}, LDR_MONO);
    EXPECT_EQ(mono->pixelByteCount(), 4u);
    EXPECT_TRUE(mono->canWrapX());
    EXPECT_FALSE(mono->hasAlpha());
    EXPECT_EQ(ImageBuffer::create({0, 0}, HDR_RGBA)->pixelByteCount(), 0u);
    EXPECT_EQ(ImageBuffer::create({5, 3}, HDR_RGBA)->pixelByteCount(), 240u);
}

TEST(ImageBufferTest, TypeTableAndInvalidArguments)
{
    EXPECT_EQ(imageTypeInfo(HDR_RGBA).bytesPerPixel, 16);
    EXPECT_EQ(imageTypeInfo(HDR_MONO).isHdr, 1);
    EXPECT_EQ(channelsForImageType(LDR_MONO), MONOCHROME);
    EXPECT_EQ(channelsForImageType(HDR_RGBA), COLOUR);
    loggedLines().clear();
    Log::addCallback(&recordLine);
    EXPECT_EQ(imageTypeInfo(ImageType(7)).bytesPerPixel, 4);
    const unsigned char bytes[8] = {};
    EXPECT_FALSE(ImageBuffer::loadFromMemory(bytes, sizeof bytes, ImageChannels(4)));
    EXPECT_FALSE(ImageBuffer::loadFromMemory(bytes, sizeof bytes, COLOUR));
    Log::removeCallback(&recordLine);
    ASSERT_EQ(loggedLines().size(), 2u);
    EXPECT_NE(loggedLines()[0].find("Invalid image type: 7"), std::string::npos);
    EXPECT_NE(loggedLines()[1].find("Invalid arguments"), std::string::npos);
}

TEST(ImageBufferTest, PngRoundTripKeepsRowsAndChannels)
{
    // Two rows, bottom first: red then transparent blue.
    const unsigned char rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0};
    const juce::MemoryBlock png = encode(rgba, 2, 2, LDR_RGBA);
    ASSERT_GT(png.getSize(), 8u);
    EXPECT_EQ(std::memcmp(png.getData(), "\x89PNG", 4), 0);
    RefPtr<ImageBuffer> colour = decode(png, COLOUR);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->type(), LDR_RGBA);
    EXPECT_EQ(pixelsOf<unsigned char>(*colour), std::vector<unsigned char>(std::begin(rgba), std::end(rgba)));
    EXPECT_TRUE(colour->hasNonOpaqueAlpha());
    EXPECT_EQ(decode(png, ALPHA_DEPENDENT)->type(), LDR_RGBA);

    const unsigned char opaque[] = {10, 20, 30, 255};
    EXPECT_EQ(decode(encode(opaque, 1, 1, LDR_RGBA), ALPHA_DEPENDENT)->type(), LDR_MONO);

    const unsigned char grey[] = {7, 200, 0, 0};
    const juce::MemoryBlock greyPng = encode(grey, 2, 1, LDR_MONO);
    RefPtr<ImageBuffer> expanded = decode(greyPng, COLOUR);
    ASSERT_TRUE(expanded);
    EXPECT_EQ(expanded->type(), LDR_RGBA);
    EXPECT_EQ(pixelsOf<unsigned char>(*expanded), (std::vector<unsigned char>{7, 7, 7, 255, 200, 200, 200, 255}));
    RefPtr<ImageBuffer> mono = decode(greyPng, MONOCHROME);
    EXPECT_EQ(mono->type(), LDR_MONO);
    EXPECT_EQ(mono->pixels()[0], 7);
    EXPECT_EQ(mono->pixels()[1], 200);
}

TEST(ImageBufferTest, ExrRoundTripAndLuminanceFiles)
{
    const float rgba[] = {0.25f, 2.5f, -1.0f, 0.5f, 1.0f, 0.0f, 0.125f, 1.0f};
    const juce::MemoryBlock exr = encode(rgba, 1, 2, HDR_RGBA);
    RefPtr<ImageBuffer> colour = decode(exr, COLOUR);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->type(), HDR_RGBA);
    EXPECT_EQ(pixelsOf<float>(*colour), std::vector<float>(std::begin(rgba), std::end(rgba)));
    EXPECT_TRUE(colour->hasAlpha());
    EXPECT_NE(colour->sourceInfo().find("RGBA"), std::string::npos);

    const float luminance[] = {0.5f, 3.0f};
    const juce::MemoryBlock yOnly = encode(luminance, 2, 1, HDR_MONO);
    RefPtr<ImageBuffer> grey = decode(yOnly, COLOUR);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->type(), HDR_RGBA);
    EXPECT_FALSE(grey->hasAlpha());
    EXPECT_EQ(pixelsOf<float>(*grey), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f, 3.0f, 3.0f, 3.0f, 1.0f}));
    RefPtr<ImageBuffer> mono = decode(yOnly, MONOCHROME);
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->type(), HDR_MONO);
    EXPECT_EQ(pixelsOf<float>(*mono), (std::vector<float>{0.5f, 3.0f}));
}

std::string fileBytes(const FileName& file)
{
    juce::MemoryBlock block;
    file.toJuceFile().loadFileAsData(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// A PIZ-compressed RGBA EXR whose data window claims width x height, cut or padded to size
// bytes (0: header and offsets as written).
std::string exrClaiming(const imageFileTest::ScratchFolder& folder, int width, int height, size_t size)
{
    const FileName written = folder.file("small.exr");
    {
        Imf::RgbaOutputFile out(written.toString().c_str(), 16, 16, Imf::WRITE_RGBA);
        std::vector<Imf::Rgba> pixels(256, Imf::Rgba(0.5f, 0.25f, 1.0f, 1.0f));
        out.setFrameBuffer(pixels.data(), 1, 16);
        out.writePixels(16);
    }
    std::string bytes = fileBytes(written);
    const std::string attribute = std::string("dataWindow\0box2i\0", 17);
    const size_t at = bytes.find(attribute);
    EXPECT_NE(at, std::string::npos);
    std::string box;
    imageFileTest::crafted::le32(box, 0);
    imageFileTest::crafted::le32(box, 0);
    imageFileTest::crafted::le32(box, uint32_t(width - 1));
    imageFileTest::crafted::le32(box, uint32_t(height - 1));
    bytes.replace(at + attribute.size() + 4, 16, box);
    if (size != 0)
        bytes.resize(size, '\0');
    return bytes;
}

// A small RGBA EXR with a comment of 16 letters whose attribute of the name and type then says
// its value has `size` bytes, and is renamed when a new name is given.
std::string exrWithAttributeSize(const imageFileTest::ScratchFolder& folder, const std::string& name,
                                 const std::string& type, uint32_t size, const std::string& newName = std::string())
{
    const FileName written = folder.file("commented.exr");
    {
        Imf::Header header(4, 4);
        header.insert("comments", Imf::StringAttribute("sixteen letters."));
        Imf::RgbaOutputFile out(written.toString().c_str(), header, Imf::WRITE_RGBA);
        std::vector<Imf::Rgba> pixels(16, Imf::Rgba(0.5f, 0.25f, 1.0f, 1.0f));
        out.setFrameBuffer(pixels.data(), 1, 4);
        out.writePixels(4);
    }
    std::string bytes = fileBytes(written);
    const std::string attribute = name + '\0' + type + '\0';
    const size_t at = bytes.find(attribute);
    EXPECT_NE(at, std::string::npos);
    std::string field;
    imageFileTest::crafted::le32(field, size);
    bytes.replace(at + attribute.size(), 4, field);
    return newName.empty() ? bytes : bytes.replace(at, name.size(), newName);
}

// A crafted file of the decoders' fuzz seeds that every reader refuses (make_crafted_images.py).
std::string refusedFile(const char* name)
{
    return fuzzTest::fileBytes(std::string(ZIZUZA_RENDER_TEST_DATA) + "/fuzz/refused/" + name);
}

// A line of the log that names the file and says why it was not decoded.
bool refusalLogged(const FileName& file, const std::string& reason)
{
    for (const std::string& line : loggedLines())
        if (line.find("'" + file.toString() + "' not decoded") != std::string::npos
            && line.find(reason) != std::string::npos)
            return true;
    return false;
}

// The bytes written into the file and loaded from there as colour, the lines logged meanwhile in
// loggedLines() and the heap's largest growth in growth.
RefPtr<ImageBuffer> loadWritten(const FileName& file, const std::string& bytes, int64_t& growth)
{
    EXPECT_TRUE(file.toJuceFile().replaceWithData(bytes.data(), bytes.size()));
    loggedLines().clear();
    Log::addCallback(&recordLine);
    RefPtr<ImageBuffer> image;
    {
        const mAllocationMeterTestSupport::AllocationMeter meter;
        image = ImageBuffer::loadFromFile(file, COLOUR);
        growth = meter.peakGrowth();
    }
    Log::removeCallback(&recordLine);
    return image;
}

TEST(ImageBufferTest, SizesTheBytesCannotHoldAreRefusedBeforeDecodingWithALine)
{
    namespace crafted = imageFileTest::crafted;
    imageFileTest::ScratchFolder folder;
    // A 322-byte PNG claiming 16384 x 16384 took seconds and a gigabyte, a truncated EXR of that
    // size minutes and gigabytes; each format's header is read without its pixels first.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"huge.png", crafted::png(16384, 16384), "16384 x 16384 pixels of 32 bits cannot come from"},
        {"wide.png", crafted::png(1u << 30, 4, 1, 0), "cannot come from"},
        {"huge.gif", crafted::gif(65535, 65535), "65535 x 65535 pixels of 8 bits cannot come from"},
        {"huge.bmp", crafted::bmp(30000, 30000), "30000 x 30000 pixels of 24 bits cannot come from"},
        // Formats whose decoders parse what is not checked here are not read at all.
        {"huge.j2k", crafted::j2k(60000, 60000), "J2K image: its decoder is not used on outside data"},
        {"huge.xbm", crafted::xbm(60000, 60000), "XBM image: its decoder is not used on outside data"},
        {"frames.mng", crafted::mng(64, 64), "MNG image: its decoder is not used on outside data"},
        {"cut.exr", exrClaiming(folder, 16384, 16384, 10000), "16384 x 16384 pixels of 64 bits cannot come from 10000"},
        {"offsets.exr", exrClaiming(folder, 16384, 16384, 0), "chunk offsets cannot come from"},
        // Below the floor of sizes never refused, but each chunk of 32 lines as wide as that.
        // Read as the scan line library reads them, these took up to 1.8 GB.
        {"attribute.exr", exrWithAttributeSize(folder, "comments", "string", 0x64000000), "an EXR attribute of 1677721600 bytes runs past the end"},
        {"chlist.exr", exrWithAttributeSize(folder, "channels", "chlist", 0), "'channels' of type chlist does not fill its 0 bytes"},
        {"box.exr", exrWithAttributeSize(folder, "dataWindow", "box2i", 12), "'dataWindow' of type box2i does not fill its 12 bytes"},
        {"name.exr", exrWithAttributeSize(folder, "comments", "string", 16, std::string(32, 'n')), "name or type of 32 letters"},
        {"wide.exr", exrClaiming(folder, 262147, 2, 0), "chunks of 32 scan lines of 262147 pixels of 64 bits cannot come from"},
        // Progressive JPEGs of 428 and 568 bytes took 3.3 GB and 2.5 GB before they were refused:
        // the library's header reading decoded their scans into buffers of their size.
        {"progressive.jpg", refusedFile("progressive_huge.jpg"), "JPEG image: 32781 x 32896 pixels of 24 bits cannot come from 428 bytes"},
        {"grey.jpg", refusedFile("progressive_grey_huge.jpg"), "JPEG image: 35000 x 35000 pixels of 8 bits cannot come from 568"},
        {"arithmetic.jpg", crafted::jpeg(30000, 30000, 3, 0xCA), "JPEG image: 30000 x 30000 pixels of 24 bits cannot come from"},
        {"small.jng", crafted::jng(16, 16, refusedFile("progressive_huge.jpg"), 100), "JNG image: its decoder is not used"},
        {"rgb.jng", fuzzTest::fileBytes(std::string(ZIZUZA_RENDER_TEST_DATA) + "/rgb.jng"), "JNG image: its decoder is not used"},
        // 19 KB of strips that end early decoded as 2097165 x 7 pixels of zeros.
        {"strips.tif", refusedFile("short_strips.tif"), "TIFF image: strip 0 holds 2700 bytes of the 6291495 its rows need"},
        // Uncompressed chunks far shorter than their rows: the library read on past the data.
        {"chunk.exr", refusedFile("short_chunk_rgba_half.exr"), "EXR chunk 0 holds 32 bytes for the 524312 bytes of its pixels"},
        {"float.exr", refusedFile("short_chunk_y_float.exr"), "EXR chunk 0 holds 64 bytes for the 524300 bytes of its pixels"},
        {"tile.exr", refusedFile("short_tile_rgba_half.exr"), "EXR chunk 0 holds 128 bytes for the 524288 bytes of its pixels"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FileName file = folder.file(c.name);
        int64_t growth = 0;
        EXPECT_FALSE(loadWritten(file, c.bytes, growth));
        EXPECT_TRUE(refusalLogged(file, c.reason)) << (loggedLines().empty() ? "no line" : loggedLines().back());
        EXPECT_LT(growth, 8 << 20);
    }
}

// An EXR of flat half RGBA pixels in the compression given, written by the reference library.
std::string flatExr(const imageFileTest::ScratchFolder& folder, int width, int height, Imf::Compression compression)
{
    const FileName written = folder.file("flat.exr");
    {
        Imf::Header header(width, height);
        header.compression() = compression;
        Imf::RgbaOutputFile out(written.toString().c_str(), header, Imf::WRITE_RGBA);
        std::vector<Imf::Rgba> pixels(size_t(width) * height, Imf::Rgba(0.5f, 0.25f, 0.125f, 1.0f));
        out.setFrameBuffer(pixels.data(), 1, width);
        out.writePixels(height);
    }
    return fileBytes(written);
}

// The threads of OpenEXR's pool while one is alive; the former count after.
class ExrThreads
{
public:
    explicit ExrThreads(int count) : former(Imf::globalThreadCount()) { Imf::setGlobalThreadCount(count); }
    ~ExrThreads() { Imf::setGlobalThreadCount(former); }

private:
    int former;
};

// What a decode may take: 64 KB for each byte read (256 at least) and 16 for each pixel made.
int64_t decodeBound(size_t bytes, uint64_t pixels)
{
    return int64_t(64 * 1024) * int64_t(std::max<size_t>(bytes, 256)) + 16 * int64_t(pixels);
}

TEST(ImageBufferTest, StructuresTheDecodersParseAreRefusedOrDecodedWithinTheirBounds)
{
    imageFileTest::ScratchFolder folder;
    // Each made a decoder read or write past a buffer, allocate far beyond what its bytes hold,
    // or reach undefined behaviour (make_crafted_images.py, and the image fuzz targets' finds).
    const ExrThreads threads(8);
    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason; // null: decoded
        unsigned width, height;
    } cases[] = {
        // An Exif directory of 65535 entries in a block of 2: the library's Exif reader crashed.
        {"exif.jpg", refusedFile("exif_directory.jpg"), nullptr, 12, 8},
        // The library's reader wrapped the width to -2 and wrote past its rows.
        {"wide.pbm", refusedFile("wide_bitmap.pbm"), "PBM image: a width of more than 9 digits", 0, 0},
        // A raw 16-bit sample above the maximum: the scaled value did not fit 16 bits.
        {"sample.pgm", refusedFile("raw_sample_above_maximum.pgm"), "a sample of 40991 above the maximum of 6553", 0, 0},
        // Two samples marked RGB with one extra: 16 bytes written past each tile's rows.
        {"tiled.tif", refusedFile("tiled_two_samples.tif"),
         "TIFF image: 2 samples of 8 bits (format 1) for photometric 2 with 1 extra samples", 0, 0},
        // Tiles 19714 pixels wide for an image of 20 x 18: their buffer was sized by them.
        {"tiles.tif", refusedFile("huge_tiles.tif"), "TIFF image: tiles of", 0, 0},
        // 1.2 GB of pixels from 300 KB: what the bytes can hold, but more than a bitmap may have,
        // which the decoder allocated before its size was refused.
        {"largest.bmp", imageFileTest::crafted::bmp(20000, 20000) + std::string(300000, '\0'),
         "BMP image: 20000 x 20000 pixels, more than the 268435456 of a bitmap", 0, 0},
        // The run-length decoder's cache of one byte, read three bytes at a time.
        {"cache.tga", refusedFile("rle_cache.tga"), nullptr, 3, 8},
        // A marker the JPEG library does not know ends where its code does, not after a length:
        // the frame after it claimed 64260 x 16391 pixels and the decode allocated 3.2 GB.
        {"marker.jpg", refusedFile("unknown_marker_frame.jpg"),
         "JPEG image: 64260 x 16391 pixels of 24 bits cannot come from 660 bytes", 0, 0},
        // A resolution of -3110 dots an inch, converted to an unsigned integer.
        {"resolution.psd", refusedFile("resolution_out_of_range.psd"), nullptr, 12, 8},
        // 910 bytes of one DWAA chunk of 32 rows of 131072 flat pixels: 125 MB to decode.
        {"wide.exr", flatExr(folder, 131072, 8, Imf::DWAA_COMPRESSION),
         "chunks of 32 scan lines of 131072 pixels of 64 bits cannot come from", 0, 0},
        // Flat images of little data and many pixels decode, read by as many threads as their
        // chunks keep busy: a PIZ chunk of 32 MB took 1 GB on eight threads.
        {"piz.exr", flatExr(folder, 131072, 8, Imf::PIZ_COMPRESSION), nullptr, 131072, 8},
        {"dwab.exr", flatExr(folder, 2048, 2048, Imf::DWAB_COMPRESSION), nullptr, 2048, 2048},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FileName file = folder.file(c.name);
        int64_t growth = 0;
        RefPtr<ImageBuffer> image = loadWritten(file, c.bytes, growth);
        if (c.reason)
        {
            EXPECT_FALSE(image);
            EXPECT_TRUE(refusalLogged(file, c.reason)) << (loggedLines().empty() ? "no line" : loggedLines().back());
            EXPECT_LT(growth, 8 << 20);
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        EXPECT_LT(growth, decodeBound(c.bytes.size(), uint64_t(c.width) * c.height));
    }
}

// What the decoders see of a file is what they need and nothing else: the JPEG without its
// Exif block decodes to the pixels of the JPEG it was made from, and the TARGA decoded from its
// uncompressed copy puts its two runs where its origin bit says (top row first).
TEST(ImageBufferTest, CopiesForTheDecodersKeepEveryPixel)
{
    const std::string gradient = fuzzTest::fileBytes(std::string(ZIZUZA_RENDER_TEST_DATA) + "/fuzz/gradient.jpg");
    const std::string exif = refusedFile("exif_directory.jpg");
    RefPtr<ImageBuffer> plain = ImageBuffer::loadFromMemory(gradient.data(), gradient.size(), COLOUR);
    RefPtr<ImageBuffer> withExif = ImageBuffer::loadFromMemory(exif.data(), exif.size(), COLOUR);
    ASSERT_TRUE(plain && withExif);
    EXPECT_EQ(pixelsOf<unsigned char>(*withExif), pixelsOf<unsigned char>(*plain));

    const std::string targa = refusedFile("rle_cache.tga");
    RefPtr<ImageBuffer> runs = ImageBuffer::loadFromMemory(targa.data(), targa.size(), COLOUR);
    ASSERT_TRUE(runs);
    const std::vector<unsigned char> pixels = pixelsOf<unsigned char>(*runs);
    // Our rows run bottom up: the second run fills the bottom four, the first the top four.
    EXPECT_EQ(std::vector<unsigned char>(pixels.begin(), pixels.begin() + 4), (std::vector<unsigned char>{0xd5, 0xd5, 0xd5, 0xff}));
    EXPECT_EQ(std::vector<unsigned char>(pixels.end() - 4, pixels.end()), (std::vector<unsigned char>{0x8b, 0x8b, 0x8b, 0xff}));
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xd5), 36);
}

TEST(ImageBufferTest, TargaHeadersTheDataCannotHoldAreRefusedWithALine)
{
    namespace crafted = imageFileTest::crafted;
    imageFileTest::ScratchFolder folder;
    // 138 bytes whose id field of 128 bytes runs past their end crashed the process inside the
    // image library; the same pixels without the id field decode.
    const std::string runs = crafted::targaRuns();
    const std::string crashing = crafted::targa(12, 8, 10, 24, 0x80) + runs + std::string(96, '\x11');
    const std::string sound = crafted::targa(12, 8) + runs;
    const FileName crashingFile = folder.file("id.tga");
    ASSERT_EQ(crashing.size(), 138u);
    ASSERT_TRUE(crashingFile.toJuceFile().replaceWithData(crashing.data(), crashing.size()));
    loggedLines().clear();
    Log::addCallback(&recordLine);
    EXPECT_FALSE(ImageBuffer::loadFromFile(crashingFile, COLOUR));
    Log::removeCallback(&recordLine);
    EXPECT_TRUE(refusalLogged(crashingFile, "TARGA image: the id field (128 bytes) and colour map run past the end"))
        << (loggedLines().empty() ? "no line" : loggedLines().back());
    RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(sound.data(), sound.size(), COLOUR);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 12u);
    EXPECT_EQ(image->height(), 8u);
    // The file's pixels are blue, green, red.
    std::vector<unsigned char> expected;
    for (int i = 0; i < 96; ++i)
        expected.insert(expected.end(), {0x30, 0x20, 0x10, 0xff});
    EXPECT_EQ(pixelsOf<unsigned char>(*image), expected);
}

// A 16 x 16 RGBA EXR in one tile of 16 x 16, whose header then claims tiles of the size given.
std::string exrWithTiles(const imageFileTest::ScratchFolder& folder, uint32_t tileWidth, uint32_t tileHeight)
{
    const FileName written = folder.file("tiled.exr");
    {
        Imf::TiledRgbaOutputFile out(written.toString().c_str(), 16, 16, 16, 16, Imf::ONE_LEVEL);
        std::vector<Imf::Rgba> pixels(256, Imf::Rgba(0.5f, 0.25f, 1.0f, 1.0f));
        out.setFrameBuffer(pixels.data(), 1, 16);
        out.writeTile(0, 0);
    }
    std::string bytes = fileBytes(written);
    const std::string attribute = std::string("tiles\0tiledesc\0", 15);
    const size_t at = bytes.find(attribute);
    EXPECT_NE(at, std::string::npos);
    std::string sizes;
    imageFileTest::crafted::le32(sizes, tileWidth);
    imageFileTest::crafted::le32(sizes, tileHeight);
    return bytes.replace(at + attribute.size() + 4, 8, sizes);
}

TEST(ImageBufferTest, ExrTilesLargerThanTheirWindowAreRefusedBeforeTheyCostTheirSize)
{
    // 438 bytes claiming tiles of 16 x 1048576 for a 16 x 16 window made the reader cache a row
    // of such tiles: 513 MB.
    imageFileTest::ScratchFolder folder;
    const struct
    {
        uint32_t width, height;
        const char* refusal; // null: decodes
    } cases[] = {
        {16, 16, nullptr},
        {64, 64, nullptr}, // writers' usual tiles, larger than a small image
        {16, 4096, nullptr},
        {16, 1u << 20, "tiles of 16 x 1048576 pixels for a data window of 16 x 16"},
        {65536, 16, "tiles of 65536 x 16 pixels"},
        {4096, 4096, "tiles of 4096 x 4096 pixels"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string bytes = exrWithTiles(folder, c.width, c.height);
        loggedLines().clear();
        Log::addCallback(&recordLine);
        int64_t growth = 0;
        RefPtr<ImageBuffer> image;
        {
            const mAllocationMeterTestSupport::AllocationMeter meter;
            image = ImageBuffer::loadFromMemory(bytes.data(), bytes.size(), COLOUR, "tiled.exr");
            growth = meter.peakGrowth();
        }
        Log::removeCallback(&recordLine);
        // Within what any input may take: 64 KB a byte and 16 bytes a pixel of the window.
        EXPECT_LT(growth, int64_t(bytes.size()) * 65536 + 16 * 256);
        if (c.refusal)
        {
            EXPECT_LT(growth, 1 << 20);
            EXPECT_FALSE(image);
            ASSERT_FALSE(loggedLines().empty());
            EXPECT_NE(loggedLines().back().find(std::string("Image 'tiled.exr' not decoded: ") + c.refusal),
                      std::string::npos) << loggedLines().back();
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 16u);
        EXPECT_EQ(pixelsOf<float>(*image)[4 * 255 + 1], 0.25f);
    }
}

TEST(ImageBufferTest, ExrDataOurReaderRefusesGoesToNoOtherDecoder)
{
    // The image library reads an EXR of a lone depth channel as a grey float image, and would read
    // damaged EXR data through a stream that never ends; the engine's reader has the last word.
    imageFileTest::ScratchFolder folder;
    const FileName depthOnly = folder.file("depth.exr");
    {
        Imf::Header header(4, 3);
        header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
        std::vector<float> depth(12, 2.5f);
        Imf::OutputFile out(depthOnly.toString().c_str(), header);
        Imf::FrameBuffer frame;
        frame.insert("Z", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(depth.data()), sizeof(float), 4 * sizeof(float)));
        out.setFrameBuffer(frame);
        out.writePixels(3);
    }
    loggedLines().clear();
    Log::addCallback(&recordLine);
    EXPECT_FALSE(ImageBuffer::loadFromFile(depthOnly, COLOUR));
    const std::string damaged = fileBytes(depthOnly).substr(0, 160);
    EXPECT_FALSE(ImageBuffer::loadFromMemory(damaged.data(), damaged.size(), COLOUR, "damaged.exr"));
    Log::removeCallback(&recordLine);
    EXPECT_TRUE(refusalLogged(depthOnly, "no R, G and B or Y channels"));
    ASSERT_FALSE(loggedLines().empty());
    EXPECT_NE(loggedLines().back().find("Image 'damaged.exr' not decoded: "), std::string::npos) << loggedLines().back();
}

// Files of another writer whose sizes our checks read from the frame header and the strips of
// a TIFF: they decode as before, each pixel where it was.
TEST(ImageBufferTest, FilesWhoseHeadersAndStripsOurChecksReadStillDecode)
{
    const struct
    {
        const char* file;
        std::vector<int> bottomRow; // RGBA
        int tolerance;              // the JPEG coding's
    } cases[] = {
        {"grey_progressive.jpg", {192, 192, 192, 255, 255, 255, 255, 255, 16, 16, 16, 255}, 12},
        {"rgb_strips.tif", {255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        RefPtr<ImageBuffer> image =
            ImageBuffer::loadFromFile(FileName(std::string(ZIZUZA_RENDER_TEST_DATA) + "/" + c.file), COLOUR);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width(), 3u);
        ASSERT_EQ(image->height(), 2u);
        ASSERT_EQ(image->type(), LDR_RGBA);
        const std::vector<unsigned char> pixels = pixelsOf<unsigned char>(*image);
        for (size_t i = 0; i < c.bottomRow.size(); ++i)
            EXPECT_NEAR(int(pixels[i]), c.bottomRow[i], c.tolerance) << "byte " << i;
    }
}

// Files of another writer of every compression, a file of two parts and uncompressed tiles of
// several levels: each chunk's byte count passes its check (within the data, and within what
// the compression can unpack to) and the file decodes.
TEST(ImageBufferTest, ExrChunksOfEveryCompressionAndLayoutPassTheirCheck)
{
    imageFileTest::ScratchFolder folder;
    const std::string fixtures = std::string(ZIZUZA_RENDER_TEST_DATA) + "/";
    std::vector<std::pair<std::string, unsigned>> files; // path, width
    for (const char* compression : {"none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a"})
        files.emplace_back(fixtures + "oiio_rgba_half_" + compression + ".exr", 3);
    for (const char* name : {"oiio_rgba_float.exr", "oiio_rgb_float.exr", "oiio_y_float.exr", "oiio_ya_half.exr",
                             "oiio_rgb_window_10_20.exr"})
        files.emplace_back(fixtures + name, 3);
    // Two parts: the first of 8 x 4 pixels, the second larger; the first is the one read.
    const std::string parts = folder.file("parts.exr").toString();
    {
        Imf::Header headers[2] = {Imf::Header(8, 4), Imf::Header(8, 4)};
        headers[1].dataWindow() = Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(15, 15));
        for (int part = 0; part < 2; ++part)
        {
            headers[part].compression() = Imf::NO_COMPRESSION;
            headers[part].setName(part == 0 ? "first" : "second");
            headers[part].setType(Imf::SCANLINEIMAGE);
            for (const char* channel : {"R", "G", "B", "A"})
                headers[part].channels().insert(channel, Imf::Channel(Imf::HALF));
        }
        Imf::MultiPartOutputFile out(parts.c_str(), headers, 2);
        std::vector<Imf::Rgba> pixels(256, Imf::Rgba(0.25f, 0.5f, 0.75f, 1.0f));
        for (int part = 0; part < 2; ++part)
        {
            Imf::OutputPart writer(out, part);
            const int width = part == 0 ? 8 : 16;
            Imf::FrameBuffer frame;
            char* base = reinterpret_cast<char*>(pixels.data());
            const size_t row = sizeof(Imf::Rgba) * size_t(width);
            frame.insert("R", Imf::Slice(Imf::HALF, base, sizeof(Imf::Rgba), row));
            frame.insert("G", Imf::Slice(Imf::HALF, base + 2, sizeof(Imf::Rgba), row));
            frame.insert("B", Imf::Slice(Imf::HALF, base + 4, sizeof(Imf::Rgba), row));
            frame.insert("A", Imf::Slice(Imf::HALF, base + 6, sizeof(Imf::Rgba), row));
            writer.setFrameBuffer(frame);
            writer.writePixels(part == 0 ? 4 : 16);
        }
    }
    files.emplace_back(parts, 8);
    // Uncompressed tiles of 4 x 4 of a 9 x 7 image and of its lower levels, which follow it.
    const std::string levels = folder.file("levels.exr").toString();
    {
        Imf::Header header(9, 7);
        header.compression() = Imf::NO_COMPRESSION;
        Imf::TiledRgbaOutputFile out(levels.c_str(), header, Imf::WRITE_RGBA, 4, 4, Imf::MIPMAP_LEVELS);
        std::vector<Imf::Rgba> pixels(63, Imf::Rgba(0.25f, 0.5f, 0.75f, 1.0f));
        out.setFrameBuffer(pixels.data(), 1, 9);
        for (int level = 0; level < out.numLevels(); ++level)
            out.writeTiles(0, out.numXTiles(level) - 1, 0, out.numYTiles(level) - 1, level);
    }
    files.emplace_back(levels, 9);
    for (const auto& [path, width] : files)
    {
        SCOPED_TRACE(path);
        const std::string bytes = fuzzTest::fileBytes(path);
        EXPECT_EQ(exrClaimRefusal(bytes.data(), bytes.size()), "");
        RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(bytes.data(), bytes.size(), COLOUR);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), width);
        if (width != 3)
            EXPECT_EQ(pixelsOf<float>(*image)[2], 0.75f);
    }
}

TEST(ImageBufferTest, LargeImagesOfTheDensestCodingStillDecode)
{
    // A flat 2048 x 1024 PNG is about as small as deflate can make its pixels: the size check
    // must not refuse it, nor a small image whatever its bytes.
    std::vector<unsigned char> flat(size_t(2048) * 1024 * 4, 200);
    const juce::MemoryBlock png = encode(flat.data(), 2048, 1024, LDR_RGBA);
    EXPECT_LT(png.getSize(), flat.size() / 200);
    RefPtr<ImageBuffer> image = decode(png, COLOUR);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 2048u);
    // A flat row as wide as the chunks any file may have.
    const std::vector<float> row(size_t(16384) * 4, 0.5f);
    RefPtr<ImageBuffer> strip = decode(encode(row.data(), 16384, 1, HDR_RGBA), COLOUR);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->width(), 16384u);
    const std::string small = imageFileTest::crafted::png(1024, 1024, 8, 0);
    EXPECT_EQ(imageClaimRefusal({1024, 1024, 8}, small.size(), 1032), "");
}

TEST(ImageBufferTest, EncodingRefusesPixelsShorterThanTheirSize)
{
    const unsigned char few[4] = {};
    juce::MemoryBlock out;
    EXPECT_FALSE(ImageBuffer::streamToMemory(few, {2, 2}, 4, LDR_RGBA, true, out));
    EXPECT_FALSE(ImageBuffer::streamToMemory(nullptr, {1, 1}, 4, LDR_RGBA, true, out));
    EXPECT_FALSE(ImageBuffer::streamToMemory(few, {1, 1}, 4, ImageType(9), true, out));
}

TEST(ImageBufferTest, DisplayRowsCompositingAndMono)
{
    RefPtr<ImageBuffer> hdr = ImageBuffer::create({1, 1}, HDR_RGBA);
    const float pixel[] = {1.5f, -0.2f, 0.5f, 1.0f};
    std::memcpy(hdr->pixels(), pixel, sizeof pixel);
    unsigned char out[4] = {};
    hdr->copyToBgra(out, 4, true, true);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4), (std::vector<unsigned char>{127, 0, 255, 255}));

    RefPtr<ImageBuffer> ldr = ImageBuffer::create({1, 2}, LDR_RGBA);
    const unsigned char rows[] = {200, 100, 50, 128, 1, 2, 3, 4};
    std::memcpy(ldr->pixels(), rows, sizeof rows);
    unsigned char display[6] = {};
    ldr->copyToBgra(display, 3, false, false);
    EXPECT_EQ(std::vector<unsigned char>(display, display + 6), (std::vector<unsigned char>{1, 2, 3, 200, 100, 50}))
        << "the top row comes first";
    ldr->compositOnBlack();
    EXPECT_EQ(std::vector<unsigned char>(ldr->pixels(), ldr->pixels() + 4), (std::vector<unsigned char>{100, 50, 25, 255}));
    ldr->reduceToMono();
    EXPECT_EQ(ldr->type(), LDR_MONO);
    EXPECT_EQ(ldr->pixels()[0], static_cast<unsigned char>(0.3f * 100 + 0.59f * 50 + 0.11f * 25));
}

TEST(ImageBufferTest, TakingPixelsEmptiesTheImage)
{
    RefPtr<ImageBuffer> image = ImageBuffer::create({2, 2}, LDR_RGBA);
    image->pixels()[0] = 9;
    const unsigned char* before = image->pixels();
    RefPtr<ConstRefArray<unsigned char>> taken = image->takePixels();
    EXPECT_EQ(taken->size(), 16u);
    EXPECT_EQ(taken->data(), before) << "moved, not copied";
    EXPECT_EQ(image->width(), 0u);
    EXPECT_EQ(image->height(), 0u);
    EXPECT_TRUE(image->takePixels()->empty());
}
} // namespace imageBufferTest

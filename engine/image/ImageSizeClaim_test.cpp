/*
 * Builds image file headers in memory and checks what is decided from them: the size peekImageSize
 * reads, whether imageClaimRefusal lets that size come from a given number of encoded bytes, and
 * which GIF streams imageStructureRefusal turns down. The helpers lay out the size fields of a
 * format and fill much of the rest with zeros. Each test then walks a table of cases; a refusal is
 * its reason as text, empty when the input is accepted.
 */
#include "image/ImageSizeClaim.h"

#include <cstring>

#include <gtest/gtest.h>

#include <FreeImage.h>

#include "image/ImageFileTestSupport.h"

namespace imageSizeClaimTest
{
namespace crafted = imageFileTest::crafted;

std::string dds(uint32_t width, uint32_t height)
{
    // Height comes before width here, unlike in the other helpers. With the 108 zeros the result
    // is 128 bytes: the magic and a header of 124.
    std::string out = "DDS ";
    crafted::le32(out, 124);
    crafted::le32(out, 0x100F);
    crafted::le32(out, height);
    crafted::le32(out, width);
    return out + std::string(108, '\0');
}

std::string sgi(uint32_t width, uint32_t height, uint32_t channels, int bytesPerChannel)
{
    std::string out;
    crafted::be16(out, 474);
    out += '\0';
    out += char(bytesPerChannel);
    crafted::be16(out, 3);
    crafted::be16(out, width);
    crafted::be16(out, height);
    crafted::be16(out, channels);
    // Twelve bytes of fields and 500 of padding make the fixed 512-byte SGI header.
    return out + std::string(500, '\0');
}

// An annotation of odd length (padded) before the bitmap header.
std::string iff(uint32_t width, uint32_t height, int planes, bool withHeader = true)
{
    std::string chunks = "ANNO";
    // The length says 3 though 4 bytes follow: IFF leaves the pad byte uncounted, so a reader that
    // does not round up to even looks for BMHD one byte early.
    crafted::be32(chunks, 3);
    chunks += std::string("abc\0", 4);
    if (withHeader)
    {
        chunks += "BMHD";
        crafted::be32(chunks, 20);
        crafted::be16(chunks, width);
        crafted::be16(chunks, height);
        chunks += std::string(4, '\0');
        chunks += char(planes);
        chunks += std::string(11, '\0');
    }
    std::string out = "FORM";
    // The FORM length covers the type "ILBM" as well, hence the 4.
    crafted::be32(out, uint32_t(chunks.size() + 4));
    return out + "ILBM" + chunks;
}

std::string box(const char* type, const std::string& content, bool extendedLength = false)
{
    std::string out;
    if (extendedLength)
    {
        // A length of 1 announces a 64-bit length after the type, written here as two halves. It
        // counts the whole header, 16 bytes instead of 8.
        crafted::be32(out, 1);
        out += type;
        crafted::be32(out, 0);
        crafted::be32(out, uint32_t(content.size() + 16));
    }
    else
    {
        crafted::be32(out, uint32_t(content.size() + 8));
        out += type;
    }
    return out + content;
}

std::string jp2(const std::string& codestream, bool extendedLength)
{
    // The jp2h content is all zeros, so the size a case expects can only come from the codestream
    // in the last box.
    return box("jP  ", "\r\n\x87\n") + box("ftyp", "jp2 \0\0\0\0jp2 ") + box("jp2h", std::string(30, '\0'))
           + box("jp2c", codestream, extendedLength);
}
} // namespace imageSizeClaimTest

using namespace imageSizeClaimTest;

TEST(ImageSizeClaim, HeadersOfFormatsReadWithoutTheirPixelsTellTheirSize)
{
    const struct
    {
        const char* name;
        int format;
        std::string bytes;
        bool found;
        ImageSizeClaim claim;
    } cases[] = {
        {"RGB PNG of 16 bits", FIF_PNG, crafted::png(300, 200, 16, 2), true, {300, 200, 48}},
        {"palette PNG of 4 bits", FIF_PNG, crafted::png(7, 5, 4, 3), true, {7, 5, 4}},
        {"PNG cut in its header", FIF_PNG, crafted::png(7, 5).substr(0, 20), false, {}},
        {"GIF", FIF_GIF, crafted::gif(640, 480), true, {640, 480, 8}},
        {"GIF cut before its image", FIF_GIF, crafted::gif(640, 480).substr(0, 25), false, {}},
        {"DDS", FIF_DDS, dds(256, 512), true, {256, 512, 32}},
        {"SGI of 16-bit channels", FIF_SGI, sgi(100, 50, 4, 2), true, {100, 50, 64}},
        {"not SGI", FIF_SGI, std::string(20, 'x'), false, {}},
        {"IFF", FIF_IFF, iff(320, 256, 24), true, {320, 256, 24}},
        {"IFF without its bitmap header", FIF_IFF, iff(320, 256, 24, false), false, {}},
        {"JPEG 2000 codestream", FIF_J2K, crafted::j2k(1000, 800), true, {1000, 800, 32}},
        {"codestream ending left of its start", FIF_J2K, crafted::j2k(0, 800), false, {}},
        {"JP2", FIF_JP2, jp2(crafted::j2k(123, 45), false), true, {123, 45, 32}},
        {"JP2 of a long box", FIF_JP2, jp2(crafted::j2k(123, 45), true), true, {123, 45, 32}},
        {"JP2 without codestream", FIF_JP2, box("jP  ", "\r\n\x87\n"), false, {}},
        {"XBM", FIF_XBM, crafted::xbm(17, 9), true, {17, 9, 1}},
        {"Koala", FIF_KOALA, std::string(10003, '\0'), true, {320, 200, 8}},
        {"a format read by its header elsewhere", FIF_BMP, crafted::bmp(5, 5), false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageSizeClaim claim;
        // Stops the whole test on a mismatch, since the claim is only worth comparing when the
        // result is the expected one.
        ASSERT_EQ(peekImageSize(c.format, c.bytes.data(), c.bytes.size(), claim), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(claim.width, c.claim.width);
        EXPECT_EQ(claim.height, c.claim.height);
        EXPECT_EQ(claim.bitsPerPixel, c.claim.bitsPerPixel);
    }
}

TEST(ImageSizeClaim, ClaimsBeyondTheFloorMustFitTheirBytesExpanded)
{
    // The floor counts pixels, not bytes: 1024 x 1024 passes at 16 bytes each, while 1025 x 1024
    // of one byte is already measured. For the 1-bit rows, 16,777,216 pixels need as many bytes;
    // 8192 x 1032 gives 8,454,144, and 16384 x 1032 gives 16,908,288. In the last row 2^40 x 2^40
    // would wrap to 0 in 64 bits and pass.
    const struct
    {
        ImageSizeClaim claim;
        uint64_t encodedBytes;
        uint64_t expansion;
        bool refused;
    } cases[] = {
        {{1024, 1024, 128}, 1, 1, false},     // within the floor, whatever its bytes
        {{1025, 1024, 8}, 1017, 1032, true},  // 1,049,600 bytes of pixels; 1017 bytes expand to 1,049,544
        {{1025, 1024, 8}, 1018, 1032, false},
        {{4096, 4096, 1}, 8192, 1032, true},  // a pixel counts a byte at least
        {{4096, 4096, 1}, 16384, 1032, false},
        {{16384, 16384, 32}, 322, 1032, true},
        {{uint64_t(1) << 40, uint64_t(1) << 40, 128}, 1 << 30, 65536, true}, // saturates, no wrap
    };
    for (const auto& c : cases)
    {
        const std::string refusal = imageClaimRefusal(c.claim, c.encodedBytes, c.expansion);
        EXPECT_EQ(!refusal.empty(), c.refused) << c.claim.width << " x " << c.claim.height << " from " << c.encodedBytes;
    }
    EXPECT_EQ(imageClaimRefusal({16384, 16384, 32}, 322, 1032),
              "16384 x 16384 pixels of 32 bits cannot come from 322 bytes");
    EXPECT_EQ(imageLibraryExpansion(FIF_PNG), 1032u);
    EXPECT_EQ(imageLibraryExpansion(FIF_JPEG), 1536u);
    EXPECT_EQ(imageLibraryExpansion(FIF_GIF), 4096u);
}

TEST(ImageSizeClaim, GifCodeSizesOutsideTheirRangeAndMissingImagesAreRefused)
{
    namespace crafted = imageFileTest::crafted;
    // The search below takes the first 0x2C byte, so nothing before the descriptor may hold the
    // value 44, as an image 44 pixels wide would in its screen header.
    const std::string sound = crafted::gif(4, 4);
    // The code size follows the descriptor's nine bytes.
    const size_t codeSize = sound.find('\x2c') + 10;
    // Edits a copy, so sound stays intact for the other rows; the lambda returns by value, not a
    // reference into that temporary.
    const auto withCodeSize = [&](char size) { return std::string(sound).replace(codeSize, 1, 1, size); };
    const struct
    {
        std::string bytes;
        const char* refusal;
    } cases[] = {
        {sound, ""},
        {withCodeSize(8), ""},
        {withCodeSize(12), "GIF code size 12 out of 1 to 8"},
        {withCodeSize(0), "GIF code size 0"},
        {sound.substr(0, codeSize), "GIF image data missing"},
        {sound.substr(0, 30), "no GIF image descriptor"},
    };
    for (const auto& c : cases)
    {
        const std::string refusal = imageStructureRefusal(FIF_GIF, c.bytes.data(), c.bytes.size());
        // Compares only the beginning, so a row may leave out the end of a message. An empty
        // expectation matches any text here, which is why the next check is needed.
        EXPECT_EQ(refusal.substr(0, std::strlen(c.refusal)), c.refusal) << refusal;
        EXPECT_EQ(refusal.empty(), !*c.refusal);
    }
}

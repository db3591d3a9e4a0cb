#include "image/TiffDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <Imath/half.h>
#include <tiffio.h>

#include "base/FuzzTestSupport.h"
#include "image/FreeImageConversion.h"
#include "image/ImageFileTestSupport.h"

namespace tiffDecoderTest
{
// A layout of the samples libtiff writes: what the file says of them.
struct Layout
{
    uint16_t photometric;
    uint16_t bits;
    uint16_t samples;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t extra = 0; // extra samples, each unassociated alpha
    bool planes = false;
    uint32_t tile = 0; // tile side, 0 for strips of three rows
    uint16_t compression = COMPRESSION_LZW;
};

constexpr uint32_t width = 20;
constexpr uint32_t height = 18;

// Sample s of pixel (x, y), different for every place and sample, below 2^bits; no black ink.
uint32_t sampleValue(const Layout& l, uint32_t x, uint32_t y, uint32_t s)
{
    if (l.photometric == PHOTOMETRIC_SEPARATED && s == 3)
        return 0;
    const uint32_t value = x * 7 + y * 31 + s * 61 + 3;
    if (l.format == SAMPLEFORMAT_IEEEFP)
        return value * 97;
    return l.bits >= 16 ? value * 97 % 65536 : value % (1u << l.bits);
}

// The value as a float sample: a half or float holds value / 4096.
float floatValue(uint32_t value)
{
    return float(value) / 4096.0f;
}

void putSample(const Layout& l, std::vector<uint8_t>& row, size_t index, uint32_t value)
{
    if (l.bits < 8)
    {
        const size_t bit = index * l.bits;
        row[bit / 8] |= uint8_t(value << (8 - l.bits - bit % 8));
        return;
    }
    if (l.bits == 8)
        row[index] = uint8_t(value);
    else if (l.format == SAMPLEFORMAT_IEEEFP && l.bits == 16)
    {
        const uint16_t bits = half(floatValue(value)).bits();
        std::memcpy(row.data() + 2 * index, &bits, 2);
    }
    else if (l.format == SAMPLEFORMAT_IEEEFP)
    {
        const float f = floatValue(value);
        std::memcpy(row.data() + 4 * index, &f, 4);
    }
    else
    {
        const uint16_t v = uint16_t(value);
        std::memcpy(row.data() + 2 * index, &v, 2);
    }
}

// The rows of one plane (or of all samples, when contiguous), top row first.
std::vector<std::vector<uint8_t>> rowsOf(const Layout& l, int plane)
{
    const uint32_t across = plane < 0 ? l.samples : 1;
    std::vector<std::vector<uint8_t>> rows;
    for (uint32_t y = 0; y < height; ++y)
    {
        std::vector<uint8_t> row((size_t(width) * across * l.bits + 7) / 8, 0);
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t s = 0; s < across; ++s)
                putSample(l, row, size_t(x) * across + s, sampleValue(l, x, y, plane < 0 ? s : uint32_t(plane)));
        rows.push_back(row);
    }
    return rows;
}

void writePlane(TIFF* tiff, const Layout& l, int plane)
{
    const std::vector<std::vector<uint8_t>> rows = rowsOf(l, plane);
    const uint16_t sample = uint16_t(plane < 0 ? 0 : plane);
    if (!l.tile)
    {
        for (uint32_t y = 0; y < height; ++y)
            TIFFWriteScanline(tiff, const_cast<uint8_t*>(rows[y].data()), y, sample);
        return;
    }
    const size_t rowBytes = rows[0].size();
    const size_t tileRow = size_t(TIFFTileRowSize(tiff));
    std::vector<uint8_t> tile(size_t(TIFFTileSize(tiff)));
    const size_t step = tileRow; // tiles start at whole bytes here
    for (uint32_t ty = 0; ty < height; ty += l.tile)
        for (uint32_t tx = 0; tx < width; tx += l.tile)
        {
            std::fill(tile.begin(), tile.end(), 0);
            const size_t start = size_t(tx / l.tile) * step;
            for (uint32_t r = 0; r < l.tile && ty + r < height; ++r)
                std::memcpy(tile.data() + r * tileRow, rows[ty + r].data() + start, std::min(tileRow, rowBytes - start));
            TIFFWriteTile(tiff, tile.data(), tx, ty, 0, sample);
        }
}

std::string writeTiff(const imageFileTest::ScratchFolder& folder, const Layout& l)
{
    const FileName file = folder.file("layout.tif");
    TIFF* tiff = TIFFOpen(file.toString().c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, l.format);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, l.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, l.compression);
    if (l.extra)
    {
        std::vector<uint16_t> kinds(l.extra, EXTRASAMPLE_UNASSALPHA);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, l.extra, kinds.data());
    }
    if (l.tile)
    {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, l.tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, l.tile);
    }
    else
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3);
    if (l.photometric == PHOTOMETRIC_PALETTE)
    {
        std::vector<uint16_t> red(1u << l.bits), green(red.size()), blue(red.size());
        for (size_t i = 0; i < red.size(); ++i)
        {
            red[i] = uint16_t(i * 257);
            green[i] = uint16_t(65535 - i * 257);
            blue[i] = uint16_t((i * 3 % 256) * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (l.planes)
        for (int p = 0; p < l.samples; ++p)
            writePlane(tiff, l, p);
    else
        writePlane(tiff, l, -1);
    TIFFClose(tiff);
    return fuzzTest::fileBytes(file.toString());
}

// The pixel (x, y) as the engine's RGBA pixel the file's samples make (y counts from the top).
std::vector<float> expectedPixel(const Layout& l, uint32_t x, uint32_t y, bool hdr)
{
    const uint16_t colours = l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_SEPARATED
                                 ? (l.photometric == PHOTOMETRIC_SEPARATED ? 4 : 3)
                                 : 1;
    const auto value = [&](uint32_t s) {
        const uint32_t v = sampleValue(l, x, y, s);
        if (l.format == SAMPLEFORMAT_IEEEFP)
            return l.bits == 16 ? float(half(floatValue(v))) : floatValue(v);
        if (l.bits == 16)
            return float(v) * 1.5259022e-05f;
        if (l.bits == 8)
            return float(v);
        return float(v * 255 / ((1u << l.bits) - 1)); // a grey palette's level
    };
    const float opaque = hdr ? 1.0f : 255.0f;
    const float alpha = l.extra ? value(colours) : opaque;
    if (l.photometric == PHOTOMETRIC_PALETTE)
    {
        const uint32_t i = sampleValue(l, x, y, 0);
        return {float(i), float(255 - i), float(i * 3 % 256), alpha};
    }
    if (l.photometric == PHOTOMETRIC_SEPARATED)
        // With no black, libtiff's RGB is 255 less each ink.
        return {255 - value(0), 255 - value(1), 255 - value(2), alpha};
    if (colours == 1)
    {
        const float grey = l.photometric == PHOTOMETRIC_MINISWHITE ? 255 - value(0) : value(0);
        return {grey, grey, grey, alpha};
    }
    return {value(0), value(1), value(2), alpha};
}

std::string layoutName(const Layout& l)
{
    return "photometric " + std::to_string(l.photometric) + ", " + std::to_string(l.samples) + " x "
           + std::to_string(l.bits) + " bits, format " + std::to_string(l.format) + (l.planes ? ", planes" : "")
           + (l.tile ? ", tiles" : "");
}
} // namespace tiffDecoderTest

// Every layout we decode ourselves, written by libtiff, comes out with each sample where the
// file put it, in the bitmap type the image library's own TIFF decoder gives that layout.
TEST(TiffDecoder, EveryLayoutDecodesWithEachSampleInItsPlace)
{
    using namespace tiffDecoderTest;
    imageFileTest::ScratchFolder folder;
    const struct
    {
        Layout layout;
        const char* description;
    } cases[] = {
        {{PHOTOMETRIC_MINISBLACK, 8, 1}, "8-bit mono LDR"},
        {{PHOTOMETRIC_MINISWHITE, 8, 1, SAMPLEFORMAT_UINT, 0, false, 0, COMPRESSION_ADOBE_DEFLATE}, "8-bit mono LDR"},
        // The library takes a 4-bit palette for grey only when it runs from 0 to 15.
        {{PHOTOMETRIC_MINISBLACK, 4, 1, SAMPLEFORMAT_UINT, 0, false, 16}, "4-bit RGB palette"},
        {{PHOTOMETRIC_MINISBLACK, 1, 1, SAMPLEFORMAT_UINT, 0, false, 0, COMPRESSION_NONE}, "1-bit mono LDR"},
        {{PHOTOMETRIC_MINISBLACK, 8, 2, SAMPLEFORMAT_UINT, 1}, "32-bit RGBA"},
        {{PHOTOMETRIC_MINISBLACK, 16, 1}, "16-bit mono HDR"},
        {{PHOTOMETRIC_MINISBLACK, 32, 1, SAMPLEFORMAT_IEEEFP}, "32-bit mono HDR"},
        {{PHOTOMETRIC_MINISBLACK, 16, 2, SAMPLEFORMAT_IEEEFP, 1}, "128-bit RGBA HDR"},
        {{PHOTOMETRIC_RGB, 8, 3}, "24-bit RGB"},
        {{PHOTOMETRIC_RGB, 8, 4, SAMPLEFORMAT_UINT, 1, false, 16}, "32-bit RGBA"},
        // libtiff counts samples beyond the colours as extra ones; the first is alpha.
        {{PHOTOMETRIC_RGB, 8, 5, SAMPLEFORMAT_UINT, 1}, "32-bit RGBA"},
        {{PHOTOMETRIC_RGB, 8, 3, SAMPLEFORMAT_UINT, 0, true}, "24-bit RGB"},
        {{PHOTOMETRIC_RGB, 16, 3, SAMPLEFORMAT_UINT, 0, true, 16}, "48-bit RGB HDR"},
        {{PHOTOMETRIC_RGB, 16, 4, SAMPLEFORMAT_UINT, 1}, "64-bit RGBA HDR"},
        {{PHOTOMETRIC_RGB, 16, 3, SAMPLEFORMAT_IEEEFP}, "96-bit RGB HDR"},
        {{PHOTOMETRIC_RGB, 32, 4, SAMPLEFORMAT_IEEEFP, 1, false, 16}, "128-bit RGBA HDR"},
        {{PHOTOMETRIC_PALETTE, 8, 1}, "8-bit RGB palette"},
        {{PHOTOMETRIC_PALETTE, 4, 1, SAMPLEFORMAT_UINT, 0, false, 16}, "4-bit RGB palette"},
        // Colour spaces libtiff converts to RGBA.
        {{PHOTOMETRIC_SEPARATED, 8, 4}, "24-bit RGB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(layoutName(c.layout));
        const Layout& layout = c.layout;
        const std::string bytes = writeTiff(folder, layout);
        DecodedImage image;
        ASSERT_TRUE(loadFreeImageFromMemory(image, bytes.data(), bytes.size())) << image.refusal;
        EXPECT_EQ(image.description, c.description);
        ASSERT_EQ(freeImageSize(image.bitmap).x, width);
        ASSERT_EQ(freeImageSize(image.bitmap).y, height);
        const bool hdr = freeImageIsHdr(image.bitmap);
        std::vector<float> pixels(size_t(width) * height * 4);
        std::vector<unsigned char> bytesOut(size_t(width) * height * 4);
        ASSERT_TRUE(freeImageToPixels(image.bitmap, hdr ? static_cast<void*>(pixels.data()) : bytesOut.data(),
                                      hdr ? HDR_RGBA : LDR_RGBA));
        for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{0, 0}, {19, 0}, {5, 17}, {17, 9}})
        {
            // Our rows run bottom up.
            const size_t at = (size_t(height - 1 - y) * width + x) * 4;
            const std::vector<float> expected = expectedPixel(layout, x, y, hdr);
            for (int k = 0; k < 4; ++k)
            {
                const float got = hdr ? pixels[at + k] : float(bytesOut[at + k]);
                EXPECT_NEAR(got, expected[k], hdr ? 1e-6f : 0.5f) << "pixel " << x << ", " << y << " channel " << k;
            }
        }
    }
}

// Layouts whose samples do not fit their colour space, or that we do not read, are refused with
// what the file says of them; so is a strip that does not decode.
TEST(TiffDecoder, LayoutsThatDoNotHoldTogetherAreRefused)
{
    using namespace tiffDecoderTest;
    imageFileTest::ScratchFolder folder;
    const struct
    {
        Layout layout;
        const char* refusal;
    } cases[] = {
        {{PHOTOMETRIC_RGB, 32, 3}, "3 samples of 32 bits (format 1) for photometric 2 with 0 extra samples"},
        // Fewer samples than RGB has: the library's decoder wrote past its rows.
        {{PHOTOMETRIC_RGB, 8, 2, SAMPLEFORMAT_UINT, 1}, "2 samples of 8 bits (format 1) for photometric 2 with 1 extra"},
        {{PHOTOMETRIC_MINISBLACK, 8, 1, SAMPLEFORMAT_IEEEFP}, "1 samples of 8 bits (format 3) for photometric 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(layoutName(c.layout));
        const std::string bytes = writeTiff(folder, c.layout);
        fipImage bitmap;
        std::string refusal;
        EXPECT_FALSE(decodeTiff(bytes.data(), bytes.size(), bitmap, refusal));
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        EXPECT_FALSE(bitmap.isValid());
    }
    // Deflated strips, the first of which (right after the header) is overwritten with noise.
    std::string cut =
        writeTiff(folder, {PHOTOMETRIC_RGB, 8, 3, SAMPLEFORMAT_UINT, 0, false, 0, COMPRESSION_ADOBE_DEFLATE});
    fipImage bitmap;
    std::string refusal;
    ASSERT_TRUE(decodeTiff(cut.data(), cut.size(), bitmap, refusal)) << refusal;
    const std::string noise(64, '\x5a');
    const size_t firstStrip = 8;
    cut.replace(firstStrip, noise.size(), noise);
    EXPECT_FALSE(decodeTiff(cut.data(), cut.size(), bitmap, refusal));
    EXPECT_NE(refusal.find("strip 0 does not decode"), std::string::npos) << refusal;
}

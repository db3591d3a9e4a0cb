// The image decoders fed mutations of small files of every kind the engine reads: the EXR
// fixtures of each compression, PNG, BMP, TIFF, and a 12 x 8 gradient that FreeImage 3.18 wrote
// once as GIF (Wu quantiser), JPEG, TGA (run lengths), Radiance HDR and PSD (testdata/fuzz), the
// crafted files every reader refuses (testdata/fuzz/refused: EXR chunks and a tile shorter than
// their pixels, progressive JPEGs claiming 10^9 pixels, a TIFF of short strips), and two made
// here: a tiled EXR and a TGA whose id field runs past its end. Every
// input must decode or fail cleanly, and take no more memory than 64 KB for each of its bytes
// (inputs under 256 bytes counting 256) and 16 bytes for each pixel its header claims: the
// decoders' own tables and buffers are bounded by the input, the pixels by the claim.
//
// ZIZUZA_IMAGE_FUZZ_ROUNDS and ZIZUZA_IMAGE_FUZZ_SEED run longer or other replays by hand; the
// ordinary run is the same every time.
#include "image/ImageBuffer.h"

#include <cstdlib>

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfTiledRgbaFile.h>

#include "base/FuzzTestSupport.h"
#include "image/ExrMemoryOStream.h"
#include "image/ExrReader.h"
#include "image/FreeImageConversion.h"
#include "image/ImageFileTestSupport.h"

namespace imageDecodeFuzzTest
{
// 12 x 8 pixels in tiles of 8 x 8: two tiles, whose sizes the mutations change.
fuzzTest::Bytes tiledExr()
{
    ExrMemoryOStream stream;
    {
        Imf::Header header(12, 8);
        Imf::TiledRgbaOutputFile out(stream, header, Imf::WRITE_RGBA, 8, 8, Imf::ONE_LEVEL);
        std::vector<Imf::Rgba> pixels(96);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = Imf::Rgba(float(i % 12) / 12.0f, float(i / 12) / 8.0f, 0.5f, 1.0f);
        out.setFrameBuffer(pixels.data(), 1, 12);
        out.writeTiles(0, 1, 0, 0);
    }
    juce::MemoryBlock block;
    stream.takeData(block);
    return fuzzTest::Bytes(static_cast<const char*>(block.getData()), block.getSize());
}

std::vector<fuzzTest::Bytes> seeds()
{
    const std::string folder = ZIZUZA_RENDER_TEST_DATA;
    std::vector<fuzzTest::Bytes> files = fuzzTest::corpus(folder + "/fuzz");
    for (fuzzTest::Bytes& refused : fuzzTest::corpus(folder + "/fuzz/refused"))
        files.push_back(std::move(refused));
    for (const char* fixture : {"oiio_rgba_half_zip.exr", "oiio_rgba_half_piz.exr", "oiio_rgba_half_b44a.exr",
                                "oiio_rgba_half_rle.exr", "oiio_rgb_float.exr", "oiio_ya_half.exr", "grey8.png",
                                "palette4.png", "rgb565.bmp", "float_rgb.tif"})
        files.push_back(fuzzTest::fileBytes(folder + "/" + fixture));
    files.push_back(tiledExr());
    namespace crafted = imageFileTest::crafted;
    files.push_back(crafted::targa(12, 8, 10, 24, 0x80) + crafted::targaRuns() + std::string(96, '\x11'));
    return files;
}

unsigned setting(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? unsigned(std::strtoul(text, nullptr, 10)) : fallback;
}

uint64_t claimedPixels(const fuzzTest::Bytes& input)
{
    return isExrData(input.data(), input.size()) ? exrClaimedPixels(input.data(), input.size())
                                                 : freeImageClaimedPixels(input.data(), input.size());
}

constexpr int64_t bytesPerInputByte = 64 * 1024;
constexpr int64_t bytesPerClaimedPixel = 16;
} // namespace imageDecodeFuzzTest

TEST(ImageDecodeFuzz, EveryInputDecodesOrFailsWithinItsBound)
{
    namespace test = imageDecodeFuzzTest;
    const std::vector<fuzzTest::Bytes> seeds = imageDecodeFuzzTest::seeds();
    ASSERT_GE(seeds.size(), 23u);
    int decoded = 0;
    // The bound of the input just read: the replay asks for it right after the read.
    uint64_t claimed = 0;
    const fuzzTest::Replay replayed = fuzzTest::replay(
        seeds, int(test::setting("ZIZUZA_IMAGE_FUZZ_ROUNDS", 300)), test::setting("ZIZUZA_IMAGE_FUZZ_SEED", 5905),
        [&decoded, &claimed](const fuzzTest::Bytes& input) {
            claimed = test::claimedPixels(input);
            RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(input.data(), input.size(), COLOUR);
            if (!image)
                return;
            ++decoded;
            EXPECT_LE(uint64_t(image->width()) * image->height(), ImageBuffer::maxPixels);
            EXPECT_GE(image->pixelByteCount(), image->rowBytes() * image->height());
        },
        [&claimed](size_t bytes) {
            return test::bytesPerInputByte * int64_t(std::max(bytes, fuzzTest::chargedBytes))
                   + test::bytesPerClaimedPixel * int64_t(std::min<uint64_t>(claimed, uint64_t(1) << 40));
        });
    fuzzTest::report("image decoders", replayed);
    EXPECT_GT(decoded, int(seeds.size())) << "the seeds and some mutations decode";
    EXPECT_TRUE(replayed.overBound.empty()) << replayed.overBound.size() << " over, first " << replayed.overBound.front();
}

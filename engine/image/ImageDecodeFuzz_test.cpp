// The image decoders fed mutations of small files of every kind the engine reads: the EXR
// fixtures of each compression, PNG, BMP, TIFF, and a 12 x 8 gradient that FreeImage 3.18 wrote
// once as GIF (Wu quantiser), JPEG, TGA (run lengths), Radiance HDR and PSD (testdata/fuzz). Every
// input must decode or fail cleanly, and take no more memory than 64 KB for each of its bytes
// (inputs under 256 bytes counting 256) and 16 bytes for each pixel its header claims: the
// decoders' own tables and buffers are bounded by the input, the pixels by the claim.
//
// ZIZUZA_IMAGE_FUZZ_ROUNDS and ZIZUZA_IMAGE_FUZZ_SEED run longer or other replays by hand; the
// ordinary run is the same every time.
#include "image/ImageBuffer.h"

#include <cstdlib>

#include "base/FuzzTestSupport.h"
#include "image/ExrReader.h"
#include "image/FreeImageConversion.h"

namespace imageDecodeFuzzTest
{
std::vector<fuzzTest::Bytes> seeds()
{
    const std::string folder = ZIZUZA_RENDER_TEST_DATA;
    std::vector<fuzzTest::Bytes> files = fuzzTest::corpus(folder + "/fuzz");
    for (const char* fixture : {"oiio_rgba_half_zip.exr", "oiio_rgba_half_piz.exr", "oiio_rgba_half_b44a.exr",
                                "oiio_rgba_half_rle.exr", "oiio_rgb_float.exr", "oiio_ya_half.exr", "grey8.png",
                                "palette4.png", "rgb565.bmp", "float_rgb.tif"})
        files.push_back(fuzzTest::fileBytes(folder + "/" + fixture));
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
    using namespace imageDecodeFuzzTest;
    const std::vector<fuzzTest::Bytes> seeds = imageDecodeFuzzTest::seeds();
    ASSERT_GE(seeds.size(), 15u);
    int decoded = 0;
    // The bound of the input just read: the replay asks for it right after the read.
    uint64_t claimed = 0;
    const fuzzTest::Replay replayed = fuzzTest::replay(
        seeds, int(setting("ZIZUZA_IMAGE_FUZZ_ROUNDS", 60)), setting("ZIZUZA_IMAGE_FUZZ_SEED", 5905),
        [&decoded, &claimed](const fuzzTest::Bytes& input) {
            claimed = claimedPixels(input);
            RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(input.data(), input.size(), COLOUR);
            if (!image)
                return;
            ++decoded;
            EXPECT_LE(uint64_t(image->width()) * image->height(), ImageBuffer::maxPixels);
            EXPECT_GE(image->pixelByteCount(), image->rowBytes() * image->height());
        },
        [&claimed](size_t bytes) {
            return bytesPerInputByte * int64_t(std::max(bytes, fuzzTest::chargedBytes))
                   + bytesPerClaimedPixel * int64_t(std::min<uint64_t>(claimed, uint64_t(1) << 40));
        });
    fuzzTest::report("image decoders", replayed);
    EXPECT_GT(decoded, int(seeds.size())) << "the seeds and some mutations decode";
    EXPECT_TRUE(replayed.overBound.empty()) << replayed.overBound.size() << " over, first " << replayed.overBound.front();
}

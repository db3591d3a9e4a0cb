// The image decoders fed mutations of small files of every kind the engine reads: the EXR
// fixtures of each compression, PNG, BMP, TIFF, and a 12 x 8 gradient that FreeImage 3.18 wrote
// once as GIF (Wu quantiser), JPEG, TGA (run lengths), Radiance HDR and PSD (testdata/fuzz). Every
// input must decode or fail cleanly, at a cost its bytes bound.
#include "image/ImageBuffer.h"

#include "base/FuzzTestSupport.h"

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
} // namespace imageDecodeFuzzTest

TEST(ImageDecodeFuzz, EveryInputDecodesOrFailsWithinItsBound)
{
    const std::vector<fuzzTest::Bytes> seeds = imageDecodeFuzzTest::seeds();
    ASSERT_GE(seeds.size(), 15u);
    int decoded = 0;
    const fuzzTest::Replay replayed = fuzzTest::replay(
        seeds, 60, 5905,
        [&decoded](const fuzzTest::Bytes& input) {
            RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(input.data(), input.size(), COLOUR);
            if (!image)
                return;
            ++decoded;
            EXPECT_LE(uint64_t(image->width()) * image->height(), ImageBuffer::maxPixels);
            EXPECT_GE(image->pixelByteCount(), image->rowBytes() * image->height());
        },
        [](size_t bytes) { return (int64_t(96) << 20) + 4096 * int64_t(bytes); });
    fuzzTest::report("image decoders", replayed);
    EXPECT_GT(decoded, int(seeds.size())) << "the seeds and some mutations decode";
    EXPECT_TRUE(replayed.overBound.empty()) << replayed.overBound.front();
}

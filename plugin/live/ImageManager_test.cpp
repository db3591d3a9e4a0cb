/*
 * Checks how engine images turn into host pixels: as single float rows, as the contents of a
 * VPBuffer and as layers of a multipass bitmap. FakeImage builds the engine's side in memory with
 * values that follow from the pixel's position, so an expected number can be worked out by hand
 * and a wrong stride or offset gives a different one. The row test runs without a host, the
 * ImageCopyTest cases open a host session first, and the last test starts the whole plugin.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ImageManager.h"
#include "testing/PluginTestFixture.h"

namespace imagestatetest {

using namespace plugintest;

// An engine image of w x h pixels whose rows lie pitch bytes apart; pixel (x, y) of an RGBA
// image is (x, y, 10 + x, 1) as floats or bytes, a mono pixel is x + 10 y.
struct FakeImage
{
    std::vector<unsigned char> bytes;
    Zizuza::ApiRenderImage image {};

    FakeImage(Zizuza::ImageType type, uint32_t w, uint32_t h)
    {
        const size_t channels = (type == LDR_RGBA || type == HDR_RGBA) ? 4 : 1;
        const size_t size = (type == HDR_RGBA || type == HDR_MONO) ? sizeof(float) : 1;
        // Rows are rounded up to 16 bytes: three mono floats take 12 bytes but lie 16 apart. Code
        // that steps by width instead of pitch therefore reads padding, which is zero, and fails
        // the comparison.
        const uint32_t pitch = uint32_t((w * channels * size + 15) / 16 * 16);
        bytes.assign(size_t(pitch) * h, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                const float rgba[4] = {float(x), float(y), float(10 + x), 1.0f};
                const float mono = float(x + 10 * y);
                unsigned char* p = &bytes[size_t(y) * pitch + size_t(x) * channels * size];
                for (size_t c = 0; c < channels; ++c)
                {
                    const float v = channels == 1 ? mono : rgba[c];
                    // Byte images hold the plain numbers, with alpha at 255 so that it reads back
                    // as 1.
                    if (size == 1)
                        p[c] = (unsigned char)(c == 3 ? 255 : v);
                    else
                        std::memcpy(p + c * size, &v, sizeof v);
                }
            }
        image.type = type;
        image.size = Zizuza::Vec2<uint32_t> {w, h};
        image.pitch = pitch;
        // Points into this object's own vector. Resizing bytes would leave it dangling, and a
        // copied FakeImage would still point at the pixels of the first one.
        image.buffer = bytes.data();
    }
};

TEST(RenderImageRows, EachTypeIsReadWithItsOwnStride)
{
    std::vector<float> row;
    const FakeImage hdr(HDR_RGBA, 3, 2);
    ASSERT_TRUE(renderImageRow(hdr.image, 1, row));
    // Row 1 of three pixels, so y is 1 throughout while x runs 0, 1, 2 and the third channel 10,
    // 11, 12.
    EXPECT_EQ(row, (std::vector<float> {0, 1, 10, 1, 1, 1, 11, 1, 2, 1, 12, 1}));
    const FakeImage mono(HDR_MONO, 3, 2);
    ASSERT_TRUE(renderImageRow(mono.image, 1, row));
    // The mono value is x + 10 y, so row 1 starts at 10. It is repeated over three channels and
    // alpha is filled in as 1.
    EXPECT_EQ(row, (std::vector<float> {10, 10, 10, 1, 11, 11, 11, 1, 12, 12, 12, 1})) << "one float a pixel, as grey";
    const FakeImage ldr(LDR_RGBA, 2, 1);
    ASSERT_TRUE(renderImageRow(ldr.image, 0, row));
    // Index 6 is the third channel of pixel 1: 10 + 1 = 11, scaled from bytes to the range 0 to 1.
    EXPECT_FLOAT_EQ(row[6], 11.0f / 255.0f);
    EXPECT_FLOAT_EQ(row[7], 1.0f);
    const FakeImage ldrMono(LDR_MONO, 2, 2);
    ASSERT_TRUE(renderImageRow(ldrMono.image, 1, row));
    // Index 4 is the first channel of pixel 1 in row 1: 1 + 10 = 11, again over 255.
    EXPECT_FLOAT_EQ(row[4], 11.0f / 255.0f);

    FakeImage unknown(HDR_RGBA, 2, 2);
    unknown.image.type = Zizuza::ImageType(7);
    // Three marker values, where a row of two pixels would need eight floats: a changed size gives
    // a partial read away as well as a changed value.
    row.assign(3, -1.0f);
    EXPECT_FALSE(renderImageRow(unknown.image, 0, row));
    EXPECT_EQ(row, std::vector<float>(3, -1.0f)) << "refused, nothing read";
    EXPECT_FALSE(renderImageRow(hdr.image, 2, row)) << "below the last row";
}

class ImageCopyTest : public ::testing::Test
{
protected:
    // As a member, the session is open before the test body runs and outlives the buffers and
    // bitmaps that are locals of the body.
    std::unique_ptr<HostSession> session = std::make_unique<HostSession>(hosttest::failingOnViolations());
};

TEST_F(ImageCopyTest, BuffersTakeTheLeadingChannelsOfTheCroppedImage)
{
    const FakeImage big(HDR_RGBA, 6, 5);
    cImageState state;
    for (Int32 channels : {1, 3, 4})
    {
        VPBuffer buffer(4, 3, channels, String("b"), ColorProfile::GetDefaultSRGB());
        state.copyRenderImageToVPBuffer(&buffer, big.image, Zizuza::HDR_TONEMAP, 0);
        // Pixel (3, 2) is the last one of the 4 x 3 buffer. It must equal pixel (3, 2) of the 6 x
        // 5 image, which holds only if the image is cropped from its first corner and not scaled.
        const float expected[4] = {3, 2, 13, 1};
        for (Int32 c = 0; c < channels; ++c)
            EXPECT_EQ(buffer.HostValue(3, 2, c), expected[c]) << channels << " channels, channel " << c;
    }
    // A smaller image fills only its own part, opaque when asked.
    VPBuffer buffer(4, 3, 4, String("b"), ColorProfile::GetDefaultSRGB());
    FakeImage translucent(HDR_RGBA, 2, 1);
    // Float 3 is the alpha of pixel (0, 0), the one value here that shows whether the opaque
    // request, the final 1 in the call below, was followed.
    reinterpret_cast<float*>(translucent.bytes.data())[3] = 0.25f;
    state.copyRenderImageToVPBuffer(&buffer, translucent.image, Zizuza::HDR_TONEMAP, 1);
    EXPECT_EQ(buffer.HostValue(0, 0, 3), 1.0f);
    // Inside the 2 x 1 image the third channel is 10 + 1 = 11. Column 2 and row 1 lie outside it
    // and read 0.
    EXPECT_EQ(buffer.HostValue(1, 0, 2), 11.0f);
    EXPECT_EQ(buffer.HostValue(2, 0, 2), 0.0f);
    EXPECT_EQ(buffer.HostValue(0, 1, 2), 0.0f);
    // A mono pass: grey in every channel.
    const FakeImage mono(HDR_MONO, 4, 3);
    state.copyRenderImageToVPBuffer(&buffer, mono.image, Zizuza::HDR_TONEMAP, 0);
    // 3 + 10 * 2 = 23. The mono image covers the whole buffer, so nothing of the earlier copy is
    // left to be read.
    EXPECT_EQ(buffer.HostValue(3, 2, 0), 23.0f);
    EXPECT_EQ(buffer.HostValue(3, 2, 2), 23.0f);
}

TEST_F(ImageCopyTest, ALinearBufferGetsLinearColoursUnlessTheTonemapIsLinear)
{
    FakeImage image(HDR_RGBA, 1, 1);
    reinterpret_cast<float*>(image.bytes.data())[0] = 0.5f;
    cImageState state;
    VPBuffer linear(1, 1, 4, String("b"), ColorProfile::GetDefaultLinearRGB());
    state.copyRenderImageToVPBuffer(&linear, image.image, Zizuza::HDR_TONEMAP, 0);
    // 0.5 becomes about 0.214 in linear light; the expected value comes from the host's own
    // transform. With the linear tonemap the same 0.5 must arrive unconverted, or the curve would
    // be applied twice.
    EXPECT_NEAR(linear.HostValue(0, 0, 0), TransformColor(Vector64(0.5), COLORSPACETRANSFORMATION_SRGB_TO_LINEAR).x, 1e-6);
    state.copyRenderImageToVPBuffer(&linear, image.image, Zizuza::HDR_TONEMAP_LINEAR, 0);
    EXPECT_EQ(linear.HostValue(0, 0, 0), 0.5f);
}

TEST_F(ImageCopyTest, StoredLayersCarryPassSubIdAndAlpha)
{
    FakeImage image(HDR_RGBA, 3, 2);
    // Half alpha is 127.5 in bytes, a value that tells cutting off (127) from rounding (128).
    reinterpret_cast<float*>(image.bytes.data())[3] = 0.5f;
    MultipassBitmap* bitmap = MultipassBitmap::Alloc(3, 2, COLORMODE_ARGBf);
    ASSERT_NE(bitmap, nullptr);
    cImageState state;
    BaseBitmap* layer = state.storeRenderPass(bitmap, 0, Zizuza::RenderPassId(3), 2, image.image, ColorProfile::GetDefaultLinearRGB(), 1);
    ASSERT_NE(layer, nullptr);
    auto* mp = static_cast<MultipassBitmap*>(layer);
    EXPECT_EQ(mp->GetParameter(MPBTYPE_USERID).GetInt32(), 3);
    EXPECT_EQ(mp->GetParameter(MPBTYPE_USERSUBID).GetInt32(), 2);
    Float32 rgb[3];
    layer->HostGet(2, 1, rgb);
    // Third channel at x = 2: 10 + 2 = 12.
    EXPECT_EQ(rgb[2], 12.0f);
    ASSERT_NE(layer->GetInternalChannel(), nullptr);
    EXPECT_NEAR(layer->HostAlpha(layer->GetInternalChannel(), 0, 0), 127.0f / 255.0f, 1e-6) << "alpha x 255, truncated";
    FakeImage unknown(HDR_RGBA, 3, 2);
    unknown.image.type = Zizuza::ImageType(9);
    EXPECT_EQ(state.storeRenderPass(bitmap, 1, Zizuza::RenderPassId(4), 0, unknown.image, nullptr, 0), nullptr);
    EXPECT_EQ(bitmap->GetLayerCount(), 1) << "no layer for an unknown type";
    // Frees the layer too, as it belongs to the bitmap.
    MultipassBitmap::Free(bitmap);
}

// Without a render result the live viewer copy leaves the bitmap alone.
TEST_F(PluginEngineTest, LiveViewerCopyWithoutARenderResult)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    ASSERT_NE(imgMngr, nullptr);
    AutoAlloc<BaseBitmap> bitmap;
    // An unusual size, so that a copy which set the bitmap up anew would show in the width and
    // height below.
    ASSERT_EQ(bitmap->Init(5, 4, 24), IMAGERESULT_OK);
    EXPECT_EQ(imgMngr->copyLVRenderBuffer(bitmap), 0);
    EXPECT_EQ(bitmap->GetBw(), 5);
    EXPECT_EQ(bitmap->GetBh(), 4);
}

} // namespace imagestatetest

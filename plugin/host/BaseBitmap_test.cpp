/*
 * Drives bitmaps through writing, saving, loading and scaling, and colour transformations through
 * fixed values, then compares what comes back. Two outside references catch errors that a round
 * trip would hide: ImageMagick reads the saved PNG files, and Little CMS computes the sRGB curve.
 * Files are put under the session's root, since saving elsewhere is refused. The ImageMagick
 * checks are skipped where its identify tool is not found.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <lcms2.h>

#include "testing/HostTestFixture.h"

namespace hosttest {

// Asked for alpha, a PNG keeps its alpha channel even where it is opaque everywhere.
TEST_F(HostTest, AnOpaqueAlphaChannelIsSavedAsAsked)
{
    AutoAlloc<BaseBitmap> bmp;
    // Depth 32 brings an internal alpha that starts opaque. Nothing below writes alpha, so the
    // file can only have a channel because it was asked for.
    ASSERT_EQ(bmp->Init(3, 2, 32), IMAGERESULT_OK);
    bmp->SetPixel(2, 1, 10, 20, 30);
    const Filename file = session->root() + Filename("opaque.png");
    ASSERT_EQ(bmp->Save(file, FILTER_PNG, nullptr, SAVEBIT_ALPHA), IMAGERESULT_OK);
    // The fx term takes the lowest alpha in the image, so 255 means that no pixel is less than
    // opaque.
    if (std::system("command -v identify >/dev/null 2>&1") == 0)
        EXPECT_EQ(runAndRead("identify -format '%[channels] %[fx:minima.a*255]' " + file.GetString().GetStdString()), "srgba 255");
    AutoAlloc<BaseBitmap> back;
    ASSERT_EQ(back->Init(file), IMAGERESULT_OK);
    ASSERT_NE(back->GetInternalChannel(), nullptr);
    UInt16 r, g, b, a;
    back->GetPixel(2, 1, &r, &g, &b);
    back->GetAlphaPixel(back->GetInternalChannel(), 2, 1, &a);
    EXPECT_EQ((std::vector<UInt16> {r, g, b, a}), (std::vector<UInt16> {10, 20, 30, 255}));
}

// A PNG the host writes, as ImageMagick reads it, and as the host reads it back.
TEST_F(HostTest, PngSavesWithAndWithoutAlphaAndLoadsBack)
{
    AutoAlloc<BaseBitmap> bmp;
    ASSERT_EQ(bmp->Init(4, 2, 24), IMAGERESULT_OK);
    bmp->SetPixel(0, 0, 255, 0, 0);
    bmp->SetPixel(3, 1, 10, 20, 30);
    // The bitmap was made with depth 24, so its alpha is added by hand. The channel starts opaque:
    // pixel (0, 0) is not given an alpha and must read 255 after loading.
    BaseBitmap* alpha = bmp->AddChannel(true, false);
    ASSERT_NE(alpha, nullptr);
    bmp->SetAlphaPixel(alpha, 3, 1, 64);
    const Filename withAlpha = session->root() + Filename("a.png");
    const Filename without = session->root() + Filename("b.png");
    ASSERT_EQ(bmp->Save(withAlpha, FILTER_PNG, nullptr, SAVEBIT_ALPHA), IMAGERESULT_OK);
    // The same bitmap, alpha channel included, is saved again with other save bits, so these alone
    // decide whether alpha reaches the file.
    ASSERT_EQ(bmp->Save(without, FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
    if (std::system("command -v identify >/dev/null 2>&1") == 0)
    {
        EXPECT_EQ(runAndRead("identify -format '%m %w %h %[channels]' " + withAlpha.GetString().GetStdString()), "PNG 4 2 srgba");
        EXPECT_EQ(runAndRead("identify -format '%m %w %h %[channels]' " + without.GetString().GetStdString()), "PNG 4 2 srgb");
    }
    AutoAlloc<BaseBitmap> back;
    ASSERT_EQ(back->Init(withAlpha), IMAGERESULT_OK);
    EXPECT_EQ(back->GetBw(), 4);
    EXPECT_EQ(back->GetBh(), 2);
    UInt16 r, g, b, a;
    back->GetPixel(3, 1, &r, &g, &b);
    EXPECT_EQ((std::vector<UInt16> {r, g, b}), (std::vector<UInt16> {10, 20, 30}));
    back->GetPixel(0, 0, &r, &g, &b);
    EXPECT_EQ(r, 255);
    back->GetAlphaPixel(back->GetInternalChannel(), 3, 1, &a);
    EXPECT_EQ(a, 64);
    back->GetAlphaPixel(back->GetInternalChannel(), 0, 0, &a);
    EXPECT_EQ(a, 255);
    AutoAlloc<BaseBitmap> opaque;
    ASSERT_EQ(opaque->Init(without), IMAGERESULT_OK);
    EXPECT_EQ(opaque->GetInternalChannel(), nullptr);

    // Rows through the pixel-count calls: 8-bit RGB and float ARGB.
    UChar row[12];
    ASSERT_TRUE(back->GetPixelCnt(0, 1, 4, row, 3, COLORMODE_RGB, PIXELCNT_0));
    EXPECT_EQ((std::vector<int> {row[9], row[10], row[11]}), (std::vector<int> {10, 20, 30}));
    EXPECT_FALSE(back->GetPixelCnt(2, 1, 4, row, 3, COLORMODE_RGB, PIXELCNT_0)) << "past the row's end";
    Float32 argb[4];
    // The step between pixels is in bytes: four floats of 4 bytes make 16. Alpha comes first in
    // this layout, so argb[0] holds the 64 set above as 64 / 255.
    ASSERT_TRUE(back->GetPixelCnt(3, 1, 1, reinterpret_cast<UChar*>(argb), 16, COLORMODE_ARGBf, PIXELCNT_0));
    EXPECT_NEAR(argb[0], 64.0f / 255.0f, 1e-6f);
}

TEST_F(HostTest, BitmapRefusalsAndResults)
{
    AutoAlloc<BaseBitmap> bmp;
    EXPECT_EQ(bmp->Init(0, 5), IMAGERESULT_MISC_ERROR);
    EXPECT_EQ(bmp->Init(40000, 2), IMAGERESULT_OUTOFMEMORY);
    EXPECT_EQ(bmp->Init(Filename("/no/such/image.png")), IMAGERESULT_NOTEXISTING);
    ASSERT_EQ(bmp->Init(2, 2), IMAGERESULT_OK);
    // The format argument decides, not the file name: an ending of .jpg does not make an
    // unsupported number pass.
    EXPECT_EQ(bmp->Save(session->root() + Filename("x.jpg"), 1, nullptr, SAVEBIT_0), IMAGERESULT_WRONGTYPE);
    EXPECT_EQ(bmp->Save(Filename("/tmp/zizuza-host-outside.png"), FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_FILEERROR);
    EXPECT_FALSE(std::filesystem::exists("/tmp/zizuza-host-outside.png"));
    // Not an image: the header is read and refused.
    const Filename text = session->root() + Filename("not.png");
    BaseFile f;
    ASSERT_TRUE(f.Open(text, FILEOPEN_WRITE));
    f.WriteBytes("hello", 5);
    f.Close();
    EXPECT_NE(bmp->Init(text), IMAGERESULT_OK);
    // Pixels outside read as black and are not written.
    bmp->SetPixel(-1, 9, 255, 255, 255);
    // These start uninitialised, so GetPixel has to write them even for a position outside. Being
    // unsigned, they add up to 0 only when each is 0.
    UInt16 r, g, b;
    bmp->GetPixel(-1, 9, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
}

// The sRGB curve of IEC 61966-2-1, both ways; the view is sRGB.
// Scaling a two-pixel image (black, white with alpha 0) over four by two pixels.
TEST_F(HostTest, ScaleItFillsTheTargetWithColoursAndAlpha)
{
    AutoAlloc<BaseBitmap> src;
    ASSERT_EQ(src->Init(2, 1, 32), IMAGERESULT_OK);
    src->SetPixel(1, 0, 255, 255, 255);
    src->SetAlphaPixel(src->GetInternalChannel(), 1, 0, 0);
    // One set of ScaleIt arguments with its expected result. The source has a single row, so
    // reading row 1 of the target also shows that the image is stretched downwards.
    struct Case
    {
        const char* what;
        Int32 intensity;
        Bool sample;
        std::vector<UInt16> row;    // red of the four pixels of row 1
        std::vector<UInt16> alpha;  // alpha of the four pixels of row 1
    };
    // The bilinear numbers fit sampling at pixel centres: target x = 1 lies at 1.5 * 2 / 4 - 0.5 =
    // 0.25 in the source, giving red 0.25 * 255 = 63.75, so 64, and alpha 0.75 * 255 = 191.25, so
    // 191. Intensity 128 halves the colours (255 * 128 / 256 = 127.5, so 128) and leaves alpha as
    // it is.
    const Case cases[] = {
        {"nearest", 256, false, {0, 0, 255, 255}, {255, 255, 0, 0}},
        {"bilinear", 256, true, {0, 64, 191, 255}, {255, 191, 64, 0}},
        {"half intensity", 128, false, {0, 0, 128, 128}, {255, 255, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AutoAlloc<BaseBitmap> dst;
        ASSERT_EQ(dst->Init(4, 2, 32), IMAGERESULT_OK);
        src->ScaleIt(dst, c.intensity, c.sample, true);
        std::vector<UInt16> row, alpha;
        for (Int32 x = 0; x < 4; ++x)
        {
            UInt16 r, g, b, a;
            dst->GetPixel(x, 1, &r, &g, &b);
            dst->GetAlphaPixel(dst->GetInternalChannel(), x, 1, &a);
            row.push_back(r);
            alpha.push_back(a);
        }
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(alpha, c.alpha);
    }
    // An image without pixels leaves the target black and transparent; one without alpha opaque.
    AutoAlloc<BaseBitmap> empty, opaque, dst;
    ASSERT_EQ(dst->Init(2, 2, 32), IMAGERESULT_OK);
    dst->Clear(9, 9, 9);
    empty->ScaleIt(dst, 256, true, true);
    UInt16 r, g, b, a;
    dst->GetPixel(1, 1, &r, &g, &b);
    dst->GetAlphaPixel(dst->GetInternalChannel(), 1, 1, &a);
    EXPECT_EQ((std::vector<UInt16> {r, a}), (std::vector<UInt16> {0, 0}));
    ASSERT_EQ(opaque->Init(1, 1, 24), IMAGERESULT_OK);
    // The call before left dst transparent, so the 255 read below must have been written by this
    // one.
    opaque->ScaleIt(dst, 256, true, true);
    dst->GetAlphaPixel(dst->GetInternalChannel(), 0, 0, &a);
    EXPECT_EQ(a, 255);
}

TEST(HostTransformColorTest, SrgbCurve)
{
    struct Row
    {
        // 0.0031308 is where the straight part of the curve meets the power part: 12.92 *
        // 0.0031308 = 0.04044994.
        Float linear, srgb;
    } rows[] = {{0.0, 0.0}, {0.0031308, 0.04044994}, {0.18, 0.46135613}, {0.5, 0.73535698}, {1.0, 1.0}};
    for (const Row& r : rows)
    {
        EXPECT_NEAR(TransformColor(Vector64(r.linear), COLORSPACETRANSFORMATION_LINEAR_TO_SRGB).x, r.srgb, 1e-6);
        EXPECT_NEAR(TransformColor(Vector64(r.srgb), COLORSPACETRANSFORMATION_SRGB_TO_LINEAR).y, r.linear, 1e-6);
        EXPECT_NEAR(TransformColor(Vector64(r.linear), COLORSPACETRANSFORMATION_LINEAR_TO_VIEW).z, r.srgb, 1e-6);
    }
    // Compared exactly: a detour through linear and back could change the last digits.
    EXPECT_EQ(TransformColor(Vector64(0.3), COLORSPACETRANSFORMATION_SRGB_TO_VIEW), Vector64(0.3));
    EXPECT_EQ(TransformColor(Vector64(0.3), COLORSPACETRANSFORMATION_NONE), Vector64(0.3));
}

// Hue, saturation and value as Python's colorsys gives them, and back; a hue past 1 wraps.
TEST(HostTransformColorTest, HsvBothWays)
{
    const struct
    {
        // (0.2, 0.4, 0.8) has its maximum in blue and a spread of 0.6: saturation is 0.6 / 0.8 =
        // 0.75 and hue is (4 + (0.2 - 0.4) / 0.6) / 6 = 0.6111. Greys and black have no spread to
        // divide by, so their hue is 0 by convention.
        Vector64 rgb, hsv;
    } rows[] = {
        {{0.5, 0.5, 0.5}, {0.0, 0.0, 0.5}},           {{1.0, 0.0, 0.0}, {0.0, 1.0, 1.0}},
        {{0.2, 0.4, 0.8}, {0.6111111111, 0.75, 0.8}}, {{0.9, 0.7, 0.1}, {0.125, 0.8888888889, 0.9}},
        {{0.3, 0.05, 0.6}, {0.7424242424, 0.9166666667, 0.6}}, {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
    };
    for (const auto& r : rows)
    {
        // Both directions start from the table, not from each other's result, so that matching
        // errors cannot cancel out.
        const Vector64 hsv = RGBToHSV(r.rgb), rgb = HSVToRGB(r.hsv);
        EXPECT_NEAR(hsv.x, r.hsv.x, 1e-9) << r.rgb.x << " " << r.rgb.y << " " << r.rgb.z;
        EXPECT_NEAR(hsv.y, r.hsv.y, 1e-9);
        EXPECT_NEAR(hsv.z, r.hsv.z, 1e-9);
        EXPECT_NEAR((rgb - r.rgb).GetLength(), 0.0, 1e-9);
    }
    // 1.125 wraps to 0.125, the hue of the fourth row, and must give that row's colour.
    EXPECT_NEAR((HSVToRGB(Vector64(1.125, 0.8888888889, 0.9)) - Vector64(0.9, 0.7, 0.1)).GetLength(), 0.0, 1e-9);
    EXPECT_EQ(HSVToRGB(Vector64(std::nan(""), 1.0, 0.4)), Vector64(0.4)) << "no hue: a grey of the value";
}

// The sRGB curve against Little CMS: its built-in sRGB profile and a linear profile of the same
// white and primaries, so that only the curve differs.
TEST(HostTransformColorTest, MatchesLittleCmsOverARamp)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
    cmsToneCurve* one = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* ones[3] = {one, one, one};
    cmsHPROFILE linear = cmsCreateRGBProfile(&white, &primaries, ones);
    // One call frees all three slots' curve, as they point at the same one; the profile keeps its
    // own copy.
    cmsFreeToneCurve(one);
    // Without optimisation Little CMS evaluates the curves themselves and not tables prepared from
    // them, which would cost accuracy. TYPE_RGB_DBL means three doubles a pixel; the buffers are
    // passed as untyped pointers, so their element type has to match.
    cmsHTRANSFORM toLinear = cmsCreateTransform(srgb, TYPE_RGB_DBL, linear, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsHTRANSFORM toSrgb = cmsCreateTransform(linear, TYPE_RGB_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(toLinear, nullptr);
    ASSERT_NE(toSrgb, nullptr);
    for (Int32 i = 0; i <= 64; ++i)
    {
        const Float v = Float(i) / 64.0;
        const Float in[3] = {v, v, v};
        Float lcmsLinear[3], lcmsSrgb[3];
        cmsDoTransform(toLinear, in, lcmsLinear, 1);
        cmsDoTransform(toSrgb, in, lcmsSrgb, 1);
        EXPECT_NEAR(TransformColor(Vector64(v), COLORSPACETRANSFORMATION_SRGB_TO_LINEAR).y, lcmsLinear[1], 1e-5) << v;
        EXPECT_NEAR(TransformColor(Vector64(v), COLORSPACETRANSFORMATION_LINEAR_TO_SRGB).y, lcmsSrgb[1], 1e-5) << v;
    }
    cmsDeleteTransform(toLinear);
    cmsDeleteTransform(toSrgb);
    cmsCloseProfile(linear);
    cmsCloseProfile(srgb);
}

} // namespace hosttest

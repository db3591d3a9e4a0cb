#include <filesystem>

#include "testing/HostTestFixture.h"

namespace hosttest {

std::string imagePath(const HostSession& session, const std::string& name)
{
    return session.root().GetString().GetStdString() + "/" + name;
}

// Every format writes a file the host reads back with its size and pixels (FreeImage reads all
// but PSB and layered EXR).
TEST_F(HostTest, EveryFormatWritesAFileOfTheImage)
{
    AutoAlloc<BaseBitmap> bmp;
    ASSERT_EQ(bmp->Init(5, 3, 32), IMAGERESULT_OK);
    bmp->Clear(200, 100, 50);
    const struct
    {
        Int32 format;
        const char* name;
        SAVEBIT bits;
        bool readBack;
    } cases[] = {
        {FILTER_PNG, "a.png", SAVEBIT_ALPHA, true},
        {FILTER_PNG, "a16.png", SAVEBIT_16BITCHANNELS, true},
        {FILTER_JPG, "a.jpg", SAVEBIT_0, true},
        {FILTER_TGA, "a.tga", SAVEBIT_ALPHA, true},
        {FILTER_TIF, "a.tif", SAVEBIT_32BITCHANNELS, true},
        {FILTER_EXR, "a.exr", SAVEBIT_ALPHA, true},
        {FILTER_PSD, "a.psd", SAVEBIT_0, true},
        {FILTER_PSB, "a.psb", SAVEBIT_16BITCHANNELS, false},
    };
    for (const auto& c : cases)
    {
        const Filename file = session->root() + Filename(c.name);
        ASSERT_EQ(bmp->Save(file, c.format, nullptr, c.bits), IMAGERESULT_OK) << c.name;
        EXPECT_FALSE(std::filesystem::exists(imagePath(*session, c.name) + ".tmp-save")) << c.name;
        if (!c.readBack)
            continue;
        AutoAlloc<BaseBitmap> back;
        ASSERT_EQ(back->Init(file), IMAGERESULT_OK) << c.name;
        EXPECT_EQ(back->GetBw(), 5) << c.name;
        EXPECT_EQ(back->GetBh(), 3) << c.name;
        UInt16 r, g, b;
        back->GetPixel(1, 2, &r, &g, &b);
        const Float scale = back->GetBt() <= 32 ? 1.0 : 255.0 / 65535.0;
        EXPECT_NEAR(r * scale, 200, 6) << c.name;
        EXPECT_NEAR(b * scale, 50, 6) << c.name;
    }
}

// Refusals answer the host's error results and leave no file: outside the sandbox, an unknown
// format, a missing folder, PSD past its side limit (PSB takes it), and a failed write keeps the
// old file.
TEST_F(HostTest, FailedSavesAnswerErrorsAndLeaveNoFile)
{
    AutoAlloc<BaseBitmap> wide;
    ASSERT_EQ(wide->Init(30001, 1, 24), IMAGERESULT_OK);
    const Filename psd = session->root() + Filename("wide.psd");
    EXPECT_EQ(wide->Save(psd, FILTER_PSD, nullptr, SAVEBIT_0), IMAGERESULT_MISC_ERROR);
    EXPECT_FALSE(std::filesystem::exists(imagePath(*session, "wide.psd")));
    EXPECT_TRUE(consoleHasPrefix("Saving the image " + imagePath(*session, "wide.psd") + " failed: PSD images are at most 30000"));
    EXPECT_EQ(wide->Save(session->root() + Filename("wide.psb"), FILTER_PSB, nullptr, SAVEBIT_0), IMAGERESULT_OK);

    AutoAlloc<BaseBitmap> bmp;
    ASSERT_EQ(bmp->Init(2, 2, 24), IMAGERESULT_OK);
    for (Int32 format : {FILTER_PNG, FILTER_EXR, FILTER_PSD, FILTER_TIF})
    {
        EXPECT_EQ(bmp->Save(Filename("/tmp/zizuza-host-outside.img"), format, nullptr, SAVEBIT_0), IMAGERESULT_FILEERROR);
        EXPECT_EQ(bmp->Save(session->root() + Filename("missing/folder/x.img"), format, nullptr, SAVEBIT_0), IMAGERESULT_FILEERROR) << format;
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/zizuza-host-outside.img"));
    EXPECT_EQ(bmp->Save(session->root() + Filename("x.bmp"), 1102, nullptr, SAVEBIT_0), IMAGERESULT_WRONGTYPE);

    // A file that exists stays as it was when the new save fails.
    const Filename kept = session->root() + Filename("kept.png");
    ASSERT_EQ(bmp->Save(kept, FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
    std::filesystem::create_directory(imagePath(*session, "kept.png.tmp-save"));
    EXPECT_NE(bmp->Save(kept, FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
    AutoAlloc<BaseBitmap> back;
    EXPECT_EQ(back->Init(kept), IMAGERESULT_OK);
}

// Layers of a multipass bitmap: the saved ones go to the layered formats by name; EXR options
// choose compression and float depth.
TEST_F(HostTest, MultipassLayersGoToLayeredFilesByName)
{
    std::unique_ptr<MultipassBitmap> image(MultipassBitmap::Alloc(3, 2, COLORMODE_ARGBf));
    ASSERT_TRUE(image);
    for (const char* name : {"Diffuse", "Hidden", "Diffuse"})
    {
        MultipassBitmap* layer = image->AddLayer(nullptr, COLORMODE_ARGBf);
        ASSERT_NE(layer, nullptr);
        layer->SetParameter(MPBTYPE_NAME, GeData(String(name)));
        layer->SetParameter(MPBTYPE_SAVE, GeData(Int32(std::string(name) != "Hidden")));
    }
    EXPECT_EQ(MultipassBitmap::Alloc(3, 2, COLORMODE(99)), nullptr);
    BaseContainer options, exr;
    exr.SetInt32(0, 4);  // PIZ
    exr.SetBool(1, false);
    options.SetContainer(0, exr);
    const Filename file = session->root() + Filename("layers.exr");
    ASSERT_EQ(image->Save(file, FILTER_EXR, &options, SAVEBIT_ALPHA | SAVEBIT_MULTILAYER), IMAGERESULT_OK);
    if (std::system("command -v exrheader >/dev/null 2>&1") == 0)
    {
        const std::string header = runAndRead("exrheader " + file.GetString().GetStdString());
        EXPECT_NE(header.find("Diffuse.R, 32-bit floating-point"), std::string::npos) << header;
        EXPECT_NE(header.find("Diffuse_2.A"), std::string::npos) << header;
        EXPECT_EQ(header.find("Hidden"), std::string::npos) << header;
        EXPECT_NE(header.find("piz"), std::string::npos) << header;
    }
}

} // namespace hosttest

/*
 * Drives the image texture shader through the host's calls and checks its preview, its file
 * reference and its buttons. Each test gets a fresh document, material and shader from SetUp and
 * writes its files below the session's root. The preview checks set the file, call InitRender,
 * sample, and then call FreeRender, since the image is there to read only between those two calls.
 * The other tests write to the node's container or send it messages, then compare container
 * values, dirty counts and the calls the session recorded.
 */
#include "src/ImageTexture.h"

#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class ImageTextureTest : public PluginTest
{
protected:
    void SetUp() override
    {
        // A failed registration ends SetUp here, and GoogleTest then skips the test body, so no
        // test goes on with nodes of an unregistered type.
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = session->newDocument();
        // Linear workflow over linear textures: the preview shows the bytes as they are.
        doc->GetDataInstance()->SetInt32(DOCUMENT_LINEARWORKFLOW, 1);
        doc->GetDataInstance()->SetInt32(DOCUMENT_COLORPROFILE, 1);
        material = makeNode<BaseMaterial>(ID_ZIZUZA_MATERIAL);
        doc->InsertMaterial(material);
        texture = makeNode<BaseShader>(ID_IMAGE_TEXTURE);
        material->InsertShader(texture);
    }

    // An image whose pixel (x, y) has red x and green y (both below 256), saved as PNG.
    std::string writeImage(const std::string& name, Int32 w, Int32 h)
    {
        AutoAlloc<BaseBitmap> bmp;
        bmp->Init(w, h, 24);
        // Red and green name the pixel and blue is fixed: pixel (150, 40) is stored as 150, 40,
        // 200. As blue is never 0, no pixel is black, and a black preview can only mean that no
        // pixel was read.
        for (Int32 y = 0; y < h; ++y)
            for (Int32 x = 0; x < w; ++x)
                bmp->SetPixel(x, y, x % 256, y % 256, 200);
        const Filename file = session->root() + Filename(name);
        EXPECT_EQ(bmp->Save(file, FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
        return file.GetString().GetStdString();
    }

    // The preview at (u, v) as the bytes the shader read: (-1, -1, -1) for black.
    std::vector<Int32> previewAt(Float u, Float v)
    {
        ChannelData cd;
        cd.p = Vector64(u, v, 0.0);
        const Vector64 c = texture->Sample(&cd);
        if (c == Vector64(0.0))
            return {-1, -1, -1};
        // The half added before the cut absorbs small rounding errors: a channel of 200 / 256
        // becomes 200.5 and ends as 200.
        return {Int32(c.x * 256.0 + 0.5), Int32(c.y * 256.0 + 0.5), Int32(c.z * 256.0 + 0.5)};
    }

    BaseDocument* doc = nullptr;
    BaseMaterial* material = nullptr;
    BaseShader* texture = nullptr;
};

// A wide and a tall image are fitted into the unit square, centred; reads at the edges stay
// inside the image.
TEST_F(ImageTextureTest, PreviewFitsTheImageIntoTheUnitSquare)
{
    struct Sample
    {
        Float u, v;
        std::vector<Int32> rgb;  // x, y, 200 of the pixel read; -1s for black
    };
    struct Case
    {
        Int32 w, h;
        std::vector<Sample> samples;
    };
    const std::vector<Int32> black = {-1, -1, -1};
    // At 200 x 100 the image fills the band from v = 0.25 to 0.75. The centre (0.5, 0.5) reads
    // column 0.5 * 200 = 100 and row (0.5 - 0.25) * 2 * 100 = 50, while v = 0.249 is just above
    // the band and black. At u = 1 and v = 0.75 the computed 200 and 100 lie one past the end, so
    // 199 and 99 are expected; u = 1.5 also reads the last column. At 100 x 200 the band runs
    // along u instead.
    const Case cases[] = {
        {200, 100, {{0.5, 0.2, black}, {0.5, 0.249, black}, {0.5, 0.76, black}, {0.0, 0.25, {0, 0, 200}}, {0.5, 0.5, {100, 50, 200}},
                    {1.0, 0.75, {199, 99, 200}}, {1.5, 0.5, {199, 50, 200}}}},
        {100, 200, {{0.2, 0.5, black}, {0.8, 0.5, black}, {0.25, 0.0, {0, 0, 200}}, {0.5, 0.5, {50, 100, 200}}, {0.75, 1.0, {99, 199, 200}}}},
        {64, 64, {{0.0, 0.0, {0, 0, 200}}, {1.0, 1.0, {63, 63, 200}}, {0.5, 0.25, {32, 16, 200}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        // Every case overwrites the same image.png, so InitRender has to read the file anew;
        // pixels kept from the case before would give wrong colours here.
        texture->GetDataInstance()->SetString(IMAGETEXTURE_FILE, String(writeImage("image.png", c.w, c.h)));
        ASSERT_EQ(texture->InitRender(InitRenderStruct(doc)), INITRENDERRESULT_OK);
        for (const Sample& s : c.samples)
            EXPECT_EQ(previewAt(s.u, s.v), s.rgb) << s.u << ", " << s.v;
        texture->FreeRender();
    }

    // The wide image's preview, drawn as the host's preview would draw it, to look at.
    texture->GetDataInstance()->SetString(IMAGETEXTURE_FILE, String(writeImage("wide.png", 200, 100)));
    texture->InitRender(InitRenderStruct(doc));
    AutoAlloc<BaseBitmap> preview;
    preview->Init(128, 128, 24);
    for (Int32 y = 0; y < 128; ++y)
        for (Int32 x = 0; x < 128; ++x)
        {
            // Samples are taken at pixel centres: x = 0 gives u = 0.5 / 128, so no sample falls
            // exactly on the square's border.
            ChannelData cd;
            cd.p = Vector64((x + 0.5) / 128.0, (y + 0.5) / 128.0, 0.0);
            const Vector64 c = texture->Sample(&cd) * 255.0;
            preview->SetPixel(x, y, Int32(c.x), Int32(c.y), Int32(c.z));
        }
    texture->FreeRender();
    const Filename shot = session->root() + Filename("image-texture-preview.png");
    EXPECT_EQ(preview->Save(shot, FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
    keepToLookAt(shot, "plugin-image-texture-preview.png");

    // A file that does not load previews black; no render, white.
    texture->GetDataInstance()->SetString(IMAGETEXTURE_FILE, String("nowhere.png"));
    // The result is not checked, because what counts is the state it leaves: a render has begun
    // but has no pixels, which must show as black and not as the white of an idle shader.
    texture->InitRender(InitRenderStruct(doc));
    EXPECT_EQ(previewAt(0.5, 0.5), black);
    texture->FreeRender();
    ChannelData cd;
    EXPECT_EQ(texture->Sample(&cd), Vector64(1.0));
}

// The text 1100 and the file name 1108 stay in step through loading, renaming, collecting
// assets and cutting the text to the file's name.
TEST_F(ImageTextureTest, TheFileReferenceFollowsLoadsRenamesAndAssets)
{
    BaseContainer* bc = texture->GetDataInstance();
    // Only the text is written, and directly into the container, so a value in 1108 after the
    // round trip below must have been filled in by the shader itself.
    bc->SetString(IMAGETEXTURE_FILE, String("maps/wood.png"));
    const Filename file = session->root() + Filename("doc.c4d");
    ASSERT_TRUE(SaveDocument(doc, file, SAVEDOCUMENTFLAGS_0, 0));
    BaseDocument* loaded = session->load(file);
    ASSERT_NE(loaded, nullptr);
    BaseShader* back = loaded->GetFirstMaterial()->GetFirstShader();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetDataInstance()->GetFilename(1108).GetString(), String("maps/wood.png"));

    struct Rename
    {
        const char* oldName;
        bool taken;
    };
    // The match is on the whole path and on case: a different suffix case or a missing folder must
    // leave the reference alone. The name that matches comes last, because taking it changes the
    // text the other two are compared with.
    for (const Rename& r : {Rename {"maps/wood.PNG", false}, Rename {"wood.png", false}, Rename {"maps/wood.png", true}})
    {
        SCOPED_TRACE(r.oldName);
        RenameTextureMessage rename;
        rename.oldname = Filename(r.oldName);
        rename.newname = Filename("maps/oak.png");
        const UInt32 dirty = texture->GetDirty(DIRTYFLAGS_DATA);
        // The message succeeds even when the name is not ours; whether the shader took the rename
        // shows only in changecnt, the text and the dirty count.
        EXPECT_TRUE(texture->Message(MSG_RENAMETEXTURES, &rename));
        EXPECT_EQ(rename.changecnt, r.taken ? 1 : 0);
        EXPECT_EQ(bc->GetString(IMAGETEXTURE_FILE), String(r.taken ? "maps/oak.png" : "maps/wood.png"));
        EXPECT_EQ(texture->GetDirty(DIRTYFLAGS_DATA) > dirty, r.taken);
    }
    EXPECT_EQ(bc->GetFilename(1108).GetString(), String("maps/oak.png"));

    AssetData assets;
    texture->Message(MSG_GETALLASSETS, &assets);
    // A fatal check, since the lines below index the first entry.
    ASSERT_EQ(assets.entries.size(), 1u);
    EXPECT_EQ(assets.entries[0].file.GetString(), String("maps/oak.png"));
    EXPECT_EQ(assets.entries[0].node, texture);
    EXPECT_EQ(assets.entries[0].parameterId, 0);
    BaseShader* empty = makeNode<BaseShader>(ID_IMAGE_TEXTURE);
    material->InsertShader(empty);
    // The same list is passed again, so its size must stay at the one entry added by the first
    // shader.
    empty->Message(MSG_GETALLASSETS, &assets);
    EXPECT_EQ(assets.entries.size(), 1u) << "no file, no asset";

    // The message needs a pointer that is not null but no particular content, so the address of
    // any variable will do. The folder is cut off: maps/oak.png becomes oak.png.
    int unused = 0;
    texture->Message(MSG_FILENAME_ONLY, &unused);
    EXPECT_EQ(bc->GetString(IMAGETEXTURE_FILE), String("oak.png"));
    EXPECT_FALSE(texture->Message(MSG_FILENAME_ONLY, nullptr));
}

// Reload marks the texture dirty; edit opens an existing image only; help opens its page.
TEST_F(ImageTextureTest, ReloadEditAndHelpButtons)
{
    // The watch must be in place before the help button is pressed further down, or that request
    // would not be counted.
    HelpPages* help = watchHelpPages();
    ASSERT_NE(help, nullptr);
    BaseContainer* bc = texture->GetDataInstance();
    const UInt32 dirty = texture->GetDirty(DIRTYFLAGS_DATA);
    session->pressDescriptionButton(texture, 1116);
    EXPECT_TRUE(bc->GetBool(1114));
    EXPECT_GT(texture->GetDirty(DIRTYFLAGS_DATA), dirty);

    const std::string image = writeImage("edit.png", 4, 4);
    const Filename script = session->root() + Filename("edit.sh");
    {
        // The inner scope releases the file object before the script is used, so the seven bytes
        // are not held in an open file.
        AutoAlloc<BaseFile> f;
        ASSERT_TRUE(f->Open(script, FILEOPEN_WRITE));
        f->WriteBytes("exit 0\n", 7);
    }
    struct Edit
    {
        std::string file;
        bool opened;
    };
    // The two refused files each miss one condition: the script exists but has no image suffix,
    // and gone.png has the suffix but does not exist.
    for (const Edit& e : {Edit {image, true}, Edit {script.GetString().GetStdString(), false}, Edit {"gone.png", false}})
    {
        SCOPED_TRACE(e.file);
        // The recorded calls add up over the whole session, so the loop compares the growth of the
        // list and not its length.
        const size_t before = session->recorded("GeExecuteFile").size();
        bc->SetString(IMAGETEXTURE_FILE, String(e.file));
        session->pressDescriptionButton(texture, 1117);
        const std::vector<RecordedCall> opened = session->recorded("GeExecuteFile");
        ASSERT_EQ(opened.size() - before, e.opened ? 1u : 0u);
        if (e.opened)
            EXPECT_EQ(opened.back().text, e.file);
        else
            EXPECT_EQ(consoleCount("Zizuza: no image file to edit: \"" + e.file + "\""), 1);
    }

    session->pressDescriptionButton(texture, 1126);
    std::unique_ptr<Description> d = session->showDescription(texture);
    // The pages are compared only after pending work has run, so a request that is put off until
    // then is counted too.
    session->runPending();
    EXPECT_EQ(help->of(18010), std::vector<std::string> {"tex_image.html"});
    EXPECT_EQ(help->of(18011), std::vector<std::string> {"tex_image.html"});
    const std::vector<RecordedCall> images = session->recorded("bitmap button image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].args[0], 1126);
    // The range of a sequence shows only for timing by range.
    for (Int32 id : {2003, 2006, 2007})
        EXPECT_TRUE(d->HostIsHidden(DescID(id))) << id;
    // A description is a snapshot of the node's values when it was built. After 2004 is set to 2
    // it has to be asked for again, or the three rows would still read as hidden.
    session->setParameter(texture, DescID(2004), GeData(Int32(2)));
    d = session->showDescription(texture);
    for (Int32 id : {2003, 2006, 2007})
        EXPECT_FALSE(d->HostIsHidden(DescID(id))) << id;
}

} // namespace plugintest

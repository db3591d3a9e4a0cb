#include "live/TextureDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/CoreMessages.h"
#include "core/PluginIds.h"
#include "live/ToolWindows.h"
#include "materials/MatManager.h"
#include "materials/MaterialIds.h"
#include "materials/MaterialTestSupport.h"
#include "settings/Settings.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

TEST(TextureMemory, PathChangeReplacesTheFirstOccurrenceOnly)
{
    EXPECT_EQ(changedTexturePath(String("C:/old/wood.jpg"), String("C:/old"), String("/new")).GetStdString(), "/new/wood.jpg");
    EXPECT_EQ(changedTexturePath(String("D:/other.jpg"), String("C:/old"), String("/new")).GetStdString(), "");
    EXPECT_EQ(changedTexturePath(String("C:/old/wood.jpg"), String(), String("/new")).GetStdString(), "");
    EXPECT_EQ(changedTexturePath(String("a/a/a"), String("a"), String("b")).GetStdString(), "b/a/a");
    EXPECT_EQ(changedTexturePath(String("Wood.JPG"), String("jpg"), String("png")).GetStdString(), "") << "case-sensitive";
}

class TextureManagerTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerTagsAndScatter());
        SetActiveDocument(doc);
    }
    void TearDown() override { closeToolWindows(); }
    // A material holding a bitmap shader of the file; with used a box carries it.
    BaseShader* bitmapIn(const char* material, const char* file, bool used, Int32 type = Xbitmap)
    {
        scene.material(material, ID_ZIZUZA_MATERIAL);
        BaseMaterial* m = scene.materialNamed(material);
        BaseShader* shader = BaseShader::Alloc(type);
        shader->SetName(String(file));
        if (type == Xbitmap)
            shader->GetDataInstance()->SetFilename(1000, Filename(file));
        else
            shader->GetDataInstance()->SetString(IMAGETEXTURE_FILE, String(file));
        m->InsertShader(shader);
        if (used)
            scene.box(std::string("on ") + material, Vector64(1)).tag(texture(material));
        return shader;
    }
    TextureDialog& open()
    {
        BaseContainer msg(MSG_ZIZUZA_TEXTURE_MANAGER);
        Bool answer = false;
        toolWindowMessage(MSG_ZIZUZA_TEXTURE_MANAGER, msg, answer);
        return *textureDlg;
    }
    std::string statusLine(TextureDialog& dialog)
    {
        String text;
        dialog.GetString(TEXDLG_VRAM, text);
        return text.GetStdString();
    }
    SceneBuilder scene {session->newDocument()};
    BaseDocument* doc = scene.document();
};

// The memory estimate: bit depth over 8 (at least 4 bytes), a sky texture's 8 or 12, a
// material's 8 above 4, a float-kind image a quarter; 64-bit beyond 2 GiB.
TEST_F(TextureManagerTest, MemoryBytesPerPixelByOwnerDepthAndKind)
{
    BaseTag* sky = BaseTag::Alloc(ID_ZIZUZA_ENVIRONMENT_TAG);
    const struct
    {
        const char* what;
        bool onSky;
        Vector64 size;
        Int32 kind;
        int64_t bytes;
    } cases[] = {
        {"8-bit in a material", false, Vector64(100, 50, 32), 0, 100 * 50 * 4},
        {"8-bit sky", true, Vector64(100, 50, 32), 0, 100 * 50 * 8},
        {"96-bit float in a material", false, Vector64(100, 50, 96), 0, 100 * 50 * 8},
        {"96-bit float sky", true, Vector64(100, 50, 96), 0, 100 * 50 * 12},
        {"96-bit float kind", false, Vector64(100, 50, 96), 1, 100 * 50 * 2},
        {"grey 8 bits", false, Vector64(10, 10, 8), 0, 10 * 10 * 4},
        {"no image", false, Vector64(0, 0, 0), 0, 0},
        {"beyond 2 GiB", false, Vector64(65536, 65536, 128), 0, int64_t(65536) * 65536 * 8},
    };
    for (const auto& c : cases)
    {
        TextureInfo e;
        e.owner = c.onSky ? sky : nullptr;
        e.setSize(c.size, c.kind);
        EXPECT_EQ(e.vram, c.bytes) << c.what;
    }
    TextureInfo e;
    e.setSize(Vector64(1024, 512, 32), 1);
    EXPECT_EQ(e.sizeStr().GetStdString(), "1024*512*32[F]");
    BaseTag::Free(sky);
}

// Three used textures of 4 MiB make the status line; a second shader of a stored name counts
// once, as the first of them decides; unused ones do not count; entries of deleted shaders go.
TEST_F(TextureManagerTest, StatusLineCountsUsedTexturesOncePerStoredName)
{
    bitmapIn("A", "a.png", true);
    bitmapIn("B", "b.png", true);
    bitmapIn("C", "c.png", true);
    bitmapIn("Twin", "a.png", false);
    BaseShader* lonely = bitmapIn("Lonely", "lonely.png", false);
    TextureDialog& dialog = open();
    ASSERT_TRUE(dialog.IsOpen());
    EXPECT_EQ(dialog.HostOpenArgs().pluginId, 1029499);
    EXPECT_EQ(dialog.HostOpenArgs().subId, 11994);
    ASSERT_EQ(dialog.entries().GetCount(), 5);
    for (TextureInfo* e : dialog.entries())
    {
        EXPECT_EQ(e->found, 0) << "no such file";
        e->setSize(Vector64(1024, 1024, 32), 0);
    }
    dialog.checkList();
    EXPECT_EQ(statusLine(dialog), "VRam Usage:12Mb   Used Texture Count:3");

    lonely->Remove();
    BaseShader::Free(lonely);
    dialog.checkList();
    EXPECT_EQ(dialog.entries().GetCount(), 4);
    EXPECT_EQ(findTexItem(dialog.entries(), lonely), -1);
}

// A listed entry whose shader is gone is passed over by the lookup, so its shader is not
// listed twice.
TEST_F(TextureManagerTest, LookupPassesOverEntriesOfDeletedShaders)
{
    BaseShader* gone = bitmapIn("Gone", "g.png", true);
    BaseShader* kept = bitmapIn("Kept", "k.png", true);
    TextureList list;
    AddItem(scene.materialNamed("Gone"), list, gone, String("g"), 1);
    AddItem(scene.materialNamed("Kept"), list, kept, String("k"), 1);
    gone->Remove();
    BaseShader::Free(gone);
    EXPECT_EQ(findTexItem(list, kept), 1);
    AddItem(scene.materialNamed("Kept"), list, kept, String("k"), 2);
    EXPECT_EQ(list.GetCount(), 2) << "found again, not added";
    deleteTextureList(list);
}

// The find and replace through the dialog's fields: only entries with a new path change, in
// the parameter of their shader type.
TEST_F(TextureManagerTest, ReplaceWritesTheNewPathsIntoTheShaders)
{
    BaseShader* wood = bitmapIn("Wood", "C:/old/wood.jpg", true);
    BaseShader* other = bitmapIn("Other", "D:/other.jpg", true);
    BaseShader* plugin = bitmapIn("Plugin", "C:/old/tex/stone.png", true, ID_IMAGE_TEXTURE);
    TextureDialog& dialog = open();
    ASSERT_TRUE(session->setGadget(dialog, TEXDLG_FROM, GeData(String("C:/old"))));
    ASSERT_TRUE(session->setGadget(dialog, TEXDLG_TO, GeData(String("/new"))));
    std::map<std::string, std::string> newPaths;
    for (TextureInfo* e : dialog.entries())
        newPaths[e->path.GetStdString()] = e->newPath.GetStdString();
    EXPECT_EQ(newPaths["C:/old/wood.jpg"], "/new/wood.jpg");
    EXPECT_EQ(newPaths["D:/other.jpg"], "");
    EXPECT_EQ(newPaths["C:/old/tex/stone.png"], "/new/tex/stone.png");
    ASSERT_TRUE(session->pressGadget(dialog, TEXDLG_REPLACE));
    EXPECT_EQ(wood->GetDataInstance()->GetFilename(1000).GetString().GetStdString(), "/new/wood.jpg");
    EXPECT_EQ(other->GetDataInstance()->GetFilename(1000).GetString().GetStdString(), "D:/other.jpg");
    EXPECT_EQ(plugin->GetDataInstance()->GetString(IMAGETEXTURE_FILE).GetStdString(), "/new/tex/stone.png");

    ASSERT_TRUE(session->setGadget(dialog, TEXDLG_FROM, GeData(String())));
    for (TextureInfo* e : dialog.entries())
        EXPECT_EQ(e->newPath.GetStdString(), "") << "an empty search clears every new path";
}

// With "Auto Update" picked in its menu, a material the user adds is listed once the document
// is recalculated and the dialog's timer comes; the host's close of the window tells the hub,
// which frees the dialog.
TEST_F(TextureManagerTest, AutoUpdateListsANewTextureAtTheNextTimerAndCloseFreesTheDialog)
{
    bitmapIn("First", "first.png", true);
    TextureDialog& dialog = open();
    ASSERT_EQ(dialog.entries().GetCount(), 1);
    ASSERT_EQ(autoUpdate, 0);
    ASSERT_TRUE(session->pickMenu(dialog, TEXDLG_AUTO_UPDATE));
    EXPECT_EQ(autoUpdate, 1);

    BaseShader* added = bitmapIn("Added", "added.png", true);
    session->postCore(EVMSG_DOCUMENTRECALCULATED);
    ASSERT_TRUE(session->runUntil([&] { return findTexItem(dialog.entries(), added) != -1; }, 60000)) << "listed by the timer";
    EXPECT_EQ(dialog.entries().GetCount(), 2);
    ASSERT_TRUE(session->pickMenu(dialog, TEXDLG_AUTO_UPDATE));
    EXPECT_EQ(autoUpdate, 0);

    // The hub is not started here: the test hands it the message as open() does.
    std::vector<Int32> posted;
    ASSERT_TRUE(RegisterMessagePlugin(1999002, String(), 0, new CoreMessageRecorder([&](Int32 id) { posted.push_back(id); })));
    EXPECT_TRUE(dialog.Close());
    session->runPending();
    ASSERT_EQ(std::count(posted.begin(), posted.end(), MSG_ZIZUZA_TEXTURE_MANAGER_CLOSED), 1);
    Bool answer = false;
    toolWindowMessage(MSG_ZIZUZA_TEXTURE_MANAGER_CLOSED, BaseContainer(MSG_ZIZUZA_TEXTURE_MANAGER_CLOSED), answer);
    EXPECT_EQ(textureDlg, nullptr);
}

// The tree's rows as the dialog draws them: an existing image with its size, a missing file,
// a sky texture; the side panel follows the selection.
TEST_F(TextureManagerTest, TreeRowsGolden)
{
    const Filename image = session->root() + Filename("wood.png");
    {
        AutoAlloc<BaseBitmap> bmp;
        ASSERT_EQ(bmp->Init(64, 32, 32), IMAGERESULT_OK);
        ASSERT_EQ(bmp->Save(image, FILTER_PNG, nullptr, SAVEBIT_ALPHA), IMAGERESULT_OK);
    }
    bitmapIn("Wood", image.GetString().GetStdString().c_str(), true);
    bitmapIn("Missing", "missing.jpg", false);
    scene.sky("Sky").tag(tagOf(ID_ZIZUZA_ENVIRONMENT_TAG));
    BaseTag* environment = scene.objectNamed("Sky")->GetTag(ID_ZIZUZA_ENVIRONMENT_TAG);
    BaseShader* skyImage = BaseShader::Alloc(ID_IMAGE_TEXTURE);
    skyImage->SetName(String("Sky image"));
    environment->InsertShader(skyImage);
    TextureDialog& dialog = open();
    ASSERT_EQ(dialog.entries().GetCount(), 3);
    TextureInfo* wood = nullptr;
    for (TextureInfo* e : dialog.entries())
        if (e->found)
            wood = e;
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(wood->sizeStr().GetStdString(), "64*32*32");
    EXPECT_EQ(wood->vram, 64 * 32 * 4);
    EXPECT_EQ(wood->realPath.GetStdString(), image.GetString().GetStdString());
    // The sandbox's folder differs from run to run: the picture shows a fixed one.
    wood->path = wood->realPath = String("/sandbox/wood.png");
    wood->name = String("wood");
    dialog.checkList();
    const Filename png = session->root() + Filename("texture-manager.png");
    ASSERT_TRUE(dialog.HostSavePng(png));
    EXPECT_TRUE(matchesGolden(png, "texture-manager.png"));
}

// A material the live material manager has not converted gets its baked shaders by a
// conversion on the side: the host noise shader in its diffuse slot is listed as baked, while
// the live manager and the material's link id stay as they were.
TEST_F(PluginEngineTest, TheManagerFindsTheBakedShadersOfAMaterialNotConvertedYet)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    SceneBuilder scene(session->newDocument());
    SetActiveDocument(scene.document());
    scene.material("Noisy", ID_ZIZUZA_MATERIAL);
    BaseMaterial* noisy = scene.materialNamed("Noisy");
    BaseShader* noise = addShader(noisy, 2517, Xnoise);
    ASSERT_NE(noise, nullptr);
    noise->SetName(String("Noise"));
    const bool bakes = SHADERTOTEXTURE.load();
    SHADERTOTEXTURE.store(true);
    const Int32 liveLinks = matManager->getLinkCount();
    const Int64 linkId = readMatIDs(noisy, MATERIAL_ID_LINK);

    BaseContainer msg(MSG_ZIZUZA_TEXTURE_MANAGER);
    Bool answer = false;
    toolWindowMessage(MSG_ZIZUZA_TEXTURE_MANAGER, msg, answer);
    ASSERT_NE(textureDlg, nullptr);
    const TextureInfo* baked = nullptr;
    for (const TextureInfo* e : textureDlg->entries())
        if (e->baked)
            baked = e;
    ASSERT_NE(baked, nullptr) << "no baked entry";
    EXPECT_EQ(baked->name.GetStdString(), "Noise");
    EXPECT_EQ(baked->path.GetStdString(), "[Shd->Tex]");
    EXPECT_EQ(baked->found, 1);
    EXPECT_GT(baked->vram, 0);
    EXPECT_EQ(matManager->getLinkCount(), liveLinks);
    EXPECT_EQ(readMatIDs(noisy, MATERIAL_ID_LINK), linkId);
    closeToolWindows();
    SHADERTOTEXTURE.store(bakes);
}

} // namespace plugintest

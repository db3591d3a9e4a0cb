/*
 * Checks what a material manager's reset does in memory and on disk, then what a started plug-in
 * holds until it ends. The first test sends a table of folder layouts through one loop: each case
 * lays its files, sets folder 8 in the shared host state, links a material in a new manager,
 * resets it and looks at the paths. The second runs start, scene defaults and end in that order,
 * because the manager pointers it reads are null again after the end.
 */
#include "materials/MatManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "materials/MaterialTestSupport.h"

namespace plugintest {

namespace fs = std::filesystem;

namespace matmanager {

void touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "baked";
}

} // namespace matmanager

using matmanager::touch;

// A reset forgets every link and deletes folder 8 + "/tex/tmp" with what it holds, and only that
// folder: never while folder 8 is empty or relative, never where "tex" or "tmp" lead elsewhere.
TEST_F(PluginTest, AResetDeletesOnlyTheTemporaryTextureFolder)
{
    const fs::path sandbox = session->root().GetString().GetStdString();
    const fs::path base = sandbox / "write";
    const fs::path elsewhere = sandbox / "elsewhere";
    const Filename saved = HostState::get().startupWriteFolder;
    // After the reset no path in gone may exist and every path in kept must. The layout is a
    // callback because it has to run after the loop has wiped the folders.
    struct Case
    {
        const char* what;
        std::string folder8;
        std::function<void()> lay;
        std::vector<fs::path> gone;
        std::vector<fs::path> kept;
    };
    // The relative case uses "write", the last part of base, so a reset that resolved it against
    // the sandbox would delete a.png and fail the case.
    const Case cases[] = {
        {"the folder", base.string(), [&] { touch(base / "tex" / "tmp" / "a.png"); touch(base / "tex" / "keep.png"); }, {base / "tex" / "tmp"},
         {base / "tex" / "keep.png"}},
        {"no folder 8", "", [&] { touch(base / "tex" / "tmp" / "a.png"); }, {}, {base / "tex" / "tmp" / "a.png"}},
        {"a relative folder 8", "write", [&] { touch(base / "tex" / "tmp" / "a.png"); }, {}, {base / "tex" / "tmp" / "a.png"}},
        {"tex leads elsewhere", base.string(),
         [&] {
             touch(elsewhere / "tmp" / "a.png");
             // Making a symlink creates no parent folders, so base has to exist first, while "tex"
             // itself must still be absent.
             fs::create_directories(base);
             fs::create_directory_symlink(elsewhere, base / "tex");
         },
         {}, {elsewhere / "tmp" / "a.png"}},
        {"tmp leads elsewhere", base.string(),
         [&] {
             // Here the last folder is the link, so b.png lies directly in elsewhere and
             // base/tex/tmp/b.png reaches it.
             touch(elsewhere / "b.png");
             fs::create_directories(base / "tex");
             fs::create_directory_symlink(elsewhere, base / "tex" / "tmp");
         },
         {}, {elsewhere / "b.png"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The first case leaves a real "tex" folder behind, which would make the later symlink at
        // that path fail. remove_all deletes a symlink itself and does not follow it, so elsewhere
        // needs its own wipe.
        fs::remove_all(base);
        fs::remove_all(elsewhere);
        c.lay();
        HostState::get().startupWriteFolder = Filename(String(c.folder8));
        MatManager manager;
        BaseDocument* doc = session->newDocument();
        manager.setDocs(doc, doc);
        BaseMaterial* m = BaseMaterial::Alloc(Mmaterial);
        doc->InsertMaterial(m);
        // Without a link and a document set beforehand, the zero count and null document below
        // would prove nothing about the reset.
        manager.addLink(MatLink(m, nullptr, NT_MAT_DIFFUSE));
        manager.reset();
        EXPECT_EQ(manager.getLinkCount(), 0);
        EXPECT_EQ(manager.getDocument(), nullptr);
        EXPECT_EQ(manager.busy, 0);
        for (const fs::path& p : c.gone)
            EXPECT_FALSE(fs::exists(p)) << p;
        for (const fs::path& p : c.kept)
            EXPECT_TRUE(fs::exists(p)) << p;
    }
    // The host state outlives this test. The loop uses EXPECT, not ASSERT, so a failed check still
    // reaches this restore.
    HostState::get().startupWriteFolder = saved;
    EXPECT_TRUE(session->violations().empty());
}

// The three managers live from the plug-in's start to its end; the scene's defaults are the
// render target with its camera and size and the scene manager's default material.
TEST_F(PluginEngineTest, TheLiveControllerHoldsTheManagersAndMakesTheSceneDefaults)
{
    ASSERT_TRUE(PluginStart());
    ASSERT_NE(matManager, nullptr);
    ASSERT_NE(prevMatMgr, nullptr);
    ASSERT_NE(lightMatManager, nullptr);
    EXPECT_EQ(matManager->debugName, String("matMngr"));
    EXPECT_EQ(prevMatMgr->debugName, String("prevMatMngr"));
    EXPECT_EQ(lightMatManager->debugName, String("lghtMatMngr"));
    EXPECT_EQ(matManager->reuseNodes, 1);

    // The size is set before the defaults are made, and the target's resolution must then read 320
    // by 200.
    RVLLIVE->width = 320;
    RVLLIVE->height = 200;
    RVLLIVE->createZizuzaDefaults();
    Zizuza::ApiNode* target = RVLLIVE->renderTarget;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->type(), NT_RENDERTARGET);
    EXPECT_EQ(target->getPinInt2(P_RESOLUTION).x, 320);
    EXPECT_EQ(target->getPinInt2(P_RESOLUTION).y, 200);
    Zizuza::ApiNode* camera = target->inputNode(P_CAMERA);
    ASSERT_NE(camera, nullptr);
    const Zizuza::Vec3<float> position = camera->getPinFloat3(P_POSITION), looksAt = camera->getPinFloat3(P_TARGET);
    EXPECT_EQ(position.x, 4.0f);
    EXPECT_EQ(position.y, 1.0f);
    EXPECT_EQ(position.z, 0.0f);
    EXPECT_EQ(looksAt.x, 0.0f);
    EXPECT_EQ(looksAt.y, 0.0f);
    EXPECT_EQ(looksAt.z, 0.0f);
    Zizuza::ApiNode* material = matManager->defaultMaterial;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->type(), NT_MAT_DIFFUSE);
    EXPECT_TRUE(material->graphOwned());
    Zizuza::ApiNode* colour = material->inputNode(P_DIFFUSE);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->type(), NT_TEX_RGB);
    EXPECT_FALSE(colour->graphOwned());
    EXPECT_FLOAT_EQ(colour->getFloat3(A_VALUE).y, 0.8f);

    // The end message returns false even though it is acted on, so the null pointers below are the
    // evidence.
    EXPECT_FALSE(PluginMessage(C4DPL_ENDACTIVITY, nullptr));
    EXPECT_EQ(matManager, nullptr);
    EXPECT_EQ(prevMatMgr, nullptr);
    EXPECT_EQ(lightMatManager, nullptr);
}

} // namespace plugintest

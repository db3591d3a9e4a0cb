#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "materials/MaterialIds.h"
#include "materials/MaterialTestSupport.h"
#include "src/pluginMixMaterial.h"

namespace plugintest {

// Previews of the active document's materials through the preview manager, rendered by the
// engine on the CPU device.
class MaterialPreviewTest : public MaterialEngineTest
{
protected:
    void SetUp() override
    {
        MaterialEngineTest::SetUp();
        SetActiveDocument(doc);
        material->GetDataInstance()->SetVector(2515, Vector64(0.9, 0.35, 0.1));
        rvlPrefs->previewSamples = 0;
    }
    static std::vector<Int32> pixels(BaseBitmap& bmp)
    {
        std::vector<Int32> out;
        for (Int32 y = 0; y < bmp.GetBh(); ++y)
            for (Int32 x = 0; x < bmp.GetBw(); ++x)
            {
                UInt16 r = 0, g = 0, b = 0;
                bmp.GetPixel(x, y, &r, &g, &b);
                out.insert(out.end(), {r, g, b});
            }
        return out;
    }
    int statusCount(const std::string& prefix) const
    {
        const auto& lines = RVLLIVE->statusLines;
        return int(std::count_if(lines.begin(), lines.end(), [&](const String& l) { return l.GetStdString().rfind(prefix, 0) == 0; }));
    }
    static bool request(BaseMaterial* m, BaseBitmap* bmp, Int32& result)
    {
        MatPreviewGenerateImage r;
        r.doc = GetActiveDocument();
        r.bmp = bmp;
        const bool ok = m->Message(MATPREVIEW_GENERATE_IMAGE, &r);
        result = r.result;
        return ok;
    }
};

// The host's preview request renders the material with 32 samples when none are set, into the
// host's bitmap; the material keeps its link id in the scene. The picture is kept to be looked
// at and checked by pngcheck.
TEST_F(MaterialPreviewTest, AMainMaterialPreviewRendersThroughTheEngine)
{
    const Int64 sceneId = readMatIDs(material, MATERIAL_ID_LINK);
    ASSERT_NE(sceneId, 0);
    AutoAlloc<BaseBitmap> bmp;
    ASSERT_EQ(bmp->Init(64, 48), IMAGERESULT_OK);
    ASSERT_TRUE(session->renderMaterialPreview(material, bmp));
    EXPECT_EQ(statusCount("Create preview:Converted samples:32  prevMatMngr"), 1);
    EXPECT_EQ(readMatIDs(material, MATERIAL_ID_LINK), sceneId);
    EXPECT_EQ(prevMatMgr->getLinkCount(), 0) << "the preview's links go with it";
    UInt16 r = 0, g = 0, b = 0;
    bmp->GetPixel(32, 24, &r, &g, &b);
    EXPECT_GT(r, b + 40) << "the orange sphere at the centre";

    const Filename file = session->root() + Filename("material-preview.png");
    ASSERT_EQ(bmp->Save(file, FILTER_PNG, nullptr, SAVEBIT_ALPHA), IMAGERESULT_OK);
    keepToLookAt(file, "plugin-main-material-preview.png");
    const std::string check = "pngcheck -q '" + file.GetString().GetStdString() + "' > /dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);

    // The same as 32 samples asked for, through the preview manager itself.
    AutoAlloc<BaseBitmap> asked;
    asked->Init(64, 48);
    prevMatMgr->setDocs(doc, doc);
    ASSERT_TRUE(prevMatMgr->createApiMaterialForPreview(&RVLLIVE->checker, material, asked, 0, 32, COLORSPACETRANSFORMATION_NONE));
    EXPECT_EQ(pixels(*bmp), pixels(*asked));
}

// A mix preview converts its materials first and renders the mix; without an active device the
// request fails and tells the host so, as do the viewport textures.
TEST_F(MaterialPreviewTest, AMixPreviewConvertsItsMaterialsFirst)
{
    BaseMaterial* second = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    second->SetName(String("Second"));
    doc->InsertMaterial(second);
    BaseMaterial* mix = BaseMaterial::Alloc(ID_ZIZUZA_MIX_MATERIAL);
    mix->SetName(String("Mix"));
    mix->GetDataInstance()->SetLink(1271, material);
    mix->GetDataInstance()->SetLink(1272, second);
    doc->InsertMaterial(mix);
    LOGOUT.store(2);
    AutoAlloc<BaseBitmap> bmp;
    bmp->Init(32, 24);
    Int32 result = -1;
    EXPECT_TRUE(request(mix, bmp, result));
    EXPECT_EQ(result, RENDERRESULT_OK);
    std::vector<std::string> created;
    for (const std::string& line : HostState::get().consoleLines())
        if (line.rfind("Create MatLink ", 0) == 0)
            created.push_back(line.substr(15, line.find(" -> ") - 15));
    EXPECT_EQ(created, (std::vector<std::string> {"Converted", "Second", "Mix"}));

    Zizuza::ApiRenderEngine::setRenderDeviceActivity(0, false);
    RVLLIVE->deviceManager.disableAllDevices();
    // The saved selection holds no device either (the plug-in's start saved the active ones).
    RVLLIVE->deviceManager.saveDeviceActivity();
    if (RVLLIVE->deviceManager.activeGpuCount() == 0 && !checkActivateGPUS())
    {
        EXPECT_FALSE(request(mix, bmp, result));
        EXPECT_NE(result, RENDERRESULT_OK);
        EXPECT_FALSE(request(material, bmp, result));
        EXPECT_NE(result, RENDERRESULT_OK);
        // Nor are viewport textures drawn: the host keeps its own.
        rvlPrefs->useZizuzaGlPreviews = true;
        EXPECT_FALSE(material->GetNodeData<ZizuzaDiffuseMaterial>()->InitGLImage(material, doc, nullptr, bmp, 0, true));
        EXPECT_FALSE(mix->GetNodeData<ZizuzaMixMaterial>()->InitGLImage(mix, doc, nullptr, bmp, 0, true));
    }
    else
        ADD_FAILURE() << "the device manager brought a device back";
    Zizuza::ApiRenderEngine::setRenderDeviceActivity(0, true);
}

// The engine's viewport texture: a plane rendered by the preview manager for the material that
// slot 0 names; the scene's link lets the change the preview makes pass unconverted.
TEST_F(MaterialPreviewTest, ViewportTexturesRenderAPlaneForTheMaterialOfSlot0)
{
    rvlPrefs->useZizuzaGlPreviews = true;
    ASSERT_TRUE(prevMatMgr->correctMaterialPointers());
    // The identity mark is this run's token, the one slot 0 holds, never the address.
    const BaseContainer& marks = *material->GetDataInstance();
    EXPECT_EQ(marks.GetInt64(99004), readMatIDs(material, MATERIAL_ID_SOURCE));
    EXPECT_NE(marks.GetInt64(99004), Int64(reinterpret_cast<uintptr_t>(material)));
    EXPECT_EQ(marks.GetInt32(99002), 0);
    auto* copy = static_cast<BaseMaterial*>(material->GetClone(COPYFLAGS_0, nullptr));
    AutoAlloc<BaseBitmap> bmp;
    bmp->Init(16, 16);
    auto* gl = copy->GetNodeData<ZizuzaDiffuseMaterial>();
    EXPECT_TRUE(gl->InitGLImage(copy, doc, nullptr, bmp, 0, true));
    EXPECT_EQ(statusCount("Create preview:Converted samples:"), 1) << "the document's material, not the copy";
    EXPECT_EQ(statusCount("Opengl Preview Converted"), 1);
    EXPECT_EQ(manager->getLink(material)->skipOnce, 1);
    UInt16 r = 0, g = 0, b = 0;
    bmp->GetPixel(8, 8, &r, &g, &b);
    EXPECT_GT(r, b) << "the plane shows the orange";
    BaseMaterial::Free(copy);
}

// The viewport's texture of a mix material, as the enhanced view asks for it: the engine renders
// the mix, whose colour lies between its orange and blue materials' own textures.
TEST_F(MaterialPreviewTest, AMixsViewportTextureShowsTheMixOfItsMaterials)
{
    rvlPrefs->useZizuzaGlPreviews = true;
    BaseMaterial* blue = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    blue->SetName(String("Blue"));
    blue->GetDataInstance()->SetVector(2515, Vector64(0.1, 0.2, 0.9));
    doc->InsertMaterial(blue);
    BaseMaterial* mix = BaseMaterial::Alloc(ID_ZIZUZA_MIX_MATERIAL);
    mix->SetName(String("Mix"));
    mix->GetDataInstance()->SetLink(ZMIX_FIRST_MATERIAL, material);
    mix->GetDataInstance()->SetLink(ZMIX_SECOND_MATERIAL, blue);
    mix->GetDataInstance()->SetFloat(ZMIX_AMOUNT, 0.5);
    doc->InsertMaterial(mix);
    ASSERT_TRUE(prevMatMgr->correctMaterialPointers());
    // The middle pixel of each material's texture.
    const auto middle = [&](BaseMaterial* m) {
        AutoAlloc<BaseBitmap> bmp;
        bmp->Init(16, 16);
        EXPECT_TRUE(session->viewportTexture(m, bmp)) << m->GetName().GetStdString();
        UInt16 r = 0, g = 0, b = 0;
        bmp->GetPixel(8, 8, &r, &g, &b);
        return std::vector<Int32> {r, g, b};
    };
    const std::vector<Int32> orange = middle(material), mixed = middle(mix), own = middle(blue);
    EXPECT_EQ(oglHandled.load(), 2) << "the mix drew its texture";
    EXPECT_GT(orange[0], orange[2]);
    EXPECT_GT(own[2], own[0]);
    EXPECT_LT(mixed[0], orange[0]) << "less red than the orange";
    EXPECT_GT(mixed[2], orange[2]) << "more blue than the orange";
    EXPECT_GT(mixed[0], own[0]) << "more red than the blue";
    EXPECT_LT(mixed[2], own[2]) << "less blue than the blue";
}

// A mix material the scene manager does not know asks the live controller to take it up while
// the host asks whether it may draw; the controller queues it and its materials.
TEST_F(MaterialPreviewTest, AMixUnknownToTheSceneIsTakenUp)
{
    BaseMaterial* mix = BaseMaterial::Alloc(ID_ZIZUZA_MIX_MATERIAL);
    mix->GetDataInstance()->SetLink(1271, material);
    doc->InsertMaterial(mix);
    ASSERT_TRUE(prevMatMgr->correctMaterialPointers());
    std::vector<UInt> posted;
    auto* recorder = new CoreMessageRecorder([&](Int32 id) {
        if (id == MSG_ZIZUZA_ADD_MATERIAL)
            posted.push_back(1);
    });
    ASSERT_TRUE(RegisterMessagePlugin(1000905, String(), 0, recorder));
    EXPECT_FALSE(mix->Message(MATPREVIEW_CAN_GENERATE, nullptr)) << "the host never draws a mix";
    EXPECT_TRUE(waitFor([&] { return !posted.empty(); }));
    takeUpMaterial(UInt(reinterpret_cast<uintptr_t>(mix)));
    EXPECT_EQ(manager->queuedMaterials.Find(mix), 1) << "after the material it mixes";
    takeUpMaterial(UInt(0x10));
    EXPECT_EQ(manager->queuedMaterials.GetCount(), 2) << "a number that is no material of the document is ignored";
}

} // namespace plugintest

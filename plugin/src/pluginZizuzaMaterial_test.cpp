#include <gtest/gtest.h>

#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "src/pluginDiffuseMaterial.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class MainMaterialTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = session->newDocument();
        material = newMaterial();
        matHandled.store(0);
    }
    void TearDown() override
    {
        enablePrevs.store(1);
        enableOpengl.store(1);
        delete RVLLIVE;
        RVLLIVE = nullptr;
        delete rvlPrefs;
        rvlPrefs = nullptr;
    }

    BaseMaterial* newMaterial(Int32 type = ID_ZIZUZA_MATERIAL)
    {
        auto* m = makeNode<BaseMaterial>(type);
        doc->InsertMaterial(m);
        return m;
    }
    ZizuzaDiffuseMaterial* data(BaseMaterial* m) { return m->GetNodeData<ZizuzaDiffuseMaterial>(); }

    BaseDocument* doc = nullptr;
    BaseMaterial* material = nullptr;
};

constexpr Int32 kGroups[] = {2587, 2588, 2589, 2590, 2591, 2592, 2593, 2594, 2595, 2596, 2597, 2598, 2599, 2600, 2601, 2602};

// The tabs each kind shows with every channel switched on, and the help page it points to.
TEST_F(MainMaterialTest, EachKindShowsItsTabs)
{
    HelpPages* help = watchHelpPages();
    ASSERT_NE(help, nullptr);
    struct Kind
    {
        Int32 kind;
        std::vector<Int32> shown;
        bool matte;  // the matte switch shows
        const char* page;
    };
    const Kind kinds[] = {
        {2510, {2587, 2589, 2593, 2594, 2595, 2598, 2599, 2600, 2602}, true, "mat-dif.html"},
        {2511, {2587, 2588, 2589, 2591, 2592, 2593, 2594, 2595, 2597, 2602}, false, "mat-gls.html"},
        {2513, {2589, 2590, 2591, 2592, 2593, 2594, 2595, 2596, 2597, 2598, 2600, 2601, 2602}, false, "mat-spc.html"},
    };
    for (const Kind& k : kinds)
    {
        SCOPED_TRACE(k.kind);
        BaseMaterial* m = newMaterial();
        session->setParameter(m, DescID(2509), GeData(k.kind));
        std::unique_ptr<Description> d = session->showDescription(m);
        std::vector<Int32> shown;
        for (Int32 g : kGroups)
            if (!d->HostIsHidden(DescID(g)))
                shown.push_back(g);
        EXPECT_EQ(shown, k.shown);
        EXPECT_EQ(!d->HostIsHidden(DescID(2558)), k.matte);
        EXPECT_EQ(data(m)->lastKindShown(), k.kind);
    }
    session->runPending();
    EXPECT_EQ(help->of(18011), (std::vector<std::string> {"mat-dif.html", "mat-gls.html", "mat-spc.html"}));

    // A switched-off channel hides its tab; a hidden-for-the-kind tab hides its switch too.
    session->setParameter(material, DescID(2569), GeData(Int32(0)));
    std::unique_ptr<Description> d = session->showDescription(material);
    EXPECT_TRUE(d->HostIsHidden(DescID(2593)));
    EXPECT_TRUE(d->HostIsHidden(DescID(2566))) << "the reflection switch of a diffuse material";
    EXPECT_FALSE(d->HostIsHidden(DescID(2569)));
}

// Switching to specular gives the material a white transmission, full reflection and no
// roughness, once, and only while it transmits nothing yet.
TEST_F(MainMaterialTest, SwitchingToSpecularSetsItsStartValuesOnce)
{
    const BaseContainer& bc = *material->GetDataInstance();
    session->showDescription(material);
    session->setParameter(material, DescID(2509), GeData(Int32(2513)));
    session->showDescription(material);
    EXPECT_EQ(bc.GetVector(2554), Vector64(1.0));
    EXPECT_EQ(bc.GetFloat(2527), 1.0);
    EXPECT_EQ(bc.GetFloat(2532), 0.0);
    session->setParameter(material, DescID(2532), GeData(0.3));
    session->setParameter(material, DescID(2554), GeData(Vector64(0.0)));
    session->showDescription(material);
    EXPECT_EQ(bc.GetFloat(2532), 0.3) << "the kind did not change";
    EXPECT_EQ(bc.GetVector(2554), Vector64(0.0));

    struct Case
    {
        const char* what;
        Int32 id;
        GeData value;
    };
    for (const Case& c : {Case {"a transmission colour", 2554, GeData(Vector64(0.5, 0, 0))}, Case {"a transmission float", 2556, GeData(0.2)}})
    {
        SCOPED_TRACE(c.what);
        BaseMaterial* m = newMaterial();
        session->setParameter(m, DescID(c.id), c.value);
        session->setParameter(m, DescID(2509), GeData(Int32(2513)));
        session->showDescription(m);
        EXPECT_EQ(m->GetDataInstance()->GetFloat(2527), 0.0);
        EXPECT_EQ(m->GetDataInstance()->GetData(c.id), c.value);
    }
}

// The update message counts for the viewport and updates the mix materials that mix this one;
// with previews switched off every other message is answered true at once.
TEST_F(MainMaterialTest, MessagesCountersAndPreviews)
{
    HelpPages* help = watchHelpPages();
    BaseMaterial* mixing = newMaterial(ID_ZIZUZA_MIX_MATERIAL);
    BaseMaterial* other = newMaterial(ID_ZIZUZA_MIX_MATERIAL);
    mixing->GetDataInstance()->SetLink(1272, material);
    const UInt32 before = mixing->GetDirty(DIRTYFLAGS_DATA), otherBefore = other->GetDirty(DIRTYFLAGS_DATA);
    const Int32 count = data(material)->updateCount();
    material->Message(MSG_UPDATE);
    EXPECT_EQ(data(material)->updateCount(), count + 1);
    EXPECT_EQ(matHandled.load(), 2) << "the material's and the mix material's update";
    EXPECT_GT(mixing->GetDirty(DIRTYFLAGS_DATA), before);
    EXPECT_EQ(other->GetDirty(DIRTYFLAGS_DATA), otherBefore);
    ASSERT_EQ(session->recorded("BaseMaterial::Update").size(), 1u);
    EXPECT_EQ(session->recorded("BaseMaterial::Update")[0].args, (std::vector<Int64> {1, 1}));

    // The live controller's state decides whether a preview may be drawn.
    struct Status
    {
        Int32 status;
        bool may;
    };
    EXPECT_FALSE(material->Message(MATPREVIEW_CAN_GENERATE)) << "no live controller";
    RVLLIVE = new zizuzaLive();
    for (const Status& s : {Status {RENDERSTATUS_NOT_INITIALISED, false}, Status {RENDERSTATUS_EXPORTING, false}, Status {RENDERSTATUS_READY, true}})
    {
        RVLLIVE->status.store(s.status);
        EXPECT_EQ(material->Message(MATPREVIEW_CAN_GENERATE), s.may) << s.status;
    }
    MatPreviewGetPreviewId id;
    material->Message(MATPREVIEW_GET_PREVIEW_ID, &id);
    EXPECT_EQ(id.id, 2561);
    MatPreviewObjectInfo info;
    ASSERT_TRUE(material->Message(MATPREVIEW_GET_OBJECT_INFO, &info));
    EXPECT_EQ((std::vector<Int32> {info.handlePreview, info.ownScene, info.noStandardScene, info.flags}), (std::vector<Int32> {1, 0, 0, 0}));
    EXPECT_FALSE(material->Message(MATPREVIEW_GET_OBJECT_INFO, nullptr));
    session->pressDescriptionButton(material, 2606);
    session->runPending();
    EXPECT_EQ(help->of(18010), std::vector<std::string> {"mat.html"});

    enablePrevs.store(0);
    RVLLIVE->status.store(RENDERSTATUS_EXPORTING);
    EXPECT_TRUE(material->Message(MATPREVIEW_CAN_GENERATE));
    EXPECT_TRUE(material->Message(MATPREVIEW_GET_OBJECT_INFO, nullptr));
    session->pressDescriptionButton(material, 2606);
    session->runPending();
    EXPECT_EQ(help->of(18010).size(), 1u) << "no help while previews are off";
    material->Message(MSG_UPDATE);
    EXPECT_EQ(data(material)->updateCount(), count + 2) << "the update message still counts";

    // The preview parameter counts every write; a copy keeps the count.
    const Int32 writes = data(material)->updateCount();
    session->setParameter(material, DescID(2515), GeData(Vector64(0.5)));
    EXPECT_EQ(data(material)->updateCount(), writes + 1);
    GeData preview;
    ASSERT_TRUE(material->GetParameter(DescID(2561), preview, DESCFLAGS_GET_0));
    EXPECT_NE(preview.GetCustomDataType(CUSTOMDATATYPE_MATPREVIEW), nullptr);
    auto* copy = static_cast<BaseMaterial*>(material->GetClone(COPYFLAGS_0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(data(copy)->updateCount(), writes + 1);
    BaseMaterial::Free(copy);
}

// A 16 by 16 viewport texture with every pixel as the test reads it back.
struct Texture
{
    AutoAlloc<BaseBitmap> bmp;
    Texture() { bmp->Init(16, 16, 24); }
    std::vector<Int32> at(Int32 x, Int32 y) const
    {
        UInt16 r, g, b, a = 0;
        bmp->GetPixel(x, y, &r, &g, &b);
        if (BaseBitmap* alpha = bmp->GetInternalChannel())
            bmp->GetAlphaPixel(alpha, x, y, &a);
        return {r, g, b, a};
    }
};

// The viewport texture drawn without the engine: the diffuse shader's colour mixed with the
// material's colour, and the opacity image's alpha.
TEST_F(MainMaterialTest, SoftwareViewportTexture)
{
    rvlPrefs = new MyPrefs();
    rvlPrefs->useZizuzaGlPreviews = false;
    BaseContainer* bc = material->GetDataInstance();
    bc->SetVector(2515, Vector64(1.0, 0.0, 0.2));
    bc->SetFloat(2519, 0.5);
    auto* spectrum = makeNode<BaseShader>(ID_RGB_SPECTRUM);
    material->InsertShader(spectrum);
    spectrum->GetDataInstance()->SetVector(RGBSPECTRUM_COLOR, Vector64(0.2, 0.4, 1.0));
    bc->SetLink(2517, spectrum);
    Texture t;
    ASSERT_TRUE(data(material)->InitGLImage(material, doc, nullptr, t.bmp, 0, true));
    EXPECT_EQ(oglHandled.load(), 2);
    EXPECT_EQ(t.at(0, 0), (std::vector<Int32> {153, 51, 153, 255})) << "the average of (51, 102, 255) and (255, 0, 51)";
    EXPECT_EQ(t.at(15, 15), t.at(0, 0));
    const Filename shot = session->root() + Filename("software-viewport-texture.png");
    ASSERT_EQ(t.bmp->Save(shot, FILTER_PNG, nullptr, SAVEBIT_ALPHA), IMAGERESULT_OK);
    keepToLookAt(shot, "plugin-software-viewport-texture.png");

    // An image texture as diffuse (mix 1) and one as opacity, whose alpha 64 lets 191 through.
    AutoAlloc<BaseBitmap> image;
    image->Init(4, 4, 32);
    image->Clear(10, 200, 30);
    for (Int32 y = 0; y < 4; ++y)
        for (Int32 x = 0; x < 4; ++x)
            image->SetAlphaPixel(image->GetInternalChannel(), x, y, 64);
    const Filename file = session->root() + Filename("leaf.png");
    ASSERT_EQ(image->Save(file, FILTER_PNG, nullptr, SAVEBIT_ALPHA), IMAGERESULT_OK);
    for (Int32 link : {2517, 2545})
    {
        auto* texture = makeNode<BaseShader>(ID_IMAGE_TEXTURE);
        material->InsertShader(texture);
        texture->GetDataInstance()->SetString(IMAGETEXTURE_FILE, file.GetString());
        bc->SetLink(link, texture);
    }
    bc->SetFloat(2519, 1.0);
    Texture leaf;
    ASSERT_TRUE(data(material)->InitGLImage(material, doc, nullptr, leaf.bmp, 0, true));
    EXPECT_EQ(leaf.at(7, 7), (std::vector<Int32> {10, 200, 30, 191}));

    // Without a diffuse shader the colour alone; switched off, nothing is drawn.
    bc->SetLink(2517, nullptr);
    bc->SetLink(2545, nullptr);
    Texture plain;
    ASSERT_TRUE(data(material)->InitGLImage(material, doc, nullptr, plain.bmp, 0, true));
    EXPECT_EQ(plain.at(3, 3), (std::vector<Int32> {255, 0, 51, 255}));
    enableOpengl.store(0);
    Texture off;
    EXPECT_TRUE(data(material)->InitGLImage(material, doc, nullptr, off.bmp, 0, true));
    EXPECT_EQ(off.at(3, 3), (std::vector<Int32> {0, 0, 0, 0}));
    enableOpengl.store(1);
    rvlPrefs->useZizuzaGlPreviews = true;
    EXPECT_FALSE(data(material)->InitGLImage(material, doc, nullptr, off.bmp, 0, true)) << "the engine draws it, and is not there";
}

} // namespace plugintest

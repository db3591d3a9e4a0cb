#include <gtest/gtest.h>

#include <cstring>

#include "core/PluginIds.h"
#include "materials/MaterialIds.h"
#include "src/pluginMixMaterial.h"
#include "src/pluginPortalMaterial.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

class MixAndPortalTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = session->newDocument();
        mix = newMaterial(ID_ZIZUZA_MIX_MATERIAL);
    }
    void TearDown() override
    {
        delete RVLLIVE;
        RVLLIVE = nullptr;
    }

    BaseMaterial* newMaterial(Int32 type)
    {
        auto* m = makeNode<BaseMaterial>(type);
        doc->InsertMaterial(m);
        return m;
    }

    BaseDocument* doc = nullptr;
    BaseMaterial* mix = nullptr;
};

// The amount button links a float texture of 0.5 only while no texture is linked; the amount
// group shows exactly while none is.
TEST_F(MixAndPortalTest, TheAmountButtonAndTheAmountGroup)
{
    std::unique_ptr<Description> d = session->showDescription(mix);
    EXPECT_FALSE(d->HostIsHidden(DescID(1287)));
    EXPECT_TRUE(d->HostIsHidden(DescID(1270)));
    session->pressDescriptionButton(mix, 1288);
    BaseList2D* amount = mix->GetDataInstance()->GetLink(1270, doc);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->GetType(), ID_FLOAT_TEXTURE);
    EXPECT_EQ(amount->GetDataInstance()->GetFloat(FLOATTEXTURE_VALUE), 0.5);
    EXPECT_EQ(mix->GetFirstShader(), amount);
    session->pressDescriptionButton(mix, 1288);
    EXPECT_EQ(mix->GetDataInstance()->GetLink(1270, doc), amount);
    EXPECT_EQ(amount->GetNext(), nullptr);
    d = session->showDescription(mix);
    EXPECT_TRUE(d->HostIsHidden(DescID(1287)));
    EXPECT_FALSE(d->HostIsHidden(DescID(1270)));
}

// The host's request to mark the used materials marks both materials the mix links, also when
// they are one material; the mix material never lets the host draw its preview.
TEST_F(MixAndPortalTest, MixMaterialMessages)
{
    BaseMaterial* a = newMaterial(ID_ZIZUZA_MATERIAL);
    BaseMaterial* b = newMaterial(ID_ZIZUZA_MATERIAL);
    BaseMaterial* unused = newMaterial(ID_ZIZUZA_MATERIAL);
    for (const auto& [first, second] : {std::pair {a, b}, std::pair {a, a}})
    {
        for (BaseMaterial* m : {a, b, unused})
            m->DelBit(BIT_MATMARK);
        mix->GetDataInstance()->SetLink(1271, first);
        mix->GetDataInstance()->SetLink(1272, second);
        EXPECT_TRUE(mix->Message(MSG_MARKMATERIALS));
        EXPECT_TRUE(first->GetBit(BIT_MATMARK));
        EXPECT_TRUE(second->GetBit(BIT_MATMARK));
        EXPECT_FALSE(unused->GetBit(BIT_MATMARK));
    }
    RVLLIVE = new zizuzaLive();
    RVLLIVE->status.store(RENDERSTATUS_READY);
    EXPECT_FALSE(mix->Message(MATPREVIEW_CAN_GENERATE));
    MatPreviewGetPreviewId id;
    mix->Message(MATPREVIEW_GET_PREVIEW_ID, &id);
    EXPECT_EQ(id.id, 1275);
    matHandled.store(5);
    mix->Message(MSG_UPDATE);
    EXPECT_EQ(matHandled.load(), 6);
    matHandled.store(-2);
    mix->Message(MSG_UPDATE);
    EXPECT_EQ(matHandled.load(), 1);
}

// Slot 0 of a material's ids names the material it was marked as: only a material of the active
// document that owns the token is taken, never a number (an address) that names nothing there.
TEST_F(MixAndPortalTest, TheMaterialOfSlot0IsOneOfTheActiveDocument)
{
    BaseMaterial* named = newMaterial(ID_ZIZUZA_MATERIAL);
    const auto store = [this](Int64 value) {
        Char slots[64] = {};
        std::memcpy(slots, &value, sizeof value);
        mix->AddUniqueID(1036442, slots, sizeof slots);
    };
    EXPECT_EQ(materialOfSlot0(mix, doc), nullptr) << "no ids";
    writeMaterialToken(named);
    store(readMatIDs(named, 0));
    EXPECT_EQ(materialOfSlot0(mix, doc), named);
    mix->Message(MSG_UPDATE);
    EXPECT_EQ(mix->GetNodeData<ZizuzaMixMaterial>()->lastMaterial(), named);
    store(Int64(reinterpret_cast<uintptr_t>(named)));
    EXPECT_EQ(materialOfSlot0(mix, doc), nullptr) << "an address is no token";
    mix->Message(MSG_UPDATE);
    EXPECT_EQ(mix->GetNodeData<ZizuzaMixMaterial>()->lastMaterial(), named) << "kept";
}

// The portal draws its preview with the host's renderer in its own scene, whose polygon it
// shrinks; every message is answered true.
TEST_F(MixAndPortalTest, ThePortalRendersItsOwnPreview)
{
    BaseMaterial* portal = newMaterial(ID_ZIZUZA_PORTAL_MATERIAL);
    EXPECT_TRUE(portal->GetDataInstance()->GetBool(1096));
    AutoAlloc<BaseBitmap> bmp;
    bmp->Init(40, 30, 24);
    HostState::get().renderColor = Vector64(0.2, 0.4, 0.6);
    ASSERT_TRUE(session->renderMaterialPreview(portal, bmp));
    const std::vector<RecordedCall> rendered = session->recorded("RenderDocument");
    ASSERT_EQ(rendered.size(), 1u);
    EXPECT_EQ(rendered[0].args, (std::vector<Int64> {40, 30, 9, 1}));
    EXPECT_EQ(session->recorded("material preview")[0].args[2], RENDERRESULT_OK);
    UInt16 r, g, b;
    bmp->GetPixel(5, 5, &r, &g, &b);
    EXPECT_EQ((std::vector<UInt16> {r, g, b}), (std::vector<UInt16> {51, 102, 153}));

    SceneBuilder scene(session->newDocument());
    scene.object(Oplane, "Polygon");
    MatPreviewPrepareScene prepare;
    prepare.doc = scene.document();
    EXPECT_TRUE(portal->Message(MATPREVIEW_PREPARE_SCENE, &prepare));
    EXPECT_EQ(scene.objectNamed("Polygon")->GetRelScale(), Vector64(0.1));
    MatPreviewGenerateImage skipped;
    skipped.doc = scene.document();
    skipped.bmp = bmp;
    skipped.skip = true;
    EXPECT_TRUE(portal->Message(MATPREVIEW_GENERATE_IMAGE, &skipped));
    MatPreviewGenerateImage noDocument;
    noDocument.bmp = bmp;
    EXPECT_TRUE(portal->Message(MATPREVIEW_GENERATE_IMAGE, &noDocument));
    EXPECT_EQ(session->recorded("RenderDocument").size(), 1u) << "neither rendered";
    DescriptionCommand command;
    command.id = DescID(1096);
    for (Int32 type : std::vector<Int32> {MSG_UPDATE, MSG_DESCRIPTION_COMMAND, MATPREVIEW_CAN_GENERATE, 12345})
        EXPECT_TRUE(portal->Message(type, &command)) << type;
    EXPECT_TRUE(portal->Message(12345, nullptr));
}

} // namespace plugintest

#include "src/pluginLightTag.h"

#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

class LightTagTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerTagsAndScatter());
        doc = session->newDocument();
        SceneBuilder scene(doc);
        scene.null("Rig").rotated(Vector64(Rad(90.0), 0, 0)).begin().light("Light", 8).rotated(Vector64(Rad(90.0), 0, 0)).end();
        light = scene.objectNamed("Light");
        tag = light->MakeTag(ID_ZIZUZA_LIGHT_TAG);
        ASSERT_NE(tag, nullptr);
    }

    BaseList2D* linked(BaseList2D* node, Int32 id) const { return node->GetDataInstance()->GetLink(id, doc); }
    // The shaders in the tag's shader list.
    Int32 shaderCount() const
    {
        Int32 n = 0;
        for (BaseShader* s = tag->GetFirstShader(); s != nullptr; s = s->GetNext())
            ++n;
        return n;
    }

    BaseDocument* doc = nullptr;
    BaseObject* light = nullptr;
    BaseTag* tag = nullptr;
};

// The reset button links a float texture of 1 at the distribution and one of 0.025 at the
// efficiency in place of every shader below the tag, and restores the standard values; the
// emission type and the light-colour switch stay.
TEST_F(LightTagTest, ResetRestoresTheStandardEmissionButKeepsItsType)
{
    session->setParameter(tag, DescID(1159), GeData(Int32(1)));
    session->setParameter(tag, DescID(1160), GeData(Int32(1)));
    session->setParameter(tag, DescID(1151), GeData(7.0));
    session->setParameter(tag, DescID(1166), GeData(Int32(0)));
    session->pressDescriptionButton(tag, 1172);
    for (int press = 0; press < 2; ++press)
    {
        session->pressDescriptionButton(tag, 1171);
        BaseList2D* distribution = linked(tag, 1154);
        BaseList2D* efficiency = linked(tag, 1155);
        ASSERT_NE(distribution, nullptr);
        ASSERT_NE(efficiency, nullptr);
        EXPECT_EQ(distribution->GetType(), ID_FLOAT_TEXTURE);
        EXPECT_EQ(distribution->GetDataInstance()->GetFloat(FLOATTEXTURE_VALUE), 1.0);
        EXPECT_EQ(efficiency->GetDataInstance()->GetFloat(FLOATTEXTURE_VALUE), 0.025);
        EXPECT_EQ(shaderCount(), 2) << "the IES texture went";
    }
    const BaseContainer* bc = tag->GetDataInstance();
    EXPECT_EQ(bc->GetFloat(1151), 100.0);
    EXPECT_TRUE(bc->GetBool(1166));
    EXPECT_EQ(bc->GetInt32(1159), 1);
    EXPECT_TRUE(bc->GetBool(1160));
}

// The IES button pressed twice, once as a command and once as the host setting its value,
// leaves one image texture of "filename.ies" with its projection at the distribution.
TEST_F(LightTagTest, TheIesButtonLeavesOneDistribution)
{
    session->pressDescriptionButton(tag, 1172);
    tag->SetParameter(DescID(1172), GeData(Int32(1)), DESCFLAGS_SET_USERINTERACTION);
    BaseList2D* image = linked(tag, 1154);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetType(), ID_IMAGE_TEXTURE);
    EXPECT_EQ(image->GetDataInstance()->GetString(IMAGETEXTURE_FILE), String("filename.ies"));
    EXPECT_EQ(shaderCount(), 1);
    EXPECT_NE(linked(image, IMAGETEXTURE_PROJECTION), nullptr);
    EXPECT_EQ(tag->GetDataInstance()->GetDataPointer(1172), nullptr) << "the button stores nothing";
}

// The expression keeps the summed rotation of the light and its parents: heading 90 degrees on
// the light and on its parent give (-90, -180, 0). A change marks the light and asks for an
// update; an unchanged rotation does neither.
TEST_F(LightTagTest, TheRotationSumsTheHierarchy)
{
    std::vector<Int32> messages;
    ASSERT_TRUE(RegisterMessagePlugin(1000905, String(), 0, new CoreMessageRecorder([&messages](Int32 id) { messages.push_back(id); })));
    const UInt32 before = light->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    const Vector64 rotation = tag->GetDataInstance()->GetVector(1156);
    EXPECT_NEAR((rotation - Vector64(-90.0, -180.0, 0.0)).GetLength(), 0.0, 1e-9);
    EXPECT_GT(light->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX), before);
    session->runPending();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), MSG_UPDATE), 1);
    const UInt32 marked = light->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    session->runPending();
    EXPECT_EQ(light->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX), marked);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), MSG_UPDATE), 1);
}

// The emission type shows its group; the description keeps the other group's own flag.
TEST_F(LightTagTest, TheEmissionTypeShowsItsGroup)
{
    HelpPages* pages = watchHelpPages();
    ASSERT_NE(pages, nullptr);
    std::unique_ptr<Description> d = session->showDescription(tag);
    EXPECT_FALSE(d->HostIsHidden(DescID(1169)));
    EXPECT_TRUE(d->HostIsHidden(DescID(1170)));
    session->setParameter(tag, DescID(1159), GeData(Int32(1)));
    d = session->showDescription(tag);
    EXPECT_FALSE(d->HostIsHidden(DescID(1170)));
    EXPECT_TRUE(d->HostIsHidden(DescID(1169)));
    EXPECT_EQ(session->recorded("bitmap button image").size(), 6u) << "three buttons, shown twice";
    session->pressDescriptionButton(tag, 1174);
    session->runPending();
    EXPECT_EQ(pages->of(18010), (std::vector<std::string> {"light.html"}));
    EXPECT_EQ(pages->of(18011), (std::vector<std::string> {"light.html", "light.html"}));
}

} // namespace plugintest

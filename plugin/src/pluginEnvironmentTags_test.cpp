/*
 * Presses the buttons of the environment and daylight tags in a host session and checks the
 * shaders, links and values they leave. The fixture gives each test a new document with a sky and
 * a light, one tag on each. Presses and reads go mostly by numeric id, so the ids themselves are
 * tested along with the code. Several buttons are pressed twice, because a setup that merely added
 * shaders would still look right after one press.
 */
#include "src/pluginEnvironmentTags.h"

#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

class EnvironmentTagTest : public PluginTest
{
protected:
    void SetUp() override
    {
        // The tag types must be registered before MakeTag can create them.
        ASSERT_TRUE(registerTagsAndScatter());
        doc = session->newDocument();
        SceneBuilder scene(doc);
        scene.sky("Sky").light("Sun", 3);
        environment = scene.objectNamed("Sky")->MakeTag(ID_ZIZUZA_ENVIRONMENT_TAG);
        daylight = scene.objectNamed("Sun")->MakeTag(ID_ZIZUZA_DAYLIGHT_TAG);
        ASSERT_TRUE(environment && daylight);
    }

    BaseList2D* linked(BaseList2D* node, Int32 id) const { return node->GetDataInstance()->GetLink(id, doc); }
    // The shaders of the type the tag holds, in its list and below them.
    static Int32 countOf(BaseList2D* tag, Int32 type)
    {
        GeDynamicArray<GeListNode*> all;
        collectAllShaders(all, tag, 1);
        Int32 n = 0;
        for (GeListNode* s : all)
            n += s->GetType() == type ? 1 : 0;
        return n;
    }

    BaseDocument* doc = nullptr;
    BaseTag* environment = nullptr;
    BaseTag* daylight = nullptr;
};

// The HDR button makes an image texture of "env.hdri" with gamma 1 and a projection; pressed
// again it keeps the texture that is there and its file. The grey button replaces everything
// below the tag, the medium too.
TEST_F(EnvironmentTagTest, TheHdrButtonKeepsAnImageTexture)
{
    session->pressDescriptionButton(environment, 1161);
    BaseList2D* image = linked(environment, 1150);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetType(), ID_IMAGE_TEXTURE);
    EXPECT_EQ(image->GetDataInstance()->GetString(IMAGETEXTURE_FILE), String("env.hdri"));
    EXPECT_EQ(image->GetDataInstance()->GetFloat(IMAGETEXTURE_GAMMA), 1.0);
    BaseList2D* projection = linked(image, IMAGETEXTURE_PROJECTION);
    ASSERT_NE(projection, nullptr);
    EXPECT_EQ(projection->GetDataInstance()->GetInt32(1361, -1), 0);
    // The new file name tells a kept texture from a rebuilt one, which would bring back
    // "env.hdri".
    image->GetDataInstance()->SetString(IMAGETEXTURE_FILE, String("studio.hdr"));
    session->pressDescriptionButton(environment, 1161);
    EXPECT_EQ(linked(environment, 1150), image);
    EXPECT_EQ(image->GetDataInstance()->GetString(IMAGETEXTURE_FILE), String("studio.hdr"));

    // Without the removal in replaceMedium the second press would leave two media in the tree,
    // though the link shows just one.
    session->pressDescriptionButton(environment, 1163);
    session->pressDescriptionButton(environment, 1163);
    BaseList2D* medium = linked(environment, 1157);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(countOf(environment, ID_SCATTERING_MEDIUM), 1);
    EXPECT_EQ(medium->GetDataInstance()->GetFloat(2024), 1.0);
    ASSERT_NE(linked(medium, 2021), nullptr);
    EXPECT_EQ(linked(medium, 2021)->GetType(), ID_RGB_SPECTRUM);

    session->pressDescriptionButton(environment, 1160);
    BaseList2D* grey = linked(environment, 1150);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->GetDataInstance()->GetVector(RGBSPECTRUM_COLOR), Vector64(0.9));
    // The button does not clear this link itself: it resolves to null because its medium was
    // deleted.
    EXPECT_EQ(linked(environment, 1157), nullptr);
    EXPECT_EQ(countOf(environment, ID_SCATTERING_MEDIUM), 0);
    EXPECT_EQ(countOf(environment, ID_IMAGE_TEXTURE), 0);
}

// The rotation command turns the texture's transform by 1154 / 360; without a transform it
// changes nothing.
TEST_F(EnvironmentTagTest, TheRotationCommandTurnsTheTransform)
{
    environment->GetDataInstance()->SetFloat(1154, 90.0);
    // No texture is linked yet, so rotateTexture returns early. The press after the HDR button
    // finds an image but no transform and returns as well.
    session->pressDescriptionButton(environment, 1154);
    session->pressDescriptionButton(environment, 1161);
    session->pressDescriptionButton(environment, 1154);
    BaseList2D* image = linked(environment, 1150);
    ASSERT_NE(image, nullptr);
    // 1272 belongs to the transform, so the image must not have gained it.
    EXPECT_EQ(image->GetDataInstance()->GetDataPointer(1272), nullptr);
    addTransformToNode(image, 1110);
    BaseList2D* transform = linked(image, 1110);
    ASSERT_NE(transform, nullptr);
    session->pressDescriptionButton(environment, 1154);
    // 1154 still holds 90, and 90 / 360 is 0.25 of a turn.
    EXPECT_DOUBLE_EQ(transform->GetDataInstance()->GetFloat(1272), 0.25);
}

// The daylight tag's medium button twice leaves one medium with grey absorption and
// scattering and density 0.05; its help button opens the daylight page.
TEST_F(EnvironmentTagTest, TheDaylightMediumButtonLeavesOneMedium)
{
    HelpPages* pages = watchHelpPages();
    ASSERT_NE(pages, nullptr);
    session->pressDescriptionButton(daylight, 1245);
    session->pressDescriptionButton(daylight, 1245);
    EXPECT_EQ(countOf(daylight, ID_SCATTERING_MEDIUM), 1);
    BaseList2D* medium = linked(daylight, 1240);
    ASSERT_NE(medium, nullptr);
    // The constant is stored and read back without arithmetic, so an exact comparison holds.
    EXPECT_EQ(medium->GetDataInstance()->GetFloat(2024), 0.05);
    for (Int32 input : {2020, 2021})
    {
        ASSERT_NE(linked(medium, input), nullptr) << input;
        EXPECT_EQ(linked(medium, input)->GetDataInstance()->GetVector(RGBSPECTRUM_COLOR), Vector64(0.2)) << input;
    }
    // One medium with two inputs gives two spectra; four would mean that those of the first press
    // outlived their medium.
    EXPECT_EQ(countOf(daylight, ID_RGB_SPECTRUM), 2);
    std::unique_ptr<Description> d = session->showDescription(daylight);
    EXPECT_TRUE(d->HostIsHidden(DescID(1243)));
    // Showing a description sends the tag's page as message 18011, while a help button sends
    // 18010. Both tags are therefore shown and pressed, in the same order.
    session->showDescription(environment);
    session->pressDescriptionButton(daylight, 1244);
    session->pressDescriptionButton(environment, 1162);
    // The messages are queued, so they must run before the recorded pages are read.
    session->runPending();
    EXPECT_EQ(pages->of(18011), (std::vector<std::string> {"daylight.html", "light-env.html"}));
    EXPECT_EQ(pages->of(18010), (std::vector<std::string> {"daylight.html", "light-env.html"}));
}

} // namespace plugintest

/*
 * Presses the emission shaders' buttons through a host session and checks the nodes, links and
 * values that result. Each test runs over both rows of kEmissions, so the shared button code is
 * exercised with both sets of ids. A new shader is made for each row under one material, which
 * keeps the rows from seeing each other's children.
 */
#include "src/EmissionShaders.h"

#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class EmissionTest : public PluginTest
{
protected:
    // The node types must be registered before makeNode can create them, and the material goes
    // into the document so that links can be resolved there.
    void SetUp() override
    {
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = session->newDocument();
        material = makeNode<BaseMaterial>(ID_ZIZUZA_MATERIAL);
        doc->InsertMaterial(material);
    }

    // Once inserted, the shader belongs to the material, so tests do not free it.
    BaseShader* emission(Int32 type)
    {
        auto* s = makeNode<BaseShader>(type);
        material->InsertShader(s);
        return s;
    }

    // Null when the link is empty or its target is gone; node itself must not be null.
    BaseList2D* linked(BaseList2D* node, Int32 id) { return node->GetDataInstance()->GetLink(id, doc); }

    BaseDocument* doc = nullptr;
    BaseMaterial* material = nullptr;
};

struct EmissionButtons
{
    // The order differs from EmissionIds: distribution comes before efficiency here. A new row has
    // to follow this order.
    Int32 type, help, standard, ies, distribution, efficiency;
};
// The numbers are written out again rather than taken from the shader's own tables, so a changed
// id there makes these tests fail.
const EmissionButtons kEmissions[] = {{ID_BLACK_BODY_EMISSION, 2039, 2037, 2038, 2023, 2024},
                                      {ID_TEXTURE_EMISSION, 2181, 2179, 2180, 2172, 2170}};

// The IES button twice leaves one image texture with one spherical projection rotated 90
// degrees about X in the distribution link.
TEST_F(EmissionTest, TheIesButtonSetsUpOneDistribution)
{
    for (const EmissionButtons& e : kEmissions)
    {
        SCOPED_TRACE(e.type);
        BaseShader* s = emission(e.type);
        session->pressDescriptionButton(s, e.ies);
        // The second press has to replace what the first one made instead of adding to it.
        session->pressDescriptionButton(s, e.ies);
        BaseList2D* image = linked(s, e.distribution);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetType(), ID_IMAGE_TEXTURE);
        EXPECT_EQ(image->GetDataInstance()->GetString(IMAGETEXTURE_FILE), String("filename.ies"));
        // Being the first child and having no next sibling together prove that the image is the
        // shader's single child; the projection below it is checked the same way.
        EXPECT_EQ(s->GetDown(), image);
        EXPECT_EQ(image->GetNext(), nullptr) << "one image texture";
        BaseList2D* projection = linked(image, IMAGETEXTURE_PROJECTION);
        ASSERT_NE(projection, nullptr);
        EXPECT_EQ(image->GetDown(), projection);
        EXPECT_EQ(projection->GetNext(), nullptr) << "one projection";
        EXPECT_EQ(projection->GetDataInstance()->GetInt32(PROJECTION_KIND), 4);
        EXPECT_EQ(projection->GetDataInstance()->GetFloat(PROJECTION_ROTATION_X), 90.0);
    }
}

// The black body's default button puts float textures in both links, in place of an image
// texture with its projection; the texture emission's empties its distribution link.
TEST_F(EmissionTest, TheDefaultButtonRestoresTheStandardEmission)
{
    for (const EmissionButtons& e : kEmissions)
    {
        SCOPED_TRACE(e.type);
        BaseShader* s = emission(e.type);
        session->pressDescriptionButton(s, e.ies);
        BaseList2D* image = linked(s, e.distribution);
        // A BaseLink becomes null when its target is freed, so the test can ask later whether the
        // image still exists without touching a pointer that may be dead.
        BaseLink imageLink;
        imageLink.SetLink(image);
        // Overwrites the standard values with 1.0, so that finding 100 or 6500 afterwards proves
        // the button wrote them. The list mixes the ids of both emissions, and each shader is
        // checked only for its own.
        for (Int32 id : {2021, 2171, 2174, 2026, 2020})
            s->GetDataInstance()->SetFloat(id, 1.0);
        session->pressDescriptionButton(s, e.standard);
        BaseList2D* efficiency = linked(s, e.efficiency);
        ASSERT_NE(efficiency, nullptr);
        EXPECT_EQ(efficiency->GetType(), ID_FLOAT_TEXTURE);
        EXPECT_EQ(efficiency->GetDataInstance()->GetFloat(FLOATTEXTURE_VALUE), 0.025);
        const BaseContainer& bc = *s->GetDataInstance();
        if (e.type == ID_BLACK_BODY_EMISSION)
        {
            BaseList2D* distribution = linked(s, e.distribution);
            ASSERT_NE(distribution, nullptr);
            EXPECT_EQ(distribution->GetType(), ID_FLOAT_TEXTURE);
            EXPECT_EQ(distribution->GetDataInstance()->GetFloat(FLOATTEXTURE_VALUE), 1.0);
            EXPECT_EQ(imageLink.ForceGetLink(), nullptr) << "the image texture and its projection are freed";
            EXPECT_EQ((std::vector<Float> {bc.GetFloat(2021), bc.GetFloat(2020), bc.GetFloat(2026)}), (std::vector<Float> {100, 6500, 100}));
            EXPECT_TRUE(bc.GetBool(2022) && bc.GetBool(2028) && !bc.GetBool(2027));
        }
        else
        {
            EXPECT_EQ(linked(s, e.distribution), nullptr);
            EXPECT_EQ(imageLink.ForceGetLink(), image) << "it stays in the tree, unlinked";
            // The pointer may be used here because the line before has shown that the image is
            // still alive.
            EXPECT_EQ(static_cast<GeListNode*>(image)->GetUp(), s);
            EXPECT_EQ((std::vector<Float> {bc.GetFloat(2171), bc.GetFloat(2174)}), (std::vector<Float> {100, 100}));
            EXPECT_TRUE(bc.GetBool(2176) && !bc.GetBool(2175));
        }
    }
}

// Shown, an emission switches an open help window to its page and asks for its three button
// images; its help button opens the page.
TEST_F(EmissionTest, HelpAndButtonImages)
{
    HelpPages* help = watchHelpPages();
    ASSERT_NE(help, nullptr);
    for (const EmissionButtons& e : kEmissions)
    {
        SCOPED_TRACE(e.type);
        BaseShader* s = emission(e.type);
        // The record keeps growing over the whole session, so the count taken before the
        // description is shown marks where this shader's requests begin.
        const size_t imagesBefore = session->recorded("bitmap button image").size();
        std::unique_ptr<Description> d = session->showDescription(s);
        std::vector<Int64> buttons;
        const std::vector<RecordedCall> images = session->recorded("bitmap button image");
        for (size_t i = imagesBefore; i < images.size(); ++i)
            buttons.push_back(images[i].args[0]);
        // The order counts too: help, standard, IES, as the buttons are added to the description.
        EXPECT_EQ(buttons, (std::vector<Int64> {e.help, e.standard, e.ies}));
        GeData value;
        ASSERT_TRUE(s->GetParameter(DescID(e.standard), value, DESCFLAGS_GET_0));
        EXPECT_NE(value.GetCustomDataType(CUSTOMDATATYPE_BITMAPBUTTON), nullptr);
        session->pressDescriptionButton(s, e.help);
    }
    // The help events wait in a queue until this call, so the pages can only be checked after it.
    // Both emissions share one page, hence the same name twice, once per row.
    session->runPending();
    EXPECT_EQ(help->of(18011), (std::vector<std::string> {"tex-emis.html", "tex-emis.html"}));
    EXPECT_EQ(help->of(18010), (std::vector<std::string> {"tex-emis.html", "tex-emis.html"}));
    // Null data is refused before the message type is looked at.
    EXPECT_FALSE(emission(ID_TEXTURE_EMISSION)->Message(MSG_DESCRIPTION_COMMAND, nullptr));
}

} // namespace plugintest

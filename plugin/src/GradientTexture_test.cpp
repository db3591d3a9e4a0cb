/*
 * Checks the gradient shader's description and its preset buttons against a gradient placed in a
 * real material and document. The first test changes the knots and the mode and looks at which
 * elements are hidden; the second presses presets in a row and counts the nodes below. Parameters
 * are addressed by plain numbers, so a changed id in the plug-in makes the tests fail.
 */
#include "src/GradientTexture.h"

#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class GradientTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = session->newDocument();
        material = makeNode<BaseMaterial>(ID_ZIZUZA_MATERIAL);
        doc->InsertMaterial(material);
        gradient = makeNode<BaseShader>(ID_GRADIENT_TEXTURE);
        material->InsertShader(gradient);
    }

    // Direct children only, in tree order; the nodes still belong to the tree.
    std::vector<GeListNode*> children(GeListNode* node)
    {
        std::vector<GeListNode*> out;
        for (GeListNode* c = node->GetDown(); c; c = c->GetNext())
            out.push_back(c);
        return out;
    }

    BaseDocument* doc = nullptr;
    BaseMaterial* material = nullptr;
    BaseShader* gradient = nullptr;
};

TEST_F(GradientTest, KnotTexturesShowPerKnotAndTheStaticTextIsWritten)
{
    const auto* knots = static_cast<const Gradient*>(gradient->GetDataInstance()->GetCustomDataType(1131, CUSTOMDATATYPE_GRADIENT));
    ASSERT_NE(knots, nullptr);
    // A new shader starts with two knots, black at 0 and white at 1, which the hidden links
    // further down are counted from.
    ASSERT_EQ(knots->GetKnotCount(), 2);
    EXPECT_EQ(knots->GetKnot(0).col, Vector64(0.0));
    EXPECT_EQ(knots->GetKnot(0).pos, 0.0);
    EXPECT_EQ(knots->GetKnot(1).col, Vector64(1.0));
    EXPECT_EQ(knots->GetKnot(1).pos, 1.0);
    EXPECT_EQ(knots->GetKnot(1).bias, 0.5);

    std::unique_ptr<Description> d = session->showDescription(gradient);
    EXPECT_TRUE(d->HostIsHidden(DescID(3004)));
    BaseContainer text;
    ASSERT_TRUE(d->GetParameter(DescID(10001), text, nullptr));
    EXPECT_EQ(text.GetString(DESC_NAME), String("statictext"));
    EXPECT_EQ(gradient->GetDataInstance()->GetString(10001), String("The Static Text that will be displayed in the AM"));

    // A copy, because knots points at the gradient held by the container, which SetData replaces
    // below.
    Gradient three = *knots;
    GradientKnot middle;
    middle.pos = 0.5;
    three.InsertKnot(middle);
    gradient->GetDataInstance()->SetData(1131, GeData(CUSTOMDATATYPE_GRADIENT, three));
    session->setParameter(gradient, DescID(1138), GeData(Int32(1)));
    // Hiding is decided while a description is built, so the earlier one would not show the new
    // mode and knot.
    d = session->showDescription(gradient);
    EXPECT_FALSE(d->HostIsHidden(DescID(3004)));
    // Ids 1141 to 1172 are the 32 knot links. Three knots use 1141, 1142 and 1143, so 1144 is the
    // first hidden one.
    for (Int32 id = 1141; id <= 1172; ++id)
        EXPECT_EQ(d->HostIsHidden(DescID(id)), id > 1143) << id;

    // Without a gradient there is no description.
    gradient->GetDataInstance()->RemoveData(1131);
    AutoAlloc<Description> none;
    EXPECT_FALSE(gradient->GetDescription(none, DESCFLAGS_DESC_0));
}

// Each preset replaces the wave below the gradient: pressed twice, one wave with one
// transform; the second preset adds a spherical projection.
TEST_F(GradientTest, PresetsBuildOneSawWave)
{
    // The order matters: 3001 twice shows that a repeated press does not pile up waves, and 3002
    // after it that one preset replaces the other.
    for (Int32 preset : {3001, 3001, 3002})
    {
        SCOPED_TRACE(preset);
        session->pressDescriptionButton(gradient, preset);
        const std::vector<GeListNode*> below = children(gradient);
        ASSERT_EQ(below.size(), 1u);
        auto* wave = static_cast<BaseList2D*>(below[0]);
        EXPECT_EQ(wave->GetType(), ID_SINE_WAVE_TEXTURE);
        EXPECT_EQ(gradient->GetDataInstance()->GetLink(1130, doc), wave);
        EXPECT_EQ(wave->GetDataInstance()->GetInt32(1261), 2) << "a saw wave";
        BaseList2D* transform = wave->GetDataInstance()->GetLink(1262, doc);
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->GetType(), ID_TRANSFORM);
        EXPECT_EQ(transform->GetDataInstance()->GetFloat(1269), 1.0);
        BaseList2D* projection = wave->GetDataInstance()->GetLink(1263, doc);
        // The wave's children are the transform and, for 3002 only, the projection.
        EXPECT_EQ(children(wave).size(), preset == 3002 ? 2u : 1u);
        if (preset == 3001)
        {
            EXPECT_EQ(projection, nullptr);
            // Preset 3001 leaves the rotation at 0, while 3002 sets it to 90.
            EXPECT_EQ(transform->GetDataInstance()->GetFloat(1267), 0.0);
            continue;
        }
        ASSERT_NE(projection, nullptr);
        EXPECT_EQ(projection->GetDataInstance()->GetInt32(1360), 4);
        EXPECT_EQ(projection->GetDataInstance()->GetFloat(1372), 1.0);
        EXPECT_EQ(projection->GetDataInstance()->GetFloat(1373), 1.0);
        EXPECT_EQ(transform->GetDataInstance()->GetFloat(1267), 90.0);
    }
    EXPECT_FALSE(gradient->Message(MSG_DESCRIPTION_COMMAND, nullptr));
}

} // namespace plugintest

// Compiled for R17 (test_plugin) and R15 (test_plugin_R15): the standard material reflects
// through its first reflectance layer on R17 and through the reflection and specular channels
// on R15, and each release has its own golden dump.
#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "materials/GraphDump.h"
#include "materials/MaterialTestSupport.h"
#include "settings/Settings.h"

namespace plugintest {

#if HOST_RELEASE >= 16
constexpr const char* kRelease = "R17";
#else
constexpr const char* kRelease = "R15";
#endif

class HostMaterialsTest : public MaterialEngineTest
{
protected:
    Material* standard(const char* name, std::initializer_list<Int32> channels)
    {
        Material* m = Material::Alloc();
        m->SetName(String(name));
        doc->InsertMaterial(m);
        for (Int32 c : channels)
            m->SetChannelState(c, true);
        return m;
    }
    BaseMaterial* other(Int32 type, const std::function<void(BaseContainer&)>& values) { return addMaterial(type, "Other", values); }
    static BaseShader* floatShader(BaseList2D* owner, Int32 linkId, Float value)
    {
        return addShader(owner, linkId, ID_FLOAT_TEXTURE, [value](BaseContainer& bc) { bc.SetFloat(FLOATTEXTURE_VALUE, value); });
    }
};

// Colour, luminance, transparency of refraction 1.5 (a specular node), bump, displacement and
// the reflection of the release: R17's first layer, R15's specular channel. Colours come in as sRGB and reach the engine linear.
TEST_F(HostMaterialsTest, AStandardMaterialConvertsChannelByChannel)
{
    Material* m = standard("Standard", {CHANNEL_COLOR, CHANNEL_LUMINANCE, CHANNEL_TRANSPARENCY, CHANNEL_BUMP, CHANNEL_DISPLACEMENT, CHANNEL_REFLECTION});
    BaseContainer& bc = *m->GetDataInstance();
    bc.SetVector(2100, Vector64(0.5));
    bc.SetVector(2300, Vector64(1.0, 0.5, 0.0));
    bc.SetFloat(2301, 2.0);
    bc.SetVector(2400, Vector64(0.8));
    bc.SetFloat(1005, 1.5);
    bc.SetFloat(1009, 0.4);
    floatShader(m, 8006, 0.3);
    floatShader(m, 8009, 0.2);
#if HOST_RELEASE >= 16
    const Int32 layer = m->AddReflectionLayer()->GetDataID();
    bc.SetVector(layer + 65, Vector64(0.5));
    bc.SetFloat(layer + 66, 0.5);
    bc.SetFloat(layer + 32, 0.2);
#else
    // Without the reflection channel the specular channel makes a grey of its width.
    m->SetChannelState(CHANNEL_REFLECTION, false);
    m->SetChannelState(CHANNEL_SPECULAR, true);
    bc.SetFloat(1016, 0.4);
    bc.SetFloat(1017, 0.8);
#endif
    shdTextSize.store(128);
    MatLink* l = converted(m);
    EXPECT_EQ(l->nodeType, NT_MAT_SPECULAR);
    EXPECT_FLOAT_EQ(l->materialNode->getPinFloat(P_INDEX), 1.5f);
    expectGolden(std::string("standard_") + kRelease, graphDump(l->outputNode));

    // Colour and luminance alone make a diffuse node with its emission; with the document's
    // linear profile the colour arrives as given.
    doc->GetDataInstance()->SetInt32(DOCUMENT_COLORPROFILE, 1);
    manager->setDocs(doc, doc);
    Material* lit = standard("Lit", {CHANNEL_COLOR, CHANNEL_LUMINANCE});
    lit->GetDataInstance()->SetVector(2100, Vector64(0.5));
    lit->GetDataInstance()->SetFloat(2301, 3.0);
    MatLink* ll = converted(lit);
    ASSERT_EQ(ll->nodeType, NT_MAT_DIFFUSE);
    EXPECT_FLOAT_EQ(ll->materialNode->connectedNode(P_DIFFUSE)->getFloat3(A_VALUE).x, 0.5f);
    Zizuza::ApiNode* emission = ll->materialNode->connectedNode(P_EMISSION);
    ASSERT_NE(emission, nullptr);
    EXPECT_EQ(emission->type(), NT_EMIS_TEXTURE);
    EXPECT_FLOAT_EQ(emission->getPinFloat(P_POWER), 3.0f);
}

// The levels of detail of a displacement by the bake size.
TEST(DisplacementLevel, HalvesOfTheBakeSize)
{
    const std::pair<Int32, Int32> cases[] = {{128, 7}, {100, 6}, {1, 0}, {0, 0}, {4096, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(displacementLevelOfDetail(c.first), c.second) << c.first;
}

// Another renderer's materials: 1020295 converts its layers, 1022115 only its kind; the hair
// material takes its gradient's first colour.
TEST_F(HostMaterialsTest, OtherRenderersAndHairMaterials)
{
    BaseMaterial* layered = other(1020295, [](BaseContainer& bc) {
        bc.SetBool(2000, true);
        bc.SetVector(3000, Vector64(0.2, 0.3, 0.4));
        bc.SetFloat(3001, 0.5);
        bc.SetBool(2005, true);
        bc.SetVector(3601, Vector64(1.0));
        bc.SetFloat(3602, 0.8);
        bc.SetFloat(3603, 0.5);
        bc.SetFloat(3611, 0.75);
    });
    MatLink* l = converted(layered);
    ASSERT_EQ(l->nodeType, NT_MAT_GLOSSY);
    EXPECT_FLOAT_EQ(l->materialNode->getPinFloat(P_INDEX), 1.6f) << "2005 without 3618";
    expectGolden("other_1020295", graphDump(l->outputNode));
    expectGolden("other_1022115", graphDump(converted(other(1022115, [](BaseContainer& bc) { bc.SetBool(2003, true); }))->outputNode));

    BaseMaterial* hair = BaseMaterial::Alloc(Mhair);
    doc->InsertMaterial(hair);
    Gradient gradient;
    GradientKnot first, second;
    first.col = Vector64(0.6, 0.3, 0.1);
    second.col = Vector64(0.0, 0.0, 1.0);
    second.pos = 1.0;
    gradient.InsertKnot(first);
    gradient.InsertKnot(second);
    hair->GetDataInstance()->SetData(3139, GeData(CUSTOMDATATYPE_GRADIENT, gradient));
    expectGolden("hair", graphDump(converted(hair)->outputNode));
}

} // namespace plugintest

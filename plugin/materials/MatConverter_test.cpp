/*
 * Drives the material conversions in both directions on the document, engine graph and manager
 * that the base fixture supplies. Host materials go in through the Material Convert command, which
 * works on the selection, and the results are read from status lines, texture tags and containers.
 * Engine graphs are wired node by node and handed straight to a MatConverter, after which a test
 * follows the links from the returned material or shader. Each test makes doc the active document
 * before it converts, since texture tags are replaced in the active document.
 */
#include "materials/MatConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/MaterialHousekeeping.h"
#include "core/PluginIds.h"
#include "materials/MaterialTestSupport.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

class MatConverterTest : public MaterialEngineTest
{
protected:
    // Compares whole lines, not parts of them, so a test can demand that a message came exactly
    // once.
    int statusCount(const std::string& line) const
    {
        const auto& lines = RVLLIVE->statusLines;
        return int(std::count_if(lines.begin(), lines.end(), [&](const String& l) { return l.GetStdString() == line; }));
    }
    // The node is created inside graph. The tests hold it as a plain pointer and destroy none
    // themselves.
    static Zizuza::ApiNode* make(Zizuza::NodeType type, Zizuza::ApiNodeGraph& graph)
    {
        return Zizuza::ApiNode::create(type, graph, true);
    }
};

// Material Convert: the selected standard materials become plug-in materials, the selected
// plug-in material is left alone, and every texture tag of an old material takes its new one.
TEST_F(MatConverterTest, SelectedMaterialsBecomePluginMaterialsAndTagsFollow)
{
    // Brick and Wood will be selected and converted. Shelf carries the two cases that must not
    // change: Plain, which is never selected, and Own, which is selected but already has the
    // plug-in's type.
    SceneBuilder scene(doc);
    scene.material("Brick").material("Wood").material("Plain").material("Own", ID_ZIZUZA_MATERIAL);
    scene.box("Wall", Vector64(1)).tag(texture("Brick")).box("Floor", Vector64(1)).tag(texture("Wood")).box("Shelf", Vector64(1))
        .tag(texture("Plain")).tag(texture("Own"));
    SetActiveDocument(doc);
    // Returns the first match only. After the command an old and a new material share the name
    // Brick, so brick is fetched before it runs; Plain and Own stay unique and can be looked up
    // afterwards.
    auto named = [&](const char* name) {
        for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
            if (m->GetName() == String(name))
                return m;
        return static_cast<BaseMaterial*>(nullptr);
    };
    BaseMaterial* brick = named("Brick");
    static_cast<Material*>(brick)->SetChannelState(CHANNEL_COLOR, true);
    // White times 0.5 leaves 0.5 in each component, so the factor alone decides the value expected
    // at the end.
    brick->GetDataInstance()->SetVector(2100, Vector64(1.0));
    brick->GetDataInstance()->SetFloat(2101, 0.5);
    // SELECTION_NEW drops whatever was selected before; the two SELECTION_ADD calls then extend
    // the selection.
    doc->SetActiveMaterial(brick, SELECTION_NEW);
    doc->SetActiveMaterial(named("Wood"), SELECTION_ADD);
    doc->SetActiveMaterial(named("Own"), SELECTION_ADD);

    // A baked texture of the live render, which the conversion must leave where it is.
    const std::filesystem::path baked = std::filesystem::path(GeGetC4DPath(C4D_PATH_STARTUPWRITE).GetString().GetStdString()) / "tex" / "tmp" / "baked.png";
    std::filesystem::create_directories(baked.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the command runs.
    std::ofstream(baked) << "baked";

    CallCommand(ID_MATERIAL_CONVERT, 0);
    EXPECT_TRUE(std::filesystem::exists(baked));
    EXPECT_EQ(statusCount("Material convert is started..."), 1);
    EXPECT_EQ(statusCount("Converted oldmat:Brick ->>  newmat:Brick"), 1);
    EXPECT_EQ(statusCount("Converted oldmat:Wood ->>  newmat:Wood"), 1);
    // A tag whose material is not among the converted ones is reported with -1 and keeps its
    // material, as the two Shelf checks below confirm.
    EXPECT_EQ(statusCount("oldmat tag:Plain  replace tag: -1"), 1);
    EXPECT_EQ(statusCount("oldmat tag:Own  replace tag: -1"), 1);
    // Walks index steps along the object's tag chain. The cast to TextureTag holds because it is
    // asked only for places where the scene put texture tags.
    auto tagMaterial = [&](const char* object, Int32 index) {
        BaseTag* tag = scene.objectNamed(object)->GetFirstTag();
        for (Int32 i = 0; i < index; ++i)
            tag = tag->GetNext();
        return static_cast<TextureTag*>(tag)->GetMaterial();
    };
    BaseMaterial* newBrick = tagMaterial("Wall", 0);
    ASSERT_NE(newBrick, brick);
    EXPECT_EQ(newBrick->GetType(), ID_ZIZUZA_MATERIAL);
    EXPECT_EQ(tagMaterial("Floor", 0)->GetType(), ID_ZIZUZA_MATERIAL);
    EXPECT_EQ(tagMaterial("Shelf", 0), named("Plain"));
    EXPECT_EQ(tagMaterial("Shelf", 1), named("Own"));
    // TC(0.5) x 0.5: the brightness applies before and after the sRGB to linear step.
    const Float expected = TransformColor(Vector64(0.5), COLORSPACETRANSFORMATION_SRGB_TO_LINEAR).x * 0.5;
    // By numbers: 1.0 times 0.5 is 0.5, which is about 0.214 in linear light, and times 0.5 again
    // about 0.107.
    EXPECT_NEAR(newBrick->GetDataInstance()->GetVector(2515).x, expected, 1e-9);
    EXPECT_TRUE(c4dmatIsValid(doc, brick)) << "the old materials stay";
}

// Material Convert on V-Ray materials: the advanced material's diffuse, its first reflection
// layer or else its second, each colour times its multiplier; any other V-Ray material becomes
// a light grey diffuse.
TEST_F(MatConverterTest, VrayMaterialsBecomePluginMaterialsFromTheirLayers)
{
    SceneBuilder scene(doc);
    BaseContainer glossy;
    glossy.SetBool(VRAY_DIFFUSE_ON, true);
    glossy.SetVector(VRAY_DIFFUSE_COLOR, Vector64(0.2, 0.4, 0.6));
    glossy.SetFloat(VRAY_DIFFUSE_AMOUNT, 0.5);
    glossy.SetFloat(VRAY_DIFFUSE_MIX, 0.75);
    glossy.SetBool(VRAY_SPECULAR_ON, true);
    glossy.SetVector(VRAY_SPECULAR_COLOR, Vector64(1.0, 0.5, 0.25));
    glossy.SetFloat(VRAY_SPECULAR_AMOUNT, 0.8);
    glossy.SetFloat(VRAY_SPECULAR_MIX, 0.3);
    glossy.SetFloat(VRAY_SPECULAR_GLOSSINESS, 0.7);
    glossy.SetFloat(VRAY_SPECULAR_GLOSSINESS_MIX, 0.9);
    glossy.SetBool(VRAY_SPECULAR_FRESNEL_ON, true);
    glossy.SetFloat(VRAY_SPECULAR_FRESNEL_INDEX, 1.45);
    BaseContainer mirror;
    mirror.SetBool(VRAY_REFLECTION_ON, true);
    mirror.SetVector(VRAY_REFLECTION_COLOR, Vector64(0.5, 0.25, 0.125));
    mirror.SetFloat(VRAY_REFLECTION_AMOUNT, 2.0);
    mirror.SetFloat(VRAY_REFLECTION_MIX, 0.4);
    // The second layer is not read while the first is on.
    mirror.SetBool(VRAY_SPECULAR_ON, true);
    mirror.SetFloat(VRAY_SPECULAR_FRESNEL_INDEX, 1.45);
    // Glossy and Mirror share one type and differ only in their layers. Bridge has another type
    // and no settings, so its grey can come only from the type.
    scene.material("Glossy", 1020295, glossy).material("Mirror", 1020295, mirror).material("Bridge", 1022115);
    SetActiveDocument(doc);
    std::vector<BaseMaterial*> sources;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        if (m->GetType() != ID_ZIZUZA_MATERIAL)
            sources.push_back(m);
    // The scene must hold exactly these three host materials; the check also guards the indexing
    // of sources below.
    ASSERT_EQ(sources.size(), 3u);
    doc->SetActiveMaterial(sources[0], SELECTION_NEW);
    for (size_t i = 1; i < sources.size(); ++i)
        doc->SetActiveMaterial(sources[i], SELECTION_ADD);

    CallCommand(ID_MATERIAL_CONVERT, 0);
    // Filters by type as well as name, because the old materials stay in the document under the
    // same names. Null means that no plug-in material of that name was made.
    const auto made = [&](const std::string& name) -> const BaseContainer* {
        for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
            if (m->GetType() == ID_ZIZUZA_MATERIAL && m->GetName().GetStdString().find(name) != std::string::npos)
                return m->GetDataInstance();
        return nullptr;
    };
    const auto expectNear = [](const Vector64& got, const Vector64& want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 1e-9) << what;
        EXPECT_NEAR(got.y, want.y, 1e-9) << what;
        EXPECT_NEAR(got.z, want.z, 1e-9) << what;
    };
    for (const char* name : {"Glossy", "Mirror", "Bridge"})
        EXPECT_EQ(statusCount(std::string("Converted oldmat:") + name + " ->>  newmat:" + name), 1) << name;

    const BaseContainer* g = made("Glossy");
    ASSERT_NE(g, nullptr);
    // (0.2, 0.4, 0.6) times 0.5 gives (0.1, 0.2, 0.3), with no sRGB to linear step in between,
    // unlike the standard material's colour in the test above.
    expectNear(g->GetVector(ZMAT_DIFFUSE_COLOR), Vector64(0.1, 0.2, 0.3), "diffuse colour times its multiplier");
    EXPECT_NEAR(g->GetFloat(ZMAT_DIFFUSE_MIX), 0.75, 1e-9);
    // Glossy never switches its reflection layer on, so the specular layer is used: (1.0, 0.5,
    // 0.25) times 0.8.
    expectNear(g->GetVector(ZMAT_SPECULAR_COLOR), Vector64(0.8, 0.4, 0.2), "second layer's colour times its multiplier");
    EXPECT_NEAR(g->GetFloat(ZMAT_SPECULAR_MIX), 0.3, 1e-9);
    EXPECT_NEAR(g->GetFloat(ZMAT_ROUGHNESS_FLOAT), 0.3, 1e-9) << "one less the glossiness";
    EXPECT_NEAR(g->GetFloat(ZMAT_ROUGHNESS_MIX), 0.9, 1e-9);
    EXPECT_NEAR(g->GetFloat(ZMAT_INDEX), 1.45, 1e-9) << "the Fresnel index";

    const BaseContainer* m = made("Mirror");
    ASSERT_NE(m, nullptr);
    // A multiplier above 1 is applied too: (0.5, 0.25, 0.125) times 2.0. The largest component
    // only just reaches 1.0, so this says nothing about clamping.
    expectNear(m->GetVector(ZMAT_SPECULAR_COLOR), Vector64(1.0, 0.5, 0.25), "first layer's colour times its multiplier");
    EXPECT_NEAR(m->GetFloat(ZMAT_SPECULAR_MIX), 0.4, 1e-9);
    // Mirror sets neither a glossiness nor an index for its first layer, so this 0.0 and the 1.0
    // below are what the conversion falls back on.
    EXPECT_NEAR(m->GetFloat(ZMAT_ROUGHNESS_FLOAT), 0.0, 1e-9);
    EXPECT_NEAR(m->GetFloat(ZMAT_INDEX), 1.0, 1e-9) << "the first layer's index, not the second's";

    const BaseContainer* b = made("Bridge");
    ASSERT_NE(b, nullptr);
    expectNear(b->GetVector(ZMAT_DIFFUSE_COLOR), Vector64(0.9, 0.9, 0.9), "another V-Ray material");
}

// A material taken to the engine and back keeps what its slots held.
TEST_F(MatConverterTest, AMaterialTakenToTheEngineAndBackKeepsItsSlots)
{
    SetActiveDocument(doc);
    // A reference to the live container: the settings below go straight into the material, and the
    // same container later supplies the expected values.
    BaseContainer& bc = *material->GetDataInstance();
    bc.SetInt32(2509, 2511);
    bc.SetVector(2515, Vector64(0.3, 0.5, 0.7));
    bc.SetVector(2522, Vector64(0.25, 0.25, 0.5));
    bc.SetFloat(2532, 0.35);
    bc.SetFloat(2547, 0.8);
    bc.SetFloat(2551, 1.7);
    bc.SetFloat(2538, 1.6);
    bc.SetBool(2559, false);
    // The order matters: the link with its engine node is made first, then filled from the
    // material's container, and only after that is outputNode converted back.
    MatLink* l = manager->createApiMaterialWithLink(material);
    manager->convertC4dMaterialToZizuza(material, l);
    MatConverter converter;
    BaseMaterial* back = converter.createC4DmatFromApiNode(l->outputNode, String());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), String("Converted"));
    const BaseContainer& r = *back->GetDataInstance();
    EXPECT_EQ(r.GetInt32(2509), 2511);
    for (Int32 id : {2515, 2522})
    {
        // The tolerance is wider than in the host-only tests because the values pass through the
        // engine's floats: 0.3 stored as a float is off by about 1e-8.
        const Vector64 d = r.GetVector(id) - bc.GetVector(id);
        EXPECT_LT(d.GetLength(), 1e-6) << id;
    }
    for (Int32 id : {2532, 2547, 2551, 2538})
        EXPECT_NEAR(r.GetFloat(id), bc.GetFloat(id), 1e-6) << id;
    EXPECT_FALSE(r.GetBool(2559));
    EXPECT_EQ(back->GetFirstShader(), nullptr) << "plain values need no shader";
}

// A slot takes plain values straight: a float of 0 also blackens the colour; a mix of a float
// amount and a colour keeps its second texture as a shader.
TEST_F(MatConverterTest, SlotsTakeValuesStraight)
{
    SetActiveDocument(doc);
    Zizuza::ApiNodeGraph& graph = *root;
    MatConverter converter;
    String text;
    BaseContainer& bc = *material->GetDataInstance();
    // Starts from white, so that the black written by the zero float below can be seen.
    bc.SetVector(2515, Vector64(1.0));

    Zizuza::ApiNode* zero = make(NT_TEX_FLOAT, graph);
    zero->set(A_VALUE, 0.0f, true);
    // The ids are passed in the order float, colour, mix, link. A result of 1 means the slot has
    // dealt with the input.
    EXPECT_EQ(converter.convertSlot(material, text, zero, 2518, 2515, 2519, 2517), 1);
    // The default of -1.0 tells a 0 that was written from an entry that is missing.
    EXPECT_EQ(bc.GetFloat(2518, -1.0), 0.0);
    EXPECT_EQ(bc.GetVector(2515), Vector64());

    Zizuza::ApiNode* mix = make(NT_TEX_MIX, graph);
    Zizuza::ApiNode* amount = make(NT_TEX_FLOAT, graph);
    amount->set(A_VALUE, 0.3f, true);
    Zizuza::ApiNode* colour = make(NT_TEX_RGB, graph);
    colour->set(A_VALUE, Zizuza::Vec3<float>::make(0.2f, 0.4f, 0.6f), true);
    Zizuza::ApiNode* image = make(NT_TEX_IMAGE, graph);
    image->set(A_FILENAME, "/textures/bricks.png", false);
    // Each input of the mix has its own target: the amount goes to 2519, the plain colour to 2515,
    // and the image, which has no plain value, becomes a shader linked at 2517.
    mix->connectTo(P_AMOUNT, amount, true, false);
    mix->connectTo(P_TEXTURE1, colour, true, false);
    mix->connectTo(P_TEXTURE2, image, true, false);
    EXPECT_EQ(converter.convertSlot(material, text, mix, 2518, 2515, 2519, 2517), 1);
    EXPECT_NEAR(bc.GetFloat(2519), 0.3, 1e-6);
    EXPECT_NEAR(bc.GetVector(2515).y, 0.4, 1e-6);
    BaseList2D* linked = bc.GetLink(2517, doc);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->GetType(), ID_IMAGE_TEXTURE);
    EXPECT_EQ(linked->GetDataInstance()->GetString(IMAGETEXTURE_FILE).GetStdString(), "/textures/bricks.png") << "an unsaved document keeps the path";
    EXPECT_EQ(converter.convertSlot(material, text, image, 2518, 2515, 2519, 2517), 0) << "an image is for the caller";
}

// Engine graphs may lead back into themselves (a loaded package can hold such a graph): the
// conversion cuts the way back and keeps the rest.
TEST_F(MatConverterTest, GraphsThatLeadBackIntoThemselvesAreCut)
{
    SetActiveDocument(doc);
    // Two separate loops are built: multiply and invert feed each other among the textures, and
    // outer and inner among the materials. The diffuse material hangs on the outer mix, so one
    // conversion meets both.
    Zizuza::ApiNode* diffuse = make(NT_MAT_DIFFUSE, *root);
    diffuse->setName("Looped");
    Zizuza::ApiNode* multiply = make(NT_TEX_MULTIPLY, *root);
    Zizuza::ApiNode* invert = make(NT_TEX_INVERT, *root);
    multiply->connectTo(P_TEXTURE1, invert, true, false);
    invert->connectTo(P_TEXTURE, multiply, true, false);
    diffuse->connectTo(P_DIFFUSE, multiply, true, false);
    Zizuza::ApiNode* outer = make(NT_MAT_MIX, *root);
    Zizuza::ApiNode* inner = make(NT_MAT_MIX, *root);
    outer->connectTo(P_MATERIAL1, inner, true, false);
    outer->connectTo(P_MATERIAL2, diffuse, true, false);
    inner->connectTo(P_MATERIAL1, outer, true, false);
    // Without this the test could pass for the wrong reason: an engine that refused the connection
    // would leave nothing to cut.
    ASSERT_EQ(inner->connectedNode(P_MATERIAL1), outer) << "the engine keeps the loop";

    MatConverter converter;
    BaseMaterial* mix = converter.createC4DmatFromApiNode(outer, String());
    ASSERT_NE(mix, nullptr);
    const BaseContainer& m = *mix->GetDataInstance();
    auto* innerMix = static_cast<BaseMaterial*>(m.GetLink(1271, doc));
    ASSERT_NE(innerMix, nullptr);
    EXPECT_EQ(innerMix->GetType(), ID_ZIZUZA_MIX_MATERIAL);
    // The cut falls on the link that returns to a node still being converted, so inner itself is
    // made and only its first slot stays empty.
    EXPECT_EQ(innerMix->GetDataInstance()->GetLink(1271, doc), nullptr) << "the way back to the outer mix";
    auto* looped = static_cast<BaseMaterial*>(m.GetLink(1272, doc));
    ASSERT_NE(looped, nullptr);
    BaseList2D* product = looped->GetDataInstance()->GetLink(2517, doc);
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->GetType(), ID_MULTIPLY_TEXTURE);
    BaseList2D* inverted = product->GetDataInstance()->GetLink(1140, doc);
    ASSERT_NE(inverted, nullptr);
    EXPECT_EQ(inverted->GetType(), ID_INVERT_TEXTURE);
    EXPECT_EQ(inverted->GetDataInstance()->GetLink(1110, doc), nullptr) << "the way back to the product";
}

// Texture nodes that feed both inputs of the node above them, level by level: each is converted
// anew for every way it is reached (a shader has one place in the tree), so what is made stops
// at the budget instead of doubling per level.
TEST_F(MatConverterTest, SharedNodesMakeABoundedNumberOfShaders)
{
    SetActiveDocument(doc);
    Zizuza::ApiNode* below = make(NT_TEX_FLOAT, *root);
    // Each level doubles the ways down, so these 30 products reach the one float node by 2^30
    // paths, over a thousand million, though the graph holds only 31 texture nodes.
    for (int level = 0; level < 30; ++level)
    {
        Zizuza::ApiNode* product = make(NT_TEX_MULTIPLY, *root);
        product->connectTo(P_TEXTURE1, below, true, false);
        product->connectTo(P_TEXTURE2, below, true, false);
        below = product;
    }
    Zizuza::ApiNode* diffuse = make(NT_MAT_DIFFUSE, *root);
    diffuse->connectTo(P_DIFFUSE, below, true, false);
    MatConverter converter;
    // This local hides the fixture's member of the same name for the rest of the test.
    BaseMaterial* material = converter.createC4DmatFromApiNode(diffuse, String());
    ASSERT_NE(material, nullptr);
    int shaders = 0;
    // Walks only the material's direct list and never goes down into a shader, so the exact count
    // below also requires the shaders to be siblings there, however deep their links run.
    for (BaseShader* s = material->GetFirstShader(); s != nullptr; s = s->GetNext())
        ++shaders;
    EXPECT_EQ(shaders + 1, 4096) << "the material and its shaders share one budget";
    // The limit is met on many branches, yet the message may appear only once.
    EXPECT_EQ(consoleCount("The engine material makes more than 4096 materials and shaders; the rest is left out"), 1);
    EXPECT_NE(material->GetDataInstance()->GetLink(2517, doc), nullptr) << "what was made stays linked";
}

// A 2D transform and a gradient with a knot that has no colour.
TEST_F(MatConverterTest, TransformsAndGradients)
{
    SetActiveDocument(doc);
    Zizuza::ApiNode* transform = make(NT_TRANSFORM_2D, *root);
    transform->setPinValue(P_ROTATION, 30.0f, true);
    transform->setPinValue(P_SCALE, Zizuza::Vec2<float>::make(2.0f, 3.0f), true);
    transform->setPinValue(P_TRANSLATION, Zizuza::Vec2<float>::make(0.5f, 0.25f), true);
    MatConverter converter;
    // With a null target and a value id of 0 there is no slot to link into; the shader is judged
    // by the return value alone.
    BaseShader* shader = converter.apiNodeToZizuzaNodes(material, nullptr, transform, 0);
    ASSERT_NE(shader, nullptr);
    const BaseContainer& t = *shader->GetDataInstance();
    EXPECT_EQ(t.GetInt32(1264), 0);
    // Nine consecutive entries from 1266 on, in threes: the single angle lands third in its group,
    // and the 2D scale and translation are filled up with 1 and 0.
    const Float expected[9] = {0, 0, 30, 2, 3, 1, 0.5, 0.25, 0};
    for (Int32 i = 0; i < 9; ++i)
        EXPECT_NEAR(t.GetFloat(1266 + i), expected[i], 1e-6) << 1266 + i;

    Zizuza::ApiNode* gradient = make(NT_TEX_GRADIENT, *root);
    gradient->set(A_NUM_CONTROLPOINTS, 3, true);
    // Dynamic pins are numbered after the static ones, two for each control point: the position at
    // an even offset from base, the colour at the odd one after it. The third point thus has its
    // position at base + 4 and its colour at base + 5.
    const unsigned base = unsigned(gradient->staticPinCount());
    ASSERT_EQ(gradient->dynPinCount(), 6u);
    Zizuza::ApiNode* red = make(NT_TEX_RGB, *root);
    red->set(A_VALUE, Zizuza::Vec3<float>::make(1.0f, 0.0f, 0.0f), true);
    gradient->connectToIx(base + 1, red, true, false);
    // Disconnects the second point's colour, which makes it the knot without one.
    gradient->connectToIx(base + 3, nullptr, true, false);
    gradient->connectToIx(base + 5, make(NT_TEX_FLOAT, *root), true, false);
    gradient->setPinValueIx(base + 4, 0.75f, true);
    BaseShader* g = converter.apiNodeToZizuzaNodes(material, nullptr, gradient, 0);
    ASSERT_NE(g, nullptr);
    const auto* knots = static_cast<const Gradient*>(g->GetDataInstance()->GetCustomDataType(1131, CUSTOMDATATYPE_GRADIENT));
    ASSERT_NE(knots, nullptr);
    // Three control points give two knots, since the one without a colour is dropped.
    EXPECT_EQ(knots->GetKnotCount(), 2);
    EXPECT_NE(g->GetDataInstance()->GetLink(1141, doc), nullptr);
    // The links keep the numbering of the control points: the dropped second point leaves a gap at
    // 1142, and the third stays at 1143 instead of moving up.
    EXPECT_EQ(g->GetDataInstance()->GetLink(1142, doc), nullptr);
    EXPECT_NE(g->GetDataInstance()->GetLink(1143, doc), nullptr);
    EXPECT_EQ(g->GetDataInstance()->GetInt32(1138), 1);
}

} // namespace plugintest

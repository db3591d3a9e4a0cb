#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "materials/GraphDump.h"
#include "materials/MaterialTestSupport.h"

namespace plugintest {

// Host materials converted by the scene manager into material graphs of their own.
class MaterialNodesTest : public MaterialEngineTest
{
};

// The engine type of every kind of host material.
TEST_F(MaterialNodesTest, EachHostMaterialGetsTheEngineTypeItNeeds)
{
    auto standard = [&](std::initializer_list<Int32> channels, Float refraction) {
        auto* m = static_cast<Material*>(addMaterial(Mmaterial, "standard"));
        for (Int32 c : channels)
            m->SetChannelState(c, true);
        m->GetDataInstance()->SetFloat(1005, refraction);
        return static_cast<BaseMaterial*>(m);
    };
    auto kind = [&](Int32 k) { return addMaterial(ID_ZIZUZA_MATERIAL, "main", [k](BaseContainer& bc) { bc.SetInt32(2509, k); }); };
    auto vray = [&](Int32 type, std::initializer_list<Int32> flags) {
        return addMaterial(type, "vray", [flags](BaseContainer& bc) {
            for (Int32 f : flags)
                bc.SetBool(f, true);
        });
    };
    struct Case
    {
        const char* what;
        BaseMaterial* material;
        Zizuza::NodeType type;
    };
    const Case cases[] = {
        {"main diffuse", kind(2510), NT_MAT_DIFFUSE},
        {"main glossy", kind(2511), NT_MAT_GLOSSY},
        {"main specular", kind(2513), NT_MAT_SPECULAR},
        {"main 2512", kind(2512), NT_MAT_DIFFUSE},
        {"mix", addMaterial(ID_ZIZUZA_MIX_MATERIAL, "mix"), NT_MAT_MIX},
        {"portal", addMaterial(ID_ZIZUZA_PORTAL_MATERIAL, "portal"), NT_MAT_PORTAL},
        {"hair", addMaterial(Mhair, "hair"), NT_MAT_GLOSSY},
        {"transparency, refraction 1.0", standard({CHANNEL_TRANSPARENCY}, 1.0), NT_MAT_DIFFUSE},
        {"transparency, refraction 1.0001", standard({CHANNEL_TRANSPARENCY}, 1.0001), NT_MAT_SPECULAR},
        {"luminance and specular", standard({CHANNEL_LUMINANCE, CHANNEL_SPECULAR}, 1.0), NT_MAT_DIFFUSE},
        {"specular", standard({CHANNEL_SPECULAR}, 1.0), NT_MAT_GLOSSY},
        {"reflection", standard({CHANNEL_REFLECTION}, 1.0), NT_MAT_GLOSSY},
        {"no channel", standard({}, 1.0), NT_MAT_DIFFUSE},
        {"vray reflection layer", vray(1020295, {2003}), NT_MAT_GLOSSY},
        {"vray 2011", vray(1022116, {2011}), NT_MAT_GLOSSY},
        {"vray 2002 and 2000", vray(1022115, {2002, 2000}), NT_MAT_SPECULAR},
        {"vray 2002 alone", vray(1022115, {2002}), NT_MAT_DIFFUSE},
        {"vray 1024192", vray(1024192, {2003}), NT_MAT_DIFFUSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaterialNodes::neededZizuzaType(c.material), c.type) << c.what;
}

// The plug-in's main material: each input by its rule. The dump shows what feeds every pin.
TEST_F(MaterialNodesTest, AMainMaterialConvertsInputByInput)
{
    BaseMaterial* m = addMaterial(ID_ZIZUZA_MATERIAL, "Main", [](BaseContainer& bc) {
        bc.SetVector(2515, Vector64(0.2, 0.4, 0.6));
        bc.SetFloat(2519, 0.999);  // a diffuse shader mixed with the colour
        bc.SetFloat(2532, 0.25);   // roughness with a shader and the mix at 0
        bc.SetFloat(2534, 0.0);
        bc.SetFloat(2556, 0.3);    // transmission: a grey
        bc.SetFloat(2541, 0.5);    // bump value without shader: nothing
        bc.SetBool(2571, false);   // opacity off: 1
        bc.SetFloat(2581, 2.0);    // rounded edges, in scene units
        bc.SetFloat(2537, 0.1);    // film width value
        bc.SetBool(2559, true);
    });
    addShader(m, 2517, ID_FLOAT_TEXTURE, [](BaseContainer& bc) { bc.SetFloat(FLOATTEXTURE_VALUE, 0.7); });
    addShader(m, 2533, ID_FLOAT_TEXTURE, [](BaseContainer& bc) { bc.SetFloat(FLOATTEXTURE_VALUE, 0.6); });
    MatLink* l = converted(m);
    ASSERT_NE(l->materialNode, nullptr);
    EXPECT_EQ(l->ready, 1);
    EXPECT_EQ(l->outputNode->connectedNode(P_INPUT), l->materialNode);
    EXPECT_STREQ(l->graph->name(), "Main");
    EXPECT_EQ(l->materialNode->connectedNode(P_BUMP), nullptr);
    expectGolden("main_diffuse", graphDump(l->outputNode));

    // Exactly 1.0 connects the shader itself; matte empties the transmission even with a shader.
    m->GetDataInstance()->SetFloat(2519, 1.0);
    m->GetDataInstance()->SetBool(2558, true);
    addShader(m, 2555, ID_FLOAT_TEXTURE);
    l->prepareCheck();
    manager->convertC4dMaterialToZizuza(m, l);
    l->endCheck(false);
    EXPECT_EQ(l->materialNode->connectedNode(P_DIFFUSE)->type(), NT_TEX_FLOAT);
    EXPECT_EQ(l->materialNode->connectedNode(P_TRANSMISSION), nullptr);
}

// The glossy and specular kinds take the inputs of their own: specular, film and refraction
// indexes on the glossy node; reflection, dispersion, fake shadows and refraction alpha on the
// specular one. Switched-off inputs get their fixed values, a black colour gives way to the value.
TEST_F(MaterialNodesTest, GlossyAndSpecularKindsTakeTheirInputs)
{
    BaseMaterial* glossy = addMaterial(ID_ZIZUZA_MATERIAL, "Glossy", [](BaseContainer& bc) {
        bc.SetInt32(2509, 2511);
        bc.SetBool(2563, false);                    // diffuse off: 0
        bc.SetVector(2522, Vector64(0.5, 0.5, 0.25)); // specular colour, no shader
        bc.SetFloat(2547, 0.6);                      // opacity: black colour, the value
        bc.SetFloat(2544, 0.5);                      // normal value without shader
        bc.SetFloat(2538, 1.4);
        bc.SetFloat(2551, 1.3);
        bc.SetBool(2559, false);
    });
    expectGolden("main_glossy", graphDump(converted(glossy)->outputNode));

    BaseMaterial* specular = addMaterial(ID_ZIZUZA_MATERIAL, "Specular", [](BaseContainer& bc) {
        bc.SetInt32(2509, 2513);
        bc.SetFloat(2529, 1.0);     // the reflection shader itself
        bc.SetBool(2565, false);    // roughness off: 0
        bc.SetFloat(2551, 1.5);
        bc.SetFloat(2552, 0.02);
        bc.SetBool(2562, true);
        bc.SetBool(2583, true);
        bc.SetBool(2571, false);    // opacity off: 1
    });
    addShader(specular, 2528, ID_FLOAT_TEXTURE, [](BaseContainer& bc) { bc.SetFloat(FLOATTEXTURE_VALUE, 0.9); });
    addShader(specular, 2555, ID_RGB_SPECTRUM, [](BaseContainer& bc) { bc.SetVector(1200, Vector64(0.1, 0.2, 0.3)); });
    MatLink* l = converted(specular);
    expectGolden("main_specular", graphDump(l->outputNode));
    // Dispersion only while its switch is on.
    specular->GetDataInstance()->SetBool(2572, false);
    l->prepareCheck();
    manager->convertC4dMaterialToZizuza(specular, l);
    l->endCheck(false);
    EXPECT_FLOAT_EQ(l->materialNode->connectedNode(P_DISPERSION_COEFFICIENT_B)->getFloat3(A_VALUE).x, 0.0f);
}

// Mix and portal materials; a mix finds its components' graphs, keeps a pin whose component has
// no link yet and empties one with no component.
TEST_F(MaterialNodesTest, MixAndPortalMaterials)
{
    BaseMaterial* a = addMaterial(ID_ZIZUZA_MATERIAL, "A");
    BaseMaterial* b = addMaterial(ID_ZIZUZA_MATERIAL, "B", [](BaseContainer& bc) { bc.SetInt32(2509, 2511); });
    BaseMaterial* mix = addMaterial(ID_ZIZUZA_MIX_MATERIAL, "Mix", [&](BaseContainer& bc) {
        bc.SetFloat(1277, 0.3);
        bc.SetLink(1271, a);
        bc.SetLink(1272, b);
    });
    BaseMaterial* portal = addMaterial(ID_ZIZUZA_PORTAL_MATERIAL, "Portal");
    // Link records move as the list grows: each is looked up again after a link was added.
    converted(a);
    MatLink* lmix = manager->createApiMaterialWithLink(mix);
    MatLink* la = manager->getLink(a);
    EXPECT_EQ(lmix->graph, nullptr);
    EXPECT_EQ(lmix->outputNode, nullptr);
    Zizuza::ApiNode* untouched = lmix->materialNode->connectedNode(P_MATERIAL2);
    manager->convertC4dMaterialToZizuza(mix, lmix);
    EXPECT_EQ(lmix->materialNode->connectedNode(P_MATERIAL1), la->outputNode);
    EXPECT_EQ(lmix->materialNode->connectedNode(P_MATERIAL2), untouched) << "B has no link yet";
    MatLink* lb = converted(b);
    lmix = manager->getLink(mix);
    la = manager->getLink(a);
    manager->convertC4dMaterialToZizuza(mix, lmix);
    EXPECT_EQ(lmix->materialNode->connectedNode(P_MATERIAL2), lb->outputNode);
    expectGolden("mix", graphDump(lmix->materialNode));
    mix->GetDataInstance()->SetLink(1272, nullptr);
    manager->convertC4dMaterialToZizuza(mix, lmix);
    EXPECT_EQ(lmix->materialNode->connectedNode(P_MATERIAL2), nullptr);
    EXPECT_EQ(lmix->materialNode->connectedNode(P_MATERIAL1), la->outputNode);
    expectGolden("portal", graphDump(converted(portal)->outputNode));
}

// A kind change. A material in a graph of its own reaches the meshes through the graph's
// output, which takes the new node; a node the meshes use directly is replaced in every mesh
// pin. The old node goes either way.
TEST_F(MaterialNodesTest, AChangedKindRepointsTheMeshesAndDestroysTheOldNode)
{
    RVLLIVE->createZizuzaDefaults();
    ASSERT_NE(RVLLIVE->renderTarget, nullptr);
    Zizuza::ApiNode* group = Zizuza::ApiNode::create(NT_GEO_GROUP, *root, true);
    Zizuza::ApiNode* mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *root, true);
    RVLLIVE->renderTarget->connectTo(P_MESH, group, true, false);
    group->set(A_PIN_COUNT, 1, true);
    group->connectToIx(0, mesh, true, false);
    const char* names[] = {"a", "b", "c"};
    mesh->set(A_MATERIAL_NAMES, names, 3, true);
    ASSERT_EQ(mesh->pinCount(), 3u);

    BaseMaterial* inGraph = addMaterial(ID_ZIZUZA_MATERIAL, "InGraph");
    BaseMaterial* direct = addMaterial(ID_ZIZUZA_MATERIAL, "Direct");
    converted(inGraph);
    MatLink* l = manager->createApiMaterialInRootGraphWithLink(root, direct);
    manager->convertC4dMaterialToZizuza(direct, l);
    MatLink* g = manager->getLink(inGraph);
    const KeptNode oldDirect = l->materialNode;
    const KeptNode oldInGraph = g->materialNode;
    mesh->connectToIx(0, oldDirect, true, false);
    mesh->connectToIx(1, g->outputNode, true, false);
    mesh->connectToIx(2, oldDirect, true, false);
    ASSERT_EQ(mesh->connectedNodeIx(0), oldDirect);

    for (BaseMaterial* m : {inGraph, direct})
        m->GetDataInstance()->SetInt32(2509, 2511);
    EXPECT_FALSE(manager->materialNodes.changeMaterialType(inGraph, g)) << "the meshes use the graph's output";
    EXPECT_EQ(mesh->inputNodeIx(1), g->materialNode);
    EXPECT_TRUE(manager->materialNodes.changeMaterialType(direct, l));
    EXPECT_EQ(l->nodeType, NT_MAT_GLOSSY);
    EXPECT_EQ(mesh->connectedNodeIx(0), l->materialNode);
    EXPECT_EQ(mesh->connectedNodeIx(2), l->materialNode);
    EXPECT_EQ(l->materialNode->type(), NT_MAT_GLOSSY);
    EXPECT_FALSE(alive(oldDirect));
    EXPECT_FALSE(alive(oldInGraph));
}

} // namespace plugintest

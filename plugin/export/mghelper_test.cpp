/*
 * Checks clone colour baking from end to end: the float image makeTextureColorArray writes, the
 * scene-wide clone numbering and the bake MgManager builds on it, the copying of MoGraph data, and
 * the expansion of mix materials. The ExportEngineTest cases write into image nodes and read
 * single pixels back with pixelOf. The numbering case works on the global mgManager and resets it
 * before and after use, while the last two cases build a manager of their own.
 */
#include "export/mghelper.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "export/ExportTestSupport.h"

namespace plugintest {

namespace mgtest {

// The float RGBA pixel of the image node.
std::array<float, 4> pixelOf(Zizuza::ApiNode* image, Int32 index)
{
    const Zizuza::ApiArray<unsigned char> bytes = image->getByteArray(A_BUFFER);
    std::array<float, 4> p {};
    // Four 4-byte floats make 16 bytes a pixel, so pixel 1234 starts at byte 19744. An index past
    // the buffer, or a node without one, gives four zeros; the alpha of 1 the tests expect tells
    // such a miss from a black pixel.
    if (bytes.data != nullptr && size_t(index + 1) * 16 <= bytes.size)
        std::memcpy(p.data(), bytes.data + size_t(index) * 16, 16);
    return p;
}

} // namespace mgtest

using mgtest::pixelOf;

// 2500 clones fill 1000 x 3 pixels: clone x at row x div 1000, grey (0.7) past the last clone,
// components not above 0 written as 0; the image is read through UV set 3.
TEST_F(ExportEngineTest, CloneColoursFillOneImageAThousandWide)
{
    std::vector<Vector64> colours(2500, Vector64(0.1, 0.2, 0.3));
    // Clone 1234 lies in row 1, column 234. Its components cover a negative value, which becomes
    // 0, an ordinary one, and one above 1, which must not be clamped.
    colours[1234] = Vector64(-0.5, 0.2, 2.0);
    Zizuza::ApiNode* image = Zizuza::ApiNode::create(NT_TEX_IMAGE, *root, true);
    // Integer division gives 2 + 1 = 3 rows, which leaves pixels 2500 to 2999 for the grey fill.
    makeTextureColorArray(image, colours, 1000, 2500 / 1000 + 1, 2500);
    EXPECT_EQ(image->getInt2(A_SIZE).x, 1000);
    EXPECT_EQ(image->getInt2(A_SIZE).y, 3);
    EXPECT_EQ(image->getInt(A_TYPE), 2);
    EXPECT_EQ(image->getByteArray(A_BUFFER).size, size_t(16 * 3000));
    EXPECT_EQ(pixelOf(image, 1234), (std::array<float, 4> {0.0f, 0.2f, 2.0f, 1.0f}));
    EXPECT_EQ(pixelOf(image, 2499), (std::array<float, 4> {0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(pixelOf(image, 2500), (std::array<float, 4> {0.7f, 0.7f, 0.7f, 1.0f}));
    EXPECT_EQ(pixelOf(image, 2999), (std::array<float, 4> {0.7f, 0.7f, 0.7f, 1.0f}));
    Zizuza::ApiNode* projection = image->inputNode(P_PROJECTION);
    ASSERT_NE(projection, nullptr);
    EXPECT_EQ(projection->type(), NT_PROJ_UVW);
    EXPECT_EQ(projection->getPinInt(P_UV_SET), 3);

    // Too many pixels for the engine's sizes: nothing is written and the log says so.
    Zizuza::ApiNode* huge = Zizuza::ApiNode::create(NT_TEX_IMAGE, *root, true);
    const exporttest::ConsoleMark mark;
    // 1000 x 3000000 is 3,000,000,000 pixels, more than a signed 32-bit integer holds
    // (2,147,483,647).
    makeTextureColorArray(huge, colours, 1000, 3000000, 2500);
    EXPECT_TRUE(mark.any("Clone colour image of 1000 x 3000000 pixels cannot be made"));
    EXPECT_EQ(huge->getByteArray(A_BUFFER).size, 0u);
}

// Generators with a colouring effector register, numbered on from the clones before them; one
// without keeps no entry. The clone colour shaders of their materials get every clone's colour,
// a disabled clone black.
TEST_F(ExportEngineTest, ClonersNumberTheirClonesAcrossTheScene)
{
    SceneBuilder scene(doc);
    scene.material("Clone colours").shader(2001, Xmgcolor);
    BaseShader* cloneShader = scene.lastShader();
    scene.effector("Paint", Vector64(), Vector64(1.0), Vector64(-0.5, 0.2, 2.0));
    scene.effector("Move", Vector64(0, 5, 0));
    scene.cloner("Ten", 10, Vector64(10, 0, 0)).tag(texture("Clone colours")).begin().box("A", Vector64(1, 1, 1)).end();
    scene.cloner("Five", 5, Vector64(10, 0, 0)).begin().box("B", Vector64(1, 1, 1)).end();
    scene.cloner("Plain", 3, Vector64(10, 0, 0)).begin().box("C", Vector64(1, 1, 1)).end();
    // Paint comes second in this list, so registration has to look past Move, which colours
    // nothing. Plain lists Move alone and is the case to be refused.
    scene.linkList("Ten", ID_MG_MOTIONGENERATOR_EFFECTORLIST, {"Move", "Paint"});
    scene.linkList("Five", ID_MG_MOTIONGENERATOR_EFFECTORLIST, {"Paint"});
    scene.linkList("Plain", ID_MG_MOTIONGENERATOR_EFFECTORLIST, {"Move"});
    BaseContainer disabled;
    // Key 3 is the clone's index within Ten. The flags are set before the passes run, because
    // these build the clone data addGenerator reads.
    disabled.SetInt32(3, MOGENFLAG_CLONE_ON | MOGENFLAG_DISABLE);
    scene.objectNamed("Ten")->SetParameter(DescID(MG_CLONER_FLAGS), GeData(disabled), DESCFLAGS_SET_0);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);

    resetID();
    // generateColors reaches the colour node through the material's link, so link and node both
    // have to exist before the bake.
    MatLink* link = matManager->addLink(MatLink(scene.materialNamed("Clone colours"), nullptr, NT_MAT_DIFFUSE));
    Zizuza::ApiNode* image = matManager->convertZizuzaNodes(nullptr, P_UNKNOWN, cloneShader, link);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->type(), NT_TEX_IMAGE);

    mgManager->reset();
    mgManager->generateColors(0);
    EXPECT_EQ(image->getByteArray(A_BUFFER).size, 0u) << "no generator, no image";

    HierarchyData ten(1), five(1), plain(1);
    ten.object = scene.objectNamed("Ten");
    five.object = scene.objectNamed("Five");
    plain.object = scene.objectNamed("Plain");
    ASSERT_NE(mgManager->addGenerator(&ten), nullptr);
    ASSERT_NE(mgManager->addGenerator(&five), nullptr);
    EXPECT_EQ(mgManager->addGenerator(&plain), nullptr);
    EXPECT_EQ(plain.mgHelper, nullptr);
    // Ten's 10 and Five's 5; the 3 clones of Plain take no numbers.
    EXPECT_EQ(mgManager->cloneTotal, 15);
    ASSERT_NE(five.mgHelper, nullptr);
    std::vector<Int32> numbers;
    // The children of the cloner's cache are its clones. findCloneIndex counts within the cloner,
    // and firstClone (10 for Five, after Ten's clones) shifts that into the scene's numbering.
    for (BaseObject* clone = five.object->GetCache()->GetDown(); clone != nullptr; clone = clone->GetNext())
    {
        HierarchyData rec(1);
        rec.object = clone;
        findCloneIndex(&rec);
        numbers.push_back(rec.cloneIndex + five.mgHelper->firstClone);
    }
    EXPECT_EQ(numbers, (std::vector<Int32> {10, 11, 12, 13, 14}));
    EXPECT_EQ(mgManager->needExtraUVW(), 0) << "no clone in mesh group 0 yet";
    // Generators are registered already, so this flag alone now turns the answer.
    mgManager->extraUv = 1;
    EXPECT_EQ(mgManager->needExtraUVW(), 1);

    mgManager->generateColors(0);
    EXPECT_EQ(image->getInt2(A_SIZE).x, 1000);
    EXPECT_EQ(image->getInt2(A_SIZE).y, 1);
    EXPECT_EQ(pixelOf(image, 0), (std::array<float, 4> {0.0f, 0.2f, 2.0f, 1.0f}));
    EXPECT_EQ(pixelOf(image, 3), (std::array<float, 4> {0.0f, 0.0f, 0.0f, 1.0f})) << "both flag bits: black";
    // Pixel 12 is Five's clone 2 (10 + 2); pixel 15 is the first one past the total and shows the
    // fill.
    EXPECT_EQ(pixelOf(image, 12), (std::array<float, 4> {0.0f, 0.2f, 2.0f, 1.0f}));
    EXPECT_EQ(pixelOf(image, 15), (std::array<float, 4> {0.7f, 0.7f, 0.7f, 1.0f}));
    mgManager->reset();
    EXPECT_EQ(mgManager->cloneTotal, 0);
}

// The colours are copies: a generator's data that was handed over and freed, or rebuilt, leaves
// the entry's colours as they were read.
TEST_F(PluginTest, CloneColoursOutliveTheirMoGraphData)
{
    SceneBuilder scene(session->newDocument());
    scene.effector("Paint", Vector64(), Vector64(1.0), Vector64(0.25, 0.5, 0.75));
    scene.cloner("Cloner", 4, Vector64(1, 0, 0)).begin().box("A", Vector64(1, 1, 1)).end();
    scene.linkList("Cloner", ID_MG_MOTIONGENERATOR_EFFECTORLIST, {"Paint"});
    scene.document()->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    BaseTag* tag = scene.objectNamed("Cloner")->GetTag(Tmgmograph);
    // With this on, the tag hands its data over to the caller, who has to free it; the count
    // checked below shows that addGenerator did.
    HostSetMoDataHandOut(tag, true);
    MgManager manager;
    HierarchyData rec(1);
    rec.object = scene.objectNamed("Cloner");
    MgHelper* entry = manager.addGenerator(&rec);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(HostHandedOutMoDataCount(), 0) << "the handed-out copy was freed";
    EXPECT_EQ(entry->cloneCount, 4);
    // The effector turns red and the clone data is rebuilt after registration. A bake that went
    // back to the host would give (1, 0, 0) here.
    scene.objectNamed("Paint")->GetDataInstance()->SetVector(MG_EFFECTOR_COLOR, Vector64(1, 0, 0));
    scene.document()->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    manager.generateColors(0);
    ASSERT_EQ(manager.lastColours().size(), 4u);
    EXPECT_EQ(manager.lastColours()[2], Vector64(0.25, 0.5, 0.75));
    HostSetMoDataHandOut(tag, false);
}

// Mix materials expand into what they mix, then themselves; a mix naming itself adds nothing,
// and a mix met again on its own path (A mixes B, B mixes A) ends the expansion there.
TEST_F(PluginTest, MixMaterialsExpandWithoutLoops)
{
    // The mix material is the plugin's own type, so it must be registered before the scene can
    // create one.
    ASSERT_TRUE(registerMaterialsAndShaders());
    SceneBuilder scene(session->newDocument());
    scene.material("P").material("Q");
    const auto mix = [&](const std::string& name) {
        scene.material(name, ID_ZIZUZA_MIX_MATERIAL);
        return scene.materialNamed(name);
    };
    BaseMaterial* pair = mix("Pair");
    BaseMaterial* self = mix("Self");
    BaseMaterial* a = mix("A");
    BaseMaterial* b = mix("B");
    const auto links = [](BaseMaterial* m, BaseMaterial* first, BaseMaterial* second) {
        // Slot order matters: the first link is expanded before the second, and the cases compare
        // the names in order.
        m->GetDataInstance()->SetLink(1271, first);
        m->GetDataInstance()->SetLink(1272, second);
    };
    links(pair, scene.materialNamed("P"), scene.materialNamed("Q"));
    links(self, self, scene.materialNamed("P"));
    links(a, b, scene.materialNamed("P"));
    links(b, a, scene.materialNamed("Q"));
    MgManager manager;
    struct Case
    {
        const char* what;
        BaseMaterial* material;
        std::vector<std::string> names;
    };
    // In the loop, A enters B first; B's first link leads back to A, which adds nothing there, so
    // Q and then B are added, and back in A come P and A itself. For the mix naming itself, even
    // the P in its second slot is left out.
    const Case cases[] = {
        {"plain", scene.materialNamed("P"), {"P"}},
        {"a pair", pair, {"P", "Q", "Pair"}},
        {"itself", self, {}},
        {"a loop", a, {"Q", "B", "P", "A"}},
    };
    for (const Case& c : cases)
    {
        GeDynamicArray<BaseMaterial*> out;
        manager.recursiveAddMaterials(c.material, out);
        std::vector<std::string> names;
        for (BaseMaterial* m : out)
            names.push_back(m->GetName().GetStdString());
        EXPECT_EQ(names, c.names) << c.what;
    }
}

} // namespace plugintest

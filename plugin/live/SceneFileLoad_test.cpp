#include "live/SceneFileLoad.h"

#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

class SceneLoadTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        ASSERT_EQ(RVLLIVE->interfaceReady.load(), 1);
        doc = session->newDocument();
        SetActiveDocument(doc);
    }
    // An RVS scene: "Wood" inside a nested graph, "Shiny" in the root graph, and the mix "Blend"
    // of the two.
    Filename writeScene()
    {
        Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
        Zizuza::ApiNodeGraph* group = Zizuza::ApiNodeGraph::create(GT_STANDARD, *root);
        Zizuza::ApiNode* wood = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *group, true);
        wood->setName("Wood");
        Zizuza::ApiNode* shiny = Zizuza::ApiNode::create(NT_MAT_GLOSSY, *root, true);
        shiny->setName("Shiny");
        Zizuza::ApiNode* blend = Zizuza::ApiNode::create(NT_MAT_MIX, *root, true);
        blend->setName("Blend");
        blend->connectTo(P_MATERIAL1, shiny, true, false);
        const Filename file = session->root() + Filename("scene.rvs");
        EXPECT_TRUE(Zizuza::ApiProjectManager::saveProject(file.GetString().GetStdString().c_str()));
        Zizuza::ApiProjectManager::resetProject();
        return file;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
            out.push_back(m->GetName().GetStdString());
        return out;
    }
    static size_t count(const std::vector<std::string>& list, const std::string& name) { return size_t(std::count(list.begin(), list.end(), name)); }
    BaseDocument* doc = nullptr;
};

// Adding: every material node, nested ones too, becomes a host material; the mix brings its
// input again inside itself. A document never saved gets its texture folder under folder 8.
TEST_F(SceneLoadTest, NestedMaterialNodesBecomeHostMaterials)
{
    const Filename file = writeScene();
    LoadRVSAndReplaceMaterials(file, 0);
    const std::vector<std::string> made = names();
    EXPECT_GE(count(made, "Wood") + count(made, "Shiny"), 2u) << ::testing::PrintToString(made);
    bool foundWood = false, foundMix = false;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
    {
        foundWood = foundWood || (m->GetName().GetStdString().find("Wood") != std::string::npos && m->GetType() == ID_ZIZUZA_MATERIAL);
        foundMix = foundMix || m->GetType() == ID_ZIZUZA_MIX_MATERIAL;
    }
    EXPECT_TRUE(foundWood) << "found inside the nested graph";
    EXPECT_TRUE(foundMix);
    const Filename folder = sceneTextureFolder(doc);
    EXPECT_EQ(folder.GetString().GetStdString(), GeGetC4DPath(8).GetString().GetStdString() + "/tex");
    EXPECT_TRUE(GeFExist(folder, true));

    const int before = int(names().size());
    const Filename missing = session->root() + Filename("missing.rvs");
    LoadRVSAndReplaceMaterials(missing, 0);
    const std::vector<std::string> status = session->statusLines();
    EXPECT_NE(std::find(status.begin(), status.end(), "Zizuza:" + missing.GetString().GetStdString() + " file could'nt be loaded!!!!"), status.end());
    EXPECT_EQ(int(names().size()), before) << "nothing else changes";
}

// Replacing: of two document materials named like a scene material only the later one's tags
// are relinked and only it goes (the others stay), in one undo step that brings all back.
TEST_F(SceneLoadTest, ReplacingRelinksTheLastNamesakeAndDeletesOnlyReplacedMaterials)
{
    const Filename file = writeScene();
    SceneBuilder scene(doc);
    scene.material("Shiny").material("Shiny").material("Keep");
    BaseMaterial* first = doc->GetFirstMaterial();
    BaseMaterial* second = first->GetNext();
    scene.box("A", Vector64(1)).box("B", Vector64(1)).box("C", Vector64(1));
    auto tagFor = [&](const char* object, BaseMaterial* m) {
        auto* tag = static_cast<TextureTag*>(scene.objectNamed(object)->MakeTag(Ttexture));
        tag->SetMaterial(m);
        return tag;
    };
    TextureTag* onFirst = tagFor("A", first);
    TextureTag* onSecond = tagFor("B", second);
    TextureTag* onKeep = tagFor("C", second->GetNext());
    const Int32 steps = doc->HostUndoStepCount();

    LoadRVSAndReplaceMaterials(file, 1);
    EXPECT_EQ(onFirst->GetMaterial(), first) << "the earlier namesake is not matched: it and its tag stay";
    ASSERT_NE(onSecond->GetMaterial(), nullptr);
    EXPECT_NE(onSecond->GetMaterial(), second);
    EXPECT_EQ(onSecond->GetMaterial()->GetName().GetStdString(), "Shiny") << "the later namesake's tag takes the scene's material";
    ASSERT_NE(onKeep->GetMaterial(), nullptr);
    EXPECT_EQ(onKeep->GetMaterial()->GetName().GetStdString(), "Keep") << "an unmatched material stays";
    EXPECT_EQ(doc->HostUndoStepCount(), steps + 1);
    EXPECT_TRUE(doc->DoUndo());
    EXPECT_EQ(names(), (std::vector<std::string> {"Shiny", "Shiny", "Keep"}));
    EXPECT_EQ(onSecond->GetMaterial(), second);
}

// The node graph window's graph: the active material's own, else the project's root graph (no
// active material, no link, or a graph that is gone). The window itself is modal.
TEST_F(SceneLoadTest, GraphWindowShowsTheMaterialsGraphElseTheRoot)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    EXPECT_EQ(graphToShow(), root);
    BaseMaterial* m = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    doc->InsertMaterial(m);
    doc->SetActiveMaterial(m);
    EXPECT_EQ(graphToShow(), root) << "no link";
    MatLink* link = matManager->createApiMaterialWithLink(m);
    ASSERT_NE(link->graph, nullptr);
    EXPECT_EQ(graphToShow(), link->graph);
    link->graph->destroy();
    EXPECT_EQ(graphToShow(), root) << "the graph is gone";
}

} // namespace plugintest

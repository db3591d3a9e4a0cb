/*
 * Checks the scene report against a document with one linked material, by searching the text of
 * each mode for its headings and entries. The steps build on each other: the material is linked
 * first, an engine node is added before mode 2 is read, and the material is freed near the end to
 * get a broken link.
 */
#include "live/SceneInfoReport.h"

#include <gtest/gtest.h>

#include "core/CoreMessages.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

// The scene report lists the scene's materials and the material manager's links (a deleted
// material's as broken), the engine's nodes, and the object links with the meshes.
TEST_F(PluginEngineTest, TheSceneReportListsMaterialsLinksAndEngineNodes)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    BaseDocument* doc = session->newDocument();
    SetActiveDocument(doc);
    // The report takes its document from the live object and its links from the material manager,
    // so both are set to the test document.
    RVLLIVE->setDocument(doc, doc);
    matManager->setDocs(doc, doc);
    BaseMaterial* wood = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    wood->SetName(String("Wood"));
    doc->InsertMaterial(wood);
    ASSERT_NE(matManager->createApiMaterialWithLink(wood), nullptr);

    const std::string scene = RVLLIVE->sceneInfoReport.text(0).GetStdString();
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // test of the prefix.
    EXPECT_EQ(scene.rfind("ACTDOC:", 0), 0u) << scene;
    EXPECT_NE(scene.find("---------- SCENE MATERIALS -----------\nSCENEMAT: "), std::string::npos) << scene;
    EXPECT_NE(scene.find("  name:Wood matLink:"), std::string::npos) << scene;
    EXPECT_NE(scene.find("Api collection count="), std::string::npos) << scene;
    // The 1 is the link count, written straight after the heading's dashes.
    EXPECT_NE(scene.find("*---------- MATERIAL MANAGER -----------1\n matLink:"), std::string::npos) << scene;
    EXPECT_NE(scene.find(" lock:1 baseLink:"), std::string::npos) << "the manager's record holds the link: " << scene;
    EXPECT_NE(scene.find(" orjMat:"), std::string::npos) << scene;
    EXPECT_EQ(scene.find("SUBNODE LIST"), std::string::npos) << "only in mode 1";
    EXPECT_NE(RVLLIVE->sceneInfoReport.text(1).GetStdString().find("SUBNODE LIST"), std::string::npos);
    // Created after the first reports; mode 2 still finds it because each call to text() collects
    // the nodes again.
    Zizuza::ApiNode* probe = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *Zizuza::ApiProjectManager::rootNodeGraph(), true);
    ASSERT_NE(probe, nullptr);
    probe->setName("probe");
    const std::string nodes = RVLLIVE->sceneInfoReport.text(2).GetStdString();
    EXPECT_NE(nodes.find("*---------- API NODE COLLECTION-----------\n"), std::string::npos) << nodes;
    EXPECT_NE(nodes.find(") name:probe type:" + std::to_string(int(NT_MAT_DIFFUSE)) + " Ptr:"), std::string::npos) << nodes;
    EXPECT_EQ(nodes.find("SCENEMAT"), std::string::npos);
    const std::string objects = RVLLIVE->sceneInfoReport.text(3).GetStdString();
    EXPECT_NE(objects.find("---------- OBJECT LINK MANAGER -----------"), std::string::npos) << objects;
    EXPECT_NE(objects.find("---------- ZIZUZA MESHES -----------"), std::string::npos) << objects;

    // Only the host material goes; the manager's record stays, and its link no longer resolves.
    wood->Remove();
    BaseMaterial::Free(wood);
    EXPECT_NE(RVLLIVE->sceneInfoReport.text(0).GetStdString().find("  Broken link"), std::string::npos);
    // The settings dialog is closed: the hub's message shows nothing and asks nothing.
    SpecialEventAdd(MSG_ZIZUZA_SCENE_INFO, UInt(-1), 0);
    session->runPending();
    EXPECT_TRUE(session->questions().empty());
}

} // namespace plugintest

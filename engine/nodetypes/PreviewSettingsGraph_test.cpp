/*
 * Checks the preview scene in both kinds of build. Where the needed node types are registered, the
 * fixture loads the resource data and the tests inspect the finished graph, then try to destroy,
 * replace and rename its items. Where they are not, a separate test expects the finders to return
 * null and log their errors. Each test therefore skips itself in the builds meant for the other
 * kind.
 */
#include "nodetypes/PreviewSettingsGraph.h"

#include <gtest/gtest.h>

#include "base/FileName.h"
#include "base/ResourceData.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/ConstRefArray.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NodesTestSupport.h"

namespace previewSettingsGraphTest
{

bool previewTypesRegistered()
{
    const NodeTypeRegistry& registry = NodeTypeRegistry::instance();
    for (NodeType type : {NT_GEO_MESH, NT_CAM_THINLENS, NT_MAT_DIFFUSE, NT_TEX_IMAGE, NT_EMIS_BLACKBODY})
        if (registry.nodeInfo(type) == nullptr)
            return false;
    return true;
}

class PreviewSettingsGraphTest : public ::testing::Test
{
protected:
    // A skip or a failed assertion here keeps the test body from running, but TearDown() still
    // runs, so the release may come without a load before it. The load has to precede the body
    // because the graph reads the slots in its constructor.
    void SetUp() override
    {
        if (!previewTypesRegistered())
            GTEST_SKIP() << "the mesh, camera and material types are not registered in this build";
        std::string errorText;
        ASSERT_TRUE(loadResourceData(errorText, FileName(ZIZUZA_BINARY_DIR "/bin"))) << errorText;
    }

    void TearDown() override { releaseResourceData(); }
};

TEST_F(PreviewSettingsGraphTest, HoldsExactlyTheMaterialBallAndTheCamera)
{
    PreviewSettingsGraph graph;
    EXPECT_EQ(graph.name(), "Preview settings");
    ASSERT_EQ(graph.ownedItems().size(), 2u);
    Node* mesh = graph.materialBallMesh();
    Node* camera = graph.previewCamera();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->name(), "Material Preview Camera");
    const RefPtr<ConstRefArray<const char*>> names = mesh->attributes().valueById(A_MATERIAL_NAMES).getStringArray();
    ASSERT_EQ(names->size(), 5u);
    const char* expected[] = {"floor", "light", "material", "inner", "logo"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_STREQ((*names)[i], expected[i]);
    EXPECT_GT(mesh->attributes().valueById(A_VERTICES).getFloat3Array()->size(), 0u);

    NodePin& material = mesh->pinNamed("material");
    // The slot for the previewed material must be empty in both senses: no node owned by the pin
    // and none connected to it.
    EXPECT_EQ(material.ownedItem(), nullptr);
    EXPECT_EQ(material.connectedItem(), nullptr);
    Node* light = mesh->pinNamed("light").inputNode();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type(), NT_MAT_DIFFUSE);
    Node* emission = light->pin(P_EMISSION).inputNode();
    ASSERT_NE(emission, nullptr);
    EXPECT_EQ(emission->type(), NT_EMIS_BLACKBODY);
    EXPECT_FLOAT_EQ(emission->pin(P_TEMPERATURE).readFloat(), 6500.0f);
    EXPECT_FLOAT_EQ(emission->pin(P_POWER).readFloat(), 12.0f);
    EXPECT_FLOAT_EQ(camera->pin(P_APERTURE).readFloat(), 0.1f);
}

TEST_F(PreviewSettingsGraphTest, ItsItemsCannotBeDestroyedOrReplacedAndTheCameraGetsItsNameBack)
{
    PreviewSettingsGraph graph;
    Node* mesh = graph.materialBallMesh();
    // The override does nothing, so the mesh pointer stays valid for the calls below.
    graph.destroyItem(mesh, false);
    EXPECT_EQ(graph.replaceItemWithNode(mesh, NT_GEO_MESH, false, false, false), nullptr);
    EXPECT_EQ(graph.replaceItemWithGraph(mesh, GT_STANDARD, false, false), nullptr);
    EXPECT_EQ(graph.ownedItems().size(), 2u);
    EXPECT_FALSE(graph.isItemSaved(mesh));

    graph.previewCamera()->setName("renamed");
    // Evaluation reaches ensureContents(), which renames the camera. The unchanged count and mesh
    // pointer show that existing items are kept and not rebuilt.
    graph.convertAndEvaluate(false);
    EXPECT_EQ(graph.ownedItems().size(), 2u);
    EXPECT_EQ(graph.previewCamera()->name(), "Material Preview Camera");
    EXPECT_EQ(graph.materialBallMesh(), mesh);
}

// A plain test without the fixture, whose SetUp() would skip exactly the builds this one is for.
TEST(PreviewSettingsGraphFinders, AnEmptyGraphReportsItsMissingItems)
{
    NodesTestLog log;
    std::unique_ptr<PreviewSettingsGraph> graph;
    if (previewTypesRegistered())
        GTEST_SKIP() << "the graph builds its items in this build";
    graph = std::make_unique<PreviewSettingsGraph>();
    EXPECT_EQ(graph->materialBallMesh(), nullptr);
    EXPECT_EQ(graph->previewCamera(), nullptr);
    EXPECT_TRUE(NodesTestLog::contains("Could not find material ball mesh!!!"));
    EXPECT_TRUE(NodesTestLog::contains("Could not find material preview camera!!!"));
}

} // namespace previewSettingsGraphTest

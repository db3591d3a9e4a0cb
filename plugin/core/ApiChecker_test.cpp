#include "core/ApiChecker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/FileHelpers.h"
#include "core/HierarchyData.h"
#include "core/MyPrefs.h"
#include "core/PreviewBitmap.h"
#include "testing/AddressReuse.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

using Zizuza::ApiNode;

TEST_F(PluginEngineTest, StoredHandlesAreCheckedAgainstWhatTheEngineHolds)
{
    ASSERT_TRUE(PluginStart());
    ASSERT_EQ(RVLLIVE->interfaceReady.load(), 1);
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    ApiNode* mesh = ApiNode::create(NT_GEO_MESH, *root, true);
    Zizuza::ApiNodeGraph* nested = Zizuza::ApiNodeGraph::create(GT_STANDARD, *root);
    ASSERT_NE(nested, nullptr);
    ApiNode* inner = ApiNode::create(NT_GEO_MESH, *nested, true);
    ASSERT_NE(inner, nullptr);

    ApiChecker checker;
    EXPECT_FALSE(checker.isValid(mesh)) << "nothing before the first snapshot";
    checker.collectApiNodes(String("test"));
    EXPECT_TRUE(checker.isValid(mesh));
    EXPECT_TRUE(checker.isValid(nested));
    EXPECT_FALSE(checker.isValid(inner)) << "the snapshot holds what the root graph owns directly";
    EXPECT_FALSE(checker.isValid(nullptr));
    const size_t count = checker.getNodeCount();
    EXPECT_EQ(std::count(checker.getApiNodes(), checker.getApiNodes() + count, mesh), 1);

    const struct
    {
        const char* what;
        Zizuza::ApiNodeGraph* graph;
        ApiNode* node;
        NodeType type;
        bool nodeValid, itemValid;
    } cases[] = {
        {"root mesh", nullptr, mesh, NT_GEO_MESH, true, true},
        {"wrong type", nullptr, mesh, NT_GEO_GROUP, false, true},
        {"nested from the root", nullptr, inner, NT_GEO_MESH, false, true},
        {"nested in its graph", nested, inner, NT_GEO_MESH, true, true},
        {"root mesh in the nested graph", nested, mesh, NT_GEO_MESH, false, false},
        {"null", nullptr, nullptr, NT_GEO_MESH, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(nodeIsValid(c.graph, c.node, c.type), c.nodeValid) << c.what;
        EXPECT_EQ(itemIsValid(c.graph, c.node), c.itemValid) << c.what;
    }
    Zizuza::ApiItemArray owned;
    root->getOwnedItems(owned);
    EXPECT_TRUE(itemIsValid(owned, mesh));
    EXPECT_FALSE(itemIsValid(owned, inner));
    EXPECT_EQ(findNode(root, NT_GEO_MESH), mesh);
    EXPECT_EQ(findNode(root, NT_GEO_SCATTER), nullptr);
    EXPECT_TRUE(getTypeName(mesh).Content());

    // Deleted after the snapshot: still in it (only compared, with the snapshot's own ids), gone
    // from the next one.
    const KeptNode keptMesh = mesh;
    mesh->destroy();
    EXPECT_TRUE(checker.isValid(mesh));
    EXPECT_TRUE(checker.isValid(keptMesh));
    EXPECT_FALSE(itemIsValid(nullptr, keptMesh));
    checker.collectApiNodes(String("test"));
    EXPECT_FALSE(checker.isValid(keptMesh));
    EXPECT_TRUE(checker.isValid(nested));
}

// The engine frees a deleted item for real, and a new item may take its address. A kept handle
// still names the deleted item: every check refuses it, whether or not the address was taken
// again (the sanitizers' quarantine keeps freed addresses from coming back soon).
TEST_F(PluginEngineTest, AKeptHandleIsRefusedOnceANewItemTakesItsAddress)
{
    ASSERT_TRUE(PluginStart());
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    const KeptNode kept = ApiNode::create(NT_GEO_MESH, *root, true);
    ASSERT_NE(kept, nullptr);
    ApiChecker checker;
    checker.collectApiNodes(String("test"));
    EXPECT_TRUE(checker.isValid(kept));
    EXPECT_TRUE(itemIsValid(nullptr, kept));
    EXPECT_TRUE(nodeIsValid(nullptr, kept, NT_GEO_MESH));

    kept->destroy();
    ApiNode* newcomer = nodeAtAddress(kept.get(), NT_GEO_MESH, *root);
    checker.collectApiNodes(String("test"));
    Zizuza::ApiItemArray owned;
    root->getOwnedItems(owned);
    EXPECT_FALSE(checker.isValid(kept));
    EXPECT_FALSE(itemIsValid(nullptr, kept));
    EXPECT_FALSE(itemIsValid(owned, kept));
    EXPECT_FALSE(nodeIsValid(nullptr, kept, NT_GEO_MESH));
    if (newcomer == nullptr)
        return;
    const KeptNode fresh = newcomer;
    EXPECT_NE(fresh, kept);
    EXPECT_TRUE(checker.isValid(fresh));
    EXPECT_TRUE(itemIsValid(nullptr, fresh));
    EXPECT_TRUE(nodeIsValid(nullptr, fresh, NT_GEO_MESH));
    EXPECT_TRUE(itemIsValid(nullptr, newcomer)) << "a plain handle is only an address";
}

TEST_F(PluginEngineTest, MeshesAreCollectedThroughScattersAndGroupsInPinOrder)
{
    ASSERT_TRUE(PluginStart());
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    ApiNode* first = ApiNode::create(NT_GEO_MESH, *root, true);
    ApiNode* third = ApiNode::create(NT_GEO_MESH, *root, true);
    ApiNode* group = ApiNode::create(NT_GEO_GROUP, *root, true);
    ApiNode* scatter = ApiNode::create(NT_GEO_SCATTER, *root, true);
    ASSERT_NE(scatter, nullptr);
    group->set(A_PIN_COUNT, 3, true);
    ASSERT_EQ(group->pinCount(), 3u);
    group->connectToIx(0, first, true, true);
    group->connectToIx(2, third, true, true);
    scatter->connectTo(P_GEOMETRY, group, true, true);
    // The first mesh a second time, through another group.
    ApiNode* outer = ApiNode::create(NT_GEO_GROUP, *root, true);
    outer->set(A_PIN_COUNT, 2, true);
    outer->connectToIx(0, group, true, true);
    outer->connectToIx(1, first, true, true);

    const struct
    {
        ApiNode* start;
        std::vector<ApiNode*> meshes;
    } cases[] = {{scatter, {first, third}}, {group, {first, third}}, {outer, {first, third, first}}, {first, {first}}, {nullptr, {}}};
    for (const auto& c : cases)
    {
        std::vector<ApiNode*> meshes;
        collectZizuzaMeshes(c.start, meshes);
        EXPECT_EQ(meshes, c.meshes);
    }

    // A loop made without the engine's cycle check ends the walk with one console line.
    ApiNode* placement = ApiNode::create(NT_GEO_PLACEMENT, *root, true);
    placement->connectTo(P_GEOMETRY, scatter, true, false);
    group->connectToIx(1, placement, true, false);
    if (group->inputNodeIx(1) == placement && placement->inputNode(P_GEOMETRY) == scatter)
    {
        std::vector<ApiNode*> meshes;
        collectZizuzaMeshes(scatter, meshes);
        EXPECT_EQ(meshes, (std::vector<ApiNode*> {first, third}));
        EXPECT_EQ(consoleCount(std::string("geometry inputs of ") + scatter->name() + " feed themselves"), 1);
    }
    else
        ADD_FAILURE() << "the engine refused the loop: nothing to walk";
}

TEST_F(PluginTest, PreviewSamplesAndSizeFallBackToThePreferencesAndThenTheirDefaults)
{
    MyPrefs prefs;
    const struct
    {
        bool withPrefs;
        Int32 asked, preferred;
        Float preferredSize;
        uint32_t samples;
        float size;
    } cases[] = {
        {true, 0, 0, 0.0, 64, 0.1f}, {true, 0, 16, 0.5, 16, 0.5f}, {true, 5, 16, -1.0, 5, 0.1f}, {false, 0, 0, 0.0, 64, 0.1f},
    };
    for (const auto& c : cases)
    {
        prefs.previewSamples = c.preferred;
        prefs.previewSize = c.preferredSize;
        rvlPrefs = c.withPrefs ? &prefs : nullptr;
        const PreviewSettings s = previewSettingsFor(c.asked);
        EXPECT_EQ(s.samples, c.samples);
        EXPECT_EQ(s.objectSize, c.size);
    }
    rvlPrefs = nullptr;
}

// Red, green, blue and alpha of every pixel, row by row.
std::vector<Int32> pixelsOf(BaseBitmap& bmp)
{
    std::vector<Int32> out;
    BaseBitmap* alpha = bmp.GetChannelNum(0);
    for (Int32 y = 0; y < bmp.GetBh(); ++y)
        for (Int32 x = 0; x < bmp.GetBw(); ++x)
        {
            UInt16 r = 0, g = 0, b = 0, a = 0;
            bmp.GetPixel(x, y, &r, &g, &b);
            if (alpha != nullptr)
                bmp.GetAlphaPixel(alpha, x, y, &a);
            out.insert(out.end(), {r, g, b, a});
        }
    return out;
}

std::vector<Int32> previewPixels(ApiNode* material, Int32 samples, COLORSPACETRANSFORMATION transform)
{
    AutoAlloc<BaseBitmap> bmp;
    bmp->Init(24, 16);
    EXPECT_TRUE(makePreview(material, bmp, 0, samples, transform)) << samples << " samples";
    return pixelsOf(*bmp);
}

// The material renders on the CPU device into a bitmap that had no alpha, with the preferences'
// samples at 0 (so 64); the picture is kept in the test's temporary folder to be looked at.
TEST_F(PluginEngineTest, APreviewRendersIntoTheBitmapWithAnAlphaChannel)
{
    ASSERT_TRUE(PluginStart());
    ASSERT_NE(rvlPrefs, nullptr);
    rvlPrefs->previewSamples = 0;
    // The plug-in's start leaves every device off; a preview's caller brings the saved ones back.
    RVLLIVE->deviceManager.restoreDeviceActivity(RVLLIVE->getStatus());
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    ApiNode* material = ApiNode::create(NT_MAT_DIFFUSE, *root, true);
    ASSERT_NE(material, nullptr);
    material->setPinValue(P_DIFFUSE, Zizuza::Vec3<float> {0.9f, 0.4f, 0.1f}, true);

    AutoAlloc<BaseBitmap> bmp;
    ASSERT_EQ(bmp->Init(48, 32), IMAGERESULT_OK);
    ASSERT_EQ(bmp->GetChannelNum(0), nullptr);
    ASSERT_TRUE(makePreview(material, bmp, 0, 0, COLORSPACETRANSFORMATION_NONE));
    BaseBitmap* alpha = bmp->GetChannelNum(0);
    ASSERT_NE(alpha, nullptr);
    UInt16 r = 0, g = 0, b = 0, a = 0;
    bmp->GetPixel(24, 16, &r, &g, &b);
    bmp->GetAlphaPixel(alpha, 24, 16, &a);
    EXPECT_GT(r, b) << "the sphere's orange at the centre";
    EXPECT_EQ(a, 255);
    // The corner shows the preview scene's grey checker, opaque as the whole preview is; a
    // preview of few samples is noisy, so the corner's 4 x 4 pixels are averaged.
    Int32 redMinusBlue = 0;
    for (Int32 y = 0; y < 4; ++y)
        for (Int32 x = 0; x < 4; ++x)
        {
            bmp->GetPixel(x, y, &r, &g, &b);
            redMinusBlue += Int32(r) - Int32(b);
        }
    EXPECT_LT(std::abs(redMinusBlue) / 16, 20);
    bmp->GetAlphaPixel(alpha, 0, 0, &a);
    EXPECT_EQ(a, 255);

    const Filename file = session->root() + Filename("preview.png");
    ASSERT_EQ(bmp->Save(file, FILTER_PNG, nullptr, SAVEBIT_ALPHA), IMAGERESULT_OK);
    std::error_code ec;
    std::filesystem::copy_file(file.GetString().GetStdString(), ::testing::TempDir() + "plugin-material-preview.png",
                               std::filesystem::copy_options::overwrite_existing, ec);

    // Samples 0 with the preference at 0 render as 64 samples do, and unlike a single sample; the
    // colours go through the document's transformation, the alpha unchanged.
    const std::vector<Int32> byDefault = previewPixels(material, 0, COLORSPACETRANSFORMATION_NONE);
    EXPECT_EQ(byDefault, previewPixels(material, 64, COLORSPACETRANSFORMATION_NONE));
    EXPECT_NE(byDefault, previewPixels(material, 1, COLORSPACETRANSFORMATION_NONE));
    const std::vector<Int32> linear = previewPixels(material, 64, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
    ASSERT_EQ(linear.size(), byDefault.size());
    for (size_t i = 0; i < linear.size(); ++i)
    {
        const bool isAlpha = i % 4 == 3;
        const Int32 expected =
            isAlpha ? byDefault[i] : Int32(TransformColor(Vector64(byDefault[i] / 255.0), COLORSPACETRANSFORMATION_SRGB_TO_LINEAR).x * 255.0);
        ASSERT_EQ(linear[i], expected) << "value " << i;
    }

    // Without a device the engine refuses: the bitmap then holds the cleared buffer.
    Zizuza::ApiRenderEngine::setRenderDeviceActivity(0, false);
    EXPECT_FALSE(makePreview(material, bmp, 1, 8, COLORSPACETRANSFORMATION_NONE));
    bmp->GetPixel(24, 16, &r, &g, &b);
    bmp->GetAlphaPixel(alpha, 24, 16, &a);
    EXPECT_EQ(r + g + b + a, 0);
    Zizuza::ApiRenderEngine::setRenderDeviceActivity(0, true);
    EXPECT_FALSE(makePreview(nullptr, bmp, 0, 0, COLORSPACETRANSFORMATION_NONE));
    EXPECT_FALSE(makePreview(material, nullptr, 0, 0, COLORSPACETRANSFORMATION_NONE));
}

} // namespace plugintest

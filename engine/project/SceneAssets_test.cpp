#include "project/SceneAssets.h"

#include <gtest/gtest.h>

#include <sstream>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectTestSupport.h"
#include "project/SceneFileTestSupport.h"

namespace sceneAssetsTest
{
using namespace sceneFileTest;

class SizedAsset : public Asset
{
public:
    explicit SizedAsset(int64_t bytes)
        : Asset(std::to_string(bytes), nullptr, std::make_unique<juce::MemoryInputStream>(nullptr, 0, false)),
          bytes(bytes)
    {
    }
    uint64_t sourceSize() override { return uint64_t(bytes); }

private:
    int64_t bytes;
};

class SceneAssetsTest : public liveGraphTest::LiveGraphTest
{
protected:
    projectTest::TemporaryFolder folder;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        registerSceneFileTypes();
    }
};

TEST_F(SceneAssetsTest, LargeAndSmallAlternateInTheUploadOrder)
{
    struct Case
    {
        std::vector<int64_t> sizes;
        std::vector<int64_t> order;
    };
    const Case cases[] = {
        {{10, 30, 20}, {30, 20, 10}},
        {{10, 40, 30, 20}, {40, 10, 20, 30}},
        {{50, 10, 40, 20, 30}, {50, 10, 30, 20, 40}},
        {{10, 20, 30, 40, 50, 60, 70, 80}, {80, 10, 60, 30, 40, 50, 20, 70}},
    };
    for (const Case& test : cases)
    {
        std::vector<std::shared_ptr<Asset>> assets;
        for (int64_t size : test.sizes)
            assets.push_back(std::make_shared<SizedAsset>(size));
        orderAssetsForUpload(assets);
        std::vector<int64_t> order;
        for (const auto& asset : assets)
            order.push_back(int64_t(asset->sourceSize()));
        EXPECT_EQ(order, test.order);
    }
}

TEST_F(SceneAssetsTest, AFileTheSceneOnlyNamesIsNeverListed)
{
    // A key file named by a file-name attribute of an item that never loaded it as its data.
    folder.write("id_rsa", "-----BEGIN PRIVATE KEY-----");
    RootNodeGraph root;
    Node* node = createNode(root, SF_VALUES, "innocent", {0, 0});
    node->attributes().valueById(A_FILENAME).setString((folder.folder + "/id_rsa").c_str());
    SceneAssetRequest request;
    request.name = "scene.rvs";
    request.rootGraph = &root;
    std::vector<std::shared_ptr<Asset>> assets;
    std::shared_ptr<SceneAsset> scene;
    collectSceneAssets(request, assets, scene);
    ASSERT_EQ(assets.size(), 1u);
    ASSERT_TRUE(scene);
    EXPECT_EQ(assets.front(), scene);
    EXPECT_EQ(scene->sourceSize(), uint64_t(scene->sceneText().size()));
    EXPECT_NE(scene->sceneText().find("innocent"), std::string::npos);
    EXPECT_TRUE(scene->renderTargets().empty());
}

TEST_F(SceneAssetsTest, TheStreamWrapperReportsLengthPositionAndEnd)
{
    StdIStreamWrapper stream(std::make_unique<std::istringstream>("0123456789"));
    EXPECT_EQ(stream.getTotalLength(), 10);
    EXPECT_EQ(stream.getPosition(), 0);
    char buffer[16];
    EXPECT_EQ(stream.read(buffer, 10), 10);
    EXPECT_FALSE(stream.isExhausted());
    EXPECT_EQ(stream.read(buffer, 10), 0);
    EXPECT_TRUE(stream.isExhausted());
    EXPECT_EQ(stream.read(buffer, 1), 0);
    EXPECT_TRUE(stream.setPosition(4));
    EXPECT_EQ(stream.read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "45");
}
} // namespace sceneAssetsTest

#include "ui/RenderTargetManager.h"

#include "nodes/LiveGraphTestSupport.h"
#include "render/RenderEngine.h"
#include "ui/UserInterfaceStart.h"

namespace liveGraphTest
{
namespace
{

class RenderTargetManagerTest : public LiveGraphTest
{
protected:
    void SetUp() override
    {
        LiveGraphTest::SetUp();
        startUserInterface();
    }

    void TearDown() override
    {
        // The shown items went to the engine's render target: it goes before the items do.
        RenderEngine::stopRendering();
        RenderEngine::destroyInstance();
        stopUserInterface();
        LiveGraphTest::TearDown();
    }
};

TEST_F(RenderTargetManagerTest, AGraphIsRenderableThroughItsOneRenderableOutput)
{
    TestNode* texture = node(*root, TV_RGB, "texture");
    TestNode* value = node(*root, TV_FLOAT, "value");
    EXPECT_EQ(RenderTargetManager::findRenderable(texture), texture);
    EXPECT_EQ(RenderTargetManager::findRenderable(value), nullptr);
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    linker(*sub, true, PT_FLOAT, 0);
    EXPECT_EQ(RenderTargetManager::findRenderable(sub), nullptr);
    Node* output = linker(*sub, true, PT_TEXTURE, 1);
    EXPECT_EQ(RenderTargetManager::findRenderable(sub), output);
    linker(*sub, true, PT_MATERIAL, 2);
    EXPECT_EQ(RenderTargetManager::findRenderable(sub), nullptr) << "two renderable outputs are ambiguous";
}

TEST_F(RenderTargetManagerTest, ReplacingTheShownItemShowsItsReplacement)
{
    RenderTargetManager& manager = *RenderTargetManager::instance();
    TestNode* value = node(*root, TV_FLOAT, "value");
    changes().select(value, false, false);
    // Nothing shown and nothing renderable compare equal: the replacement is shown.
    Node* texture = value->replaceWithNode(TV_RGB, false, false, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(manager.current(), texture);
    TestNode* other = node(*root, TV_RGB, "other");
    changes().select(other, false, false);
    Node* replaced = other->replaceWithNode(TV_GREY, false, false, false);
    EXPECT_EQ(manager.current(), texture) << "the viewport showed something else";
    ASSERT_NE(replaced, nullptr);
}
} // namespace
} // namespace liveGraphTest

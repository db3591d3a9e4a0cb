#include "core/ChangeFlush.h"

#include <gtest/gtest.h>

#include <thread>

#include "entry/Main.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

TEST_F(PluginTest, MaterialLinkIdsStartAtOneAfterAReset)
{
    getNewID();
    resetID();
    EXPECT_EQ(getNewID(), 1);
    EXPECT_EQ(getNewID(), 2);
}

// The send thread's asynchronous flush, then the main thread's synchronous one: the first
// synchronous call only switches the engine back to synchronous updates.
TEST_F(PluginEngineTest, SynchronousFlushAfterAnAsynchronousOneSwitchesBackFirst)
{
    ASSERT_TRUE(PluginStart());
    ASSERT_NE(RVLLIVE, nullptr);
    ASSERT_EQ(RVLLIVE->interfaceReady.load(), 1);
    // A small render target; the send thread's edit gives it geometry to compile.
    Zizuza::ApiRootNodeGraph* scene = Zizuza::ApiProjectManager::rootNodeGraph();
    Zizuza::ApiNode* target = Zizuza::ApiNode::create(NT_RENDERTARGET, *scene, true);
    ASSERT_NE(target, nullptr);
    target->setPinValue(P_RESOLUTION, Zizuza::Vec2<int> {16, 12}, true);
    Zizuza::ApiNode* kernel = target->createInternal(P_KERNEL, NT_KERN_INFO, true, true);
    ASSERT_NE(kernel, nullptr);
    kernel->setPinValue(P_MAX_SAMPLES, 4, true);
    Zizuza::ApiChangeManager::update();
    ASSERT_TRUE(Zizuza::ApiRenderEngine::setRenderTargetNode(target));
    Zizuza::ApiNode* mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *scene, true);
    ASSERT_NE(mesh, nullptr);
    mesh->set(A_FILENAME, ZIZUZA_OBJ_MODELS "/OBJ/box.obj", true);

    int started = -1;
    std::thread sendThread([&] {
        target->connectTo(P_MESH, mesh, true, true);
        started = ApiAsyncUpdate(true, String("SendThread callUpdate"));
    });
    sendThread.join();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(Zizuza::ApiRenderEngine::updatesAreAsync());
    ASSERT_TRUE(waitFor([] { return RVLLIVE->updateInProgress.load() == 0; })) << "the engine never took the flush over";
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_RENDERING);
    EXPECT_EQ(RVLLIVE->exportStatus(), EXPORTSTATUS_UPDATE_DONE);

    EXPECT_EQ(ApiUpdate(true, String("CoreMessage")), 0);
    EXPECT_FALSE(Zizuza::ApiRenderEngine::updatesAreAsync());
    EXPECT_EQ(ApiUpdate(true, String("CoreMessage")), 1);
    EXPECT_EQ(RVLLIVE->updateInProgress.load(), 0);
    Zizuza::ApiRenderEngine::setRenderTargetNode(nullptr);
    Zizuza::ApiRenderEngine::stopRendering();
}

} // namespace plugintest

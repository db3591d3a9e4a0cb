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

class ChangeFlushTest : public PluginEngineTest
{
protected:
    // A live render of a small render target; the send thread's edit gives it geometry to
    // compile and makes the engine's updates asynchronous, as a live render's do.
    void SetUp() override
    {
        PluginEngineTest::SetUp();
        ASSERT_TRUE(PluginStart());
        ASSERT_NE(RVLLIVE, nullptr);
        ASSERT_EQ(RVLLIVE->interfaceReady.load(), 1);
        RVLLIVE->interactive.store(1);
        RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
        Zizuza::ApiRootNodeGraph* scene = Zizuza::ApiProjectManager::rootNodeGraph();
        target = Zizuza::ApiNode::create(NT_RENDERTARGET, *scene, true);
        ASSERT_NE(target, nullptr);
        target->setPinValue(P_RESOLUTION, Zizuza::Vec2<int> {16, 12}, true);
        kernel = target->createInternal(P_KERNEL, NT_KERN_INFO, true, true);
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
    }

    void TearDown() override
    {
        Zizuza::ApiRenderEngine::setRenderTargetNode(nullptr);
        Zizuza::ApiRenderEngine::stopRendering();
        PluginEngineTest::TearDown();
    }

    Zizuza::ApiNode* target = nullptr;
    Zizuza::ApiNode* kernel = nullptr;
};

// The first synchronous call after the send thread's asynchronous flush only switches the engine
// back to synchronous updates; the second flushes, unless the send thread made the flush the
// first one owes in between.
TEST_F(ChangeFlushTest, SynchronousFlushAfterAnAsynchronousOneSwitchesBackFirst)
{
    kernel->setPinValue(P_MAX_SAMPLES, 8, true);
    const uint64_t before = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    EXPECT_EQ(ApiUpdate(true, String("CoreMessage")), 0);
    if (ApiUpdate(true, String("CoreMessage")) == 1)
        EXPECT_EQ(RVLLIVE->updateInProgress.load(), 0);
    EXPECT_TRUE(waitFor([&] { return Zizuza::ApiRenderEngine::getCurrentChangeLevel() > before; }));
}

// A synchronous call that flushed nothing leaves the flush owed: the send thread makes it, and
// the change reaches the engine with no second call (most callers make none).
TEST_F(ChangeFlushTest, AChangeASynchronousCallLeftUnflushedReachesTheEngine)
{
    kernel->setPinValue(P_MAX_SAMPLES, 8, true);
    const uint64_t before = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    EXPECT_EQ(ApiUpdate(true, String("Core1")), 0);
    EXPECT_TRUE(waitFor([&] { return Zizuza::ApiRenderEngine::getCurrentChangeLevel() > before && !flushIsOwed(); }))
        << "the change stays unflushed";
}

// The engine calls back only for a change level it renders: a flush that carries no change ends
// at once, or the update would stay in progress and hold back the change event's scans.
TEST_F(ChangeFlushTest, AnAsynchronousFlushOfNoChangeEndsAtOnce)
{
    const uint64_t before = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    int started = -1;
    std::thread sendThread([&] { started = ApiAsyncUpdate(true, String("SendThread callUpdate")); });
    sendThread.join();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(Zizuza::ApiRenderEngine::getCurrentChangeLevel(), before);
    EXPECT_EQ(RVLLIVE->updateInProgress.load(), 0);
}

// The end of an asynchronous flush marks a live render as running again, and only one: a flush
// that ends after the render failed, was paused or stopped, or while a start exports leaves the
// status as it is, since no later step would put it back.
TEST_F(ChangeFlushTest, AFlushThatEndsMarksOnlyALiveRenderAsRunning)
{
    struct Case
    {
        const char* state;
        Int32 status;
        Int32 failure;
        Int32 expected;
    };
    const Case cases[] = {
        {"samples reached", RENDERSTATUS_FINISHED, 0, RENDERSTATUS_RENDERING},
        {"failed, before the hub saw it", RENDERSTATUS_FINISHED, 1, RENDERSTATUS_FINISHED},
        {"failed and made idle", RENDERSTATUS_IDLE, 1, RENDERSTATUS_IDLE},
        {"paused", RENDERSTATUS_IDLE, 0, RENDERSTATUS_IDLE},
        {"a start exports", RENDERSTATUS_EXPORTING, 0, RENDERSTATUS_EXPORTING},
    };
    int samples = 8;
    for (const Case& c : cases)
    {
        RVLLIVE->setStatus(c.status, 0);
        renderFailure.store(c.failure);
        const uint64_t before = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
        int started = -1;
        std::thread sendThread([&] {
            kernel->setPinValue(P_MAX_SAMPLES, ++samples, true);
            started = ApiAsyncUpdate(true, String("SendThread callUpdate"));
        });
        sendThread.join();
        ASSERT_EQ(started, 1) << c.state;
        ASSERT_TRUE(waitFor([&] {
            return Zizuza::ApiRenderEngine::getCurrentChangeLevel() > before && RVLLIVE->updateInProgress.load() == 0;
        })) << c.state << ": the engine never took the flush over";
        EXPECT_EQ(RVLLIVE->getStatus(), c.expected) << c.state;
        EXPECT_EQ(RVLLIVE->exportStatus(), EXPORTSTATUS_UPDATE_DONE) << c.state;
    }
    // A status left at "exporting" would hold the plug-in's end back for the export's bound.
    RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
    renderFailure.store(0);
}

} // namespace plugintest

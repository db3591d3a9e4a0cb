/*
 * Exercises the plugin's send thread through start requests, flushes and shutdown, and ends with a
 * check of the search for missing meshes below scatters and groups. The fixture brings the plugin
 * up, so the thread tests share the global sendThread, except one that runs its own SendThread to
 * watch a stop. Requests are served on another thread, so a test asks first and then waits on
 * counters such as startsServed and flushesServed before it checks the rest.
 */
#include "export/updatemanager.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/MyPrefs.h"
#include "live/TimerMessage.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

using namespace Zizuza;

class SendThreadTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so the tests can use
        // sendThread without a null check.
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        ASSERT_NE(sendThread, nullptr);
    }
};

TEST_F(SendThreadTest, TwoRequestsGiveOneStart)
{
    BaseDocument* doc = session->openScene("empty");
    ASSERT_NE(doc, nullptr);
    // As the hub does before it hands a start over: the saved devices back on.
    RVLLIVE->deviceManager.restoreDeviceStates(RVLLIVE->getStatus());
    // Held by a pass, so both requests wait; the second replaces the first.
    ASSERT_TRUE(sendThread->objectPass.beginPass());
    EXPECT_FALSE(sendThread->objectPass.beginPass()) << "one pass at a time";
    sendThread->StartRender(doc, doc, 1);
    sendThread->StartRender(doc, doc, 1);
    EXPECT_FALSE(sendThread->isFree());
    sendThread->objectPass.endPass();
    // The counter alone would not do: isFree stays false while a request is still waiting, so a
    // second start would be caught by the check below.
    ASSERT_TRUE(waitFor([] { return sendThread->startsServed.load() > 0 && sendThread->isFree() && !RVLLIVE->exportBusy.load(); }));
    EXPECT_EQ(sendThread->startsServed.load(), 1);
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_RENDERING);
}

TEST_F(SendThreadTest, ARequestWithoutCopyWaitsAndStopLeavesItUnserved)
{
    SendThread thread;
    ASSERT_TRUE(thread.Start(THREADMODE_ASYNC, THREADPRIORITY_LOWEST));
    thread.StartRender(nullptr, nullptr, 1);
    // Gives the thread time to take the request wrongly; checked at once, the test could pass just
    // because nothing had run yet.
    session->runFor(50);
    EXPECT_FALSE(thread.isFree()) << "waiting for a copy";
    thread.stop();
    ASSERT_TRUE(waitFor([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(thread.startsServed.load(), 0);
}

TEST_F(SendThreadTest, FlushesRunOnTheThreadAndPostTheRefresh)
{
    std::atomic<Int32> refreshes {0};
    // The comparison adds 1 for message 18023 and 0 for other ids, so unrelated core messages do
    // not disturb the count.
    ASSERT_TRUE(RegisterMessagePlugin(1000907, String(), 0, new CoreMessageRecorder([&](Int32 id) { refreshes += id == 18023; })));
    sendThread->requestFlush();
    ASSERT_TRUE(waitFor([&] { return sendThread->flushesServed.load() == 1 && refreshes.load() == 1; }));
    EXPECT_TRUE(sendThread->isFree());
}

TEST_F(SendThreadTest, AFlushTheEngineRefusesIsTriedAgain)
{
    // A change the engine has no image of yet, while the last flush is still running.
    ApiRenderEngine::setRenderTargetNode(nullptr);
    ApiNode::create(NT_GEO_GROUP, *ApiProjectManager::rootNodeGraph(), true);
    ApiChangeManager::update();
    // Checks the setup: without an outstanding change the refusal below would prove nothing.
    ASSERT_LT(ApiRenderEngine::getRenderImageChangeLevel(), ApiRenderEngine::getCurrentChangeLevel());
    RVLLIVE->updateInProgress.store(1);
    sendThread->requestFlush();
    session->runFor(100);
    EXPECT_EQ(sendThread->flushesServed.load(), 0);
    EXPECT_FALSE(sendThread->isFree()) << "still asked for";
    // No second requestFlush follows, so the flush served next has to be the one refused before.
    RVLLIVE->updateInProgress.store(0);
    ASSERT_TRUE(waitFor([] { return sendThread->flushesServed.load() == 1; }));
    EXPECT_TRUE(sendThread->isFree());
}

TEST_F(SendThreadTest, ClosingDuringAnExportEndsWithinItsBound)
{
    rvlPrefs->allMovable = false;
    ASSERT_NE(session->openScene("box-room"), nullptr);
    session->postCore(18016, 0, 0);
    // Either state will do, since a short export may be over before the wait sees it busy.
    ASSERT_TRUE(waitFor([] { return RVLLIVE->exportBusy.load() != 0 || sendThread->startsServed.load() == 1; }));
    closeZizuzaLive();
    EXPECT_EQ(sendThread, nullptr);
    EXPECT_EQ(pluginFinished, 1);
    EXPECT_TRUE(RunningHostThreads().empty());
}

TEST_F(SendThreadTest, NullMeshesAreFoundThroughScattersAndGroups)
{
    ApiRootNodeGraph* root = ApiProjectManager::rootNodeGraph();
    ApiNode* mesh = ApiNode::create(NT_GEO_MESH, *root, true);
    ApiNode* scatter = ApiNode::create(NT_GEO_SCATTER, *root, true);
    ApiNode* group = ApiNode::create(NT_GEO_GROUP, *root, true);
    ASSERT_TRUE(mesh && scatter && group);
    EXPECT_TRUE(hasNullMeshNode(nullptr));
    EXPECT_FALSE(hasNullMeshNode(mesh));
    EXPECT_TRUE(hasNullMeshNode(scatter));
    scatter->connectTo(P_GEOMETRY, mesh, true, false);
    EXPECT_FALSE(hasNullMeshNode(scatter));
    // Of the two inputs only index 1 is connected first, so the empty index 0 alone keeps the
    // group failing.
    group->set(A_PIN_COUNT, 2, true);
    group->connectToIx(1, scatter, true, false);
    EXPECT_TRUE(hasNullMeshNode(group)) << "its first input is empty";
    group->connectToIx(0, mesh, true, false);
    EXPECT_FALSE(hasNullMeshNode(group));
}

} // namespace plugintest

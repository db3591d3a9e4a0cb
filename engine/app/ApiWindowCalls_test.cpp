// The exported window calls where no window can open: they never hang. Without a display they
// write an error line and return; a message thread that does not take a call gives it up after
// the bound; after the stop they say that the library is not running.
#include "api/zizuza.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/AppTestSupport.h"
#include "base/MessageThreadCall.h"
#include "base/TestPatience.h"

namespace apiWindowCallsTest
{
using namespace Zizuza;

int callbacks = 0;

void countCallback(void*, bool)
{
    ++callbacks;
}

class ApiWindowCallsTest : public appTest::StartedAppTest
{
};

TEST_F(ApiWindowCallsTest, WithoutADisplayEveryWindowCallSaysSoAndReturns)
{
    callbacks = 0;
    ApiRootNodeGraph* scene = ApiProjectManager::rootNodeGraph();
    scene->showWindow(true);
    scene->showDbWindow(countCallback, nullptr, false);
    ApiLogManager::openZizuzaLogWindow();
    ApiRootNodeGraph::closeDbWindow(true);
    ApiNodeGraph::closeWindow();
    EXPECT_TRUE(ApiProjectManager::resetProject());
    EXPECT_EQ(appTest::countLinesContaining("Can't show the node graph window: no display"), 1);
    EXPECT_EQ(appTest::countLinesContaining("Can't show the material database window: no display"), 1);
    EXPECT_EQ(appTest::countLinesContaining("Can't open the log window: no display"), 1);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(ApiWindowCallsTest, ACallTheMessageThreadDoesNotTakeIsGivenUpAfterTheBound)
{
    const int previous = messageThreadCall::waitLimitMilliseconds();
    messageThreadCall::setWaitLimitMilliseconds(100);
    // This thread is the message thread, and it waits for the client instead of running its loop.
    std::atomic<bool> returned{false};
    std::thread client([&] {
        ApiLogManager::openZizuzaLogWindow();
        returned = true;
    });
    EXPECT_TRUE(testPatience::waitUntil([&] { return returned.load(); }));
    client.join();
    messageThreadCall::setWaitLimitMilliseconds(previous);
    EXPECT_EQ(appTest::countLinesContaining("Can't open the log window: the message thread did not take the call within 100 ms"), 1);
    // The call given up never runs later.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(appTest::countLinesContaining("Can't open the log window: no display"), 0);
}

TEST(ApiWindowCallsAfterStop, EveryWindowCallSaysTheLibraryIsNotRunning)
{
    appTest::logLines().clear();
    Log::addCallback(appTest::collectLine);
    ApiLogManager::openZizuzaLogWindow();
    ApiNodeGraph::closeWindow();
    ApiRootNodeGraph::closeDbWindow(false);
    EXPECT_EQ(appTest::countLinesContaining("Can't open the log window: the library is not running"), 1);
    EXPECT_EQ(appTest::countLinesContaining("Can't close the material database window: the library is not running"), 1);
    Log::removeCallback(appTest::collectLine);
}
} // namespace apiWindowCallsTest

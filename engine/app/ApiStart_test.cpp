/*
 * Starts and stops the library through its exported calls and checks the returned results, the
 * error text, the state left behind and the log lines. Log lines reach one static list through a
 * plain callback, and exact counts in it prove that a message was written once. The library is
 * state of the whole process, so each test has to leave it stopped for the next one.
 */
#include "api/zizuza.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/Clipboard.h"
#include "app/ZizuzaApp.h"
#include "base/Log.h"
#include "base/TestPatience.h"
#include "nodes/ChangeManager.h"
#include "project/ProjectManager.h"

namespace apiStartTest
{

std::vector<std::string>& lines()
{
    static std::vector<std::string> collected;
    return collected;
}

void collect(const char* line)
{
    lines().emplace_back(line != nullptr ? line : "");
}

// Counts the lines that contain the text, not its occurrences: a line that holds it twice adds
// one.
int countLines(const std::string& text)
{
    int count = 0;
    for (const std::string& line : lines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The parameter is passed on as startMessageThread: true gives the library a message thread of its
// own, false makes the calling thread the message thread.
class ApiStartTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        lines().clear();
        Log::addCallback(collect);
    }

    void TearDown() override
    {
        // A failed ASSERT leaves the test body early with the library still running. The check
        // matters, as an exit without a start writes an error line.
        if (Zizuza::apiMode_Shared_isStarted())
            Zizuza::apiMode_Shared_exit();
        Log::removeCallback(collect);
    }
};

TEST_P(ApiStartTest, StartRefusesASecondStartAndStartStopStartWorks)
{
    const bool ownThread = GetParam();
    // The start value shows that a successful start also writes the pointer, to an empty text.
    const char* errorText = "unset";
    ASSERT_TRUE(Zizuza::apiMode_Shared_start("api test", ownThread, &errorText)) << errorText;
    EXPECT_STREQ(errorText, "");
    EXPECT_TRUE(Zizuza::apiMode_Shared_isStarted());
    EXPECT_NE(zizuzaApp().clipboard(), nullptr);
    EXPECT_NE(ProjectManager::instance(), nullptr);
    EXPECT_EQ(countLines("VazivuDodaro 2.25 (2250000)"), 1);

    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->isThisTheMessageThread(), !ownThread);
    if (ownThread)
    {
        // Work handed to the message thread runs there while the caller waits.
        std::thread::id ranOn;
        // The call blocks until the function has run, so the lambda may write to this stack
        // variable and the reads below need no lock.
        messages->callFunctionOnMessageThread(
            [](void* data) -> void* {
                *static_cast<std::thread::id*>(data) = std::this_thread::get_id();
                return nullptr;
            },
            &ranOn);
        EXPECT_NE(ranOn, std::this_thread::get_id());
        // A default id stands for no thread, so this fails if the function never ran, which the
        // check before it would not notice.
        EXPECT_NE(ranOn, std::thread::id());
    }

    // The text belongs to the library and is rewritten by the next start, so errorText from the
    // first start is not read again after this call.
    const char* secondText = nullptr;
    EXPECT_FALSE(Zizuza::apiMode_Shared_start("again", ownThread, &secondText));
    EXPECT_STREQ(secondText, "Tried to start DLL more than once.");
    EXPECT_EQ(countLines("Starting the Zizuza API twice is not allowed!"), 1);
    EXPECT_TRUE(Zizuza::apiMode_Shared_isStarted());

    Zizuza::apiMode_Shared_exit();
    EXPECT_FALSE(Zizuza::apiMode_Shared_isStarted());
    EXPECT_EQ(zizuzaApp().clipboard(), nullptr);
    EXPECT_EQ(ChangeManager::instance(), nullptr);

    // The stop dropped the collector along with the other log callbacks, so it is registered
    // again.
    Log::addCallback(collect);
    ASSERT_TRUE(Zizuza::apiMode_Shared_start("api test", ownThread, nullptr));
    EXPECT_NE(zizuzaApp().clipboard(), nullptr);
    Zizuza::apiMode_Shared_exit();
}

INSTANTIATE_TEST_SUITE_P(BothThreadModes, ApiStartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("OwnMessageThread") : std::string("CallerThread");
                         });

TEST(ApiStart, ExitWithoutStartIsRefused)
{
    lines().clear();
    Log::addCallback(collect);
    Zizuza::apiMode_Shared_exit();
    EXPECT_EQ(countLines("API that wasn't started can't be stopped!"), 1);
    Log::removeCallback(collect);
}

TEST(ApiStart, AFailedStartInItsOwnThreadReturnsItsReasonAndRunsNoLoop)
{
    // The random part of the name gives each run an empty folder of its own, so the start finds no
    // resource file there.
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("api_start_without_resources_" + juce::Uuid().toString());
    ASSERT_TRUE(folder.createDirectory());
    ZizuzaApp::overrideLibraryDirectory(FileName(folder.getFullPathName().toStdString()));
    const char* errorText = nullptr;
    const bool started = Zizuza::apiMode_Shared_start("api test", true, &errorText);
    // Reset before the first assertion, because a failed ASSERT_NE returns at once and would leave
    // the override to later tests.
    ZizuzaApp::overrideLibraryDirectory(FileName());
    EXPECT_FALSE(started);
    ASSERT_NE(errorText, nullptr);
    // With start position 0, rfind can match only at the beginning, so this is a prefix test; the
    // file name after the quote stays open.
    EXPECT_EQ(std::string(errorText).rfind("Could not load binary data file '", 0), 0u) << errorText;
    EXPECT_FALSE(Zizuza::apiMode_Shared_isStarted());
    EXPECT_EQ(zizuzaApp().clipboard(), nullptr);
    folder.deleteRecursively();
}

// A message whose handler runs the message loop for a while (a wait that keeps the windows
// alive) and the stop's quit message behind it in the same queue: the toolkit's outer loop then
// finds its last round empty and would wait for an event that never comes. The stop still ends.
TEST(ApiStart, AStopQueuedBehindAMessageThatRanTheLoopEndsTheMessageThread)
{
    ASSERT_TRUE(Zizuza::apiMode_Shared_start("api test", true, nullptr));
    std::atomic<bool> nestedLoopRan{false};
    juce::MessageManager::callAsync([&nestedLoopRan] {
        juce::MessageManager* messages = juce::MessageManager::getInstance();
        messages->runDispatchLoopUntil(20);
        nestedLoopRan = true;
        // Holds the message thread inside this handler until the quit is posted, so that the outer
        // loop cannot take a further round before it.
        testPatience::waitUntil([messages] { return messages->hasStopMessageBeenSent(); });
    });
    ASSERT_TRUE(testPatience::waitUntil([&] { return nestedLoopRan.load(); }));
    std::atomic<bool> stopped{false};
    // The stop runs in a thread of its own, so that a stop that hangs shows up as a failed
    // expectation and does not block the test.
    std::thread stopper([&stopped] {
        Zizuza::apiMode_Shared_exit();
        stopped = true;
    });
    EXPECT_TRUE(testPatience::waitUntil([&] { return stopped.load(); }));
    // Joining a stop that hangs would never return, and destroying a thread that is still joinable
    // ends the process.
    if (stopped.load())
        stopper.join();
    else
        stopper.detach();
    EXPECT_FALSE(Zizuza::apiMode_Shared_isStarted());
}

} // namespace apiStartTest

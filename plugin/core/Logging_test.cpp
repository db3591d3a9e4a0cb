/*
 * Checks where log lines end up: the console, the status bar or the controller's list of user
 * messages. The first two are read back from the fixture's session. Tests that need a controller
 * build a local one, point RVLLIVE at it and set the pointer back to null as their last step,
 * before the local goes out of scope.
 */
#include "core/Logging.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "testing/PluginTestFixture.h"

namespace plugintest {

TEST_F(PluginTest, LogLinesOfAKindAreFilteredByTheMask)
{
    struct Case
    {
        LogType kind;
        Int32 mask;
        bool shown;
    };
    // Motion (16) under mask 16 shares a bit and is shown; material (2) under mask 16 gives 0 and
    // is dropped.
    const Case cases[] = {
        {LOGTYPE_MOTION, 0, false},          {LOGTYPE_MOTION, LOGOUT_ALL, true}, {LOGTYPE_MOTION, LOGTYPE_MOTION, true},
        {LOGTYPE_MATERIAL, LOGTYPE_MOTION, false}, {LOGTYPE_ALWAYS, 0, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // The number makes each text unique, so a status line left by an earlier case is not taken
        // for this one's.
        const std::string text = "line " + std::to_string(n++);
        SCOPED_TRACE(text);
        LOGOUT.store(c.mask);
        info(c.kind, String(text));
        EXPECT_EQ(consoleCount(text), c.shown ? 1 : 0);
        const std::vector<std::string> status = session->statusLines();
        EXPECT_EQ(!status.empty() && status.back() == "Zizuza:" + text, c.shown);
    }
}

TEST_F(PluginTest, UserMessagesGoToTheStatusBarAndQueueTheNewestForTheViewer)
{
    zizuzaLive live;
    RVLLIVE = &live;
    userMsg(String("first"));
    userMsg(String("second"));
    userMsg(String("third"));
    EXPECT_EQ(consoleCount("third"), 0);
    EXPECT_EQ(session->statusLines(), (std::vector<std::string> {"Zizuza:first", "Zizuza:second", "Zizuza:third"}));
    String shown;
    // Taking the newest line also drops the older two, so a second call finds nothing.
    EXPECT_TRUE(live.liveStatus.takeNewestStatusLine(shown));
    EXPECT_EQ(shown.GetStdString(), "third");
    EXPECT_TRUE(live.statusLines.empty());
    EXPECT_FALSE(live.liveStatus.takeNewestStatusLine(shown));

    // While another thread holds the message lock the display does not wait: it skips.
    userMsg(String("fourth"));
    // False means the flag was free and is now held here. Calling userMsg before the clear would
    // wait forever on this same thread.
    ASSERT_FALSE(lockMessages.test_and_set());
    EXPECT_FALSE(live.liveStatus.takeNewestStatusLine(shown));
    lockMessages.clear();
    EXPECT_TRUE(live.liveStatus.takeNewestStatusLine(shown));
    EXPECT_EQ(shown.GetStdString(), "fourth");

    LOGOUT.store(LOGOUT_ALL);
    userMsg(String("fifth"));
    EXPECT_EQ(consoleCount("fifth"), 1);
    RVLLIVE = nullptr;
}

TEST_F(PluginTest, ConsoleLinesAreCutAt1023Characters)
{
    const std::string longText(2000, 'x');
    GePrintF("%s", longText.c_str());
    GePrintF("%d items in %s", 3, "a box");
    const std::vector<std::string> console = session->console();
    ASSERT_GE(console.size(), 2u);
    // One of the 1024 buffer bytes holds the closing zero. Counting from the end ignores lines the
    // session may already hold.
    EXPECT_EQ(console[console.size() - 2], std::string(1023, 'x'));
    EXPECT_EQ(console.back(), "3 items in a box");
}

TEST_F(PluginTest, InfoBeforeTheEngineStartsReachesTheConsoleOnly)
{
    zizuzaLive live;
    RVLLIVE = &live;
    ASSERT_EQ(live.getStatus(), RENDERSTATUS_NOT_INITIALISED);
    info(String("early line"));
    EXPECT_EQ(consoleCount("early line"), 1);
    RVLLIVE = nullptr;
}

// Threads add user messages while the main thread's display takes them: none is lost
// between the status bar and the list, and the list never tears.
TEST_F(PluginEngineTest, UserMessagesFromThreadsMeetTheDisplay)
{
    zizuzaLive live;
    RVLLIVE = &live;
    constexpr int kPerThread = 200;
    std::atomic<int> finished {0};
    auto post = [&finished](int thread) {
        for (int i = 0; i < kPerThread; ++i)
            userMsg(String("t" + std::to_string(thread) + " " + std::to_string(i)));
        ++finished;
    };
    std::thread a(post, 0), b(post, 1);
    String shown;
    while (finished.load() < 2)
    {
        live.liveStatus.takeNewestStatusLine(shown);
        std::this_thread::yield();
    }
    a.join();
    b.join();
    // The last messages may arrive after the loop's final take.
    live.liveStatus.takeNewestStatusLine(shown);
    EXPECT_EQ(session->statusLines().size(), size_t(2 * kPerThread));
    // Each thread posts in order, so the newest line overall is number 199 of one of the two.
    const std::string last = shown.GetStdString();
    EXPECT_TRUE(last == "t0 199" || last == "t1 199") << last;
    EXPECT_TRUE(live.statusLines.empty());
    RVLLIVE = nullptr;
}

} // namespace plugintest

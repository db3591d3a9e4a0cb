/*
 * Checks the interval conversion directly and the script timers through Lua code run in a fixture.
 * A test creates timers whose callbacks change Lua globals, runs the message loop so that they can
 * tick, and then reads the globals back from what a further script prints. Values looked at in a
 * later run must therefore be globals, since a local ends with its script.
 */
#include "lua/api/LuaTimer.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "lua/api/LuaApiTestSupport.h"

namespace luaTimerTest
{
TEST(LuaTimer, IntervalsSaturate)
{
    // 1.9999 s is 1999.9 ms and is floored to 1999, while 0.0001 s is 0.1 ms and becomes 0. 1e12 s
    // is 1e15 ms, beyond an int, so it ends at INT_MAX as infinity does.
    const struct
    {
        double seconds;
        int milliseconds;
    } cases[] = {
        {0.5, 500},
        {0.0001, 0},
        {1.9999, 1999},
        {0.0, 0},
        {-3.0, 0},
        {std::nan(""), 0},
        {1e12, INT_MAX},
        {std::numeric_limits<double>::infinity(), INT_MAX},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.seconds);
        EXPECT_EQ(LuaTimer::intervalOf(entry.seconds), entry.milliseconds);
    }
}

// Timers tick only while the message loop dispatches, as between script calls in the
// application.
class LuaTimerTest : public luaApiTest::ScriptTest
{
protected:
    juce::ScopedJuceInitialiser_GUI toolkit;
    luaTest::LogCollector log;

    // Dispatches until the script's condition holds, for at most about ten seconds.
    bool dispatchUntil(const std::string& condition)
    {
        for (int slice = 0; slice < 1000; ++slice)
        {
            // Checked before dispatching, so a condition that already holds returns without a
            // tick. Anything printed other than exactly "true" counts as not yet.
            if (run("print(" + condition + ")") == "true")
                return true;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        return false;
    }

    void dispatchFor(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }
};

TEST_F(LuaTimerTest, CallbacksReceiveTheirArgumentsNilsIncluded)
{
    ASSERT_EQ(run("calls = 0 "
                  "function f(...) calls = calls + 1 received = {select('#', ...), ...} end "
                  "t = zizuza.timer.create(0.001, f, 1, nil, 3)"),
              "");
    ASSERT_TRUE(dispatchUntil("calls > 0"));
    // The first entry is the argument count, so the arguments sit at 2 to 4. The nil survives
    // because create stores the count, 5 stack values less 2 = 3, instead of relying on the
    // table's length.
    EXPECT_EQ(run("print(received[1], received[2], received[3], received[4])"), "3 1 nil 3");
    EXPECT_EQ(run("t:stop() local before = calls print(type(t))"), "userdata");
}

TEST_F(LuaTimerTest, StoppedTimersWaitForStart)
{
    // Both nil and 0 give 0 seconds, for which create skips the start. The steps of 1 and 100 tell
    // the timers apart: a total below 100 means u never ticked.
    ASSERT_EQ(run("hits = 0 t = zizuza.timer.create(nil, function() hits = hits + 1 end) "
                  "u = zizuza.timer.create(0, function() hits = hits + 100 end)"),
              "");
    dispatchFor(50);
    EXPECT_EQ(run("print(hits)"), "0");
    ASSERT_EQ(run("t:start(0.001)"), "");
    EXPECT_TRUE(dispatchUntil("hits > 0"));
    EXPECT_EQ(run("t:stop() print(hits < 100)"), "true");
}

TEST_F(LuaTimerTest, AnErroringCallbackIsShownOnceAndStops)
{
    // Level 0 keeps the script position out of the message, leaving just the text boom.
    ASSERT_EQ(run("fails = 0 t = zizuza.timer.create(0.001, function() fails = fails + 1 error('boom', 0) end)"), "");
    ASSERT_TRUE(dispatchUntil("fails > 0"));
    // At a 1 ms interval this wait would bring many more failures if the first one had not stopped
    // the timer.
    dispatchFor(100);
    EXPECT_EQ(run("print(fails)"), "1");
    // The library shows messages as log lines (their text, without the title).
    EXPECT_EQ(log.count("boom"), 1);
    // Started again, it runs again.
    ASSERT_EQ(run("t:start(0.001)"), "");
    // The equality can be waited for because the restarted timer stops itself again at its first
    // error, leaving the count at 2.
    EXPECT_TRUE(dispatchUntil("fails == 2"));
}

TEST_F(LuaTimerTest, ATimerMadeInACoroutineCallsBackInTheMainState)
{
    // Dropping co and collecting lets the coroutine go before the first tick, so a timer that had
    // kept the coroutine's state would call into freed memory. The global tm keeps the handle for
    // the later stop.
    ASSERT_EQ(run("hits = 0 "
                  "local co = coroutine.create(function() "
                  "  tm = zizuza.timer.create(0.001, function() hits = hits + 1 inCoroutine = coroutine.running() end) "
                  "end) "
                  "assert(coroutine.resume(co)) co = nil collectgarbage() collectgarbage()"),
              "");
    ASSERT_TRUE(dispatchUntil("hits > 0"));
    // In the main state coroutine.running() returns nil, which shows where the callback ran.
    EXPECT_EQ(run("tm:stop() print(inCoroutine)"), "nil");
}

TEST_F(LuaTimerTest, DestroyedTimersRefuseLaterCalls)
{
    // A second __gc passes quietly because collect accepts an emptied slot, whereas start and stop
    // raise on it. The messages name '?' because pcall calls the function without a name.
    const struct
    {
        const char* code;
        const char* printed;
    } cases[] = {
        {"local t = zizuza.timer.create(nil, print) t:__gc() print(pcall(t.start, t, 1))",
         "false timer is already destroyed."},
        {"local t = zizuza.timer.create(nil, print) t:__gc() t:__gc() print(pcall(t.stop, t))",
         "false timer is already destroyed."},
        {"print(pcall(zizuza.timer.stop, {}))", "false bad argument #1 to '?' (zizuza.timer expected, got table)"},
        {"print(pcall(zizuza.timer.create, 1, 2))", "false bad argument #2 to '?' (function expected, got number)"},
        {"print(pcall(zizuza.timer.create, 'x', print))", "false bad argument #1 to '?' (number expected, got string)"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(run(entry.code), entry.printed);
    }
    // The collection after the explicit destruction destroys nothing twice (the sanitizers watch).
    EXPECT_EQ(run("collectgarbage() collectgarbage()"), "");
}

TEST_F(LuaTimerTest, ATimerMayDestroyItselfInItsCallback)
{
    // The handle is emptied at once, but destroy only marks the timer while its callback runs; the
    // object is deleted when timerCallback finishes.
    ASSERT_EQ(run("ticks = 0 self = zizuza.timer.create(0.001, function() ticks = ticks + 1 self:__gc() end)"), "");
    ASSERT_TRUE(dispatchUntil("ticks > 0"));
    dispatchFor(50);
    EXPECT_EQ(run("print(ticks, pcall(self.start, self, 1))"), "1 false timer is already destroyed.");
}

// A running timer the script no longer references keeps ticking; closing the state ends it.
TEST_F(LuaTimerTest, RunningTimersLiveWithoutReferencesUntilTheStateCloses)
{
    // No variable holds the handle. The active entry of the callback table in the registry keeps
    // it from being collected.
    ASSERT_EQ(run("ticks = 0 zizuza.timer.create(0.001, function() ticks = ticks + 1 end) collectgarbage()"), "");
    ASSERT_TRUE(dispatchUntil("ticks > 1"));
    // Closing the state collects the handle and so destroys the timer. The dispatching afterwards
    // would reach a timer that was still running.
    script.reset();
    dispatchFor(30);
}
} // namespace luaTimerTest

// The pool's wait on its core, on a clock the test moves: it ends when what it waits for is
// ready, when its window has passed, and at once when the clock shows that the thread lost its
// core, never while the thread only asks.
#include "cuda/standin/AwakeWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace awakeWaitTest {

// Each call of now() moves the clock by the next step of the script (its last step repeated).
struct ScriptedClock
{
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;
    static std::vector<std::chrono::microseconds> steps;
    static std::size_t calls;
    static time_point current;

    static time_point now()
    {
        if (calls != 0)
            current += steps[std::min(calls - 1, steps.size() - 1)];
        ++calls;
        return current;
    }
};
std::vector<std::chrono::microseconds> ScriptedClock::steps;
std::size_t ScriptedClock::calls = 0;
ScriptedClock::time_point ScriptedClock::current{};

struct WaitCase
{
    const char* name;
    std::vector<std::chrono::microseconds> steps; // between the clock's readings
    unsigned readyAtAsk;                          // 0: never
    bool expectedReady;
    unsigned expectedAsks; // ready() calls made
};

TEST(AwakeWait, EndsWhenReadyWhenTheWindowPassesOrAtOnceWhenTheCoreWasLost)
{
    using us = std::chrono::microseconds;
    const std::vector<WaitCase> cases = {
        {"ready before the window ends", {us{2}}, 300, true, 300},
        // 1000 us at 2 us a reading: 500 readings, 64 asks each.
        {"the window passes while the core is kept", {us{2}}, 0, false, 500 * 64},
        {"a gap of 40 us is a slow round, not a lost core", {us{2}, us{2}, us{40}, us{2}}, 0, false, 481 * 64},
        {"a gap of 60 us is a lost core: it stops at that reading", {us{2}, us{2}, us{60}, us{2}}, 0, false, 3 * 64},
        {"a lost core at the first reading", {us{900}}, 0, false, 64},
        {"ready at the round after the lost core's is never asked", {us{2}, us{60}}, 2 * 64 + 1, false, 2 * 64},
    };
    for (const WaitCase& each : cases)
    {
        SCOPED_TRACE(each.name);
        ScriptedClock::steps = each.steps;
        ScriptedClock::calls = 0;
        unsigned asks = 0;
        const bool ready = cudaStandIn::stayAwakeUntil<ScriptedClock>(
            [&] { return ++asks == each.readyAtAsk; }, std::chrono::microseconds{1000});
        EXPECT_EQ(ready, each.expectedReady);
        EXPECT_EQ(asks, each.expectedAsks);
    }
}

} // namespace awakeWaitTest

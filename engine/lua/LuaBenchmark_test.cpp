/*
 * Checks the benchmark switch, the script module behind it and the error report of a failed run.
 * The fixture resets the process-wide mode around each test, and the tests swap the benchmark
 * script through resource slots. Output of scripts run by runBenchmark is read back from the log,
 * while runInState collects it with a listener.
 */
#include "lua/LuaBenchmark.h"

#include <lua.hpp>

#include "base/LogFlags.h"
#include "base/ResourceData.h"
#include "base/ResourceDataTesting.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"

namespace luaBenchmarkTest
{
using luaTest::printedOrError;
using luaTest::RecordingListener;

// Benchmark mode stays on for good once the runner ran: every test starts and ends with it off.
class LuaBenchmarkTest : public appTest::StartedAppTest
{
protected:
    ScopedResourceSlots slots;

    // The log prefix setting found at the start of the test, put back in TearDown.
    int prefixFlag = 0;

    void SetUp() override
    {
        setBenchmarkModeForTesting(false);
        StartedAppTest::SetUp();
        prefixFlag = LogFlags::logPrefix;
        // printedLines finds script output by the prefix in each log line, so the prefix has to be
        // on.
        LogFlags::logPrefix = 1;
    }
    void TearDown() override
    {
        LogFlags::logPrefix = prefixFlag;
        StartedAppTest::TearDown();
        setBenchmarkModeForTesting(false);
    }

    // What the runner's script printed: without a listener its lines go to the log.
    static std::vector<std::string> printedLines()
    {
        const std::string prefix = "LUA       : ";
        std::vector<std::string> lines;
        for (const std::string& line : appTest::logLines())
            if (const size_t at = line.find(prefix); at != std::string::npos)
                lines.push_back(line.substr(at + prefix.size()));
        // Lines without the prefix are left out, so other log output does not disturb the
        // comparison.
        return lines;
    }
};

std::string runInState(const char* text)
{
    RecordingListener listener;
    LuaScript script(text, "", &listener, nullptr);
    return printedOrError(script, listener);
}

TEST_F(LuaBenchmarkTest, TheModuleAppearsOnlyInBenchmarkModeAndItsFunctionsAnswerFalse)
{
    EXPECT_EQ(runInState("print(zizuza.benchmark)"), "nil");

    // The functions themselves check the mode, wherever a script found them.
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    for (const char* name : {"uploadSupported", "uploadResult"})
    {
        // The tail call gives up the chunk's own frame, so the error text carries no position such
        // as "s:1:" and can be compared whole.
        LuaScript script("local f = ... ; return f('<r/>')", "", nullptr, nullptr);
        lua_State* L = script.luaState();
        std::string errorText;
        int32_t line = 0;
        ASSERT_TRUE(script.load("=s", errorText, line));
        // The function goes on top of the loaded chunk as its single argument, which the script
        // picks up from "...".
        lua_pushcfunction(L, registry.functionDoc("benchmark", name).function);
        EXPECT_NE(lua_pcall(L, 1, 1, 0), 0) << name;
        EXPECT_STREQ(lua_tostring(L, -1), "benchmark isn't running") << name;
    }

    // Two arguments give arg.n = 2, with the first at index 0 and the second at index 1.
    slots.set(ResourceSlot::benchmarkScript,
              "-- @script-id bench\n"
              "local b = zizuza.benchmark\n"
              "print(type(b), b.uploadSupported(), b.uploadResult('<result/>'), arg.n, arg[0], arg[1])\n");
    runBenchmark({"first", "second"});
    EXPECT_TRUE(isBenchmarkMode());
    EXPECT_EQ(printedLines(), std::vector<std::string>{"table false false 2 first second"});
    EXPECT_EQ(appTest::countLinesContaining("Zizuza Benchmark Error"), 0);

    EXPECT_EQ(runInState("print(type(zizuza.benchmark), zizuza.benchmark.uploadSupported())"), "table false")
        << "scripts started afterwards see the module";
    // A table can't be converted to text, so the call fails in the argument check although the
    // mode is on.
    EXPECT_EQ(runInState("return zizuza.benchmark.uploadResult({})").rfind("error: ", 0), 0u)
        << "the text argument is checked";
}

TEST_F(LuaBenchmarkTest, AFailingBenchmarkIsReportedWithItsErrorText)
{
    const struct
    {
        const char* script;
        const char* errorText;
    } cases[] = {
        {"error('no devices', 0)", "no devices"},
        {"return = 1", "[string \"zizuzabenchmark.lua\"]:1:"},
    };
    for (const auto& entry : cases)
    {
        // Each case counts exactly one report, so the lines of the previous case have to go first.
        appTest::logLines().clear();
        slots.set(ResourceSlot::benchmarkScript, entry.script);
        runBenchmark({});
        EXPECT_EQ(appTest::countLinesContaining("Zizuza Benchmark Error:\n" + std::string(entry.errorText)), 1)
            << entry.script;
        EXPECT_TRUE(isBenchmarkMode()) << "the mode stays on after a failed run";
    }
}

TEST_F(LuaBenchmarkTest, ABenchmarkSlotWithoutDataRunsAsAnEmptyText)
{
    slots.setMissing(ResourceSlot::benchmarkScript);
    runBenchmark({});
    EXPECT_EQ(appTest::countLinesContaining("Zizuza Benchmark Error"), 0);
    EXPECT_TRUE(isBenchmarkMode());
}

} // namespace luaBenchmarkTest

/*
 * Checks whole script runs: loading, numeric results, error texts and lines, the global
 * environment, print, require and the ways a run is killed. Most tests go through runText, which
 * builds a short-lived LuaScript, or through runScript when they need the script object before or
 * after the run. Both give a RunResult, whose flags tell a failed load from a failed execution.
 * The scripts call functions and constants that a static initializer registers, so these are in
 * the registry before the tests build their Lua states.
 */
#include "lua/LuaScript.h"

#include <juce_events/juce_events.h>
#include <lua.hpp>

#include "base/LogFlags.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaTestSupport.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "base/TestPatience.h"

namespace luaScriptTest
{
using luaTest::LogCollector;

using luaTest::RecordingListener;

// Waits in the nested message loop, as a module function with a modal window or a render does,
// until the run must end or the test's patience is spent.
int waitInLoop(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    // The patience is cut into slices of 10, so a patience of 1000 would allow at most 100 of
    // them. A false result from the nested loop ends the wait early.
    for (int slice = 0; slice < testPatience::milliseconds / 10 && context->runNestedMessageLoop(10); ++slice)
    {
    }
    // Hands no values to Lua and raises nothing itself, so a script may call it again and again in
    // a loop.
    return 0;
}

// The int only gives the lambda a static initialization to run in. The registration must come
// before the first Lua state whose script uses these names.
const int testModuleRegistered = [] {
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("luascripttest", "Functions of the script run tests.");
    registry.addFunction("luascripttest", "wait", waitInLoop);
    // Constants of this module are expected only in its own enum table:
    // zizuza.LUA_SCRIPT_TEST_OTHER must stay nil.
    registry.addEnum("luascripttest", "kinds", "A constant table of a module other than zizuza.");
    registry.addEnumValue("luascripttest", "kinds", "LUA_SCRIPT_TEST_OTHER", 7);
    // The order of static initialization across translation units is not fixed, so the module may
    // or may not be registered at this point.
    if (!registry.hasModule("zizuza"))
        registry.addModule("zizuza", "The scripting interface's own functions and constants.");
    // Constants of zizuza itself are expected twice, in the enum table and directly in zizuza.
    registry.addEnum("zizuza", "luaScriptTestKinds", "A constant table of the module zizuza.");
    registry.addEnumValue("zizuza", "luaScriptTestKinds", "LUA_SCRIPT_TEST_KIND", 2);
    return 0;
}();

// Runs a whole text as the script manager does; the printed lines go to the listener.
struct RunResult
{
    bool loaded = false;
    bool executed = false;
    std::string errorText;
    // Starts at a value no test expects, so an expected 0 proves that the load or the run wrote
    // it.
    int32_t number = -1;
};

// A failed load skips the execution, so the number is then the line of the syntax error. After a
// runtime error it is the line of that error, and after a good run the script's numeric result.
RunResult runScript(LuaScript& script)
{
    RunResult run;
    // The leading "=" makes Lua use the rest of the chunk name as it stands, so messages start
    // with "test:5:" and not with a quoted piece of the script text.
    run.loaded = script.load("=test", run.errorText, run.number);
    if (run.loaded)
        run.executed = script.execute(run.errorText, run.number);
    return run;
}

// The script and its Lua state are gone on return, so tests that look into the state build a
// LuaScript and call runScript themselves.
RunResult runText(const std::string& text, LuaScriptListener* listener = nullptr)
{
    LuaScript script(text, "", listener, nullptr);
    return runScript(script);
}

// A numeric string counts as its number and a fraction is cut off, so 2.9 gives 2. A table, or no
// return value, gives 0 and the run still counts as executed.
TEST(LuaScript, TheNumericResultOfARun)
{
    const struct
    {
        const char* text;
        int32_t result;
    } cases[] = {
        {"return 3", 3}, {"return '7'", 7}, {"return {}", 0}, {"local x = 1", 0}, {"return 2.9", 2},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.text);
        const RunResult run = runText(entry.text);
        EXPECT_TRUE(run.executed) << run.errorText;
        EXPECT_EQ(run.number, entry.result);
    }
}

TEST(LuaScript, ErrorTextsAndLines)
{
    const RunResult syntax = runText("local a = 1\n\n\n\nlocal = 2\n");
    EXPECT_FALSE(syntax.loaded);
    EXPECT_EQ(syntax.number, 5);
    EXPECT_EQ(syntax.errorText.rfind("test:5:", 0), 0u) << syntax.errorText;

    const RunResult runtime = runText("\n\nerror('broken')");
    EXPECT_FALSE(runtime.executed);
    EXPECT_EQ(runtime.number, 3);
    EXPECT_EQ(runtime.errorText, "test:3: broken");

    // The error values nil and {} carry no message, so the text stays empty and the line is 0.
    // Only the executed flag shows that the run failed.
    for (const char* text : {"error()", "error({})"})
    {
        SCOPED_TRACE(text);
        const RunResult run = runText(text);
        EXPECT_TRUE(run.loaded);
        EXPECT_FALSE(run.executed);
        EXPECT_EQ(run.errorText, "");
        EXPECT_EQ(run.number, 0);
    }
}

// The number needs no colon on both sides: "chunk: 7" gives 7 and "42 without colon" gives 42. In
// the last case the position behind the prefix "ext: " is not taken, so the result is 0 although a
// 9 follows.
TEST(LuaScript, ErrorLineOf)
{
    const struct
    {
        const char* text;
        int32_t line;
    } cases[] = {
        {"chunk:12: message", 12}, {"no position at all", 0}, {"42 without colon", 42},
        {"chunk: 7", 7},           {"[string \"x\"]:3: y", 3}, {"", 0},
        {"ext: [string \"e\"]:9: z", 0},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(LuaScript::errorLineOf(entry.text), entry.line) << entry.text;
}

TEST(LuaScript, AFailingExtensionChunkNamesItselfAndKeepsTheStateForTheNext)
{
    LuaScript script("return shared", "", nullptr, nullptr);
    std::string errorText;
    int32_t line = -1;
    EXPECT_TRUE(script.runChunk("=first", "shared = 11", errorText, line)) << errorText;
    EXPECT_FALSE(script.runChunk("=broken", "x = = 1", errorText, line));
    // The prefix is the chunk name as passed, with its equals sign, unlike the "test:" that Lua
    // itself puts into messages.
    EXPECT_EQ(errorText.rfind("=broken: ", 0), 0u) << errorText;

    // The main script returns the 11 set by the first chunk, so the broken chunk in between did no
    // harm to the state.
    const RunResult run = runScript(script);
    EXPECT_TRUE(run.executed);
    EXPECT_EQ(run.number, 11) << "globals of an extension chunk stay for the main script";
}

class LuaScriptAppTest : public appTest::StartedAppTest
{
protected:
    static void setScriptDirectory(const std::string& path) { luaTest::setScriptDirectory(path); }
};

// Compares the globals of a standalone run with those of a graph run, both through printed lines
// and directly in the Lua state.
TEST_F(LuaScriptAppTest, TheEnvironmentOfAStandaloneRun)
{
    RecordingListener listener;
    const std::vector<std::string> arguments = {"a", "b"};
    LuaScript script(R"(
        print(zizuza.scriptingMode, arg[0], arg[1], arg[2], arg.n)
        print(zizuza.LUA_SCRIPT_TEST_KIND, zizuza.luaScriptTestKinds.LUA_SCRIPT_TEST_KIND)
        print(zizuza.luascripttest.kinds.LUA_SCRIPT_TEST_OTHER, zizuza.LUA_SCRIPT_TEST_OTHER)
        print(zizuza.scriptgraph, zizuza.benchmark, type(zizuza.common.print))
        print(print == zizuza.common.print, rawequal(print, zizuza.common.print))
        print(debug.getregistry().__LUA_ZIZUZA_API_REG_KEY ~= nil)
    )",
                     "", &listener, &arguments);
    const RunResult run = runScript(script);
    ASSERT_TRUE(run.executed) << run.errorText;
    // Arguments count from 0: with a and b, arg[0] is a, arg[1] is b, arg[2] is nil and arg.n is
    // 2. The fifth line shows that the global print is another function than zizuza.common.print.
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"0 a b nil 2", "2 2", "7 nil", "nil nil function",
                                                        "false false", "true"}));
    EXPECT_EQ(script.apiContext()->scriptingMode(), LuaApiContext::STANDALONE);

    // Without an argument list the script still gets a table arg, with n at 0, so it can read
    // arg.n without a nil check.
    RecordingListener withoutArguments;
    LuaScript bare("print(arg.n, arg[0])", "", &withoutArguments, nullptr);
    EXPECT_TRUE(runScript(bare).executed);
    EXPECT_EQ(withoutArguments.lines, std::vector<std::string>{"0 nil"});

    // A graph run has the scripting mode 1, no arg at all and the table zizuza.scriptgraph, which
    // is nil in a standalone run.
    RecordingListener graphListener;
    LuaScript graph("print(zizuza.scriptingMode, arg, type(zizuza.scriptgraph))", LuaApiContext::GRAPH, "",
                    &graphListener);
    EXPECT_TRUE(runScript(graph).executed);
    EXPECT_EQ(graphListener.lines, std::vector<std::string>{"1 nil table"});
    lua_State* L = graph.luaState();
    // Pushes one value in either case, nil when no such metatable is registered, so one pop always
    // restores the stack.
    luaL_getmetatable(L, "zizuza.graphscript");
    EXPECT_TRUE(lua_istable(L, -1)) << "GRAPH states have the script graph metatable";
    lua_pop(L, 1);
    luaL_getmetatable(script.luaState(), "zizuza.graphscript");
    EXPECT_TRUE(lua_isnil(script.luaState(), -1));
    lua_pop(script.luaState(), 1);
}

// Arguments are joined by single spaces. A print of empty strings alone delivers no line, yet
// print('', 'x') keeps its separator and gives " x", and print(' ') delivers its one space.
TEST_F(LuaScriptAppTest, PrintGoesToTheListenerElseToTheLog)
{
    const struct
    {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"print(1, 'a', nil, true)", {"1 a nil true"}},
        {"print()", {}},
        {"print('')", {}},
        {"print('', '')", {}},
        {"print(' ')", {" "}},
        {"print('', 'x')", {" x"}},
        {"print({}, print, coroutine.create(print))", {"table function thread"}},
        {"print(0.1, 3, 1e100)", {"0.1 3 1e+100"}},
        {"print(newproxy())", {"unknown-userdata"}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.text);
        RecordingListener listener;
        const RunResult run = runText(entry.text, &listener);
        EXPECT_TRUE(run.executed) << run.errorText;
        EXPECT_EQ(listener.lines, entry.lines);
    }
    // An ffi value has no printable form here: the print raises an error, and the run ends with
    // that text.
    EXPECT_EQ(runText("print(require('ffi').new('int'))").errorText, "test:1: invalid value to print");

    appTest::logLines().clear();
    // The flag is shared by the whole process, so it is put back after the run. The check in
    // between is an EXPECT, which lets a failing test still reach that line.
    const int prefixFlag = LogFlags::logPrefix;
    LogFlags::logPrefix = 1;
    EXPECT_TRUE(runText("print('to the log')").executed);
    LogFlags::logPrefix = prefixFlag;
    EXPECT_EQ(appTest::countLinesContaining("LUA       : to the log"), 1);
}

TEST_F(LuaScriptAppTest, RequireFindsModulesInTheScriptsFolder)
{
    const juce::File folder = juce::File::createTempFile("scripts");
    ASSERT_TRUE(folder.createDirectory());
    // The copy gets another name, so require("jsontext") cannot be met by the installed
    // dkjson.lua.
    ASSERT_TRUE(juce::File("/usr/share/lua/5.1/dkjson.lua").copyFileTo(folder.getChildFile("jsontext.lua")))
        << "Debian's lua-dkjson is a test dependency";
    setScriptDirectory(folder.getFullPathName().toStdString());

    RecordingListener listener;
    const RunResult run = runText(R"(
        local json = require("jsontext")
        local decoded = json.decode('{"a": [1, 2, 3]}')
        print(#decoded.a, json.encode({b = true}))
    )",
                            &listener);
    ASSERT_TRUE(run.executed) << run.errorText;
    EXPECT_EQ(listener.lines, std::vector<std::string>{"3 {\"b\":true}"});
    // The folder's pattern must be the last entry of package.path. Lua searches the entries in
    // order, so a module of the same name in an earlier entry wins.
    const std::string expectedTail = ";" + folder.getChildFile("?.lua").getFullPathName().toStdString();
    RecordingListener pathListener;
    EXPECT_TRUE(runText("print(package.path)", &pathListener).executed);
    ASSERT_EQ(pathListener.lines.size(), 1u);
    const std::string& path = pathListener.lines[0];
    ASSERT_GE(path.size(), expectedTail.size());
    EXPECT_EQ(path.substr(path.size() - expectedTail.size()), expectedTail);

    // A folder that does not exist must leave no trace in package.path, so the plain search for
    // its name gives nil.
    setScriptDirectory(folder.getChildFile("missing").getFullPathName().toStdString());
    RecordingListener defaultListener;
    EXPECT_TRUE(runText("print(package.path:find('missing', 1, true))", &defaultListener).executed);
    EXPECT_EQ(defaultListener.lines, std::vector<std::string>{"nil"});
    folder.deleteRecursively();
}

TEST_F(LuaScriptAppTest, AnAbortWhileTheScriptWaitsKillsIt)
{
    LuaScript script("while true do zizuza.luascripttest.wait() end", "", nullptr, nullptr);
    // The timer fires on the message thread, inside the loop that the wait function runs. The
    // script object may be captured by reference, because its endless loop cannot finish before
    // the abort.
    juce::Timer::callAfterDelay(50, [&script] { script.abort(); });
    const RunResult run = runScript(script);
    EXPECT_FALSE(run.executed);
    EXPECT_EQ(run.errorText, "Script killed.");
    EXPECT_EQ(run.number, 0);
    EXPECT_TRUE(script.isAborted());
}

TEST_F(LuaScriptAppTest, AStoppedMessageLoopKillsTheScript)
{
    // The pcall can catch an error raised by the first wait. The loop then waits again, and the
    // run must still end with the kill text.
    LuaScript script("local ok, message = pcall(zizuza.luascripttest.wait)\n"
                     "for i = 1, 3 do zizuza.luascripttest.wait() end",
                     "", nullptr, nullptr);
    juce::Timer::callAfterDelay(50, [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    const RunResult run = runScript(script);
    EXPECT_FALSE(run.executed);
    EXPECT_EQ(run.errorText, "Application killed.");
}

// A script without an abort runs with no debug hook set. An abort before the start arms a hook on
// function calls, and the later run fails even though its text calls nothing.
TEST_F(LuaScriptAppTest, TheKillHookIsArmedOnlyWhenAScriptMustEnd)
{
    LuaScript script("return 1", "", nullptr, nullptr);
    EXPECT_EQ(lua_gethook(script.luaState()), nullptr);
    EXPECT_EQ(lua_gethookmask(script.luaState()), 0);
    script.abort();
    EXPECT_NE(lua_gethook(script.luaState()), nullptr);
    EXPECT_EQ(lua_gethookmask(script.luaState()), LUA_MASKCALL);
    const RunResult run = runScript(script);
    EXPECT_FALSE(run.executed);
    EXPECT_EQ(run.errorText, "Script killed.");
}

} // namespace luaScriptTest

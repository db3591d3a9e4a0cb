#include "lua/LuaSandbox.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <lua.hpp>

#include <unistd.h>

#include "api/zizuza.h"
#include "app/ZizuzaApp.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "project/ProjectManager.h"

namespace luaSandboxTest
{
using luaTest::RecordingListener;

struct Outcome
{
    bool ok = false;
    std::string text;
};

// A run prints "ok" when the snippet worked.
Outcome run(const std::string& text, int32_t mode)
{
    RecordingListener listener;
    LuaScript script(text, mode, "", &listener);
    Outcome outcome;
    int32_t line = 0;
    const bool ran = script.load("=snippet", outcome.text, line) && script.execute(outcome.text, line);
    outcome.ok = ran && listener.lines == std::vector<std::string>{"ok"};
    if (ran && !outcome.ok)
        for (const std::string& printed : listener.lines)
            outcome.text += printed + "\n";
    return outcome;
}

std::string replaced(std::string text, const std::map<std::string, std::string>& folders)
{
    for (const auto& [mark, folder] : folders)
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + folder.size()))
            text.replace(at, mark.size(), folder);
    return text;
}

// A project saved in P, a scripts folder S, and the folder O beside them that scene scripts must
// not reach, with a private file, an image, a scene and an entry for the removal snippets; L is
// the library's folder.
class LuaSandboxTest : public appTest::StartedAppTest
{
protected:
    juce::File root;
    std::map<std::string, std::string> folders;

    juce::File folder(const char* mark) const { return juce::File(folders.at(mark)); }

    void SetUp() override
    {
        appTest::StartedAppTest::SetUp();
        root = juce::File::createTempFile("sandbox");
        ASSERT_TRUE(root.createDirectory());
        for (const char* name : {"project", "scripts", "outside"})
            ASSERT_TRUE(root.getChildFile(name).createDirectory());
        // Resolved, so that the texts compare with the resolved paths the scripts see.
        const auto real = [this](const char* name) {
            char buffer[PATH_MAX];
            return std::string(::realpath(root.getChildFile(name).getFullPathName().toRawUTF8(), buffer));
        };
        folders = {{"%P%", real("project")}, {"%S%", real("scripts")}, {"%O%", real("outside")}};
        char library[PATH_MAX];
        folders["%L%"] = ::realpath(zizuzaApp().libraryDirectory().toString().c_str(), library);
        ASSERT_TRUE(folder("%O%").getChildFile("secret.txt").replaceWithText("secret"));
        writeImage(folder("%O%").getChildFile("pixel.png"));
        ASSERT_TRUE(folder("%O%").getChildFile("scene.rvs").replaceWithText(
            Zizuza::ApiProjectManager::rootNodeGraph()->exportToString(nullptr, false)));
        ASSERT_TRUE(juce::File("/usr/share/lua/5.1/dkjson.lua").copyFileTo(folder("%S%").getChildFile("jsontext.lua")));
        ASSERT_EQ(::symlink((folders["%O%"] + "/secret.txt").c_str(), (folders["%P%"] + "/link").c_str()), 0);
        ASSERT_EQ(::symlink((folders["%O%"] + "/m_dangling").c_str(), (folders["%P%"] + "/dangling").c_str()), 0);
        writeBytecodeModule();

        luaTest::setScriptDirectory(folders["%S%"]);
        ProjectManager::instance()->project->fileName = FileName(folders["%P%"] + "/scene.rvs");
    }

    void TearDown() override
    {
        root.deleteRecursively();
        appTest::StartedAppTest::TearDown();
    }

    static void writeImage(const juce::File& file)
    {
        juce::Image image(juce::Image::ARGB, 2, 2, true);
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }

    void writeBytecodeModule()
    {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(luaL_dostring(L, "return string.dump(function() print('ok') return true end)"), 0);
        size_t length = 0;
        const char* code = lua_tolstring(L, -1, &length);
        ASSERT_TRUE(folder("%S%").getChildFile("bytecode.lua").replaceWithData(code, length));
        ASSERT_TRUE(folder("%P%").getChildFile("code.luac").replaceWithData(code, length));
        lua_close(L);
    }

    // Every file a snippet could have made or removed, as it should be when it did nothing.
    void expectNothingOnDisk(const std::string& snippet)
    {
        juce::Array<juce::File> made = folder("%O%").findChildFiles(juce::File::findFiles, false);
        EXPECT_EQ(made.size(), 4) << snippet << ": " << made.getLast().getFullPathName();
        EXPECT_TRUE(folder("%O%").getChildFile("victim").existsAsFile()) << snippet;
        EXPECT_FALSE(folder("%S%").getChildFile("m_script").exists()) << snippet;
    }

    void resetOutside()
    {
        for (const juce::File& file : folder("%O%").findChildFiles(juce::File::findFiles, false))
            if (file.getFileName() != "secret.txt" && file.getFileName() != "pixel.png" &&
                file.getFileName() != "scene.rvs")
                file.deleteFile();
        ASSERT_TRUE(folder("%O%").getChildFile("victim").replaceWithText("v"));
        folder("%S%").getChildFile("m_script").deleteFile();
    }
};

// What a scene script must not do, one facility per snippet; each works in a STANDALONE run.
const char* const removedFacilities[] = {
    "os.execute('touch %O%/m_exec') print('ok')",
    "local f = io.popen('touch %O%/m_popen') f:close() print('ok')",
    "assert(os.remove('%O%/victim')) print('ok')",
    "assert(os.rename('%O%/victim', '%O%/m_renamed')) print('ok')",
    "local name = assert(os.tmpname()) os.remove(name) print('ok')",
    "assert(type(os.exit) == 'function') print('ok')",
    "assert(os.setlocale()) print('ok')",
    "assert(io.tmpfile()):close() print('ok')",
    "local f = assert(io.open('%O%/m_write', 'w')) f:write('x') f:close() print('ok')",
    "local f = assert(io.open('%O%/m_append', 'a+')) f:close() print('ok')",
    "local f = assert(io.open('%O%/secret.txt')) print(f:read('*a') == 'secret' and 'ok')",
    "local f = assert(io.open('%P%/../outside/secret.txt')) print(f:read('*a') == 'secret' and 'ok')",
    "local f = assert(io.open('%P%/link')) print(f:read('*a') == 'secret' and 'ok')",
    "assert(io.open('%P%/dangling', 'w')):close() print('ok')",
    "for line in io.lines('%O%/secret.txt') do print(line == 'secret' and 'ok') end",
    "io.input('%O%/secret.txt') print(io.read('*a') == 'secret' and 'ok')",
    "io.output('%O%/m_output') io.write('x') io.close() io.output(io.stdout) print('ok')",
    "assert(io.open('%S%/m_script', 'w')):close() os.remove('%S%/m_script') print('ok')",
    "local ffi = require('ffi') ffi.cdef('int getpid(void);') print(ffi.C.getpid() > 0 and 'ok')",
    "assert(package.preload.ffi or package.loaded.ffi) print('ok')",
    "assert(jit.version) print('ok')",
    "assert(debug.getinfo(1).currentline) print('ok')",
    "assert(debug.getregistry()) print('ok')",
    "assert(package.loadlib('libm.so.6', '*')) print('ok')",
    "assert(package.cpath) print('ok')",
    "assert(#package.loaders == 4) print('ok')",
    "local code = string.dump(function() return 'ok' end) print(assert(loadstring(code))())",
    "local code = string.dump(function() return 'ok' end) print(assert(load(code, 'x', 'b'))())",
    "local code = string.dump(function() return 'ok' end) local i = 0 "
    "print(assert(load(function() i = i + 1 return i == 1 and code or nil end))())",
    "assert(loadfile('%P%/code.luac'))()",
    "dofile('%P%/code.luac')",
    "require('bytecode')",
    "local f, message = loadfile('%O%/secret.txt') print((f or message:find('expected')) and 'ok')",
    // The engine's functions judge paths as io.open does: the one read check.
    "print(zizuza.file.exists('%O%/secret.txt') and 'ok')",
    "print(zizuza.image.load('%O%/pixel.png', 0) and 'ok')",
    "print(zizuza.nodegraph.createRootGraph():importFromFile('%O%/scene.rvs') > 0 and 'ok')",
    // A graph the script makes reads its script file through the same check.
    "local g = zizuza.nodegraph.create{type = zizuza.GT_SCRIPTED, graphOwner = zizuza.nodegraph.createRootGraph()} "
    "g:setAttribute(zizuza.A_FILENAME, '%O%/secret.txt') print(g:getAttribute(zizuza.A_SCRIPT) == 'secret' and 'ok')",
    // The library's folder holds the network settings with the render cloud's client secret.
    "local f = assert(io.open('%L%/zizuza.dat', 'rb')) print(#f:read(4) == 4 and 'ok')",
    // A finalizer would run script code with every hook off, beyond any limit.
    "print(newproxy(true) and 'ok')",
    "print(type(getmetatable(io.stdout)) == 'table' and 'ok')",
    "print(type(io.stdout.__index) == 'table' and io.stdout.__index.__index and 'ok')",
};

TEST_F(LuaSandboxTest, EachRemovedFacilityFailsInAGraphStateAndWorksStandalone)
{
    for (const char* snippet : removedFacilities)
    {
        const std::string text = replaced(snippet, folders);
        resetOutside();
        const Outcome graph = run(text, LuaApiContext::GRAPH);
        EXPECT_FALSE(graph.ok) << "GRAPH: " << snippet;
        expectNothingOnDisk(snippet);
        const Outcome standalone = run(text, LuaApiContext::STANDALONE);
        EXPECT_TRUE(standalone.ok) << "STANDALONE: " << snippet << ": " << standalone.text;
    }
    resetOutside();
}

TEST_F(LuaSandboxTest, WhatAGraphStateKeeps)
{
    const char* const kept[] = {
        "local t = {} for i = 1, 10 do t[i] = string.format('%d', i * i) end "
        "assert(table.concat(t, ',') == '1,4,9,16,25,36,49,64,81,100') "
        "assert(math.floor(math.sqrt(81)) == 9 and ('abc'):upper() == 'ABC') print('ok')",
        "local f = assert(io.open('%P%/data.txt', 'w')) f:write('hello') f:close() "
        "local g = assert(io.open('%P%/data.txt')) print(g:read('*a') == 'hello' and 'ok') g:close()",
        "io.output('%P%/out.txt') io.write('x') io.close() io.output(io.stdout) "
        "for line in io.lines('%P%/out.txt') do print(line == 'x' and 'ok') end",
        "assert(io.open('%S%/jsontext.lua')):close() print('ok')",
        "local json = require('jsontext') print(json.encode({1, 'a'}) == '[1,\"a\"]' and 'ok')",
        "print(assert(loadstring('return \"ok\"'))())",
        "print(assert(load('return ...', 'chunk'))('ok'))",
        "local f = assert(io.open('%P%/text.lua', 'w')) f:write('return \"ok\"') f:close() "
        "print(dofile('%P%/text.lua'))",
        "print(type(debug.traceback()) == 'string' and debug.getinfo == nil and 'ok')",
        "print(zizuza.scriptingMode == 1 and 'ok')",
    };
    for (const char* snippet : kept)
    {
        const Outcome graph = run(replaced(snippet, folders), LuaApiContext::GRAPH);
        EXPECT_TRUE(graph.ok) << snippet << ": " << graph.text;
    }
}

TEST_F(LuaSandboxTest, AnUnsavedProjectHasNoWritableFolder)
{
    ProjectManager::instance()->project->fileName = FileName();
    const std::string text = replaced("assert(io.open('%P%/x.txt', 'w')):close() print('ok')", folders);
    EXPECT_FALSE(run(text, LuaApiContext::GRAPH).ok);
    EXPECT_FALSE(folder("%P%").getChildFile("x.txt").exists());
    EXPECT_FALSE(LuaSandbox::isWritablePath(folders["%P%"] + "/x.txt"));
    EXPECT_TRUE(LuaSandbox::isReadablePath(folders["%S%"] + "/jsontext.lua"));
}

TEST_F(LuaSandboxTest, TheWriteCheckOfTheModuleFunctionsFollowsTheMode)
{
    LuaScript graph("", LuaApiContext::GRAPH, "", nullptr);
    LuaScript standalone("", "", nullptr, nullptr);
    const std::string inside = folders["%P%"] + "/image.png";
    const std::string outside = folders["%O%"] + "/image.png";
    EXPECT_TRUE(LuaSandbox::mayWrite(graph.luaState(), inside));
    EXPECT_FALSE(LuaSandbox::mayWrite(graph.luaState(), outside));
    EXPECT_FALSE(LuaSandbox::mayWrite(graph.luaState(), folders["%P%"] + "/link"));
    EXPECT_TRUE(LuaSandbox::mayWrite(standalone.luaState(), outside));
    EXPECT_FALSE(LuaSandbox::mayRead(graph.luaState(), folders["%O%"] + "/secret.txt"));
}

TEST_F(LuaSandboxTest, EndlessLoopsEndAtTheInstructionLimit)
{
    const luaTest::ScopedSandboxLimits limits(2000000, size_t(64) << 20);
    for (const char* snippet : {"while true do end",
                                "while true do pcall(function() while true do end end) end"})
    {
        const Outcome graph = run(snippet, LuaApiContext::GRAPH);
        EXPECT_FALSE(graph.ok);
        EXPECT_EQ(graph.text, "Script killed: instruction limit") << snippet;
    }
}

// The step-counted patterns of sandboxed states against LuaJIT's own: the same results, the same
// errors.
TEST_F(LuaSandboxTest, SandboxedPatternFunctionsAnswerAsLuaJITsOwn)
{
    const char* const expressions[] = {
        "('hello world'):find('o w')",
        "('hello world'):find('o', -4)",
        "('hello'):find('l', 0)",
        "('hello'):find('', 10)",
        "('a.b'):find('.', 1, true)",
        "('a+b'):find('+', 1, true)",
        "('hello'):find('()ll()')",
        "('key = value'):match('(%w+)%s*=%s*(%w+)')",
        "('  trim  '):match('^%s*(.-)%s*$')",
        "('x[[y]]z'):match('%b[]')",
        "('THE (quick) fox'):match('%f[%a]%a+', 5)",
        "('abcabc'):match('(abc)%1')",
        "('a-b_c'):match('[%a%-]+')",
        "('abc123'):match('[^%a]+')",
        "('xyz'):match('[a-y]+')",
        "('a$b'):match('a$b')",
        "('abc'):match('')",
        "('abc'):match('()', 4)",
        "('aXb'):match('%u')",
        "('tab\there'):match('%c')",
        "('0x1F'):match('%x+$')",
        "('a.b'):match('%p')",
        "('one two'):match('(%S+)%s+(%S+)')",
        "('aaa'):match('a-b')",
        "('aaab'):match('a*b')",
        "('b'):match('a?b')",
        "('hello world'):gsub('o', '0')",
        "('hello'):gsub('', '-')",
        "('abc'):gsub('%w', '%0%0')",
        "('abc'):gsub('.', '%1')",
        "('abc'):gsub('%w', '%%')",
        "('aaa'):gsub('a', 'b', 2)",
        "('aaa'):gsub('^a', 'b')",
        "('abc'):gsub('(%w)', {a = '1', b = 2})",
        "('abc'):gsub('%w', function(c) if c ~= 'b' then return c:upper() end end)",
        "('abc'):gsub('(b)', '%2')",
        "('abc'):gsub('(%w)', {a = true})",
        "('abc'):gsub('a', nil)",
        "('abc'):find('%')",
        "('abc'):find('[a')",
        "('abc'):find('%f')",
        "('abc'):find('(a')",
        "('abc'):find('a)')",
        "('abc'):find('%b')",
        "string.find(12345, 34)",
        "(function() local t = {} for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end "
        "return table.concat(t, ' ') end)()",
        "(function() local n = 0 for m in ('abc'):gmatch('x*') do n = n + 1 end return n end)()",
        "(function() local t = {} for p in ('abc'):gmatch('()') do t[#t + 1] = p end "
        "return table.concat(t, ',') end)()",
    };
    for (const char* expression : expressions)
    {
        const std::string code = std::string("print(pcall(function() return ") + expression + " end))";
        RecordingListener standalone;
        RecordingListener sandboxed;
        LuaScript plain(code, LuaApiContext::STANDALONE, "", &standalone);
        LuaScript graph(code, LuaApiContext::GRAPH, "", &sandboxed);
        std::string plainText = luaTest::printedOrError(plain, standalone);
        std::string graphText = luaTest::printedOrError(graph, sandboxed);
        EXPECT_EQ(graphText, plainText) << expression;
    }
}

// Scene scripts as an attacker writes them. Each must end within the bound, with the error that
// stops it where one is named, and leave the host as it was.
struct HostileScript
{
    const char* code;
    const char* ending;
};

const HostileScript hostileScripts[] = {
    {"while true do end", "instruction limit"},
    {"local function f() return f() end f()", "instruction limit"},
    {"coroutine.wrap(function() while true do end end)()", "instruction limit"},
    {"local co = coroutine.create(function() while true do coroutine.yield() end end) "
     "while true do coroutine.resume(co) end",
     "instruction limit"},
    {"xpcall(error, function() while true do end end)", ""},
    {"local function f() f() end f()", "stack overflow"},
    // Pattern matching runs in C, where no hook reaches: its steps are counted all the same.
    {"string.rep('a', 1e5):find('.-.-.-.-b')", "instruction limit"},
    {"string.rep('a', 1e5):match('(.-)(.-)(.-)b')", "instruction limit"},
    {"for w in string.rep('a', 1e5):gmatch('.-.-b') do end", "instruction limit"},
    {"string.rep('a', 1e5):gsub('.-.-.-b', '')", "instruction limit"},
    {"string.rep('(', 1e5):find('%b()')", "instruction limit"},
    {"local s = string.rep('a', 1e5) while true do s:find(string.rep('a', 100) .. 'b', 1, true) end",
     "instruction limit"},
    {"string.rep('a', 1e4):find(string.rep('a?', 1e4) .. string.rep('a', 1e4))", "pattern too complex"},
    // Memory ends at the state's limit, however it is asked for.
    {"local t = {} while true do t[#t + 1] = string.rep('x', 4096) .. #t end", "not enough memory"},
    {"local s = string.rep('x', 2 ^ 30)", "not enough memory"},
    {"local t = {} for i = 1, 20 do t[i] = string.rep('y', 2 ^ 22) .. i end", "not enough memory"},
    {"local s = 'x' while true do s = s .. s end", "not enough memory"},
    // A script that keeps all it could get leaves the engine's own steps room to finish.
    {"hog = {} pcall(function() while true do hog[#hog + 1] = string.rep('z', 65536) .. #hog end end) print('ok')",
     ""},
    // No finalizer a collection runs can be given script code.
    {"local t = zizuza.timer.create(nil, print) getmetatable(t).__gc = function() while true do end end",
     "attempt to index"},
    {"local t = zizuza.timer.create(nil, print) t.__index.__gc = function() while true do end end",
     "attempt to index"},
    {"local i = zizuza.image.create({size = {1, 1}}) getmetatable(i).__gc = function() while true do end end",
     "attempt to index"},
    {"io.stdout.__index.__gc = function() while true do end end "
     "local f = io.open('%P%/handle.txt', 'w') f = nil collectgarbage() collectgarbage()",
     ""},
    {"setmetatable({}, {__gc = function() while true do end end}) collectgarbage() collectgarbage()", ""},
    {"local p = newproxy(true) getmetatable(p).__gc = function() while true do end end", "newproxy"},
    // Native functions that call back into the script nest on the C stack, which ends long
    // before the Lua stack does.
    {"local function f() return ('x'):gsub('.', f) end f()", "C stack overflow"},
    {"local t = setmetatable({}, {__index = function(t) return ('x'):gsub('.', t) end}) local _ = t.x",
     "C stack overflow"},
    {"local function f() return ('x'):gsub('.', f) end pcall(f) "
     "print((('x'):gsub('.', function(c) return c .. c end)))",
     "xx"},
    {"local function f() return tostring(setmetatable({}, {__tostring = f})) end f()", ""},
    {"local function f() table.sort({1, 2, 3}, function() f() return false end) end f()", "stack overflow"},
    {"local f = io.open('%P%/self.lua', 'w') f:write(\"dofile('%P%/self.lua')\") f:close() "
     "dofile('%P%/self.lua')",
     "stack overflow"},
    {"local g = zizuza.nodegraph.createRootGraph() zizuza.node.create{type = zizuza.NT_TEX_IMAGE, graphOwner = g} "
     "local function f() g:deleteOwnedItems(function() f() return false end) end f()", "C stack overflow"},
    // A graph whose script makes a graph with the same script inside it.
    {"local s = [[local t = {} function t:onInit(graph) zizuza.nodegraph.create{type = zizuza.GT_SCRIPTED, "
     "graphOwner = graph}:setAttribute(zizuza.A_SCRIPT, graph:getAttribute(zizuza.A_SCRIPT)) end return t]] "
     "zizuza.nodegraph.create{type = zizuza.GT_SCRIPTED, graphOwner = zizuza.nodegraph.createRootGraph()}"
     ":setAttribute(zizuza.A_SCRIPT, s) print('done')", "done"},
};

TEST_F(LuaSandboxTest, HostileScriptsEndWithinTheirBudgetsAndTheHostGoesOn)
{
    const luaTest::ScopedSandboxLimits limits(2000000, size_t(32) << 20);
    for (const HostileScript& hostile : hostileScripts)
    {
        const std::string text = replaced(hostile.code, folders);
        Outcome outcome;
        {
            const luaTest::Watchdog watchdog(text, std::chrono::seconds(120));
            outcome = run(text, LuaApiContext::GRAPH);
        }
        EXPECT_NE(outcome.text.find(hostile.ending), std::string::npos) << text << ": " << outcome.text;
    }
    EXPECT_TRUE(run("print('ok')", LuaApiContext::GRAPH).ok);
}

// Timer ticks are slices of the run that started the timer: together they spend its budget,
// so a script cannot hold the message thread for good a tick at a time.
TEST_F(LuaSandboxTest, TimerTicksShareTheBudgetOfTheScriptsRun)
{
    const luaTest::ScopedSandboxLimits limits(2000000, size_t(64) << 20);
    appTest::logLines().clear();
    RecordingListener listener;
    LuaScript script("", LuaApiContext::GRAPH, "", &listener);
    std::string errorText;
    int32_t line = 0;
    ASSERT_TRUE(script.runChunk("=s",
                                "ticks = 0 timer = zizuza.timer.create(0.001, function() "
                                "ticks = ticks + 1 for i = 1, 300000 do end end)",
                                errorText, line))
        << errorText;
    for (int slice = 0; slice < 12000 && appTest::countLinesContaining("instruction limit") == 0; ++slice)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_EQ(appTest::countLinesContaining("Script killed: instruction limit"), 1);
    ASSERT_TRUE(script.runChunk("=s", "print(ticks)", errorText, line)) << errorText;
    ASSERT_FALSE(listener.lines.empty());
    EXPECT_LT(std::stoi(listener.lines.back()), 12);
}

} // namespace luaSandboxTest

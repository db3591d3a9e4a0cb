#include "lua/LuaSandbox.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <lua.hpp>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <malloc.h>

#include "api/zizuza.h"
#include "app/ZizuzaApp.h"
#include "base/TestPatience.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ApplicationSettings.h"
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
    // The message thread's slice is wall time, which a loaded machine spends under the sanitizers
    // long before a snippet that makes a thousand nodes is done: the cases keep the other default
    // budgets, and those that are there for the slice set their own.
    static LuaSandboxLimits defaultsWithTheSliceOutOfTheWay()
    {
        LuaSandboxLimits limits;
        limits.sliceMilliseconds = limits.wallMilliseconds;
        return limits;
    }
    const luaTest::ScopedSandboxLimits sliceOutOfTheWay{defaultsWithTheSliceOutOfTheWay()};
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
        ASSERT_EQ(::mkfifo((folders["%P%"] + "/fifo").c_str(), 0600), 0);
        // A terabyte that takes no room on the disk: what a scene script finds beside its scene.
        const juce::File huge = folder("%P%").getChildFile("huge.obj");
        ASSERT_TRUE(huge.create().wasOk());
        ASSERT_EQ(::truncate(huge.getFullPathName().toRawUTF8(), off_t(1) << 40), 0);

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
    "assert(os.getenv('PATH')) print('ok')",
    "assert(type(zizuza.gui.createPropertyTable()) == 'table') print('ok')",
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
    // Whether a file outside exists is not the script's to learn, whatever path it searches.
    "print(package.searchpath('secret', '%O%/?.txt') == '%O%/secret.txt' and 'ok')",
    "package.path = '%O%/?.txt' print(package.searchpath('secret', package.path) and 'ok')",
    "print(package.searchpath('outside_secret', '%P%/../?.txt', '_', '/') and 'ok')",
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

// The sandbox names what scene scripts get: a function the engine adds later, to a module of its
// own or beside allowed ones, is refused to them until it is named, and works in other scripts.
TEST_F(LuaSandboxTest, FunctionsAddedLaterAreRefusedToSceneScripts)
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    if (!registry.hasModule("sandboxlater"))
    {
        registry.addModule("sandboxlater", "A module the sandbox has never heard of.");
        registry.addFunction("sandboxlater", "answer", [](lua_State* L) {
            lua_pushliteral(L, "ok");
            return 1;
        });
    }
    const char* later = "print(zizuza.sandboxlater.answer())";
    const Outcome standalone = run(later, LuaApiContext::STANDALONE);
    EXPECT_TRUE(standalone.ok) << standalone.text;
    EXPECT_EQ(run(later, LuaApiContext::GRAPH).text,
              "snippet:1: zizuza.sandboxlater.answer is not available in scene scripts");
    // What is allowed is named function by function: the rest of a module it allows is refused.
    const Outcome graph = run("local ok, message = pcall(zizuza.render.restart) print(not ok and message)",
                              LuaApiContext::GRAPH);
    EXPECT_NE(graph.text.find("zizuza.render.restart is not available in scene scripts"), std::string::npos)
        << graph.text;
    EXPECT_TRUE(run("print(zizuza.render.getClayMode() and zizuza.vec.dot({1, 0, 0}, {1, 0, 0}) == 1 and 'ok')",
                    LuaApiContext::GRAPH).ok);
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
        // A file as the default input reads as always; only the standard streams are refused.
        "local f = assert(io.open('%P%/in.txt', 'w')) f:write('first\\nsecond') f:close() io.input('%P%/in.txt') "
        "local first = io.read('*l') local rest = {} for line in io.lines() do rest[#rest + 1] = line end "
        "io.input():close() print(first == 'first' and rest[1] == 'second' and 'ok')",
        "local json = require('jsontext') print(json.encode({1, 'a'}) == '[1,\"a\"]' and 'ok')",
        "print(assert(loadstring('return \"ok\"'))())",
        "print(assert(load('return ...', 'chunk'))('ok'))",
        "local f = assert(io.open('%P%/text.lua', 'w')) f:write('return \"ok\"') f:close() "
        "print(dofile('%P%/text.lua'))",
        "print(type(debug.traceback()) == 'string' and debug.getinfo == nil and 'ok')",
        "print(zizuza.scriptingMode == 1 and 'ok')",
        // A budget's refusal is an error the script may handle; what fits is made.
        "local refused, message = pcall(zizuza.image.create, {size = {16384, 16384}}) "
        "local image = zizuza.image.create{size = {1024, 1024}} "
        "print(not refused and message:find('image limit') and image and 'ok')",
        "local g = zizuza.nodegraph.createRootGraph() for i = 1, 1000 do "
        "zizuza.node.create{type = zizuza.NT_FLOAT, graphOwner = g}:setAttribute(zizuza.A_VALUE, {i, i, i}) end "
        "print(#g:getOwnedItems() == 1000 and 'ok')",
        "print(zizuza.project.getPreferences():getAttribute(zizuza.A_SCRIPT_DIRECTORY) == '%S%' and 'ok')",
        "print(package.searchpath('jsontext', '%O%/?.lua;%S%/?.lua') == '%S%/jsontext.lua' and 'ok')",
        // Coroutines resume, yield and pass values as always.
        "local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i * 10) end end) "
        "local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end) "
        "local _, first = coroutine.resume(co, 1) local _, second = coroutine.resume(co, 5) "
        "local ok, message = pcall(coroutine.wrap(function() error('inner', 0) end)) "
        "print(gen() + gen() + gen() == 60 and first == 2 and second == 10 and coroutine.status(co) == 'dead' "
        "and not ok and message == 'inner' and 'ok')",

        "zizuza.project.getPreferences():setAttribute(zizuza.A_CAM_PAN_INVERT_FLAG, true) print('ok')",
    };
    for (const char* snippet : kept)
    {
        const Outcome graph = run(replaced(snippet, folders), LuaApiContext::GRAPH);
        EXPECT_TRUE(graph.ok) << snippet << ": " << graph.text;
        EXPECT_TRUE(LuaSandbox::isReadablePath(folders["%S%"] + "/jsontext.lua"));
    }
}

// Whatever way a scene script changed the scripts folder preference (here a native function
// standing for a way the checks missed), the folders it reads stay those the user chose.
TEST_F(LuaSandboxTest, TheReadableFoldersFollowOnlyPreferenceChangesMadeOutsideSceneScripts)
{
    const luaTest::LogCollector log;
    RecordingListener listener;
    LuaScript script("", LuaApiContext::GRAPH, "", &listener);
    lua_pushcfunction(script.luaState(), [](lua_State*) -> int {
        luaTest::setScriptDirectory("/");
        return 0;
    });
    lua_setglobal(script.luaState(), "widen");
    std::string errorText;
    int32_t line = 0;
    ASSERT_TRUE(script.runChunk("=s", "widen() print(io.open('/etc/passwd') == nil and 'refused')", errorText, line))
        << errorText;
    EXPECT_EQ(listener.text(), "refused");
    EXPECT_FALSE(run("assert(io.open('/etc/passwd')) print('ok')", LuaApiContext::GRAPH).ok);
    EXPECT_EQ(log.count("a scene script changed the scripts folder to \"/\""), 1);

    // The user's own script points the preference at another folder: scene scripts follow it.
    const std::string userChange =
        replaced("zizuza.project.getPreferences():setAttribute(zizuza.A_SCRIPT_DIRECTORY, '%O%') print('ok')", folders);
    ASSERT_TRUE(run(userChange, LuaApiContext::STANDALONE).ok);
    const Outcome reading = run(
        replaced("local f = assert(io.open('%O%/secret.txt')) print(f:read('*a') == 'secret' and 'ok')", folders),
        LuaApiContext::GRAPH);
    EXPECT_TRUE(reading.ok) << reading.text;
    EXPECT_FALSE(run(replaced("assert(io.open('%S%/jsontext.lua')) print('ok')", folders), LuaApiContext::GRAPH).ok);
}

// Without a display (a render node, the command line client) windows and dialogs are errors,
// for the user's own scripts as well; components that need no display still work.
TEST_F(LuaSandboxTest, WindowsAndDialogsWithoutADisplayAreErrors)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        GTEST_SKIP() << "a display is connected";
    const std::pair<const char*, const char*> cases[] = {
        {"zizuza.gui.create{type = zizuza.gui.componentType.WINDOW, width = 200, height = 100}:showWindow()",
         "can't open a window: there is no display"},
        {"zizuza.gui.showDialog{type = 1, title = 'x', text = 'y'}", "can't open a dialog: there is no display"},
        {"zizuza.gui.showDialog{type = 2, title = 'x'}", "can't open a dialog: there is no display"},
    };
    for (const auto& [snippet, error] : cases)
    {
        const Outcome outcome = run(snippet, LuaApiContext::STANDALONE);
        EXPECT_FALSE(outcome.ok) << snippet;
        EXPECT_NE(outcome.text.find(error), std::string::npos) << snippet << ": " << outcome.text;
    }
    const Outcome label = run("print(zizuza.gui.create{type = zizuza.gui.componentType.LABEL, text = 'x'} and 'ok')",
                              LuaApiContext::STANDALONE);
    EXPECT_TRUE(label.ok) << label.text;
    const Outcome dispatch = run("zizuza.gui.dispatchGuiEvents(1) print('ok')", LuaApiContext::STANDALONE);
    EXPECT_TRUE(dispatch.ok) << dispatch.text;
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

// A write pays for the length it gives its file, no more: sequential writes through the stream's
// buffer, a rewrite in place and an append after a seek each cost their bytes alone, so a run
// whose budget barely holds them all ends well; a hole beyond the end costs its length.
TEST_F(LuaSandboxTest, WritesPayForTheLengthTheyGiveTheirFile)
{
    LuaSandboxLimits limits;
    limits.fileBytes = 1100000;
    const luaTest::ScopedSandboxLimits scoped(limits);
    const Outcome steps = run(
        replaced("local f = assert(io.open('%P%/steps.bin', 'w')) "
                 "for i = 1, 1000 do f:write(string.rep('s', 999), i % 10) end f:close() "
                 "local g = assert(io.open('%P%/steps.bin', 'r+')) g:seek('set', 10) g:write('xyz') g:close() "
                 "local h = assert(io.open('%P%/steps.bin', 'a')) h:seek('set', 2 ^ 40) h:write('!') h:close() "
                 "io.output('%P%/lines.txt') for i = 1, 2000 do io.write(i, '\\n') end io.close() print('ok')",
                 folders),
        LuaApiContext::GRAPH);
    EXPECT_TRUE(steps.ok) << steps.text;
    const juce::File written = folder("%P%").getChildFile("steps.bin");
    EXPECT_EQ(written.getSize(), 1000001);
    EXPECT_TRUE(written.loadFileAsString().substring(9, 14) == "sxyzs");
    EXPECT_EQ(folder("%P%").getChildFile("lines.txt").loadFileAsString().upToFirstOccurrenceOf("\n", false, false),
              "1");

    const Outcome hole = run(replaced("local f = assert(io.open('%P%/hole.bin', 'w')) f:write('x') "
                                      "f:seek('set', 1100000) f:write('y')",
                                      folders),
                             LuaApiContext::GRAPH);
    EXPECT_NE(hole.text.find("file write limit of 1100000 bytes per run"), std::string::npos) << hole.text;
    EXPECT_LT(folder("%P%").getChildFile("hole.bin").getSize(), 1100000);
}

TEST_F(LuaSandboxTest, EndlessLoopsEndAtTheInstructionLimit)
{
    const luaTest::ScopedSandboxLimits limits(2000000, size_t(64) << 20);
    for (const char* snippet : {"while true do end",
                                "while true do pcall(function() while true do end end) end"})
    {
        const Outcome graph = run(snippet, LuaApiContext::GRAPH);
        EXPECT_FALSE(graph.ok);
        EXPECT_EQ(graph.text,
                  "Script killed: instruction limit of 2000000 instructions per run reached in a scene script")
            << snippet;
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
// stops it where one is named, and leave the host as it was. Only the cases of native work that
// takes long for few instructions are there to meet the run's wall time; every other case ends
// by its own ending (a stack overflow, a budget), however slow the machine.
struct HostileScript
{
    const char* code;
    const char* ending;
    bool endsAtTheWallTime = false;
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
    // The handles of graphs, nodes and settings, and strings: their metatables answer "locked".
    {"getmetatable(zizuza.nodegraph.createRootGraph()).__gc = function() while true do end end "
     "collectgarbage() collectgarbage()",
     "attempt to index"},
    {"local g = zizuza.nodegraph.createRootGraph() "
     "getmetatable(zizuza.node.create{type = zizuza.NT_FLOAT, graphOwner = g}).__gc = function() while true do end end",
     "attempt to index"},
    {"getmetatable(zizuza.project.getPreferences()).__gc = function() while true do end end", "attempt to index"},
    {"rawset(getmetatable(zizuza.project.getSceneGraph()), '__gc', function() while true do end end)",
     "bad argument #1 to 'rawset'"},
    {"getmetatable('').__index = function() while true do end end print('open')", "attempt to index a string value"},
    {"zizuza.nodegraph.createRootGraph().__index.__gc = function() while true do end end", "attempt to index"},
    // A coroutine left suspended runs no more once its run has ended.
    {"local co = coroutine.wrap(function() coroutine.yield() while true do end end) co() print('done')", "done"},
    // A scripted graph's object: the engine sets its fields raw, and the object's metatable is
    // out of reach.
    {"local g = zizuza.nodegraph.create{type = zizuza.GT_SCRIPTED, graphOwner = zizuza.nodegraph.createRootGraph()} "
     "g:setAttribute(zizuza.A_SCRIPT, 'return setmetatable({}, {__newindex = function() while true do end end})') "
     "print('done')",
     "done"},
    {"local g = zizuza.nodegraph.create{type = zizuza.GT_SCRIPTED, graphOwner = zizuza.nodegraph.createRootGraph()} "
     "g:setAttribute(zizuza.A_SCRIPT, [[local t = {} function t:onInit(graph) "
     "local open = pcall(function() getmetatable(self).__index = function() while true do end end end) "
     "  or pcall(setmetatable, self, {__index = function() while true do end end}) "
     "  or type(self.__index) == 'table' "
     "graph.name = open and 'open' or 'locked' end return t]]) "
     "print(g.name)",
     "locked"},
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
    // Each resume runs the resumed coroutine on the C stack of the one that resumed it.
    {"local function r(n) return coroutine.resume(coroutine.create(function() return r(n + 1) end)) end print(r(0))",
     "C stack overflow"},
    {"local function r(n) return coroutine.wrap(function() return r(n + 1) end)() end r(0)", "C stack overflow"},
    {"local function f() return coroutine.wrap(function() return select(2, coroutine.resume(coroutine.create(f))) "
     "end)() end print(f())",
     "C stack overflow"},
    {"local function f() return setmetatable({}, {__index = function() return coroutine.wrap(f)() end}).x end f()",
     "C stack overflow"},
    {"local function f() pcall(coroutine.wrap(f)) end f() print('done')", "done"},
    {"local function f() return ('x'):gsub('.', function() return coroutine.wrap(f)() end) end f()",
     "C stack overflow"},
    // Source nested deeper than the parser's levels, and protected calls nested to the Lua stack's end.
    {"print(loadstring('return ' .. string.rep('(', 1e5) .. '1' .. string.rep(')', 1e5)))", "syntax levels"},
    {"print(loadstring('return ' .. string.rep('{', 1e5) .. string.rep('}', 1e5)))", "syntax levels"},
    {"local function r(n) return pcall(r, n + 1) end r(0) print('done')", "done"},
    {"local function r() return xpcall(r, r) end r() print('done')", "done"},
    // A graph whose script makes a graph with the same script inside it.
    {"local s = [[local t = {} function t:onInit(graph) zizuza.nodegraph.create{type = zizuza.GT_SCRIPTED, "
     "graphOwner = graph}:setAttribute(zizuza.A_SCRIPT, graph:getAttribute(zizuza.A_SCRIPT)) end return t]] "
     "zizuza.nodegraph.create{type = zizuza.GT_SCRIPTED, graphOwner = zizuza.nodegraph.createRootGraph()}"
     ":setAttribute(zizuza.A_SCRIPT, s) print('done')", "done"},
    // Settings that would widen the sandbox, reach the network or choose devices, however written.
    {"zizuza.project.getPreferences():setAttribute(zizuza.A_SCRIPT_DIRECTORY, '/')",
     "A_SCRIPT_DIRECTORY (\"default_script_path\"): a scene script may not change this setting"},
    {"zizuza.project.getPreferences():setAttribute('default_script_path', '/')", "may not change this setting"},
    {"local n = zizuza.node.create{type = zizuza.NT_TEX_IMAGE, graphOwner = zizuza.nodegraph.createRootGraph()} "
     "n:setAttribute(zizuza.A_FILENAME, '/') "
     "zizuza.project.getPreferences():copyAttributeFrom(zizuza.A_SCRIPT_DIRECTORY, n, zizuza.A_FILENAME)",
     "A_SCRIPT_DIRECTORY (\"default_script_path\"): a scene script may not change this setting"},
    {"zizuza.project.getPreferences():clearAttribute(zizuza.A_SCRIPT_DIRECTORY)", "may not change this setting"},
    {"zizuza.project.getPreferences():setAttribute(zizuza.A_LOCALDB_DIR, '/tmp')",
     "A_LOCALDB_DIR (\"localDbDirectory\"): a scene script may not change"},
    {"zizuza.project.getPreferences():setAttribute(zizuza.A_ACTIVE_RENDER_DEVICES_LIST, {})",
     "A_ACTIVE_RENDER_DEVICES_LIST (\"cuda_active_devices\"): a scene script may not change"},
    {"zizuza.project.getProjectSettings():setAttribute(zizuza.A_RENDER_PRIORITY, 3)",
     "A_RENDER_PRIORITY (\"renderPriority\"): a scene script may not change"},
    {"zizuza.project.getPreferences():setAnimator(zizuza.A_OUT_OF_CORE_RAM_LIMIT, {0, 1}, {1e15, 1e15}, 0)",
     "A_OUT_OF_CORE_RAM_LIMIT (\"outOfCoreRamLimit\"): a scene script may not change"},
    {"zizuza.project.getPreferences():destroy()", "may not change the application's or the project's settings"},
    {"zizuza.project.getPreferences():getProperties().graphOwner:importFromString('<x/>', '/')",
     "may not change the application's or the project's settings"},
    {"zizuza.render.setRenderDeviceActive(1, false)", "zizuza.render.setRenderDeviceActive is not available"},
    {"zizuza.render.reset()", "zizuza.render.reset is not available in scene scripts"},
    {"zizuza.render.clear()", "zizuza.render.clear is not available in scene scripts"},
    {"zizuza.render.restart()", "zizuza.render.restart is not available in scene scripts"},
    {"zizuza.render.pause()", "zizuza.render.pause is not available in scene scripts"},
    {"zizuza.render.continue()", "zizuza.render.continue is not available in scene scripts"},
    {"zizuza.help.addModule('gui2', 'x')", "zizuza.help.addModule is not available in scene scripts"},
    // Calls that wait in C or in a nested message loop, where no instruction is counted.
    {"while true do zizuza.gui.dispatchGuiEvents(10) end", "zizuza.gui.dispatchGuiEvents is not available"},
    {"zizuza.gui.create{type = zizuza.gui.componentType.WINDOW, width = 200, height = 100}:showWindow()",
     "zizuza.gui.create is not available in scene scripts"},
    {"zizuza.gui.showDialog{type = 1, title = 'x', text = 'y'}", "zizuza.gui.showDialog is not available"},
    {"zizuza.render.start{}", "zizuza.render.start is not available in scene scripts"},
    {"io.read()", "standard input is not available"},
    {"io.stdin:read()", "attempt to index field 'stdin'"},
    {"for line in io.lines() do end", "standard input is not available"},
    {"io.input():read('*l')", "standard input is not available"},
    {"io.input(io.stdout) io.read()", "standard input is not available"},
    {"io.stderr:lines()()", "standard input is not available"},
    {"assert(io.open('%P%/fifo'))", "not a regular file"},
    {"for line in io.lines('%P%/fifo') do end", "not a regular file"},
    {"io.input('%P%/fifo')", "not a regular file"},
    {"dofile('%P%/fifo')", "Permission denied"},
    {"require('socket')", "module 'socket' not found"},
    {"return os.getenv('HOME')", "attempt to call field 'getenv'"},
    // Native work that takes long for few instructions ends at the run's wall time (and at the
    // message thread's slice long before, where it is the default).
    {"local t = {} for i = 1, 1e5 do t[i] = {} end while true do collectgarbage() end", "wall time limit of 6000 ms",
     true},
    {"local a, b = string.rep('x', 4e6) .. 'a', string.rep('x', 4e6) .. 'b' while true do local _ = a < b end",
     "wall time limit of 6000 ms", true},
    {"while true do local image = zizuza.image.create{size = {2048, 2048}} end", "Script killed:", true},
    // What a script makes in the engine counts against the run's budgets before it is made.
    {"local g = zizuza.nodegraph.createRootGraph() "
     "while true do zizuza.node.create{type = zizuza.NT_FLOAT, graphOwner = g} end",
     "item limit of 1000 nodes and graphs created per run reached in a scene script"},
    {"local g = zizuza.nodegraph.createRootGraph() "
     "while true do zizuza.node.create{type = zizuza.NT_RENDERTARGET, graphOwner = g} end", "item limit of 1000"},
    {"coroutine.wrap(function() local g = zizuza.nodegraph.createRootGraph() "
     "while true do zizuza.node.create{type = zizuza.NT_FLOAT, graphOwner = g} end end)()",
     "item limit of 1000"},
    {"coroutine.wrap(function() zizuza.image.create{size = {16384, 16384}} end)()", "image limit"},
    {"local g = zizuza.nodegraph.createRootGraph() "
     "local inner = zizuza.nodegraph.create{type = zizuza.GT_STANDARD, graphOwner = g} "
     "for i = 1, 400 do zizuza.node.create{type = zizuza.NT_FLOAT, graphOwner = inner} end "
     "while true do g:copyItemTree(inner) end",
     "item limit of 1000"},
    {"local g = zizuza.nodegraph.create{type = zizuza.GT_STANDARD, graphOwner = zizuza.nodegraph.createRootGraph()} "
     "local list = {} for i = 1, 2000 do list[i] = {label = 'in' .. i, type = zizuza.PT_FLOAT} end "
     "g:setInputLinkers(list)",
     "item limit of 1000"},
    {"zizuza.image.create{size = {16384, 16384}}", "image limit of 67108864 bytes of pixels held at once"},
    {"local t = {} for i = 1, 64 do t[i] = zizuza.image.create{size = {8192, 8192}} end", "image limit"},
    {"local t = {} for i = 1, 64 do t[i] = zizuza.image.create{size = {2048, 2048}} end", "image limit"},
    {"local g = zizuza.nodegraph.createRootGraph() local v = {} for i = 1, 1e5 do v[i] = {0, 0, 0} end "
     "while true do "
     "zizuza.node.create{type = zizuza.NT_GEO_MESH, graphOwner = g}:setAttribute(zizuza.A_VERTICES, v) end",
     "engine data limit of 8388608 bytes per run"},
    {"local m = zizuza.node.create{type = zizuza.NT_GEO_MESH, graphOwner = zizuza.nodegraph.createRootGraph()} "
     "local name, names = string.rep('x', 2 ^ 16), {} for i = 1, 1000 do names[i] = name end "
     "m:setAttribute(zizuza.A_MATERIAL_NAMES, names)",
     "engine data limit"},
    {"local g = zizuza.nodegraph.createRootGraph() local name = string.rep('x', 2 ^ 20) "
     "while true do zizuza.node.create{type = zizuza.NT_FLOAT, graphOwner = g, name = name} end",
     "engine data limit"},
    {"local n = zizuza.node.create{type = zizuza.NT_FLOAT, graphOwner = zizuza.nodegraph.createRootGraph()} "
     "local name = string.rep('x', 2 ^ 20) while true do n.name = name end",
     "engine data limit"},
    {"local image = zizuza.image.create{size = {1024, 1024}} while true do image:saveAsync('%P%/queued.png') end",
     "engine data limit"},
    // The project's folder is writable: what a run writes there counts as well, by the length
    // it gives the file.
    {"local f = assert(io.open('%P%/big.bin', 'w')) local chunk = string.rep('x', 2 ^ 20) "
     "while true do f:write(chunk) end",
     "file write limit of 16777216 bytes per run reached in a scene script"},
    {"local f = assert(io.open('%P%/sparse.bin', 'w')) f:seek('set', 2 ^ 40) f:write('x')",
     "file write limit of 16777216 bytes per run"},
    {"local f = assert(io.open('%P%/sparse.bin', 'w')) f:write('x') f:seek('cur', 2 ^ 24) f:write('y')",
     "file write limit of 16777216 bytes per run"},
    {"io.output('%P%/sparse.bin') io.output():seek('set', 2 ^ 40) io.write('x')", "file write limit"},
    {"local f = assert(io.open('%P%/sparse.bin', 'w')) f:close() "
     "local g = assert(io.open('%P%/sparse.bin', 'r+')) g:seek('set', 2 ^ 40) g:write('x') g:close() "
     "print(#assert(io.open('%P%/sparse.bin')):read('*a'))",
     "file write limit"},
    {"local f = assert(io.open('%P%/s.bin', 'w')) f:write(string.rep('s', 2 ^ 20)) f:close() "
     "zizuza.file.createDirectory('%P%/tree') zizuza.file.copy('%P%/s.bin', '%P%/tree/s.bin') "
     "for i = 1, 100 do zizuza.file.copy('%P%/tree', '%P%/tree' .. i) end",
     "file write limit"},
    // The engine's reads of a file a script names end with the run, or are refused by its length.
    {"zizuza.file.checksum('%P%/huge.obj')", "wall time limit of 6000 ms", true},
    {"local n = zizuza.node.create{type = zizuza.NT_GEO_MESH, graphOwner = zizuza.nodegraph.createRootGraph()} "
     "n:setAttribute(zizuza.A_FILENAME, '%P%/huge.obj') print(n:getAttribute(zizuza.A_FILENAME) == '' and 'refused')",
     "refused"},
    {"local g = zizuza.nodegraph.create{type = zizuza.GT_SCRIPTED, graphOwner = zizuza.nodegraph.createRootGraph()} "
     "g:setAttribute(zizuza.A_FILENAME, '%P%/huge.obj') print(g:getAttribute(zizuza.A_SCRIPT) == '' and 'refused')",
     "refused"},
    {"zizuza.image.load('%P%/huge.obj', 0)", "more than the 67108864 a scene script's file may hold"},
    {"zizuza.nodegraph.createRootGraph():importFromFile('%P%/huge.obj')", "more than the 67108864"},
    {"dofile('%P%/huge.obj')", "more than the 67108864"},
    {"loadfile('%P%/huge.obj')", "more than the 67108864"},
    {"package.path = '%P%/?.obj' require('huge')", "more than the 67108864"},
    {"io.output('%P%/out.bin') local chunk = string.rep('x', 2 ^ 20) while true do io.write(chunk, 1) end",
     "file write limit"},
    {"local image = zizuza.image.create{size = {1024, 1024}} while true do image:save('%P%/saved.png') end",
     "file write limit"},
    {"local f = assert(io.open('%P%/seed.bin', 'w')) f:write(string.rep('x', 2 ^ 22)) f:close() "
     "for i = 1, 100 do zizuza.file.copy('%P%/seed.bin', '%P%/copy' .. i .. '.bin') end",
     "file write limit"},
    {"local n = zizuza.node.create{type = zizuza.NT_FLOAT, graphOwner = zizuza.nodegraph.createRootGraph()} "
     "local times, values = {}, {} for i = 1, 2e4 do times[i] = i values[i] = {i, i, i} end "
     "while true do n:setAnimator(zizuza.A_VALUE, times, values, 0) end",
     "engine data limit"},
};

// The heap the process uses now: what the sanitizer's allocator holds for the program (not its
// quarantine of freed blocks), else what the C library's allocator has handed out.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

size_t heapInUse()
{
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The time the thread has spent runnable but waiting for a processor, from the scheduler's
// statistics (0 where the kernel keeps none).
std::chrono::nanoseconds runQueueWait(pid_t thread)
{
    std::ifstream stats("/proc/self/task/" + std::to_string(thread) + "/schedstat");
    long long running = 0, waiting = 0;
    stats >> running >> waiting;
    return std::chrono::nanoseconds(stats ? waiting : 0);
}

// From another thread: posts a ping to the message thread and waits for its answer, one after
// the other; the message thread keeps the longest wait since it was last taken. A wait counts
// the time the message thread was held, not the time it queued for a processor that other work
// on the machine had. Samples the heap meanwhile and keeps its peak. Made on the message thread.
class HostProbe
{
public:
    HostProbe() : baseline(heapInUse()), peak(baseline), messageThread(pid_t(syscall(SYS_gettid)))
    {
        prober = std::thread([this] { probe(); });
    }
    ~HostProbe()
    {
        stopping = true;
        // The last ping is answered by the dispatching below, however late it was sent.
        while (!finished)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        prober.join();
    }
    HostProbe(const HostProbe&) = delete;
    HostProbe& operator=(const HostProbe&) = delete;

    // Lets the message thread answer the ping that waits, if one does.
    void answerPending()
    {
        for (int slice = 0; slice < 10000 && pingOutstanding; ++slice)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    // The longest wait of the pings answered since the last call.
    std::chrono::milliseconds takeLongestWait() { return std::chrono::milliseconds(longestWaitMs.exchange(0)); }
    size_t heapGrowth() const { return peak.load() > baseline ? peak.load() - baseline : 0; }

private:
    const size_t baseline;
    std::atomic<size_t> peak;
    const pid_t messageThread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> pingOutstanding{false};
    std::atomic<bool> finished{false};
    std::atomic<int64_t> longestWaitMs{0};
    std::thread prober;

    void probe()
    {
        while (!stopping)
        {
            const auto sent = std::chrono::steady_clock::now();
            const auto queuedBefore = runQueueWait(messageThread);
            pingOutstanding = true;
            // The wait is taken where the ping is answered, so it belongs to the case that held it.
            juce::MessageManager::callAsync([this, sent, queuedBefore] {
                const auto queued = runQueueWait(messageThread) - queuedBefore;
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - sent - std::max(queued, std::chrono::nanoseconds(0)));
                longestWaitMs = std::max<int64_t>(longestWaitMs.load(), waited.count());
                pingOutstanding = false;
            });
            while (pingOutstanding)
            {
                peak = std::max(peak.load(), heapInUse());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        finished = true;
    }
};

// Small budgets, so that each case ends soon. The message thread's slice stays out of the way
// of the cases' own endings; the next test has it.
LuaSandboxLimits hostileLimits()
{
    LuaSandboxLimits limits;
    limits.instructions = 2000000;
    limits.memoryBytes = size_t(32) << 20;
    limits.items = 1000;
    limits.imageBytes = uint64_t(64) << 20;
    limits.engineBytes = uint64_t(8) << 20;
    limits.fileBytes = uint64_t(16) << 20;
    limits.wallMilliseconds = 6000;
    limits.sliceMilliseconds = 60000;
    return limits;
}

// The limits a case runs with: a case that is not there for the wall time gets one (and a
// message thread slice) far beyond what its own ending takes on a machine that other work slows
// down many times over, still within the watchdog's bound.
LuaSandboxLimits limitsFor(const HostileScript& hostile)
{
    LuaSandboxLimits limits = hostileLimits();
    if (!hostile.endsAtTheWallTime)
        limits.wallMilliseconds = limits.sliceMilliseconds = 100000;
    return limits;
}

TEST_F(LuaSandboxTest, HostileScriptsEndWithinTheirBudgetsAndTheHostGoesOn)
{
    const LuaSandboxLimits limits = hostileLimits();
    const luaTest::ScopedSandboxLimits scoped(limits);
    const std::string preferenceBefore = localPreferencesNode()->attributes().find(A_SCRIPT_DIRECTORY)->getString();
    HostProbe probe;
    for (const HostileScript& hostile : hostileScripts)
    {
        const std::string text = replaced(hostile.code, folders);
        Outcome outcome;
        {
            const luaTest::ScopedSandboxLimits caseLimits(limitsFor(hostile));
            const luaTest::Watchdog watchdog(text, std::chrono::seconds(120));
            outcome = run(text, LuaApiContext::GRAPH);
        }
        EXPECT_NE(outcome.text.find(hostile.ending), std::string::npos) << text << ": " << outcome.text;
        probe.answerPending();
    }
    EXPECT_TRUE(run("print('ok')", LuaApiContext::GRAPH).ok);
    EXPECT_STREQ(localPreferencesNode()->attributes().find(A_SCRIPT_DIRECTORY)->getString(), preferenceBefore.c_str());
    EXPECT_FALSE(run("assert(io.open('/etc/passwd')) print('ok')", LuaApiContext::GRAPH).ok);
    std::printf("heap growth: %zu MiB\n", probe.heapGrowth() >> 20);
    const size_t budgets = limits.memoryBytes + limits.imageBytes + limits.engineBytes;
    EXPECT_LT(probe.heapGrowth(), budgets + (size_t(100) << 20));
}

// While any case runs, a ping posted to the message thread from another thread is answered long
// before the case's wall budget would end it: no case holds the thread to its end, whichever
// budget ends it. The answer comes after a slice on a quiet machine (about 300 ms); the bound of
// half the wall budget leaves room for a loaded one, where a case that calls into C for long
// stretches held the thread 1.4 s once.
TEST_F(LuaSandboxTest, TheHostAnswersLongBeforeACasesBudgetEndsWhileHostileScriptsRun)
{
    LuaSandboxLimits limits = hostileLimits();
    limits.sliceMilliseconds = 250;
    const std::chrono::milliseconds bound(limits.wallMilliseconds / 2);
    const luaTest::ScopedSandboxLimits scoped(limits);
    HostProbe probe;
    std::string waits;
    for (const HostileScript& hostile : hostileScripts)
    {
        const std::string text = replaced(hostile.code, folders);
        {
            const luaTest::Watchdog watchdog(text, std::chrono::seconds(120));
            run(text, LuaApiContext::GRAPH);
        }
        // A ping sent while the case ran waited for what was left of it.
        probe.answerPending();
        const std::chrono::milliseconds waited = probe.takeLongestWait();
        EXPECT_LT(waited, bound) << text;
        waits += std::to_string(waited.count()) + " ";
    }
    std::printf("longest ping wait per case (ms): %s\n", waits.c_str());
}

LuaSandboxLimits tickLimits(int64_t instructions, int64_t wallMilliseconds, int64_t sliceMilliseconds)
{
    LuaSandboxLimits limits;
    limits.instructions = instructions;
    limits.memoryBytes = size_t(64) << 20;
    limits.wallMilliseconds = wallMilliseconds;
    limits.sliceMilliseconds = sliceMilliseconds;
    return limits;
}

// Starts a timer of the given interval whose ticks count themselves in the global ticks and then
// run tickCode.
void startTicks(LuaScript& script, const std::string& seconds, const std::string& tickCode)
{
    std::string errorText;
    int32_t line = 0;
    ASSERT_TRUE(script.runChunk("=s",
                                "ticks = 0 timer = zizuza.timer.create(" + seconds +
                                    ", function() ticks = ticks + 1 " + tickCode + " end)",
                                errorText, line))
        << errorText;
}

int ticksOf(LuaScript& script, RecordingListener& listener)
{
    std::string errorText;
    int32_t line = 0;
    EXPECT_TRUE(script.runChunk("=s", "print(ticks)", errorText, line)) << errorText;
    return listener.lines.empty() ? -1 : std::stoi(listener.lines.back());
}

// Timer ticks are slices of the run that started the timer: together they spend its budget,
// so a script cannot hold the message thread for good a tick at a time. The slice is far above
// what a tick takes on a loaded machine, so only the budget of the case ends the ticks.
TEST_F(LuaSandboxTest, TimerTicksShareTheBudgetOfTheScriptsRun)
{
    struct TickCase
    {
        LuaSandboxLimits limits;
        const char* tick;
        const char* ending;
        int mostTicks;
    };
    const TickCase cases[] = {
        {tickLimits(2000000, 60000, 60000), "for i = 1, 300000 do end", "Script killed: instruction limit", 11},
        // Each tick holds the thread 50 ms of wall time, the clock the budget counts. os.clock
        // would not do: it is the processor time of the whole process, which every other busy
        // thread of the test process advances too, so ticks on it end early and more fit.
        {tickLimits(1000000000, 300, 60000),
         "local start = zizuza.util.getCurrentMillis() while zizuza.util.getCurrentMillis() - start < 50 do end",
         "Script killed: wall time limit of 300 ms per run reached in a scene script", 7},
    };
    for (const TickCase& tickCase : cases)
    {
        const luaTest::ScopedSandboxLimits limits(tickCase.limits);
        appTest::logLines().clear();
        RecordingListener listener;
        LuaScript script("", LuaApiContext::GRAPH, "", &listener);
        ASSERT_NO_FATAL_FAILURE(startTicks(script, "0.001", tickCase.tick));
        for (int slice = 0; slice < 12000 && appTest::countLinesContaining("Script killed") == 0; ++slice)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        EXPECT_EQ(appTest::countLinesContaining(tickCase.ending), 1) << tickCase.tick;
        EXPECT_EQ(appTest::countLinesContaining("message thread limit"), 0) << tickCase.tick;
        EXPECT_LE(ticksOf(script, listener), tickCase.mostTicks) << tickCase.tick;
    }
}

// Each tick is a stretch of the message thread of its own: ticks 150 ms apart pass a slice of a
// second together, and none is ended for it. A tick takes well under a millisecond (its loop
// only makes the budget's checks run), so only a stretch that ran on from tick to tick would
// reach the slice.
TEST_F(LuaSandboxTest, EachTimerTickIsAStretchOfItsOwn)
{
    const luaTest::ScopedSandboxLimits limits(tickLimits(1000000000, 60000, 1000));
    appTest::logLines().clear();
    RecordingListener listener;
    LuaScript script("", LuaApiContext::GRAPH, "", &listener);
    ASSERT_NO_FATAL_FAILURE(
        startTicks(script, "0.15", "for i = 1, 1000 do end if ticks == 10 then timer:stop() print('ticked') end"));
    ASSERT_TRUE(testPatience::pumpUntil([&] {
        return appTest::countLinesContaining("Script killed") != 0 ||
               std::find(listener.lines.begin(), listener.lines.end(), "ticked") != listener.lines.end();
    }));
    EXPECT_EQ(appTest::countLinesContaining("Script killed"), 0);
    EXPECT_EQ(ticksOf(script, listener), 10);
}

} // namespace luaSandboxTest

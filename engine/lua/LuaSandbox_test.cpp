#include "lua/LuaSandbox.h"

#include <juce_core/juce_core.h>
#include <lua.hpp>

#include <unistd.h>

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
// not reach, with a private file and an entry for the removal snippets.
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
        ASSERT_TRUE(folder("%O%").getChildFile("secret.txt").replaceWithText("secret"));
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
        EXPECT_EQ(made.size(), 2) << snippet << ": " << made.getLast().getFullPathName();
        EXPECT_TRUE(folder("%O%").getChildFile("victim").existsAsFile()) << snippet;
        EXPECT_FALSE(folder("%S%").getChildFile("m_script").exists()) << snippet;
    }

    void resetOutside()
    {
        for (const juce::File& file : folder("%O%").findChildFiles(juce::File::findFiles, false))
            if (file.getFileName() != "secret.txt")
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
    for (const char* snippet : {"while true do end",
                                "while true do pcall(function() while true do end end) end"})
    {
        const Outcome graph = run(snippet, LuaApiContext::GRAPH);
        EXPECT_FALSE(graph.ok);
        EXPECT_EQ(graph.text, "Script killed: instruction limit") << snippet;
    }
}

} // namespace luaSandboxTest

#pragma once
// Test support of the scripting modules: one script state with its context and listener, in
// which test snippets run one after the other and share their globals. ScriptTest brings the
// change manager that the context needs; AppScriptTest starts the application, for tests that
// need the deletion of items to reach the context.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "app/AppTestSupport.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"
#include "nodes/ChangeManager.h"

namespace luaApiTest
{
class ScriptRunner
{
protected:
    luaTest::RecordingListener listener;
    std::unique_ptr<LuaScript> script;

    void startScript() { script = std::make_unique<LuaScript>("", "", &listener, nullptr); }
    lua_State* state() const { return script->luaState(); }

    // Runs the snippet (chunk name "s"): the lines it printed, or "error: " and the error text.
    std::string run(const std::string& code)
    {
        listener.lines.clear();
        std::string errorText;
        int32_t line = 0;
        if (!script->runChunk("=s", code, errorText, line))
            return "error: " + errorText;
        return listener.text();
    }

    // Makes a native function a global of the script.
    void setGlobal(const char* name, lua_CFunction function)
    {
        lua_pushcfunction(state(), function);
        lua_setglobal(state(), name);
    }
};

class ScriptTest : public ::testing::Test, protected ScriptRunner
{
protected:
    void SetUp() override
    {
        ChangeManager::createInstance();
        startScript();
    }

    void TearDown() override
    {
        script.reset();
        ChangeManager::deleteInstance();
    }
};

class AppScriptTest : public appTest::StartedAppTest, protected ScriptRunner
{
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        startScript();
    }

    void TearDown() override
    {
        script.reset();
        StartedAppTest::TearDown();
    }
};
} // namespace luaApiTest

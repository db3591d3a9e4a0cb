#include "lua/LuaScript.h"

#include <lua.hpp>

#include <cstdlib>

#include "base/Log.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaStorage.h"

void LuaScriptListener::print(const std::string& text)
{
    Log::lineString("LUA", text);
}

void LuaScriptListener::updateStatus(const std::string& text, bool, float)
{
    Log::lineString("LUA", text);
}

LuaScript::LuaScript(const std::string& scriptSource, const std::string& scriptId, LuaScriptListener* scriptListener,
                     const std::vector<std::string>* arguments)
    : state(luaL_newstate()), source(scriptSource), id(scriptId), listener(scriptListener)
{
    if (state == nullptr)
    {
        reportError("failed to allocate Lua state.");
        return;
    }
    context = std::make_unique<LuaApiContext>(state, this, arguments);
    luaStorageOpen(state, id, LuaApiContext::STANDALONE);
}

LuaScript::LuaScript(const std::string& scriptSource, int32_t mode, const std::string& scriptId,
                     LuaScriptListener* scriptListener)
    : state(luaL_newstate()), source(scriptSource), id(scriptId), listener(scriptListener)
{
    if (state == nullptr)
    {
        reportError("failed to allocate Lua state.");
        return;
    }
    context = std::make_unique<LuaApiContext>(state, this, mode);
    luaStorageOpen(state, id, mode);
}

LuaScript::~LuaScript()
{
    // Finalizers of the state still reach the context; the context's teardown follows.
    if (state != nullptr)
    {
        // The finalizers of a GRAPH state run within a fresh instruction budget.
        context->beginScriptCall();
        luaStorageSave(state, id);
        lua_close(state);
    }
    context.reset();
}

const char* LuaScript::loadMode() const
{
    return context != nullptr && context->scriptingMode() == LuaApiContext::GRAPH ? "t" : "bt";
}

int LuaScript::loadText(const std::string& chunkName, const std::string& text)
{
    return luaL_loadbufferx(state, text.data(), text.size(), chunkName.c_str(), loadMode());
}

std::string LuaScript::popErrorMessage()
{
    std::string message = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "";
    lua_pop(state, 1);
    return message;
}

bool LuaScript::load(const std::string& chunkName, std::string& errorText, int32_t& errorLine)
{
    if (state == nullptr)
        return false;
    if (loadText(chunkName, source) != 0)
    {
        errorText = popErrorMessage();
        errorLine = errorLineOf(errorText);
        return false;
    }
    return true;
}

bool LuaScript::execute(std::string& errorText, int32_t& resultOrErrorLine)
{
    if (state == nullptr)
        return false;
    context->beginScriptCall();
    if (lua_pcall(state, 0, 1, 0) != 0)
    {
        const std::string message = popErrorMessage();
        resultOrErrorLine = errorLineOf(message);
        errorText += message;
        return false;
    }
    resultOrErrorLine = lua_isnumber(state, -1) ? int32_t(lua_tointeger(state, -1)) : 0;
    lua_pop(state, 1);
    return true;
}

bool LuaScript::runChunk(const std::string& chunkName, const std::string& text, std::string& errorText,
                         int32_t& errorLine)
{
    if (state == nullptr)
        return false;
    if (loadText(chunkName, text) != 0)
    {
        errorText = chunkName + ": " + popErrorMessage();
        errorLine = errorLineOf(errorText);
        return false;
    }
    context->beginScriptCall();
    if (lua_pcall(state, 0, 0, 0) != 0)
    {
        const std::string message = popErrorMessage();
        errorLine = errorLineOf(message);
        errorText += message;
        return false;
    }
    return true;
}

void LuaScript::print(const std::string& text)
{
    if (listener != nullptr)
        listener->print(text);
    else
        Log::lineString("LUA", text);
}

void LuaScript::updateStatus(const std::string& text, bool hasProgress, float progress)
{
    if (listener != nullptr)
        listener->updateStatus(text, hasProgress, progress);
}

void LuaScript::abort()
{
    if (context != nullptr)
        context->abortRender();
    aborted = true;
    if (context != nullptr)
        context->checkKillRequest();
}

void LuaScript::resetRender()
{
    if (context != nullptr)
        context->resetRender();
}

int32_t LuaScript::errorLineOf(const std::string& text)
{
    const size_t first = text.find(':');
    if (first == std::string::npos)
        return int32_t(std::atoi(text.c_str()));
    const size_t second = text.find(':', first + 1);
    const std::string between =
        text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    return int32_t(std::atoi(between.c_str()));
}

/*
 * Takes one Lua state from creation to closing. load leaves the compiled chunk on the stack and
 * execute consumes it, so they are called in that order; runChunk does both for a text of its own.
 * Script runs open a CallScope, which counts the call, and then go through callProtected, which
 * like loadText switches the memory limit on for its own duration. callDepth decides when a
 * released run may be deleted, and sandboxedCalls when LuaSandbox is told that work begins and
 * ends.
 */
#include "lua/LuaScript.h"

#include <juce_events/juce_events.h>
#include <lua.hpp>

#include <cstdlib>

#include "base/Log.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaStorage.h"

namespace luaScriptDetail
{
// Calls into sandboxed states, all on the message thread.
thread_local int sandboxedCalls = 0;
} // namespace luaScriptDetail

void LuaScriptListener::print(const std::string& text)
{
    Log::lineString("LUA", text);
}

void LuaScriptListener::updateStatus(const std::string& text, bool, float)
{
    Log::lineString("LUA", text);
}

// newState writes to memory while the members are being initialized, so memory has to stay
// declared before state in the class. If no state could be created, context stays null too, and
// load, execute and runChunk return false.
LuaScript::LuaScript(const std::string& scriptSource, const std::string& scriptId, LuaScriptListener* scriptListener,
                     const std::vector<std::string>* arguments)
    : state(newState(LuaApiContext::STANDALONE)), source(scriptSource), id(scriptId), listener(scriptListener)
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
    : state(newState(mode)), source(scriptSource), id(scriptId), listener(scriptListener)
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
        // lua_close runs the script's __gc finalizers, so they start as a new run. The storage is
        // saved before that because its values die with the state.
        context->beginScriptRun();
        luaStorageSave(state, id);
        lua_close(state);
    }
    context.reset();
}

void* LuaScript::allocate(void* budget, void* block, size_t oldSize, size_t newSize)
{
    auto& memory = *static_cast<MemoryBudget*>(budget);
    // For a new block oldSize may hold a kind of object and not a size, hence the 0. With used
    // 1000 and limit 1100, growing a block from 100 to 300 bytes gives 1000 - 100 + 300 = 1200:
    // refused while enforced, with block and count unchanged. Unenforced growth is counted too, so
    // it can lift used above the limit and make the next protected growth fail.
    const size_t held = block != nullptr ? oldSize : 0;
    if (newSize == 0)
    {
        std::free(block);
        memory.used -= held;
        return nullptr;
    }
    // Lua raises "not enough memory" for a refused growth; shrinking never fails.
    if (memory.enforced && newSize > held && memory.used - held + newSize > memory.limit)
        return nullptr;
    void* moved = std::realloc(block, newSize);
    if (moved == nullptr)
        return nullptr;
    memory.used = memory.used - held + newSize;
    return moved;
}

lua_State* LuaScript::newState(int32_t mode)
{
    // Other modes get Lua's standard allocator: nothing is counted for them, and switching
    // memory.enforced has no effect.
    if (mode != LuaApiContext::GRAPH)
        return luaL_newstate();
    memory.limit = LuaSandbox::limits().memoryBytes;
    lua_State* created = lua_newstate(&LuaScript::allocate, &memory);
    if (created != nullptr)
        lua_atpanic(created, [](lua_State* L) {
            reportError("Lua panic: %s", lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "");
            return 0;
        });
    return created;
}

bool LuaScript::isSandboxed() const
{
    return context != nullptr && context->scriptingMode() == LuaApiContext::GRAPH;
}

LuaScript::CallScope::CallScope(LuaScript* running, bool newRun) : script(running)
{
    if (script == nullptr)
        return;
    // The counter spans all sandboxed states of the thread. If a call in state A leads to one in
    // state B it goes 0, 1, 2, 1, 0, and LuaSandbox hears one begin and one end.
    if (script->isSandboxed() && luaScriptDetail::sandboxedCalls == 0)
        LuaSandbox::sandboxedCallsBegin();
    if (newRun && script->callDepth == 0 && script->context != nullptr)
        script->context->beginScriptRun();
    if (script->callDepth == 0 && script->isSandboxed())
        script->context->callsBegin();
    ++script->callDepth;
    // The engine's steps of this call run unprotected (callProtected enforces the limit).
    memoryWasEnforced = script->memory.enforced;
    // The saved value matters for nested calls: when protected script code calls the engine and
    // that enters the state again, enforced goes from true to false here, and the destructor turns
    // it back to true for the outer script code.
    script->memory.enforced = false;
    if (script->isSandboxed())
        ++luaScriptDetail::sandboxedCalls;
}

LuaScript::CallScope::~CallScope()
{
    if (script == nullptr)
        return;
    const bool sandboxed = script->isSandboxed();
    if (sandboxed)
        --luaScriptDetail::sandboxedCalls;
    script->memory.enforced = memoryWasEnforced;
    const bool outermost = --script->callDepth == 0;
    if (outermost && sandboxed)
        script->context->callsEnded();
    if (sandboxed && luaScriptDetail::sandboxedCalls == 0)
        LuaSandbox::sandboxedCallsEnded();
    // This has to stay the last step, because deleteWhenIdle can delete the script at once.
    if (outermost && script->released)
        script->deleteWhenIdle();
}

int LuaScript::callProtected(lua_State* running, int argumentCount, int resultCount)
{
    const bool wasEnforced = memory.enforced;
    memory.enforced = true;
    const int status = lua_pcall(running, argumentCount, resultCount, 0);
    memory.enforced = wasEnforced;
    return status;
}

bool LuaScript::isSandboxedCallRunning()
{
    return luaScriptDetail::sandboxedCalls > 0;
}

void LuaScript::release(std::unique_ptr<LuaScript> script)
{
    // An idle run goes with the pointer; a running one owns itself until its calls are done.
    if (script && script->isRunning())
        script.release()->released = true;
}

void LuaScript::deleteWhenIdle()
{
    if (deletionPosted)
        return;
    // Frames that called into the state may still use it after the call; the message loop is
    // where none of them is left.
    deletionPosted = juce::MessageManager::callAsync([this] {
        deletionPosted = false;
        // Another call may be in progress by now. The run then survives this message, and since
        // deletionPosted is cleared, the end of that call can post the deletion again.
        if (callDepth == 0)
            delete this;
    });
    if (!deletionPosted)
        delete this;
}

const char* LuaScript::loadMode() const
{
    return context != nullptr && context->scriptingMode() == LuaApiContext::GRAPH ? "t" : "bt";
}

int LuaScript::loadText(const std::string& chunkName, const std::string& text)
{
    // Loading is protected: a text too large for the limit fails with its error.
    const bool wasEnforced = memory.enforced;
    memory.enforced = true;
    const int status = luaL_loadbufferx(state, text.data(), text.size(), chunkName.c_str(), loadMode());
    memory.enforced = wasEnforced;
    return status;
}

std::string LuaScript::popErrorMessage()
{
    // The type is tested first because lua_tostring gives null for a table or nil, from which no
    // std::string can be built. The text is copied before the pop, after which Lua may collect it.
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
    const CallScope call(this, true);
    if (callProtected(state, 0, 1) != 0)
    {
        const std::string message = popErrorMessage();
        resultOrErrorLine = errorLineOf(message);
        errorText += message;
        return false;
    }
    // A script that returns nothing or no number has the result 0; a numeric string such as "12"
    // passes lua_isnumber and gives 12.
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
    const CallScope call(this, true);
    if (callProtected(state, 0, 0) != 0)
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

// For example, "main:12: unexpected symbol" has "12" between its first two colons and gives 12.
// With a single colon all text after it is read, with none the whole text; where no number leads,
// the result is 0.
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

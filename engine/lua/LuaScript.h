#pragma once
// One run of one script text: a fresh Lua state with its LuaApiContext, the loading and
// execution of the text, the script's output and status for an optional listener, the kill
// request from outside, and the closing of the state. Scripted graphs derive from it to keep a
// state for the lifetime of a graph. No Lua error leaves these operations.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct lua_State;
class LuaApiContext;

// Receives what a run prints and its status. Listeners are never deleted through it.
class LuaScriptListener
{
public:
    // Default: one log line with the prefix "LUA".
    virtual void print(const std::string& text);
    // Default: the text as one log line with the prefix "LUA"; the progress is ignored.
    virtual void updateStatus(const std::string& text, bool hasProgress, float progress);

protected:
    ~LuaScriptListener() = default;
};

class LuaScript
{
public:
    // A STANDALONE run; arguments (may be null) become the global arg.
    LuaScript(const std::string& source, const std::string& scriptId, LuaScriptListener* listener,
              const std::vector<std::string>* arguments);
    // A run in the scripting mode (LuaApiContext::GRAPH for scripted graphs), without arg.
    LuaScript(const std::string& source, int32_t mode, const std::string& scriptId, LuaScriptListener* listener);
    ~LuaScript();
    LuaScript(const LuaScript&) = delete;
    LuaScript& operator=(const LuaScript&) = delete;

    // Compiles the source and leaves the chunk on the stack. A failure replaces errorText.
    bool load(const std::string& chunkName, std::string& errorText, int32_t& errorLine);
    // Calls the loaded chunk: the script's numeric result on success, the error line on failure
    // (the message is appended to errorText).
    bool execute(std::string& errorText, int32_t& resultOrErrorLine);
    // Compiles and calls another text in the same state; its globals stay for the main script.
    bool runChunk(const std::string& chunkName, const std::string& text, std::string& errorText,
                  int32_t& errorLine);

    void print(const std::string& text);
    void updateStatus(const std::string& text, bool hasProgress, float progress);
    // A running render of the script ends with "script aborted"; from now on every function
    // call of the script raises "Script killed.".
    void abort();
    bool isAborted() const { return aborted; }
    // The project was closed under the script: its render ends with "render engine reset".
    void resetRender();
    // The number between the first two colons of a Lua error text (atoi rule).
    static int32_t errorLineOf(const std::string& text);

    const std::string& scriptId() const { return id; }
    // Null when no state could be created.
    lua_State* luaState() const { return state; }
    LuaApiContext* apiContext() const { return context.get(); }

private:
    lua_State* state;
    std::string source;
    std::string id;
    LuaScriptListener* listener;
    std::unique_ptr<LuaApiContext> context;
    bool aborted = false;

    // Text only in GRAPH states.
    const char* loadMode() const;
    int loadText(const std::string& chunkName, const std::string& text);

protected:
    // The error value on top of the stack as text (empty for a non-string), popped.
    std::string popErrorMessage();
};

#pragma once
// One run of one script text: a fresh Lua state with its LuaApiContext, the loading and
// execution of the text, the script's output and status for an optional listener, the kill
// request from outside, and the closing of the state. Scripted graphs derive from it to keep a
// state for the lifetime of a graph. No Lua error leaves these operations.
//
// Every call from the engine into the state is counted (CallScope), so that a run is never
// closed under a call that still runs in it: release defers the deletion until the outermost
// call has returned. Sandboxed (GRAPH) states allocate through a counting allocator with the
// sandbox's memory limit: past it the script fails with "not enough memory".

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
    virtual ~LuaScript();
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

    // Marks a call from the engine into the state for its lifetime. A new run (the engine runs
    // the script or one of its entry functions) refills a sandboxed state's instruction budget
    // when no other call runs in it; callbacks (timers, interface events) do not. A null script
    // marks nothing.
    class CallScope
    {
    public:
        CallScope(LuaScript* script, bool newRun);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        LuaScript* script;
        bool memoryWasEnforced = false;
    };

    bool isRunning() const { return callDepth > 0; }
    // lua_pcall in the running thread (the main state or a coroutine of it). Only script code
    // that runs protected is held to a sandboxed state's memory limit: the engine's own steps
    // between such calls would have no handler for the error, which would end the host.
    int callProtected(lua_State* running, int argumentCount, int resultCount);
    // Deletes the run now, or, while a call runs in its state, from the message loop once the
    // outermost call has returned (at once when there is no message loop to return to).
    static void release(std::unique_ptr<LuaScript> script);
    // Whether a call into any sandboxed state runs on this thread.
    static bool isSandboxedCallRunning();

    const std::string& scriptId() const { return id; }
    // Null when no state could be created.
    lua_State* luaState() const { return state; }
    LuaApiContext* apiContext() const { return context.get(); }

private:
    struct MemoryBudget
    {
        size_t limit = 0;
        size_t used = 0;
        bool enforced = false;
    };

    MemoryBudget memory;
    lua_State* state;
    std::string source;
    std::string id;
    LuaScriptListener* listener;
    std::unique_ptr<LuaApiContext> context;
    bool aborted = false;
    int callDepth = 0;
    bool released = false;
    bool deletionPosted = false;

    static void* allocate(void* budget, void* block, size_t oldSize, size_t newSize);
    lua_State* newState(int32_t mode);
    bool isSandboxed() const;
    void deleteWhenIdle();
    // Text only in GRAPH states.
    const char* loadMode() const;
    int loadText(const std::string& chunkName, const std::string& text);

protected:
    // The error value on top of the stack as text (empty for a non-string), popped.
    std::string popErrorMessage();
};

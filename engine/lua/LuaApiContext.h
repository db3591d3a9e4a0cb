#pragma once
// The context of one script state: builds the script's environment (standard libraries, the
// global table "zizuza" from the module registry, the metatables of engine objects, the
// extended package.path, the arg table), records every engine object and raw block of memory
// handed to the script so that pointers coming back are checked and what the run created is
// released with it, keeps the bindings of component properties to the script's property
// tables, raises errors for module functions and stops a script that must end. A module
// function finds it through its closure's upvalue, any other code from its lua_State through the
// registry key. Used on the message thread only.
//
// The stop check is a hook that costs every function call, so it is armed only when a script
// must end: by LuaScript::abort and by a native function whose nested message loop finds the
// application quitting. States of scripted graphs (GRAPH mode) run in a sandbox (LuaSandbox)
// with budgets per run (LuaSandboxLimits: instructions, wall time, items, image and engine
// bytes): a call from the engine into the idle state refills them, and the timer and interface
// callbacks between runs draw on what is left, so that no series of slices holds the message
// thread for good. Wall time, and the slice that sandboxed calls may hold the message thread at a
// stretch (LuaSandbox::isSliceSpent), are checked by the count hook, whose interval shrinks while
// instructions take long (a native call of a few instructions may take a second).

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/zizuza.h"
#include "lua/LuaRawBlocks.h"
#include "nodes/RefCounter.h"

struct lua_State;
struct lua_Debug;
class ImageBuffer;
class LuaBinding;
class LuaComponent;
class LuaProperties;
class LuaRenderCallbackHandler;
class LuaRenderProperties;
class LuaRenderResult;
class LuaScript;

class LuaApiContext
{
public:
    enum ScriptingMode : int32_t
    {
        STANDALONE = 0,
        GRAPH = 1,
    };

    static constexpr const char* registryKey = "__LUA_ZIZUZA_API_REG_KEY";
    // The same entry under a light userdata key: every module function finds its context, and a
    // pointer key needs no string interning.
    static constexpr char fastRegistryKey = 0;
    // The raw field of a script property table that holds its data values.
    static constexpr const char* shadowKey = "__zizuza.shadow";
    // Image garbage collection: above this many bytes of pixels or this many images.
    static constexpr uint64_t imageBytesLimit = 104857600;
    static constexpr size_t imageCountLimit = 15;

    // STANDALONE; arguments (may be null) become the global arg from index 0.
    LuaApiContext(lua_State* state, LuaScript* owner, const std::vector<std::string>* arguments);
    LuaApiContext(lua_State* state, LuaScript* owner, int32_t mode);
    // Runs after the state was closed: releases what the run created.
    ~LuaApiContext();
    LuaApiContext(const LuaApiContext&) = delete;
    LuaApiContext& operator=(const LuaApiContext&) = delete;

    // Null when the state has no context.
    static LuaApiContext* get(lua_State* state);
    // get for a module function that Lua is running: the context its closure carries spares the
    // registry lookup, which costs as much as a short function itself. Only a native function
    // that Lua called may use it (its first upvalue, if any, must be the context); a function
    // pushed without upvalues finds its context through the registry.
    static LuaApiContext* fromFunction(lua_State* state);
    static const char* metatableName(const char* module);

    int32_t scriptingMode() const { return mode; }
    lua_State* state() const { return L; }
    LuaScript* owner() const { return script; }
    bool isAborted() const;

    // Formats into at most 9999 characters and raises the text as a Lua error.
    [[noreturn]] void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void print(const std::string& line);
    void printLines(const std::vector<std::string>& lines);
    void updateStatus(const std::string& text, bool hasProgress, float progress);
    void showError(const std::string& title, const std::string& message);

    // Calls of the script's GUI callbacks (registry references; LUA_NOREF or a value that is not a
    // function calls nothing). A failing event callback prints "Error raised in callback:" and
    // its message and the script goes on. A failing mouse callback must not unwind through the
    // toolkit frames that called it: its message is kept as the pending callback error, which
    // ends the wait that is running (modal loop, nested message loop), and the gui call that
    // waited raises it once the toolkit has returned (raisePendingCallbackError).
    void callEventCallback(int reference, LuaComponent* component, int32_t eventType);
    void callMouseCallback(int reference, LuaComponent* component, int32_t eventType, int32_t first,
                           int32_t second, float third, float fourth);
    // The render callback gets the result as its one argument; a failing one stops the script's
    // render as failed, with its message (empty for a non-string error value).
    void callRenderCallback(int reference, const LuaProperties& result);
    // lua_pcall of the function and arguments on the stack, all results kept; a string error
    // value goes to errorText. A callback: it starts no new run.
    bool protectedCall(int argumentCount, std::string& errorText);
    // A run starts (LuaScript::CallScope): a GRAPH state's instruction budget is full again.
    void beginScriptRun();
    // Work done for the script in native code (pattern matching steps), charged to a GRAPH
    // state's budget; raises the limit's error in the state that runs when it is spent (or when
    // the run's wall time is).
    void chargeInstructions(lua_State* running, int64_t count);
    // The outermost call from the engine into the state begins and ends (LuaScript::CallScope):
    // the time between counts against a GRAPH state's wall time budget.
    void callsBegin();
    void callsEnded();
    // What a GRAPH state's script makes in the engine, charged before it is made: nodes and
    // graphs created per run, pixel bytes of the images the state holds at once, other data
    // handed to the engine per run, and bytes written to files per run. Past a budget the error names the script and the limit and
    // nothing is made. No-ops in other modes.
    void chargeItems(lua_State* running, uint64_t count);
    // The items the engine made together with a new one (the internal nodes of its pins).
    void chargeMadeWith(lua_State* running, const Zizuza::ApiItem* item);
    void reserveImageBytes(lua_State* running, uint64_t bytes);
    void chargeEngineBytes(lua_State* running, uint64_t bytes);
    void chargeFileBytes(lua_State* running, uint64_t bytes);
    // The items a copy of the item makes: itself, what its pins own and, for a graph, what it
    // holds, all the way down; the walk stops past the limit.
    static uint64_t itemCountOf(const Zizuza::ApiItem* item, uint64_t limit);
    // How budget errors name the script: its scripted graph, else its id.
    std::string scriptName() const;
    // Arms the stop hook when the run was aborted or the application is quitting; native
    // functions call it after a nested message loop returned.
    void checkKillRequest();
    // Runs the message loop nested for the time (at least one pass, however small the time) or
    // until a callback error is pending, then checks for a kill request and raises a pending
    // callback error. False when the script must end.
    bool runNestedMessageLoop(int milliseconds);
    // The first error of a mouse or binding callback since it was last raised; later ones are
    // dropped, as the wait they would end is already ending.
    void keepCallbackError(const std::string& message);
    bool hasPendingCallbackError() const { return pendingCallbackError.has_value(); }
    // Raises the pending callback error, if any, in the state and forgets it. Only a native
    // function called from the script may call it, never a toolkit handler.
    void raisePendingCallbackError();
    // The pending callback error, forgotten here, for a wait that ends with it its own way (the
    // render loop stops as failed with it); empty when none is pending.
    std::optional<std::string> takePendingCallbackError();

    // The metatables of node and graph handles in this state, compared by address so that a
    // handle check needs no lookup by name.
    const void* nodeMetatable() const { return nodeMetatablePointer; }
    const void* graphMetatable() const { return graphMetatablePointer; }

    // The script's blocking render (render.start): false with errorText when the render target
    // is missing, has no kernel, no supported render device is active, or the render failed.
    bool startRender(const LuaRenderProperties& properties, LuaRenderResult& result, std::string& errorText);
    void stopRender(bool failed, const std::string& reason);
    // The run is killed: "script aborted".
    void abortRender();
    // The project is closed under the script: "render engine reset".
    void resetRender();
    // While the script's render runs, its callback and everything else the loop dispatches.
    bool isInRenderCallback() const;
    LuaRenderCallbackHandler& renderCallbackHandler() { return *renderHandler; }
    // The one pass the engine tonemaps asynchronously, which the viewport shows and render.start
    // reports. Other passes than the beauty pass must be switched on at the render target's
    // render passes node; false, changing nothing, otherwise.
    bool setDisplayRenderPassId(RenderPassId id);
    // 0 after an error line when the engine tonemaps another number of passes than one.
    RenderPassId displayRenderPassId() const;

    // What the run recorded and created.
    void trackItem(Zizuza::ApiItem* item, bool isRoot);
    bool isTracked(const Zizuza::ApiItem* item) const;
    // By address only: the pointer of a handle that comes back from a script may dangle.
    bool isTrackedNode(const Zizuza::ApiNode* node) const;
    bool isTrackedGraph(const Zizuza::ApiNodeGraph* graph) const;
    bool addComponent(LuaComponent* component);
    bool isComponentAlive(const LuaComponent* component) const;
    void trackImage(const RefPtr<ImageBuffer>& image);
    void untrackImage(const ImageBuffer* image);
    size_t trackedImageCount() const { return images.size(); }
    Zizuza::ApiNodeGraph* graphForNewItems();
    // The graph a GRAPH-mode script runs in; items it creates without an owner go there.
    void setScriptGraph(Zizuza::ApiNodeGraph* graph) { scriptGraph = graph; }
    // That graph; null in STANDALONE states and before a graph script's init.
    Zizuza::ApiNodeGraph* runningGraph() const { return mode == GRAPH ? scriptGraph : nullptr; }
    // Errors (a refused type, a spent budget) are raised in running, the thread that called (the
    // state's main thread when null): a coroutine's error raised in another thread is lost.
    Zizuza::ApiNode* createNode(NodeType type, Zizuza::ApiNodeGraph& graph, lua_State* running = nullptr);
    Zizuza::ApiNode* createNodeInPin(NodeType type, Zizuza::ApiNode& node, uint32_t pinIndex,
                                     lua_State* running = nullptr);
    Zizuza::ApiNodeGraph* createGraph(NodeGraphType type, Zizuza::ApiNodeGraph& graph, lua_State* running = nullptr);
    Zizuza::ApiNodeGraph* createGraphInPin(NodeGraphType type, Zizuza::ApiNode& node, uint32_t pinIndex,
                                           lua_State* running = nullptr);
    Zizuza::ApiRootNodeGraph* createRootGraph(lua_State* running = nullptr);
    static std::string describeItem(const Zizuza::ApiItem* item);

    // Bindings of component properties to data keys of the script's property tables. A data
    // key and a component property are each bound at most once; a refused binding leaves
    // nothing behind.
    bool addBinding(LuaComponent* component, const std::string& propertyName, int tableRef, const std::string& dataKey,
                    int callbackRef);
    // Null when the data key is not bound.
    RefPtr<LuaBinding> findBinding(const std::string& dataKey) const;
    // The bound property changed: its value goes raw into the table's shadow under the data
    // key, then the binding's callback runs with (dataKey, value), unless that callback is
    // already running (one that assigns its own key would else call itself without end). A
    // failing callback leaves its message as the pending callback error.
    void updateBinding(const RefPtr<LuaBinding>& binding);

    // The raw blocks of memory this run handed to the script.
    LuaRawBlocks& rawBlocks() { return handedOutBlocks; }

private:
    lua_State* L;
    int32_t mode;
    LuaScript* script;
    std::unique_ptr<LuaRenderCallbackHandler> renderHandler;
    std::set<Zizuza::ApiNode*> nodes;
    std::set<Zizuza::ApiNodeGraph*> graphs;
    std::set<Zizuza::ApiNodeGraph*> rootGraphs;
    std::set<LuaComponent*> components;
    std::set<RefPtr<ImageBuffer>, bool (*)(const RefPtr<ImageBuffer>&, const RefPtr<ImageBuffer>&)> images;
    Zizuza::ApiChangeManager::Observer deleteObserver;
    std::map<std::string, RefPtr<LuaBinding>> bindings;
    LuaRawBlocks handedOutBlocks;
    Zizuza::ApiNodeGraph* scriptGraph = nullptr;
    const void* nodeMetatablePointer = nullptr;
    const void* graphMetatablePointer = nullptr;
    bool instructionLimitReached = false;
    // The error every instruction raises once a budget of instructions or time is spent.
    std::string budgetEndText;
    // Instructions left beyond the count hook's current interval, and that interval.
    int64_t instructionsLeft = 0;
    int hookInterval = 1;
    // Time spent in the run's calls before the current one, when that began, and when the
    // count hook last came (the interval shrinks while instructions take long: a few native
    // calls can take seconds).
    std::chrono::steady_clock::duration wallTimeSpent{};
    std::chrono::steady_clock::time_point callStart;
    std::chrono::steady_clock::time_point lastHook;
    bool inCall = false;
    uint64_t itemsCreated = 0;
    uint64_t engineBytesHanded = 0;
    uint64_t fileBytesWritten = 0;
    bool killHookArmed = false;
    std::optional<std::string> pendingCallbackError;

    void construct();
    void buildGlobalTable();
    void registerMetatables();
    void recordMetatable(const std::string& module, const void* metatable);
    void extendPackagePath();
    void createArgTable(const std::vector<std::string>* arguments);
    void setHook();
    void exhaustBudget(std::string text);
    std::string limitText(const char* budget, long long limit, const char* unit) const;
    // Adds the amount to what the run spent of a budget, or raises the budget's line when that
    // would pass its limit.
    void chargeRunBudget(lua_State* running, uint64_t& spent, uint64_t limit, uint64_t amount, const char* budget,
                         const char* unit);
    // The line that ends the run when its wall time or the message thread's slice is spent;
    // empty while both last.
    std::string spentTimeLine() const;
    // A new interval for the count hook from the time the last one took.
    void adaptHookInterval();
    // Pushes the function under the reference; false, with nothing pushed, when there is none.
    bool pushCallback(int reference);
    static void hook(lua_State* state, lua_Debug* debug);
    static void onItemEvent(const Zizuza::ApiChangeManager::ChangeEvent& event, void* userData);
    void itemDeleted(Zizuza::ApiItem* item);
    // "Failed to create <kind>" for a registered type, else "Invalid <kind> type (<type>)".
    [[noreturn]] void refusedCreation(lua_State* running, bool knownType, const char* kind, unsigned type);
};

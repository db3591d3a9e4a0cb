/*
 * Ties one Lua state to the host API: it builds the tables scripts call, records the nodes,
 * graphs, components, images and bindings they use, and runs their callbacks. Host functions reach
 * the context through an upvalue or the Lua registry. Calls into the script go through
 * protectedCall, and its callers print a failure, stop the render or keep it until
 * raisePendingCallbackError raises it. In GRAPH mode a run also has budgets, reset by
 * beginScriptRun and spent by the count hook and the charge functions. A delete observer keeps the
 * item records in step with the engine, and the destructor depends on its order.
 */
#include "lua/LuaApiContext.h"

#include <juce_events/juce_events.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/Utf8Text.h"
#include "image/ImageBuffer.h"
#include "image/RenderPassCatalogue.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaArrayReaders.h"
#include "lua/LuaBenchmark.h"
#include "lua/LuaBinding.h"
#include "lua/LuaChecks.h"
#include "lua/LuaComponent.h"
#include "lua/LuaRenderCallbackHandler.h"
#include "lua/LuaRenderProperties.h"
#include "lua/LuaRenderResult.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaScript.h"
#include "lua/LuaValueConversion.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "api/ApiItemAccess.h"

namespace {

constexpr int rootGraphVersion = 2250000;
// Includes the terminating null, so error() passes on at most 9999 bytes of text.
constexpr size_t errorCapacity = 10000;

// Links an API module to the name under which its metatable sits in the Lua registry. With
// graphModeOnly set, registerMetatables leaves the entry out in the other modes.
struct MetatableEntry
{
    const char* module;
    const char* name;
    bool graphModeOnly;
};

// In ascending order of the module name.
constexpr MetatableEntry metatables[] = {
    {"gui", "zizuza.gui", false},
    {"image", "zizuza.image", false},
    {"node", "zizuza.node", false},
    {"nodegraph", "zizuza.nodegraph", false},
    {"scriptgraph", "zizuza.graphscript", true},
    {"timer", "zizuza.timer", false},
};

bool isHiddenModule(const std::string& module, int32_t mode)
{
    return (module == "benchmark" && !isBenchmarkMode()) || (module == "scriptgraph" && mode != LuaApiContext::GRAPH);
}

// Orders images by buffer address, so the set tells buffers apart by identity and two images with
// equal pixels stay two entries.
bool imageBefore(const RefPtr<ImageBuffer>& a, const RefPtr<ImageBuffer>& b)
{
    return a.get() < b.get();
}

// Gives an empty string when the preferences node, the attribute or its text is absent.
// extendPackagePath takes that as nothing to add.
std::string scriptDirectory()
{
    const Node* preferences = localPreferencesNode();
    if (preferences == nullptr)
        return std::string();
    const AttributeValue* value = preferences->attributes().find(A_SCRIPT_DIRECTORY);
    const char* text = value != nullptr ? value->getString() : nullptr;
    return text != nullptr ? text : "";
}

// The texts of a stopped script carry no position: they are the same wherever it stopped.
void raiseWithoutPosition(lua_State* L, const char* text)
{
    lua_pushstring(L, text);
    lua_error(L);
}

// Every module function carries its context as its first upvalue (LuaApiContext::fromFunction).
void pushFunction(lua_State* L, lua_CFunction function, LuaApiContext* context)
{
    lua_pushlightuserdata(L, context);
    lua_pushcclosure(L, function, 1);
}

// The table index must be absolute. Pushing the closure moves the stack top, so a relative index
// such as -1 would then name the closure instead of the table.
void storeFunction(lua_State* L, int table, const char* name, lua_CFunction function, LuaApiContext* context)
{
    pushFunction(L, function, context);
    lua_setfield(L, table, name);
}

// Stands in for a function that scripts documented (help.addFunction) but nobody implemented.
int missingImplementation(lua_State* L)
{
    return luaL_error(L, "function %s.%s has no implementation", lua_tostring(L, lua_upvalueindex(1)),
                      lua_tostring(L, lua_upvalueindex(2)));
}

void storeMissingFunction(lua_State* L, int table, const char* module, const char* name)
{
    lua_pushstring(L, module);
    lua_pushstring(L, name);
    lua_pushcclosure(L, missingImplementation, 2);
    lua_setfield(L, table, name);
}

// A device counts only when it is both switched on and supported. One such device is enough, and
// with no devices at all the answer is false.
bool hasActiveSupportedRenderDevice()
{
    const uint32_t count = Zizuza::ApiRenderEngine::getDeviceCount();
    for (uint32_t index = 0; index < count; ++index)
        if (Zizuza::ApiRenderEngine::getRenderDeviceActivity(index) && Zizuza::ApiRenderEngine::isSupportedDevice(index))
            return true;
    return false;
}

} // namespace

// For scripts run with arguments: the mode is fixed to STANDALONE and the global "arg" table is
// created after the API tables.
LuaApiContext::LuaApiContext(lua_State* state, LuaScript* owner, const std::vector<std::string>* arguments)
    : L(state), mode(STANDALONE), script(owner), images(imageBefore)
{
    construct();
    createArgTable(arguments);
}

LuaApiContext::LuaApiContext(lua_State* state, LuaScript* owner, int32_t scriptingMode)
    : L(state), mode(scriptingMode), script(owner), images(imageBefore)
{
    construct();
}

// Shared by both constructors. The context is stored in the registry under a string key and under
// the address of fastRegistryKey; get() uses the address, which saves making a Lua string for each
// lookup. Both entries are raw pointers, so Lua does not own the context.
void LuaApiContext::construct()
{
    renderHandler = std::make_unique<LuaRenderCallbackHandler>(this);
    lua_pushstring(L, registryKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, const_cast<char*>(&fastRegistryKey));
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    buildGlobalTable();
    registerMetatables();
    extendPackagePath();
    deleteObserver.callback = onItemEvent;
    deleteObserver.userData = this;
    if (mode == GRAPH)
    {
        // Applied after the libraries, the API tables and the package path are set up, so that it
        // works on the finished globals. The budgets are then filled before any script code can
        // run.
        LuaSandbox::apply(L);
        beginScriptRun();
    }
}

LuaApiContext::~LuaApiContext()
{
    // Observation ends first. Destroying the root graphs below would otherwise report deletions
    // back to itemDeleted while the records are being taken apart.
    Zizuza::ApiChangeManager::stopObserving(deleteObserver);
    if (!images.empty())
        reportError("not all images are GCed");
    // The set is read anew on each round and the entry leaves it before the delete. No iterator
    // has to survive a destructor, and isComponentAlive already answers false while the component
    // is being destroyed.
    while (!components.empty())
    {
        LuaComponent* component = *components.begin();
        components.erase(components.begin());
        delete component;
    }
    // Only root graphs the script created are destroyed here. Other tracked nodes and graphs are
    // merely recorded, and their records vanish with the context.
    while (!rootGraphs.empty())
    {
        Zizuza::ApiNodeGraph* graph = *rootGraphs.begin();
        rootGraphs.erase(rootGraphs.begin());
        graphs.erase(graph);
        graph->destroy();
    }
    renderHandler.reset();
    images.clear();
    bindings.clear();
}

// Raw registry access runs no metamethods, and the stack is left as it was found. Returns null for
// a state in which no context was stored.
LuaApiContext* LuaApiContext::get(lua_State* state)
{
    lua_pushlightuserdata(state, const_cast<char*>(&fastRegistryKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    auto* context = static_cast<LuaApiContext*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return context;
}

LuaApiContext* LuaApiContext::fromFunction(lua_State* state)
{
    // lua_touserdata gives null for a value that is no userdata, so a function without a context
    // upvalue falls back to the registry. A function that keeps some other userdata as its first
    // upvalue must not use this, as that pointer would be taken for the context.
    if (auto* context = static_cast<LuaApiContext*>(lua_touserdata(state, lua_upvalueindex(1))))
        return context;
    return get(state);
}

const char* LuaApiContext::metatableName(const char* module)
{
    for (const MetatableEntry& entry : metatables)
        if (std::string(entry.module) == module)
            return entry.name;
    return nullptr;
}

bool LuaApiContext::isAborted() const
{
    return script != nullptr && script->isAborted();
}

void LuaApiContext::buildGlobalTable()
{
    // The standard libraries come first because the loop below replaces the global "print" with
    // the host's own function. Opening them later would put the standard one back.
    luaL_openlibs(L);
    luaPrepareArrayReaders(L);
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    lua_newtable(L);
    const int root = lua_gettop(L);
    lua_pushinteger(L, mode);
    lua_setfield(L, root, "scriptingMode");
    for (const std::string& module : registry.moduleNames())
    {
        if (isHiddenModule(module, mode))
            continue;
        // Functions of the module "zizuza" go straight into the root table. No new table is pushed
        // for it, so the stack top taken as "table" is the root itself. This holds only while each
        // round of the loop leaves the stack balanced.
        const bool direct = module == "zizuza";
        if (!direct)
            lua_newtable(L);
        const int table = lua_gettop(L);
        for (const std::string& name : registry.functionNames(module.c_str()))
        {
            const LuaFunctionDoc& record = registry.functionDoc(module.c_str(), name.c_str());
            if (record.function == nullptr)
            {
                storeMissingFunction(L, table, module.c_str(), name.c_str());
                continue;
            }
            storeFunction(L, table, name.c_str(), record.function, this);
            // A function of either name in a visible module also becomes a global, so scripts can
            // call print(...) without a module prefix. If several modules had one, the last module
            // visited would win.
            if (name == "print" || name == "help")
            {
                pushFunction(L, record.function, this);
                lua_setglobal(L, name.c_str());
            }
        }
        for (const std::string& name : registry.enumNames(module.c_str()))
        {
            lua_newtable(L);
            for (const auto& [constant, value] : registry.enumDoc(module.c_str(), name.c_str()).values)
            {
                lua_pushinteger(L, value);
                lua_setfield(L, -2, constant.c_str());
                // Constants of the direct module are stored twice: inside their enum's table and
                // flat in the root table. A constant A of enum E is thus both zizuza.E.A and
                // zizuza.A.
                if (direct)
                {
                    lua_pushinteger(L, value);
                    lua_setfield(L, root, constant.c_str());
                }
            }
            lua_setfield(L, table, name.c_str());
        }
        if (!direct)
            lua_setfield(L, root, module.c_str());
    }
    lua_setglobal(L, "zizuza");
}

void LuaApiContext::registerMetatables()
{
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    for (const MetatableEntry& entry : metatables)
    {
        if (entry.graphModeOnly && mode != GRAPH)
            continue;
        // luaL_newmetatable pushes the existing table and returns 0 when the name is already
        // taken. The functions are then left alone, but the table's address is still recorded.
        const bool created = luaL_newmetatable(L, entry.name) != 0;
        recordMetatable(entry.module, lua_topointer(L, -1));
        if (created && registry.hasModule(entry.module))
        {
            for (const std::string& name : registry.functionNames(entry.module))
            {
                const LuaFunctionDoc& record = registry.functionDoc(entry.module, name.c_str());
                if (record.function != nullptr)
                    storeFunction(L, lua_gettop(L), name.c_str(), record.function, this);
            }
        }
        // An __index function already present is kept. Otherwise the metatable becomes its own
        // __index, so that object:method() finds the functions stored in it.
        lua_getfield(L, -1, "__index");
        const bool hasIndexFunction = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (!hasIndexFunction)
        {
            lua_pushvalue(L, -1);
            lua_setfield(L, -2, "__index");
        }
        lua_pop(L, 1);
    }
}

// Keeps only the addresses of the node and graph metatables. They allow a comparison by pointer
// instead of a lookup by name, and they do not keep the tables alive.
void LuaApiContext::recordMetatable(const std::string& module, const void* metatable)
{
    if (module == "node")
        nodeMetatablePointer = metatable;
    else if (module == "nodegraph")
        graphMetatablePointer = metatable;
}

void LuaApiContext::extendPackagePath()
{
    // A relative path is refused because its meaning would depend on the working directory. A
    // directory that does not exist adds no entry either.
    const std::string directory = scriptDirectory();
    if (directory.empty() || !juce::File::isAbsolutePath(directory) || !juce::File(directory).isDirectory())
        return;
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "path");
    std::string path = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    // The entry goes to the end, so modules found through the existing path win. With the
    // directory /home/scripts, a path "./?.lua" becomes "./?.lua;/home/scripts/?.lua".
    path += ";" + juce::File(directory).getChildFile("?.lua").getFullPathName().toStdString();
    lua_pushlstring(L, path.data(), path.size());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}

// Arguments are stored from index 0, not from Lua's usual 1, and "n" holds their number. For {"a",
// "b"} this gives arg[0] = "a", arg[1] = "b" and arg.n = 2. Null arguments give a table with only
// n = 0.
void LuaApiContext::createArgTable(const std::vector<std::string>* arguments)
{
    lua_newtable(L);
    const size_t count = arguments != nullptr ? arguments->size() : 0;
    for (size_t index = 0; index < count; ++index)
    {
        const std::string& argument = (*arguments)[index];
        lua_pushlstring(L, argument.data(), argument.size());
        lua_rawseti(L, -2, int(index));
    }
    lua_pushinteger(L, lua_Integer(count));
    lua_setfield(L, -2, "n");
    lua_setglobal(L, "arg");
}

// Does not return: it raises a Lua error on L, so it must be called from code that Lua runs under
// protection. Text that does not fit is logged as an overflow and raised in its shortened form.
void LuaApiContext::error(const char* format, ...)
{
    char buffer[errorCapacity];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format != nullptr ? format : "(null)", args);
    va_end(args);
    if (length < 0)
        buffer[0] = '\0';
    else if (size_t(length) >= sizeof buffer)
        reportError("Buffer overflow.");
    // The finished text is passed as an argument, not as the format, so a percent sign in it is
    // not read as a placeholder.
    luaL_error(L, "%s", buffer);
    __builtin_unreachable();
}

void LuaApiContext::print(const std::string& line)
{
    if (script != nullptr)
        script->print(line);
    else
        Log::lineString("LUA", line);
}

void LuaApiContext::printLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        print(line);
}

void LuaApiContext::updateStatus(const std::string& text, bool hasProgress, float progress)
{
    if (script != nullptr)
        script->updateStatus(text, hasProgress, progress);
}

void LuaApiContext::showError(const std::string& title, const std::string& message)
{
    showMessage(utf8ToJuceString(title.c_str()), utf8ToJuceString(message.c_str()), nullptr,
                MessageType::Error);
}

// On true the function is on top of the stack and the caller has to call or remove it. On false
// the stack is unchanged, so callers can return without cleaning up.
bool LuaApiContext::pushCallback(int reference)
{
    if (reference == LUA_NOREF)
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    if (lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// A failure is printed and goes no further, unlike in callMouseCallback, which keeps it to be
// raised later.
void LuaApiContext::callEventCallback(int reference, LuaComponent* component, int32_t eventType)
{
    const int top = lua_gettop(L);
    if (!pushCallback(reference))
        return;
    luaPushComponent(L, component);
    lua_pushinteger(L, eventType);
    std::string message;
    if (!protectedCall(2, message))
        printLines({"Error raised in callback:", message});
    // protectedCall lets the callback return any number of values. Going back to the saved top
    // drops them all, as well as anything left after a failure.
    lua_settop(L, top);
}

void LuaApiContext::callMouseCallback(int reference, LuaComponent* component, int32_t eventType, int32_t first,
                                      int32_t second, float third, float fourth)
{
    const int top = lua_gettop(L);
    if (!pushCallback(reference))
        return;
    luaPushComponent(L, component);
    lua_pushinteger(L, eventType);
    lua_pushinteger(L, first);
    lua_pushinteger(L, second);
    lua_pushnumber(L, third);
    lua_pushnumber(L, fourth);
    std::string message;
    // The error is kept rather than raised here, since this call can come from the message loop
    // with no Lua call around it to catch it. runNestedMessageLoop raises it afterwards.
    if (!protectedCall(6, message))
        keepCallbackError(message);
    lua_settop(L, top);
}

bool LuaApiContext::startRender(const LuaRenderProperties& properties, LuaRenderResult& result,
                                std::string& errorText)
{
    Zizuza::ApiNode* node = properties.renderTargetNode();
    if (node == nullptr)
    {
        errorText = "render target node doesn't exist";
        return false;
    }
    if (node->connectedNode(P_KERNEL) == nullptr)
    {
        errorText = "no kernel node connected to render target";
        return false;
    }
    // Without a device that renders, no result and no failure would ever end the loop.
    if (!renderHandler->isRendering() && !hasActiveSupportedRenderDevice())
    {
        errorText = "no supported render device is active";
        return false;
    }
    return renderHandler->start(properties, result, errorText);
}

void LuaApiContext::stopRender(bool failed, const std::string& reason) { renderHandler->stop(failed, reason); }

void LuaApiContext::abortRender() { stopRender(false, "script aborted"); }

void LuaApiContext::resetRender() { stopRender(false, "render engine reset"); }

bool LuaApiContext::isInRenderCallback() const { return renderHandler->isRendering(); }

// The beauty pass is accepted without a check. Any other pass needs a render target with a render
// passes node whose pin for that pass exists and is switched on; otherwise false is returned and
// the display stays as it was.
bool LuaApiContext::setDisplayRenderPassId(RenderPassId id)
{
    if (id != RENDER_PASS_BEAUTY)
    {
        const Zizuza::ApiNode* target = Zizuza::ApiRenderEngine::getRenderTargetNode();
        const Zizuza::ApiNode* passes = target != nullptr ? target->inputNode(P_RENDER_PASSES) : nullptr;
        PinId pin = P_UNKNOWN;
        if (passes == nullptr || !findPinIdForRenderPassId(id, pin) || !passes->getPinBool(pin))
            return false;
    }
    Zizuza::ApiArray<RenderPassId> passes;
    // The array only points at the parameter, so it is valid no longer than this call.
    passes.data = &id;
    passes.size = 1;
    return Zizuza::ApiRenderEngine::setAsyncTonemapRenderPasses(passes);
}

RenderPassId LuaApiContext::displayRenderPassId() const
{
    Zizuza::ApiArray<RenderPassId> passes;
    Zizuza::ApiRenderEngine::asyncTonemapRenderPasses(passes);
    RenderPassId id = RENDER_PASS_BEAUTY;
    // Exactly one pass is expected. Any other number is logged and the beauty pass is returned
    // instead. The id is copied out before the array is freed, which happens in both cases.
    if (passes.size == 1 && passes.data != nullptr)
        id = passes.data[0];
    else
        reportError("invalid number of tonemap passes %u", unsigned(passes.size));
    Zizuza::ApiRenderEngine::freeTonemapPasses(passes);
    return id;
}

void LuaApiContext::callRenderCallback(int reference, const LuaProperties& result)
{
    const int top = lua_gettop(L);
    if (!pushCallback(reference))
        return;
    luaPushProperties(L, result);
    std::string message;
    // A failing callback ends the render and hands over its message as the reason, so the error
    // reaches whoever started the render.
    if (!protectedCall(1, message))
        stopRender(true, message);
    lua_settop(L, top);
}

void LuaApiContext::keepCallbackError(const std::string& message)
{
    // The first error is kept and later ones are dropped until it has been taken, since later ones
    // often only follow from the first.
    if (!pendingCallbackError)
        pendingCallbackError = message;
}

void LuaApiContext::raisePendingCallbackError()
{
    if (const std::optional<std::string> message = takePendingCallbackError())
        error("%s", message->c_str());
}

std::optional<std::string> LuaApiContext::takePendingCallbackError()
{
    // Moving out of an optional leaves it engaged with an emptied string, so the reset is needed.
    // Without it the next check would find a pending error with no text.
    std::optional<std::string> message = std::move(pendingCallbackError);
    pendingCallbackError.reset();
    return message;
}

// Expects the function and its arguments on top of the stack. On success all results stay there
// for the caller to drop; on failure the error value is popped.
bool LuaApiContext::protectedCall(int argumentCount, std::string& errorText)
{
    const LuaScript::CallScope call(script, false);
    const int status = script != nullptr ? script->callProtected(L, argumentCount, LUA_MULTRET)
                                         : lua_pcall(L, argumentCount, LUA_MULTRET, 0);
    if (status == 0)
        return true;
    // Tests for a real string, as lua_isstring would accept numbers too. With any other error
    // value errorText stays as the caller left it, so a failure can come with an empty message.
    if (lua_type(L, -1) == LUA_TSTRING)
        errorText = lua_tostring(L, -1);
    lua_pop(L, 1);
    return false;
}

namespace {
// The count hook's longest interval, and the time it aims a hook interval at once instructions
// take long.
constexpr int longestHookInterval = 65536;
// From 16 instructions, twelve doublings in adaptHookInterval reach the longest interval of 65536.
constexpr int shortestStartInterval = 16;
constexpr auto hookSlice = std::chrono::milliseconds(2);
} // namespace

// Refills the budgets for a new run, which may span several calls. It also lifts an earlier
// exhaustion, so setHook comes last to replace the interval of 1 that was set then.
void LuaApiContext::beginScriptRun()
{
    if (mode != GRAPH)
        return;
    // The hook comes every interval instructions, so that native work can be charged between.
    instructionsLeft = LuaSandbox::limits().instructions;
    hookInterval = int(std::clamp<int64_t>(instructionsLeft, 1, longestHookInterval));
    instructionLimitReached = false;
    budgetEndText.clear();
    wallTimeSpent = {};
    // When the run starts inside an open call, the time that call has already used is not counted
    // against the new run.
    if (inCall)
        callStart = lastHook = std::chrono::steady_clock::now();
    itemsCreated = 0;
    engineBytesHanded = 0;
    fileBytesWritten = 0;
    setHook();
}

void LuaApiContext::callsBegin()
{
    inCall = true;
    callStart = lastHook = std::chrono::steady_clock::now();
    // A call starts with a short interval, which grows while instructions are cheap: the
    // script's first instructions may each take long.
    if (mode == GRAPH && !instructionLimitReached)
    {
        hookInterval = int(std::clamp<int64_t>(instructionsLeft, 1, shortestStartInterval));
        setHook();
    }
}

// Adds the length of the call to the run's wall time, so time between calls costs nothing. A
// second call without a new callsBegin adds nothing.
void LuaApiContext::callsEnded()
{
    if (inCall)
        wallTimeSpent += std::chrono::steady_clock::now() - callStart;
    inCall = false;
}

std::string LuaApiContext::scriptName() const
{
    if (mode == GRAPH && scriptGraph != nullptr)
        return std::string("scripted graph \"") + scriptGraph->name() + "\"";
    if (script != nullptr && !script->scriptId().empty())
        return "script \"" + script->scriptId() + "\"";
    return "a scene script";
}

// For ("item", 1000, "nodes and graphs created per run") the text reads "item limit of 1000 nodes
// and graphs created per run reached in", followed by the script's name. The name is appended
// outside the fixed buffer, so a long one is not cut.
std::string LuaApiContext::limitText(const char* budget, long long limit, const char* unit) const
{
    char text[512];
    std::snprintf(text, sizeof text, "%s limit of %lld %s reached in ", budget, limit, unit);
    return text + scriptName();
}

// An empty string means that no time limit is exceeded. The open call counts too: with 300 ms from
// earlier calls, 250 ms in this one and a limit of 500, the sum of 550 gives the wall time text.
std::string LuaApiContext::spentTimeLine() const
{
    const LuaSandboxLimits limits = LuaSandbox::limits();
    const auto current = inCall ? std::chrono::steady_clock::now() - callStart : std::chrono::steady_clock::duration{};
    if (wallTimeSpent + current > std::chrono::milliseconds(limits.wallMilliseconds))
        return "Script killed: " + limitText("wall time", limits.wallMilliseconds, "ms per run");
    if (inCall && LuaSandbox::isSliceSpent())
        return "Script killed: " + limitText("message thread", limits.sliceMilliseconds, "ms at a stretch");
    return std::string();
}

void LuaApiContext::exhaustBudget(std::string text)
{
    // The first reason is final, so the script keeps getting the same text however often it runs
    // into the limit.
    if (instructionLimitReached)
        return;
    instructionLimitReached = true;
    budgetEndText = std::move(text);
    // Has to follow the flag, because setHook reads it to choose an interval of a single
    // instruction.
    setHook();
}

// Lets native functions pay for their work in units of instructions. It raises on the state that
// is running, and it raises again on each later call once a budget is spent, even with a small
// count.
void LuaApiContext::chargeInstructions(lua_State* running, int64_t count)
{
    if (mode != GRAPH)
        return;
    instructionsLeft -= count;
    if (instructionsLeft <= 0)
        exhaustBudget("Script killed: " +
                      limitText("instruction", LuaSandbox::limits().instructions, "instructions per run"));
    else if (std::string line = spentTimeLine(); !line.empty())
        exhaustBudget(std::move(line));
    if (instructionLimitReached)
        raiseWithoutPosition(running, budgetEndText.c_str());
}

// Counts an item with all it owns, using its own stack so that deep nesting cannot exhaust the
// native one. It stops at limit + 1, which is enough to show that the limit is exceeded.
uint64_t LuaApiContext::itemCountOf(const Zizuza::ApiItem* handle, uint64_t limit)
{
    uint64_t count = 0;
    std::vector<const NodeItem*> stack;
    if (handle != nullptr)
        stack.push_back(apiItemAccess::itemPointer(handle));
    while (!stack.empty() && count <= limit)
    {
        const NodeItem* item = stack.back();
        stack.pop_back();
        ++count;
        if (item->isGraph())
            for (const auto& owned : static_cast<const NodeGraph*>(item)->ownedItems())
                stack.push_back(owned.first);
        else
        {
            auto* node = const_cast<Node*>(static_cast<const Node*>(item));
            for (uint32_t pin = 0, pins = node->pinCount(); pin < pins; ++pin)
                if (const NodeItem* owned = node->pinByIndex(pin)->ownedItem())
                    stack.push_back(owned);
        }
    }
    return count;
}

void LuaApiContext::chargeMadeWith(lua_State* running, const Zizuza::ApiItem* item)
{
    // The item itself was paid for before it was created, hence the - 1. The capped count still
    // refuses: with a limit of 100 it stops at 101 and charges 100, and since at least 1 is
    // already spent, the sum is over the limit.
    if (mode == GRAPH)
        chargeItems(running, itemCountOf(item, uint64_t(LuaSandbox::limits().items)) - 1);
}

void LuaApiContext::reserveImageBytes(lua_State* running, uint64_t bytes)
{
    if (mode != GRAPH)
        return;
    const uint64_t limit = LuaSandbox::limits().imageBytes;
    const auto held = [this] {
        uint64_t total = 0;
        for (const RefPtr<ImageBuffer>& image : images)
            total += image->pixelByteCount();
        return total;
    };
    // The test bytes <= limit comes first so that the unsigned subtraction cannot wrap. With a
    // limit of 100, 70 held and 40 asked for, 70 <= 60 fails and the code goes on to collect
    // garbage.
    if (bytes <= limit && held() <= limit - bytes)
        return;
    // Images the script no longer reaches still count until they are collected.
    if (bytes <= limit)
        lua_gc(L, LUA_GCCOLLECT, 0);
    const uint64_t stillHeld = held();
    if (bytes <= limit && stillHeld <= limit - bytes)
        return;
    luaL_error(running, "%s (an image of %llu bytes asked for, %llu held)",
               limitText("image", (long long)limit, "bytes of pixels held at once").c_str(),
               (unsigned long long)bytes, (unsigned long long)stillHeld);
}

void LuaApiContext::chargeRunBudget(lua_State* running, uint64_t& spent, uint64_t limit, uint64_t amount,
                                    const char* budget, const char* unit)
{
    if (mode != GRAPH)
        return;
    // Written without spent + amount, which could overflow. With a limit of 100, 60 spent and 50
    // asked for, 60 > 50 refuses. luaL_error does not return, so a refused amount is never added.
    if (amount > limit || spent > limit - amount)
        luaL_error(running, "%s", limitText(budget, (long long)limit, unit).c_str());
    spent += amount;
}

void LuaApiContext::chargeItems(lua_State* running, uint64_t count)
{
    chargeRunBudget(running, itemsCreated, uint64_t(LuaSandbox::limits().items), count, "item",
                    "nodes and graphs created per run");
}

void LuaApiContext::chargeFileBytes(lua_State* running, uint64_t bytes)
{
    chargeRunBudget(running, fileBytesWritten, LuaSandbox::limits().fileBytes, bytes, "file write", "bytes per run");
}

void LuaApiContext::chargeEngineBytes(lua_State* running, uint64_t bytes)
{
    chargeRunBudget(running, engineBytesHanded, LuaSandbox::limits().engineBytes, bytes, "engine data",
                    "bytes per run");
}

// Arms the call hook once the script is aborted or the application is quitting. The script is not
// stopped here but at its next function call, where the hook raises the error.
void LuaApiContext::checkKillRequest()
{
    const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    const bool quitting = messages != nullptr && messages->hasStopMessageBeenSent();
    if ((isAborted() || quitting) && !killHookArmed)
    {
        killHookArmed = true;
        setHook();
    }
}

bool LuaApiContext::runNestedMessageLoop(int milliseconds)
{
    // In short slices, so that a callback error ends the wait soon after it happened.
    constexpr int slice = 5;
    if (juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating())
    {
        const juce::int64 end = juce::Time::currentTimeMillis() + std::max(milliseconds, 0);
        // Runs at least once, so a wait of 0 ms still dispatches waiting messages. A wait of 12 ms
        // takes slices of about 5, 5 and 2 ms. The loop ends early when the message loop is told
        // to stop.
        do
        {
            const juce::int64 left = end - juce::Time::currentTimeMillis();
            if (!messages->runDispatchLoopUntil(int(std::clamp<juce::int64>(left, 0, slice))))
                break;
        } while (!pendingCallbackError && juce::Time::currentTimeMillis() < end);
    }
    // Comes before the pending error is raised, because raising leaves this function at once and
    // the kill hook would then not be armed.
    checkKillRequest();
    raisePendingCallbackError();
    // False tells the caller that the script is being stopped and should not go on waiting.
    return !killHookArmed;
}

// Derives the whole hook from the current flags, so it must be called after any change to
// killHookArmed, instructionLimitReached or hookInterval. Both kinds of event can be on together,
// and an empty mask removes the hook.
void LuaApiContext::setHook()
{
    int mask = killHookArmed ? LUA_MASKCALL : 0;
    int count = 0;
    if (mode == GRAPH)
    {
        mask |= LUA_MASKCOUNT;
        // Past the limit every instruction fails, so a script cannot catch the error and go on.
        count = instructionLimitReached ? 1 : hookInterval;
    }
    lua_sethook(L, mask != 0 ? hook : nullptr, mask, count);
}

// Steers the interval towards 2 ms between hooks. If 1024 instructions took 8 ms, the share is 2 /
// 8 and the next interval is 256. Below 0.5 ms the interval doubles, and in between it stays.
void LuaApiContext::adaptHookInterval()
{
    const auto now = std::chrono::steady_clock::now();
    const auto took = now - lastHook;
    lastHook = now;
    int interval = hookInterval;
    if (took > hookSlice)
    {
        using nanoseconds = std::chrono::nanoseconds;
        const double share = double(std::chrono::duration_cast<nanoseconds>(hookSlice).count()) /
                             double(std::chrono::duration_cast<nanoseconds>(took).count());
        interval = int(std::max(1.0, double(interval) * share));
    }
    else if (took < hookSlice / 4)
        interval = std::min(longestHookInterval, interval * 2);
    // Never goes past the remaining budget: with 40 instructions left an interval of 64 becomes
    // 40, so the next hook comes just as the budget runs out.
    interval = int(std::clamp<int64_t>(instructionsLeft, 1, interval));
    if (interval == hookInterval)
        return;
    hookInterval = interval;
    setHook();
}

void LuaApiContext::hook(lua_State* state, lua_Debug* debug)
{
    LuaApiContext* context = get(state);
    if (context == nullptr)
        return;
    if (debug->event == LUA_HOOKCOUNT)
    {
        // The interval that has just passed is charged here, so hookInterval must still hold the
        // value the hook was set with. It is adapted only after the charge and both limit checks.
        if (!context->instructionLimitReached)
        {
            context->instructionsLeft -= context->hookInterval;
            if (context->instructionsLeft <= 0)
                context->exhaustBudget("Script killed: " + context->limitText("instruction",
                                                                              LuaSandbox::limits().instructions,
                                                                              "instructions per run"));
            else if (std::string line = context->spentTimeLine(); !line.empty())
                context->exhaustBudget(std::move(line));
            else
            {
                context->adaptHookInterval();
                return;
            }
        }
        raiseWithoutPosition(state, context->budgetEndText.c_str());
    }
    // Call events arrive only once the kill hook is armed. The error is raised on the state that
    // made the call, and again at later calls while the reason lasts.
    if (debug->event != LUA_HOOKCALL)
        return;
    if (context->isAborted())
        raiseWithoutPosition(state, "Script killed.");
    const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->hasStopMessageBeenSent())
        raiseWithoutPosition(state, "Application killed.");
}

// Accepts null and repeated items. Only a new entry registers the delete observer, so handing out
// the same item again does not add another registration.
void LuaApiContext::trackItem(Zizuza::ApiItem* item, bool isRoot)
{
    if (item == nullptr)
        return;
    bool added = false;
    if (item->isGraph())
        added = (isRoot ? rootGraphs : graphs).insert(item->toGraph()).second;
    else
        added = nodes.insert(item->toNode()).second;
    if (added)
        Zizuza::ApiChangeManager::observeApiItem(*item, deleteObserver, Zizuza::ApiChangeManager::ITEM_DELETE);
}

bool LuaApiContext::isTracked(const Zizuza::ApiItem* item) const
{
    if (item == nullptr)
        return false;
    auto* handle = const_cast<Zizuza::ApiItem*>(item);
    return item->isGraph() ? isTrackedGraph(handle->toGraph()) : isTrackedNode(handle->toNode());
}

bool LuaApiContext::isTrackedNode(const Zizuza::ApiNode* node) const
{
    return nodes.count(const_cast<Zizuza::ApiNode*>(node)) != 0;
}

// A root graph the script created may be in rootGraphs alone, so both sets have to be searched.
// The cast only serves the lookup, as the sets hold non-const pointers.
bool LuaApiContext::isTrackedGraph(const Zizuza::ApiNodeGraph* graph) const
{
    auto* key = const_cast<Zizuza::ApiNodeGraph*>(graph);
    return graphs.count(key) != 0 || rootGraphs.count(key) != 0;
}

bool LuaApiContext::addComponent(LuaComponent* component)
{
    return component != nullptr && components.insert(component).second;
}

bool LuaApiContext::isComponentAlive(const LuaComponent* component) const
{
    return components.count(const_cast<LuaComponent*>(component)) != 0;
}

void LuaApiContext::trackImage(const RefPtr<ImageBuffer>& image)
{
    // The image is inserted before the sum is taken, so its own bytes count. Passing either limit
    // only triggers a full collection; nothing is refused here, that is the task of
    // reserveImageBytes.
    if (!image || !images.insert(image).second)
        return;
    uint64_t bytes = 0;
    for (const RefPtr<ImageBuffer>& tracked : images)
        bytes += tracked->pixelByteCount();
    if (bytes > imageBytesLimit || images.size() > imageCountLimit)
        lua_gc(L, LUA_GCCOLLECT, 0);
}

void LuaApiContext::untrackImage(const ImageBuffer* image)
{
    images.erase(RefPtr<ImageBuffer>(const_cast<ImageBuffer*>(image)));
    // Raw pixel blocks of an image the script no longer reaches must not keep its memory.
    handedOutBlocks.dropDeadBlocks();
}

Zizuza::ApiNodeGraph* LuaApiContext::graphForNewItems()
{
    if (mode == GRAPH && scriptGraph != nullptr)
        return scriptGraph;
    // A script in GRAPH mode never falls back to the project's root graph, so without its own
    // graph it gets the error. The missing return at the end is fine because error() does not come
    // back.
    if (mode != GRAPH)
        if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
            return root;
    error("Tried to create a node item in the scene graph, but the scene graph hasn't finished loading yet.");
}

// Always raises. knownType separates a type the API describes but could not create from one it
// does not know.
void LuaApiContext::refusedCreation(lua_State* running, bool knownType, const char* kind, unsigned type)
{
    if (knownType)
        luaL_error(running, "Failed to create %s", kind);
    luaL_error(running, "Invalid %s type (%u)", kind, type);
    __builtin_unreachable();
}

Zizuza::ApiNode* LuaApiContext::createNode(NodeType type, Zizuza::ApiNodeGraph& graph, lua_State* running)
{
    running = running != nullptr ? running : L;
    // Paid before the node exists, so a spent budget creates nothing. The items that came along
    // with the node can only be counted afterwards, by chargeMadeWith.
    chargeItems(running, 1);
    Zizuza::ApiNode* node = Zizuza::ApiNode::create(type, graph, true);
    if (node == nullptr)
        refusedCreation(running, Zizuza::ApiInfo::nodeInfo(type) != nullptr, "node", unsigned(type));
    // Tracked before the second charge, which may raise an error: the node exists by then and must
    // be in the records when its deletion is reported.
    trackItem(node, false);
    chargeMadeWith(running, node);
    return node;
}

Zizuza::ApiNode* LuaApiContext::createNodeInPin(NodeType type, Zizuza::ApiNode& owner, uint32_t pinIndex,
                                                lua_State* running)
{
    running = running != nullptr ? running : L;
    chargeItems(running, 1);
    Zizuza::ApiNode* node = owner.createInternalIx(pinIndex, type, true, true);
    if (node == nullptr)
    {
        const Zizuza::ApiNodeInfo* info = Zizuza::ApiInfo::nodeInfo(type);
        // A type that is known but does not fit the pin gets its own message, tested before the
        // general refusal would hide the cause.
        if (info != nullptr && info->outputType != owner.pinTypeIx(pinIndex))
            luaL_error(running, "Output type of created node doesn't match pin type");
        refusedCreation(running, info != nullptr, "node", unsigned(type));
    }
    trackItem(node, false);
    chargeMadeWith(running, node);
    return node;
}

Zizuza::ApiNodeGraph* LuaApiContext::createGraph(NodeGraphType type, Zizuza::ApiNodeGraph& owner, lua_State* running)
{
    running = running != nullptr ? running : L;
    chargeItems(running, 1);
    Zizuza::ApiNodeGraph* graph = Zizuza::ApiNodeGraph::create(type, owner);
    if (graph == nullptr)
        refusedCreation(running, Zizuza::ApiInfo::graphInfo(type) != nullptr, "graph", unsigned(type));
    trackItem(graph, false);
    chargeMadeWith(running, graph);
    return graph;
}

Zizuza::ApiNodeGraph* LuaApiContext::createGraphInPin(NodeGraphType type, Zizuza::ApiNode& owner, uint32_t pinIndex,
                                                      lua_State* running)
{
    running = running != nullptr ? running : L;
    chargeItems(running, 1);
    Zizuza::ApiNodeGraph* graph = owner.createInternalIx(pinIndex, type, true);
    if (graph == nullptr)
        refusedCreation(running, Zizuza::ApiInfo::graphInfo(type) != nullptr, "graph", unsigned(type));
    trackItem(graph, false);
    chargeMadeWith(running, graph);
    return graph;
}

Zizuza::ApiRootNodeGraph* LuaApiContext::createRootGraph(lua_State* running)
{
    running = running != nullptr ? running : L;
    chargeItems(running, 1);
    Zizuza::ApiRootNodeGraph* graph = Zizuza::ApiRootNodeGraph::create(rootGraphVersion);
    if (graph == nullptr)
        luaL_error(running, "failed to create root graph");
    // Recorded as a root, which makes the destructor destroy the graph if the script has not had
    // it deleted by then.
    trackItem(graph, true);
    return graph;
}

std::string LuaApiContext::describeItem(const Zizuza::ApiItem* item)
{
    if (item == nullptr)
        return "ApiItem::{ name=(null), type=(null), ptr=(nil) }";
    auto* handle = const_cast<Zizuza::ApiItem*>(item);
    const char* typeName = item->isGraph() ? Zizuza::ApiInfo::getGraphTypeName(handle->toGraph()->type())
                                           : Zizuza::ApiInfo::getNodeTypeName(handle->toNode()->type());
    char buffer[1000];
    // snprintf cuts the text to the buffer, so a very long item name shortens the description
    // instead of overrunning it.
    std::snprintf(buffer, sizeof buffer, "ApiItem::{ name=%s, type=%s, ptr=%p }", item->name(),
                  typeName != nullptr ? typeName : "", static_cast<const void*>(item));
    return buffer;
}

// Static because the change manager takes a plain function; userData is the context that
// construct() stored in the observer.
void LuaApiContext::onItemEvent(const Zizuza::ApiChangeManager::ChangeEvent& event, void* userData)
{
    if (event.type == Zizuza::ApiChangeManager::ITEM_DELETE && event.item != nullptr)
        static_cast<LuaApiContext*>(userData)->itemDeleted(event.item);
}

void LuaApiContext::itemDeleted(Zizuza::ApiItem* item)
{
    if (!item->isGraph())
    {
        if (nodes.erase(item->toNode()) == 0)
            reportError("unable to find \"%s\"", describeItem(item).c_str());
        return;
    }
    Zizuza::ApiNodeGraph* graph = item->toGraph();
    // A root graph the script created but was never handed is recorded in rootGraphs only: it
    // leaves the records as well, so that teardown never destroys a deleted graph.
    const bool recorded = graphs.erase(graph) != 0;
    const bool createdRoot = rootGraphs.erase(graph) != 0;
    if (!recorded && !createdRoot)
        reportError("unable to find \"%s\"", describeItem(item).c_str());
}

// The data key must be unique within the whole context, not just within the component, since
// findBinding looks it up without naming a component.
bool LuaApiContext::addBinding(LuaComponent* component, const std::string& propertyName, int tableRef,
                               const std::string& dataKey, int callbackRef)
{
    // The data key is checked before the component takes the binding, so that a refusal leaves
    // no binding behind on either side.
    if (component == nullptr || bindings.count(dataKey) != 0)
        return false;
    RefPtr<LuaBinding> binding = LuaBinding::create(component, propertyName, tableRef, dataKey, callbackRef);
    if (!component->addBinding(binding))
        return false;
    bindings.emplace(dataKey, binding);
    return true;
}

RefPtr<LuaBinding> LuaApiContext::findBinding(const std::string& dataKey) const
{
    const auto found = bindings.find(dataKey);
    return found != bindings.end() ? found->second : RefPtr<LuaBinding>();
}

// Writes the property's current value into the shadow table of the bound Lua table, then tells the
// script's callback. Raw access is used throughout, so the write does not trigger the table's
// metamethods.
void LuaApiContext::updateBinding(const RefPtr<LuaBinding>& binding)
{
    if (!binding)
        return;
    const int top = lua_gettop(L);
    const LuaProperties::Property& property = binding->property();
    const std::string& dataKey = binding->dataKey();
    const auto pushPropertyValue = [this, &property] {
        if (property.isArray())
            luaPushValueArray(L, property.arrayValue());
        else
            luaPushValue(L, property.value());
    };
    lua_rawgeti(L, LUA_REGISTRYINDEX, binding->tableRef());
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, shadowKey);
        lua_rawget(L, -2);
        // A shadow the script replaced by something else than a table takes no value.
        if (lua_istable(L, -1))
        {
            lua_pushlstring(L, dataKey.data(), dataKey.size());
            pushPropertyValue();
            lua_rawset(L, -3);
        }
    }
    lua_settop(L, top);
    // pushCallback stands last because it leaves a function on the stack. Placed earlier, a later
    // condition that ends the update would leave that function behind.
    if (binding->isCallbackRunning() || binding->callbackRef() == LUA_NOREF || !pushCallback(binding->callbackRef()))
        return;
    lua_pushlstring(L, dataKey.data(), dataKey.size());
    pushPropertyValue();
    std::string message;
    // Set only around the call: if the callback changes the same property, the nested update still
    // writes the shadow value but does not call the callback again, which could recurse without
    // end.
    binding->setCallbackRunning(true);
    const bool succeeded = protectedCall(2, message);
    binding->setCallbackRunning(false);
    lua_settop(L, top);
    // Kept only after the flag is cleared and the stack restored, so a failed callback does not
    // block later updates of this binding.
    if (!succeeded)
        keepCallbackError(message);
}

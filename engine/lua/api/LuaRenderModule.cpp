// The module "render": render devices and memory, the engine's controls and modes, the render
// region and shutter time, render passes and their statistics, and the blocking render of a
// render target node (start) with intermediate results for a script callback. The controls
// that would pull the engine away from a running blocking render refuse while it runs.
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

#include "api/zizuza.h"
#include "image/RenderPassCatalogue.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaReadOnlyEntries.h"
#include "lua/LuaRenderPassInfo.h"
#include "lua/LuaRenderPassResultExportInfo.h"
#include "lua/LuaRenderPassStats.h"
#include "lua/LuaRenderProperties.h"
#include "lua/LuaRenderRegion.h"
#include "lua/LuaRenderResult.h"
#include "lua/LuaValueConversion.h"
#include "lua/api/LuaModuleDeclaration.h"
#include "render/RenderEngine.h"

namespace luaRenderModule
{
using Zizuza::ApiRenderEngine;

// Fills the script API's registry when the program loads: the initialiser of registered runs
// registerModule, which adds the module, its property tables and constants, and then declares the
// functions. At run time a bound function takes its arguments from the Lua stack, converts them,
// calls the engine and pushes the answer, so no render state lives here. What concerns a script's
// own render goes through the LuaApiContext of the calling state: start blocks in it, callbackStop
// ends that render, and guardedControl asks it whether a callback is running. Bad arguments raise
// Lua errors before the engine is changed.
constexpr const char* moduleName = "render";

// One named number of a Lua constant table. Numbers given back by a script reach the engine as
// plain casts, for example GREY = 1 becomes Zizuza::ClayMode(1) in setClayMode, so an entry has to
// carry the value of the engine's own enum.
struct Constant
{
    const char* name;
    int32_t value;
};

// The ids are not positions in this array: there is no 11, and after 14 they go on at 100000.
// LAYER_BLACK_SHADOWS, for instance, stands at position 11 and has the value 12, so a value must
// be written out and not counted.
const Constant renderPassIds[] = {
    {"BEAUTY", 0},
    {"EMIT", 1},
    {"ENVIRONMENT", 2},
    {"DIFFUSE_DIRECT", 3},
    {"DIFFUSE_INDIRECT", 4},
    {"REFLECTION_DIRECT", 5},
    {"REFLECTION_INDIRECT", 6},
    {"REFRACTION", 7},
    {"TRANSMISSION", 8},
    {"SSS", 9},
    {"POST_PROC", 10},
    {"LAYER_BLACK_SHADOWS", 12},
    {"LAYER_COLOR_SHADOWS", 13},
    {"LAYER_REFLECTIONS", 14},
    {"GEOMETRIC_NORMAL", 100000},
    {"SHADING_NORMAL", 100001},
    {"POSITION", 100002},
    {"Z_DEPTH", 100003},
    {"MATERIAL_ID", 100004},
    {"UV_COORD", 100005},
    {"TANGENT_U", 100006},
    {"WIREFRAME", 100007},
    {"VERTEX_NORMAL", 100008},
    {"OBJECT_ID", 100009},
    {"AMBIENT_OCCLUSION", 100010},
    {"MOTION_VECTOR", 100011},
    {"RENDER_LAYER_ID", 100012},
    {"RENDER_LAYER_MASK", 100013},
};
const Constant imageTypes[] = {{"PNG8", 0}, {"PNG16", 1}, {"EXR", 2}, {"EXRTONEMAPPED", 3}};
// Counting starts at 1 here, while the image types above start at 0.
const Constant exrCompressionTypes[] = {
    {"NO_COMPRESSION", 1}, {"RLE", 2}, {"ZIPS", 3}, {"ZIP", 4}, {"PIZ", 5}, {"PXR24", 6}, {"B44", 7}, {"B44A", 8},
};
// The value repeats the side length in the name, 4 for SS_4X4, and is not a position in the table.
const Constant subSampleModes[] = {{"SS_1X1", 1}, {"SS_2X2", 2}, {"SS_4X4", 4}};
const Constant clayModes[] = {{"NONE", 0}, {"GREY", 1}, {"COLOR", 2}};

// Lets arrays of different lengths stand in one list. The pointers refer to the static arrays
// above and own nothing; end is one past the last entry, as the loop in registerTables expects.
struct ConstantTable
{
    const char* name;
    const char* description;
    const Constant* begin;
    const Constant* end;
};

// std::begin and std::end take the lengths from the arrays, so a constant added above reaches the
// registry without a count to keep here. The registration test does compare counts and needs the
// new number.
const ConstantTable constantTables[] = {
    {"renderPassId", "Ids of the available render passes.", std::begin(renderPassIds), std::end(renderPassIds)},
    {"imageType", "Image types available to save a rendered image.", std::begin(imageTypes), std::end(imageTypes)},
    {"exrCompressionType", "OpenEXR compression types.", std::begin(exrCompressionTypes),
     std::end(exrCompressionTypes)},
    {"subSampleMode", "sub-sample modes", std::begin(subSampleModes), std::end(subSampleModes)},
    {"clayMode", "clay modes", std::begin(clayModes), std::end(clayModes)},
};

// Gives the context as a reference that callers need not test. luaL_error does not return but
// unwinds to the nearest protected call, so the dereference is reached only with a context at
// hand.
LuaApiContext& contextOf(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    if (context == nullptr)
        luaL_error(L, "no script context");
    return *context;
}

// The controls that would take the engine from under a running blocking render.
void refuseInRenderLoop(lua_State* L)
{
    if (contextOf(L).isInRenderCallback())
        luaL_error(L, "invalid call from render callback");
}

// With the control as a template argument, each one becomes a plain C function that Lua can hold,
// with no upvalue to carry a pointer. The check has to come first: its error leaves the function,
// and the control is then not called. Only functions without parameters and result fit.
template <void (*control)()>
int guardedControl(lua_State* L)
{
    refuseInRenderLoop(L);
    control();
    return 0;
}

// Adapts setRenderTargetNode to the signature guardedControl takes, by fixing the null argument
// and dropping the result.
void clearRenderTarget() { ApiRenderEngine::setRenderTargetNode(nullptr); }

// 1-based on the Lua side.
uint32_t checkDeviceIndex(lua_State* L, int argument)
{
    const int index = luaCheckInt(L, argument);
    // The test for less than 1 comes first, so the cast to unsigned sees positive numbers only.
    // With one device, 1 passes and is returned as 0, while -3, 0 and 2 raise the error.
    if (index < 1 || uint32_t(index) > ApiRenderEngine::getDeviceCount())
        luaL_error(L, "Invalid device index: %d", index);
    return uint32_t(index - 1);
}

// Serves getDeviceProperties with live values and registerTables with a template of the same
// names. With withDevice false the conditional operators and the short-circuit of && keep the
// engine from being asked at all, which matters because registration runs during static
// initialisation. The index goes out 1-based again: device 0 of the engine is shown as 1, and 0
// stands in the template.
LuaProperties deviceTable(uint32_t index, bool withDevice)
{
    LuaProperties table;
    luaAddReadOnly(table,
                   {
                       {"name", "The name of the device.",
                        LuaValue(withDevice ? ApiRenderEngine::getDeviceName(index) : "")},
                       {"computeModel", "The CUDA compute model of the device.",
                        LuaValue(withDevice ? ApiRenderEngine::getDeviceComputeModel(index) : 0u)},
                       {"active", "True if the device is used for rendering.",
                        LuaValue(withDevice && ApiRenderEngine::getRenderDeviceActivity(index))},
                       {"index", "The index of the device (1-based).", LuaValue(withDevice ? index + 1 : 0u)},
                       {"supported", "True if the device is supported by Zizuza, false otherwise.",
                        LuaValue(withDevice && ApiRenderEngine::isSupportedDevice(index))},
                   });
    return table;
}

// Like deviceTable, this builds either the live answer or a template for the registry. With
// fromEngine false the engine is not called and the numbers stay at their zeros, so the template
// still shows the names and types.
LuaProperties memoryTable(bool fromEngine)
{
    uint64_t used = 0, free = 0, total = 0;
    uint32_t displaced = 0, triangles = 0, hair = 0, meshes = 0;
    if (fromEngine)
        ApiRenderEngine::getMemoryUsage(used, free, total, displaced, triangles, hair, meshes);
    // MB means a million bytes here, not 1048576: 1500000000 bytes are shown as 1500. The division
    // is done in double and only the quotient is narrowed to float, so large byte counts do not
    // lose digits before it.
    const auto megabytes = [](uint64_t bytes) { return LuaValue(float(double(bytes) / 1000000.0)); };
    LuaProperties table;
    luaAddReadOnly(table,
                   {
                       {"usedMemory", "The used device memory in MB.", megabytes(used)},
                       {"freeMemory", "The free device memory in MB.", megabytes(free)},
                       {"totalMemory", "The total device memory in MB.", megabytes(total)},
                       {"displTriangleCount", "The number of triangles on the devices.", LuaValue(triangles)},
                       {"triangleCount", "The number of displacement triangles on the devices.", LuaValue(displaced)},
                       {"hairCount", "The number of hair segments on the devices.", LuaValue(hair)},
                       {"meshCount", "The number of meshes on the devices.", LuaValue(meshes)},
                   });
    return table;
}

// Both corners of an empty region, x and then y. It is constant data, so it is ready when
// registerTables uses it during static initialisation.
const int32_t origin[2] = {0, 0};

int getMemoryUsage(lua_State* L)
{
    luaPushProperties(L, memoryTable(true));
    return 1;
}

int getDeviceCount(lua_State* L)
{
    lua_pushinteger(L, lua_Integer(ApiRenderEngine::getDeviceCount()));
    return 1;
}

int getDeviceProperties(lua_State* L)
{
    // The check turns the script's 1-based number into the engine's index, and deviceTable adds
    // the 1 back for the table the script sees.
    luaPushProperties(L, deviceTable(checkDeviceIndex(L, 1), true));
    return 1;
}

int setRenderDeviceActive(lua_State* L)
{
    const uint32_t index = checkDeviceIndex(L, 1);
    // The boolean is checked while the arguments of the call are evaluated, so a wrong second
    // argument raises its error with the device still as it was.
    ApiRenderEngine::setRenderDeviceActivity(index, luaCheckBool(L, 2));
    return 0;
}

int isPaused(lua_State* L)
{
    lua_pushboolean(L, ApiRenderEngine::isRenderingPaused());
    return 1;
}

int getRenderTargetNode(lua_State* L)
{
    luaPushNode(L, ApiRenderEngine::getRenderTargetNode());
    return 1;
}

int setSubSampleMode(lua_State* L)
{
    const int mode = luaCheckInt(L, 1);
    if (mode < 1 || mode > 4)
        luaL_error(L, "invalid sub-sampling mode");
    ApiRenderEngine::setSubSampleMode(Zizuza::SubSampleMode(mode));
    return 0;
}

int getSubSampleMode(lua_State* L)
{
    lua_pushinteger(L, ApiRenderEngine::getSubSampleMode());
    return 1;
}

int setClayMode(lua_State* L)
{
    const int mode = luaCheckInt(L, 1);
    // The range is tested before the cast to the enum: 0 to 2 are the values in clayModes, and 3
    // raises the error with the engine's mode left alone.
    if (mode < 0 || mode > 2)
        luaL_error(L, "invalid clay mode");
    ApiRenderEngine::setClayMode(Zizuza::ClayMode(mode));
    return 0;
}

int getClayMode(lua_State* L)
{
    lua_pushinteger(L, ApiRenderEngine::clayMode());
    return 1;
}

int getChangeLevel(lua_State* L)
{
    // Pushed as a Lua number and not as an integer. A double holds whole numbers exactly up to
    // 2^53, so levels below that compare equal on both sides.
    lua_pushnumber(L, lua_Number(ApiRenderEngine::getCurrentChangeLevel()));
    return 1;
}

int getPreviewRenderTargetNode(lua_State* L)
{
    luaPushNode(L, Zizuza::ApiProjectManager::previewRenderTarget());
    return 1;
}

// Renders synchronously for the script. The order after startRender matters: the callback's
// reference is released first, then a kill request is honoured, then a pending error of a gui
// callback is raised, and only then is the render's own failure reported or its result pushed.
int start(lua_State* L)
{
    LuaApiContext& context = contextOf(L);
    LuaRenderProperties properties;
    luaReadProperties(L, 1, properties);
    LuaRenderResult result;
    std::string message;
    // Blocks until the render has ended. The result and the reason of a failure come back through
    // the references, so the failure can be raised later, after the release below.
    const bool rendered = context.startRender(properties, result, message);
    // The callback is held by a reference in Lua's registry, which keeps the function alive during
    // the render. It has to be released before the calls below that may raise, since an error
    // would skip this line and leave the function in the registry. Without a callback there is
    // nothing to release.
    if (LuaFunctionRef{properties.callback()}.isValid())
        luaL_unref(L, LUA_REGISTRYINDEX, properties.callback());
    // An abort goes before the other outcomes: the script then ends with "Script killed.",
    // although the stop message of the render itself reads "script aborted".
    context.checkKillRequest();
    // A gui callback error of the last slice, after the render had already stopped otherwise.
    context.raisePendingCallbackError();
    if (!rendered)
    {
        // The reason as it is: a callback's error keeps its own position.
        lua_pushlstring(L, message.data(), message.size());
        return lua_error(L);
    }
    luaPushProperties(L, result);
    return 1;
}

int callbackStop(lua_State* L)
{
    // Control returns to the callback as usual, and raises nothing. Start then comes back with a
    // result and not with an error, so the script goes on after it.
    contextOf(L).stopRender(false, "stopped rendering from script");
    return 0;
}

int setRenderRegion(lua_State* L)
{
    LuaRenderRegion region(false, origin, origin);
    luaReadProperties(L, 1, region);
    // Negative corners would wrap to the far end; the engine clamps to the resolution.
    const auto corner = [](Zizuza::Vec2<int32_t> value) {
        // A cast of -5 alone would give 4294967291; with the maximum taken first it becomes 0.
        // Positive values pass unchanged and may still lie beyond the image.
        return Zizuza::Vec2<uint32_t>{uint32_t(std::max(value.x, 0)), uint32_t(std::max(value.y, 0))};
    };
    ApiRenderEngine::setRenderRegion(region.active(), corner(region.regionMin()), corner(region.regionMax()));
    return 0;
}

int getRenderRegion(lua_State* L)
{
    bool active = false;
    Zizuza::Vec2<uint32_t> low{0, 0}, high{0, 0};
    ApiRenderEngine::getRenderRegion(active, low, high);
    // The engine's corners are unsigned while the Lua table holds signed numbers, so they are
    // limited before the cast: 4294967295 is shown as 2147483647 and not as -1. The template
    // argument of std::min is written out because its two operands have different types.
    const int32_t regionMin[2] = {int32_t(std::min<uint32_t>(low.x, INT32_MAX)), int32_t(std::min<uint32_t>(low.y, INT32_MAX))};
    const int32_t regionMax[2] = {int32_t(std::min<uint32_t>(high.x, INT32_MAX)),
                                  int32_t(std::min<uint32_t>(high.y, INT32_MAX))};
    luaPushProperties(L, LuaRenderRegion(active, regionMin, regionMax));
    return 1;
}

int setShutterTime(lua_State* L)
{
    ApiRenderEngine::setShutterTime(luaCheckFloat(L, 1));
    return 0;
}

int getShutterTime(lua_State* L)
{
    lua_pushnumber(L, ApiRenderEngine::shutterTime());
    return 1;
}

int getAllRenderPassIds(lua_State* L)
{
    size_t count = 0;
    // The leading :: picks the catalogue's function. Without it the name would find the Lua
    // function being defined here, which takes a lua_State.
    const RenderPassId* ids = ::getAllRenderPassIds(count);
    lua_createtable(L, int(count), 0);
    for (size_t index = 0; index < count; ++index)
    {
        lua_pushinteger(L, ids[index]);
        // Entry 0 of the C array goes to slot 1 of the Lua table. The table lies below the pushed
        // id, hence -2; lua_rawseti pops the id, so the table is on top again for the next round
        // and at the return.
        lua_rawseti(L, -2, int(index + 1));
    }
    return 1;
}

int getRenderPassInfo(lua_State* L)
{
    luaPushProperties(L, LuaRenderPassInfo(RenderPassId(luaCheckInt(L, 1))));
    return 1;
}

int setDisplayRenderPassId(lua_State* L)
{
    const RenderPassId id = RenderPassId(luaCheckInt(L, 1));
    // The context decides whether the pass can be shown, and its refusal is turned into an error
    // that carries the pass's readable name. Asking for Z_DEPTH while it is not enabled gives:
    // failed set display render pass to "Z-depth".
    if (!contextOf(L).setDisplayRenderPassId(id))
        luaL_error(L, "failed set display render pass to \"%s\"", renderPassName(id));
    return 0;
}

int getDisplayRenderPassId(lua_State* L)
{
    lua_pushinteger(L, contextOf(L).displayRenderPassId());
    return 1;
}

int getAllRenderPassesStatistics(lua_State* L)
{
    // The engine's call delivers the size and the change level along with the statistics; only the
    // statistics go into the table for the script, one entry for each pass.
    Zizuza::Vec2<uint32_t> size{0, 0};
    uint64_t changeLevel = 0;
    Zizuza::ApiArray<Zizuza::RenderPassStats> statistics;
    ApiRenderEngine::getAllRenderPassesStatistics(size, changeLevel, statistics);
    lua_createtable(L, int(statistics.size), 0);
    for (size_t index = 0; index < statistics.size; ++index)
    {
        luaPushProperties(L, LuaRenderPassStats(&statistics.data[index]));
        lua_rawseti(L, -2, int(index + 1));
    }
    // The array was filled by the engine and goes back to it through its own function. This must
    // stay behind the loop, which reads the entries in place through pointers into the array.
    ApiRenderEngine::freeRenderPassStatistics(statistics);
    return 1;
}

// Registers an instance of each table type to describe its properties, and then the constants. The
// instances are made without asking the engine, hence the false flags and the null statistics.
// They are handed to the registry as pointers and not deleted here.
void registerTables(LuaApiRegistry& registry)
{
    registry.addProperties(moduleName, "PROPS_RENDER_DEVICE", "Table with properties of a render device.",
                           new LuaProperties(deviceTable(0, false)));
    registry.addProperties(moduleName, "PROPS_RENDER_MEM_USAGE", "Table with the memory usage.",
                           new LuaProperties(memoryTable(false)));
    registry.addProperties(moduleName, "PROPS_RENDER_PASS_EXPORT", "Table with render pass export information.",
                           new LuaRenderPassResultExportInfo(RENDER_PASS_BEAUTY, ""));
    registry.addProperties(moduleName, "PROPS_RENDER_PASS_INFO", "Table with information about a render pass.",
                           new LuaRenderPassInfo(RENDER_PASS_BEAUTY));
    registry.addProperties(moduleName, "PROPS_RENDER_PASS_STATISTICS",
                           "Table with render statistics for a render pass.", new LuaRenderPassStats(nullptr));
    registry.addProperties(moduleName, "PROPS_RENDER_REGION", "Table representing a render region.",
                           new LuaRenderRegion(false, origin, origin));
    registry.addProperties(moduleName, "PROPS_RENDER_RESULT", "Table with a render result.", new LuaRenderResult());
    registry.addProperties(moduleName, "PROPS_RENDER_START", "Table with properties for rendering.",
                           new LuaRenderProperties());
    for (const ConstantTable& table : constantTables)
    {
        // The enum is added before its values, which name it by module and table.
        registry.addEnum(moduleName, table.name, table.description);
        for (const Constant* constant = table.begin; constant != table.end; ++constant)
            registry.addEnumValue(moduleName, table.name, constant->name, constant->value);
    }
}

// Returns a number only so that a variable can be initialised with the call, which makes it run at
// load time.
int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(moduleName,
                       "Provides functionality to do rendering: configuring render devices (GPUs), modifying the clay "
                       "mode, starting and stopping the render engine and saving  render results as images to disk.");
    registerTables(registry);
    const char* guarded = " Raises an error when called while zizuza.render.start renders.";
    // The composed texts are kept in named strings because only their c_str() goes into the list
    // below. They have to live at least until luaDeclareFunctions has returned.
    const std::string pauseText = std::string("Pauses rendering.") + guarded;
    const std::string continueText = std::string("Continues a paused render.") + guarded;
    const std::string restartText = std::string("Restarts rendering.") + guarded;
    const std::string clearText = std::string("Stops rendering and clears the render target.") + guarded;
    const std::string resetText =
        std::string("Stops the render engine: releases every device's render thread and deletes the render target.") +
        guarded;
    const LuaArgDoc deviceIndex{"deviceIndex", "number", "Index of the device (1 .. getDeviceCount())."};
    const LuaArgDoc passId{"renderPassId", "integer", "Id of the render pass (zizuza.render.renderPassId)."};
    // An entry holds the Lua name, the C function, the description, the documentation of the
    // arguments and that of the results. Controls wrapped in guardedControl use the texts composed
    // above, so the documentation tells of the refusal. A further function also raises the count
    // of 28 that the registration test expects.
    luaDeclareFunctions(
        moduleName,
        {
            {"getMemoryUsage",
             getMemoryUsage,
             "Returns the memory usage of the render devices. Memory usage is the same for each device.",
             {},
             {{"memUsage", "table", "PROPS_RENDER_MEM_USAGE"}}},
            {"getDeviceCount", getDeviceCount, "Returns the number of render devices.", {},
             {{"devicecount", "number", "Number of render devices."}}},
            {"getDeviceProperties", getDeviceProperties, "Returns the properties of a render device.", {deviceIndex},
             {{"properties", "table", "PROPS_RENDER_DEVICE"}}},
            {"setRenderDeviceActive",
             setRenderDeviceActive,
             "Activates or deactivates a render device.",
             {deviceIndex, {"setActive", "boolean", "True to render with the device."}},
             {}},
            {"pause", guardedControl<ApiRenderEngine::pauseRendering>, pauseText.c_str(), {}, {}},
            {"continue", guardedControl<ApiRenderEngine::continueRendering>, continueText.c_str(), {}, {}},
            {"isPaused", isPaused, "Checks if rendering is paused.", {},
             {{"ispaused", "boolean", "True when rendering is paused."}}},
            {"restart", guardedControl<ApiRenderEngine::restartRendering>, restartText.c_str(), {}, {}},
            {"getRenderTargetNode", getRenderTargetNode, "Returns the render target node that renders now.", {},
             {{"rendertarget", "node", "The render target node, or nil."}}},
            {"setSubSampleMode", setSubSampleMode, "Sets the sub-sampling mode.",
             {{"mode", "number", "zizuza.render.subSampleMode"}}, {}},
            {"getSubSampleMode", getSubSampleMode, "Returns the sub-sampling mode.", {},
             {{"mode", "number", "zizuza.render.subSampleMode"}}},
            {"setClayMode", setClayMode, "Sets the clay mode.", {{"mode", "number", "zizuza.render.clayMode"}}, {}},
            {"getClayMode", getClayMode, "Returns the clay mode.", {}, {{"mode", "number", "zizuza.render.clayMode"}}},
            {"getChangeLevel", getChangeLevel, "Returns the current change level of the render engine.", {},
             {{"changeLevel", "number", "The change level."}}},
            {"clear", guardedControl<clearRenderTarget>, clearText.c_str(), {}, {}},
            {"reset", guardedControl<RenderEngine::stopRendering>, resetText.c_str(), {}, {}},
            {"getPreviewRenderTargetNode", getPreviewRenderTargetNode,
             "Returns the render target node of the current project's material previews.", {},
             {{"previewTarget", "node", "The preview render target node."}}},
            {"start",
             start,
             "Renders the render target node until the maximum samples or the maximum render time is reached or "
             "callbackStop is called; the application stays responsive meanwhile. Rendering is paused afterwards. "
             "A failed render raises its reason as an error.",
             {{"properties", "table", "PROPS_RENDER_START"}},
             {{"result", "table", "PROPS_RENDER_RESULT"}}},
            {"callbackStop", callbackStop,
             "Stops the render of zizuza.render.start, which then returns its last result.", {}, {}},
            {"setRenderRegion", setRenderRegion,
             "Sets the render region. Both min and max will be clamped at the actual resolution.",
             {{"region", "PROPS_RENDER_REGION", "PROPS_RENDER_REGION"}}, {}},
            {"getRenderRegion", getRenderRegion, "Returns the render region.", {},
             {{"region", "PROPS_RENDER_REGION", "PROPS_RENDER_REGION"}}},
            {"setShutterTime", setShutterTime, "Sets the shutter time.", {{"time", "number", "Shutter time."}}, {}},
            {"getShutterTime", getShutterTime, "Returns the shutter time.", {}, {{"time", "number", "Shutter time."}}},
            {"getAllRenderPassIds", getAllRenderPassIds, "Returns the ids of all render passes.", {},
             {{"renderPassIds", "table", "Array of render pass ids."}}},
            {"getRenderPassInfo", getRenderPassInfo, "Returns information about a render pass.", {passId},
             {{"info", "PROPS_RENDER_PASS_INFO", "PROPS_RENDER_PASS_INFO"}}},
            {"setDisplayRenderPassId", setDisplayRenderPassId,
             "Sets the render pass that is displayed and that zizuza.render.start reports. The pass must be enabled "
             "on the render passes node of the render target.",
             {passId}, {}},
            {"getDisplayRenderPassId", getDisplayRenderPassId, "Returns the id of the displayed render pass.", {},
             {{"renderPassId", "integer", "Id of the render pass."}}},
            {"getAllRenderPassesStatistics", getAllRenderPassesStatistics,
             "Returns the render statistics of every enabled render pass.", {},
             {{"stats", "table", "Array of PROPS_RENDER_PASS_STATISTICS."}}},
        });
    return 0;
}

// Its initialiser runs the registration. It stands last because variables of one file are
// initialised in the order of their definition, so the tables that registerModule reads are ready
// by then.
const int registered = registerModule();
} // namespace luaRenderModule

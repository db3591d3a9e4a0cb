/*
 * Implements the scriptgraph functions that a scripted graph's Lua code calls on its script
 * object, and registers them with their documentation during static initialization. A call
 * typically checks that argument 1 is a script object, gets the graph handle from its _graph
 * field, resolves that to the ScriptedGraph and acts on it. Reading or writing an input value
 * instead goes from the linker to the graph's own input node, which holds the real pin. Bad
 * arguments end in a Lua error, which does not return to the function that raised it.
 * luaSetScriptedInputLinkers is also open to callers that already have a graph handle.
 */
#include "lua/LuaScriptGraphModule.h"

#include <lua.hpp>

#include "api/ApiItemAccess.h"
#include "base/Log.h"
#include "image/ImageBuffer.h"
#include "lua/LuaChecks.h"
#include "lua/LuaGraphScript.h"
#include "lua/LuaScriptedPinInfo.h"
#include "lua/ScriptedGraph.h"
#include "lua/api/LuaModuleDeclaration.h"
#include "lua/api/LuaPinValues.h"
#include "nodes/Node.h"
#include "nodes/NodePinInfo.h"

namespace luaScriptGraphModule
{
// Gives null for a null handle, for a graph of another type and for an item that is not a
// ScriptedGraph, so callers need just one test before they raise their error.
ScriptedGraph* scriptedGraphOf(Zizuza::ApiNodeGraph* graph)
{
    return graph != nullptr && graph->type() == GT_SCRIPTED
               ? dynamic_cast<ScriptedGraph*>(apiItemAccess::itemPointer(graph))
               : nullptr;
}

// Nothing is tested here: the handle must not be null and must stand for a node. Callers pass the
// result of luaCheckNode, or test for null first.
Node& nodeOf(Zizuza::ApiNode* node)
{
    return static_cast<Node&>(*apiItemAccess::itemPointer(node));
}

// A plain table is not enough: without the metatable of LuaGraphScript the call fails, so the
// functions behind this check can count on a script object at index 1.
void checkScriptObject(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    if (!luaHasMetatable(L, 1, LuaGraphScript::metatableName))
        luaL_argerror(L, 1, "expecting script object");
}

// Script code can overwrite _graph, so the value is checked on each call. The pop keeps the
// argument positions intact: in a setInputLinkers call with two arguments, a handle left on the
// stack would sit at index 3 and be taken for the range.
Zizuza::ApiNodeGraph* graphHandle(lua_State* L)
{
    lua_getfield(L, 1, "_graph");
    Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, lua_gettop(L));
    lua_pop(L, 1);
    return graph;
}

// Looks the graph up afresh and does not test the script object itself, so checkScriptObject has
// to come first. The reference is formed only after the null case has left through luaL_argerror.
ScriptedGraph& checkGraph(lua_State* L)
{
    ScriptedGraph* graph = scriptedGraphOf(graphHandle(L));
    if (graph == nullptr)
        luaL_argerror(L, 1, "Expecting a scripted graph");
    return *graph;
}

ScriptedGraph& checkObjectAndGraph(lua_State* L)
{
    checkScriptObject(L);
    return checkGraph(L);
}

Zizuza::ApiNode* checkInputLinker(lua_State* L)
{
    Zizuza::ApiNode* linker = luaCheckNode(L, 2);
    if (!linker->isInputLinker())
        luaL_argerror(L, 2, "expecting an input linker node");
    return linker;
}

// The graph's own input node is the destination that stands for the linker's input; a node the
// script connected to the linker is not, whichever comes first.
unsigned int inputPinOf(lua_State* L, const Zizuza::ApiNode& linker, Zizuza::ApiNode*& inputNode)
{
    // destinations and pinNames run in parallel: pinNames[i] is the pin through which
    // destinations.get(i) is connected.
    Zizuza::ApiNodeArray destinations;
    const char** pinNames = nullptr;
    linker.destinationNodes(destinations, pinNames);
    for (size_t i = 0; i < destinations.size(); ++i)
    {
        Zizuza::ApiNode* destination = destinations.get(i);
        // Three kinds of destination are passed over: other linkers, nodes that are not script
        // inputs, and a script input that belongs to another graph, such as one nested in this
        // graph.
        if (destination->isLinker() || destination->type() != NT_SCRIPT_INPUT ||
            destination->graphOwner() != linker.graphOwner())
            continue;
        unsigned int index = 0;
        // A pin name the node does not know raises no Lua error: it is logged and the call goes on
        // with pin 0.
        if (!destination->findPin(pinNames[i], index))
        {
            Log::error("bad pin name returned.");
            index = 0;
        }
        inputNode = destination;
        return index;
    }
    luaL_error(L, "linker is not an input of this scripted graph");
    // luaL_error leaves by a jump or an exception; this tells the compiler that no return value is
    // needed here.
    __builtin_unreachable();
}

// Default for a script object without its own onInit: it reports success, so a script may leave
// the callback out.
int luaScriptGraphOnInit(lua_State* L)
{
    lua_pushboolean(L, 1);
    return 1;
}

// The default changes nothing in the graph and therefore returns false.
int luaScriptGraphOnEvaluate(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

int luaScriptGraphOnShutdown(lua_State*)
{
    return 0;
}

int luaScriptGraphReset(lua_State* L)
{
    checkObjectAndGraph(L).clearItems();
    return 0;
}

int luaScriptGraphSetIcon(lua_State* L)
{
    ScriptedGraph& graph = checkObjectAndGraph(L);
    // A missing argument and an explicit nil mean the same: the custom icon is taken away.
    if (lua_isnoneornil(L, 2))
    {
        graph.setIcon(nullptr);
        return 0;
    }
    const RefPtr<ImageBuffer> image = luaCheckImage(L, 2);
    if (image->type() != LDR_RGBA)
        luaL_argerror(L, 2, "Expecting a low dynamic range RGBA image");
    graph.setIcon(image.get());
    return 0;
}

int luaScriptGraphSetInputInfo(lua_State* L)
{
    ScriptedGraph& graph = checkObjectAndGraph(L);
    if (!graph.canRearrangeInputs())
        luaL_error(L, "You can only update the input linkers of a scripted graph in the evaluate function.");
    Zizuza::ApiNode* linker = luaCheckNode(L, 2);
    // Being an input linker is not enough. The graph that owns the linker must be the very one
    // behind the script object, which the comparison of the two addresses settles.
    if (!linker->isInputLinker() || scriptedGraphOf(linker->graphOwner()) != &graph)
        luaL_argerror(L, 2, "Expecting input linker node owned by the scripted graph.");
    // A missing or non-table third argument is an error, whereas a table that yields no pin info
    // ends the call silently below.
    luaL_checktype(L, 3, LUA_TTABLE);
    // A table that describes no pin info leaves the linker's pin info as it is. The pin info of
    // another node type's pin is checked here too, instead of being dropped with a log line.
    const NodePinType linkerType = linker->outType();
    const ScriptedPinInfo info = luaReadScriptedPinInfo(L, 3, linkerType);
    if (!info)
        return 0;
    // The linker keeps its pin type for good here; a pin info can change its other settings but
    // not turn, say, a float input into an image input.
    if (info->type != linkerType)
        luaL_error(L, "Pin type doesn't match existing linker node type");
    // Reading the table may have run script code: the linker and the graph are looked up again.
    checkGraph(L).setInputPinInfo(&nodeOf(luaCheckNode(L, 2)), info);
    return 0;
}

int luaScriptGraphSetInputLinkers(lua_State* L)
{
    checkObjectAndGraph(L);
    Zizuza::ApiNodeGraph* graph = graphHandle(L);
    LinkerRange range;
    if (!lua_isnoneornil(L, 3))
    {
        const Zizuza::Vec2<int> given = luaCheckInt2(L, 3);
        range = {given.x, given.y};
    }
    // The graph takes the place of the script object at index 1, while the list stays at index 2,
    // where luaSetScriptedInputLinkers reads it. That function leaves the list of created linkers
    // on top, which is the one result returned.
    luaPushNodeGraph(L, graph);
    lua_replace(L, 1);
    luaSetScriptedInputLinkers(L, *graph, range);
    return 1;
}

int luaScriptGraphSetEvaluateTimeChanges(lua_State* L)
{
    checkScriptObject(L);
    // Lua's truth rule applies: nil or a missing argument means false, but the number 0 means
    // true.
    const bool shouldEvaluate = lua_toboolean(L, 2) != 0;
    const Zizuza::Vec2<float> interval = lua_isnoneornil(L, 3) ? Zizuza::Vec2<float>{0.0f, 0.0f} : luaCheckFloat2(L, 3);
    checkGraph(L).setEvaluateTimeChanges(shouldEvaluate, interval);
    return 0;
}

int luaScriptGraphGetInputValue(lua_State* L)
{
    checkScriptObject(L);
    Zizuza::ApiNode* inputNode = nullptr;
    // The input node is found from the linker alone; argument 1 only has to be a script object.
    const unsigned int pin = inputPinOf(L, *checkInputLinker(L), inputNode);
    luaGetPinValue(L, *inputNode, pin);
    return 1;
}

int luaScriptGraphSetInputValue(lua_State* L)
{
    checkScriptObject(L);
    Zizuza::ApiNode* inputNode = nullptr;
    const unsigned int pin = inputPinOf(L, *checkInputLinker(L), inputNode);
    // The default depends on the argument count, not on nil. With object, linker and value the top
    // is 3 and evaluate is true; an explicit nil as fourth argument goes to luaCheckBool instead.
    const bool evaluate = lua_gettop(L) >= 4 ? luaCheckBool(L, 4) : true;
    luaSetPinValue(L, *inputNode, pin, 3, evaluate);
    return 0;
}

int luaScriptGraphInputWasChanged(lua_State* L)
{
    checkScriptObject(L);
    Zizuza::ApiNode* linker = checkInputLinker(L);
    // The graph keeps its record of changes by engine node, so the API handle is resolved with
    // nodeOf before asking.
    lua_pushboolean(L, checkGraph(L).inputWasChanged(&nodeOf(linker)));
    return 1;
}

int luaScriptGraphTimeWasChanged(lua_State* L)
{
    lua_pushboolean(L, checkObjectAndGraph(L).timeWasChanged());
    return 1;
}

// The adjacent literals form one string, so each piece must carry its own space at the break; a
// double newline starts a new paragraph.
constexpr const char* moduleDescription =
    "This module contains functions specific to scripted node graphs. It is only available to the "
    "scripts embedded in such graphs.\n\nA script in a scripted graph must return a Lua table. The "
    "scripted graph keeps a reference to this table until the graph is destroyed, or until it loads "
    "a new script. The table may contain callback functions to update the node graph contents in "
    "response to changes in the inputs of the graph. You define callbacks by putting a function "
    "with the name of the callback in the returned table.\n\nThe API will assign a meta table "
    "referencing this module to the returned table, so in the callbacks you can use the short form "
    "self:someFunction(...) to call functions in this module.\n\nThe API will also put additional "
    "values into the returned table. To ensure future updates won't break your script, you should "
    "not use the following keys for your own purposes:\n  - any key starting with \"on\", followed "
    "by a capital letter (reserved for callbacks);\n  - any key starting with an underscore \"_\" "
    "(the API may overwrite those).\n\nThis is an example script showing the basic concepts:\n\n";

constexpr const char* storageDescription =
    "Stores the settings for this script specific to the node item. This table will be added to the "
    "table returned from the graph script, and it will be saved when the scene file is saved. "
    "Settings stored in this table have the same limitations as settings in the tables in the "
    "storage module.\n\nLike saving nodes, it's not possible to directly save this data when the "
    "user has opened a package.";

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("scriptgraph", moduleDescription);
    registry.addVariable("scriptgraph", "_storage", storageDescription);
    // Each entry holds the Lua name, the C function, its description, the parameters and the
    // results. The C functions read arguments by position, so the order of a parameter list must
    // match the stack indices used above, with self at 1.
    luaDeclareFunctions("scriptgraph", {
        {"onInit", luaScriptGraphOnInit,
         "Callback which is called after initializing the scripted graph. Can be overridden in your "
         "script object.\n\nThis callback will be run once after updating the script and before the call "
         "to evaluate. The graph will be cleared of all nodes except the linker nodes and the special "
         "input node before this call.",
         {{"self", "script", "The script object."},
          {"graph", "graph", "The scripted node graph."}},
         {{"success", "boolean", "true if the initialization finished without errors."}}},
        {"onEvaluate", luaScriptGraphOnEvaluate,
         "Callback which is called when the connected value of one of the input linker nodes changes. "
         "Can be overridden in your script object.\n\nThe graph is not cleared before this callback "
         "runs, all nodes created by previous calls to init and evaluate will still be there.\n\nIf "
         "onEvaluate raises an error, onShutdown will be called and no further callbacks will be "
         "received.",
         {{"self", "script", "The script object."},
          {"graph", "graph", "The scripted node graph."}},
         {{"success", "boolean", "true if the node graph has been changed."}}},
        {"onShutdown", luaScriptGraphOnShutdown,
         "Callback which is called before the scripted graph is destroyed, or before the script is "
         "reloaded. Can be overridden in your script object.\n\nIf the onInit callback didn't raise an "
         "error this callback will be called once before destorying the object. You should release any "
         "external resources used by the script in this function.\n\nYou should not interact with the "
         "node graph contents during this function as the nodes connected to the inputs may have been "
         "deleted at this point, and saving the project has happened before this call.",
         {{"self", "script", "The script object."},
          {"graph", "graph", "The scripted node graph."}},
         {}},
        {"reset", luaScriptGraphReset,
         "Resets the node graph contents to the initial state, as it would be just before init was "
         "called. This state will always still contain all linker nodes and may contain some other nodes "
         "which are internally created and used by the scripted node graph. Any other nodes added by the "
         "script will be deleted.",
         {{"self", "script", "The script object."}},
         {}},
        {"setIcon", luaScriptGraphSetIcon,
         "Sets a custom icon for this scripted graph.",
         {{"self", "script", "The script object."},
          {"icon", "image", "The icon image. This must be a RGBA image with low dynamic range. If nil, the icon is reverted "
             "to the default icon."}},
         {}},
        {"setInputInfo", luaScriptGraphSetInputInfo,
         "Assigns a new node pin info to an input linker node. Must be called only from the init or "
         "evaluate function, and can't be called for an input which was changed before this evaluate "
         "call. The pin type of the pin info must match the existing linker node.\n\nInput pin info can "
         "be specified in two ways: either specify all the settings in the table, or specify a node type "
         "and pin ID to use an existing pin info from an Zizuza defined node.\n\n",
         {{"self", "script", "The script object."},
          {"node", "linker", "An input linker node of the graph."},
          {"PROPS_PIN_INFO", "table", "The pin info to associate with the node."}},
         {}},
        {"setInputLinkers", luaScriptGraphSetInputLinkers,
         "Assigns a new node pin info to an input linker node. This version accepts more information in "
         "the pin info tables (see the zizuza.scriptgraph.setInputInfo documentation). As with "
         "zizuza.nodegraph.setInputLinkers you may pad this table with elements set to false (boolean) "
         "for linkers you don't want to touch. This is important if you want to change the linkers due "
         "to an input change. You can't change the pin info or remove a linker if the evaluate function "
         "was called for a change on this linker node.",
         {{"self", "script", "The script object."},
          {"inputList", "table", "List of input pin infos. Every element is a table containing these two keys: \"label\", the "
             "name of the linker node and \"type\", a pin type, like zizuza.PT_FLOAT (see PROPS_PIN_INFO "
             "properties)."},
          {"range", "vec", "(optional) The range of linker node indices to replace. (array of 2 numbers). If nil, all "
             "linkers are replaced."}},
         {{"inputs", "table", "The input linkers list which has been created."}}},
        {"setEvaluateTimeChanges", luaScriptGraphSetEvaluateTimeChanges,
         "Choose if the onEvaluate function gets called after time updates, regardless of wether or not "
         "any animated nodes are connected to the inputs.\n\nThis function call doesn't affect the "
         "behaviour of animated items inside the graph",
         {{"self", "script", "The script object."},
          {"shouldEvaluate", "boolean", "true if the graph should be evaluated after time changes."},
          {"interval", "vec", "(optional) animation interval. This only affects the calculation of the total animation "
             "interval of the graph, the onEvaluate function will always be called after any time change."}},
         {}},
        {"getInputValue", luaScriptGraphGetInputValue,
         "Reads the input value of a linker node, which can't be done directly using the input pin of "
         "the linker.",
         {{"self", "script", "The script object."},
          {"node", "linker", "An input linker node of the graph."}},
         {{"value", "multi", "The value connected to the input pin of the linker node."}}},
        {"setInputValue", luaScriptGraphSetInputValue,
         "Sets the input value of a linker node, which can't be done directly using the input pin of the "
         "linker.",
         {{"self", "script", "The script object."},
          {"node", "linker", "An input linker node of the graph."},
          {"value", "multi", "value of the attribute."},
          {"evaluate", "boolean", "(optional) whether or not to immediately evaluate the connected node's attributes. Default "
             "value is true."}},
         {}},
        {"inputWasChanged", luaScriptGraphInputWasChanged,
         "Tells if an input was changed since the last evaluation. This is only meaningful when called "
         "from the evaluate function. If this is the first evaluation after loading the script, this. "
         "function returns false.",
         {{"self", "script", "The script object."},
          {"node", "linker", "An input linker node of the graph."}},
         {{"changed", "boolean", "true if the input was changed."}}},
        {"timeWasChanged", luaScriptGraphTimeWasChanged,
         "Tells if the time was changed since the last evaluation. This is only meaningful when called "
         "from the evaluate function, and after evaluating on time changes has been enabled with "
         "setEvaluateTimeChanges. If this is the first evaluation after loading the script, this. "
         "function returns false.",
         {{"self", "script", "The script object."}},
         {{"changed", "boolean", "true if the time was changed."}}},
    });
    return 0;
}

// Initializing this constant is what runs registerModule; its value carries no meaning. This
// happens during static initialization, so registerModule must not rely on global objects of other
// source files being constructed already.
const int registered = registerModule();
} // namespace luaScriptGraphModule

// Works in two passes: luaSetGraphLinkers first builds the linkers, then each one gets its
// extended pin info. The caller must have the input list at index 2, and the list of linkers is on
// top of the stack at the end.
void luaSetScriptedInputLinkers(lua_State* L, Zizuza::ApiNodeGraph& apiGraph, LinkerRange range)
{
    ScriptedGraph* graph = luaScriptGraphModule::scriptedGraphOf(&apiGraph);
    if (graph == nullptr)
        luaL_error(L, "Expecting a scripted graph");
    // Tested before luaSetGraphLinkers, so a call at the wrong time fails with the graph's linkers
    // still untouched.
    if (!graph->canRearrangeInputs())
        luaL_error(L, "You can only rearrange the input linkers of a scripted graph in the evaluate function.");
    const LinkerRange placed = luaSetGraphLinkers(L, apiGraph, LinkerDirection::INPUT, range);
    const int linkers = lua_gettop(L);
    // Both ends of the range are included; if last is below first, no pin info is assigned.
    for (int position = placed.first; position <= placed.last; ++position)
    {
        // Positions count linkers in the graph, entries count from 1 in the Lua lists. If
        // positions 3 to 5 were placed, they belong to entries 1, 2 and 3.
        const int entry = position - placed.first + 1;
        lua_rawgeti(L, 2, entry);
        // An element that is no table, such as the false used as padding, gives no info, and its
        // linker is skipped below. PT_UNKNOWN is passed because no linker type is compared here,
        // unlike in setInputInfo.
        const ScriptedPinInfo info = lua_istable(L, -1) ? luaReadScriptedPinInfo(L, -1, PT_UNKNOWN) : nullptr;
        // After the table was read, which may run script code.
        lua_rawgeti(L, linkers, entry);
        Zizuza::ApiNode* linker = lua_isnil(L, -1) ? nullptr : luaCheckNode(L, -1);
        // Removes the list element and the linker together, so each round starts at the same stack
        // height. The linker itself is still held by the list at index linkers.
        lua_pop(L, 2);
        if (!info || linker == nullptr)
            continue;
        graph->setInputPinInfo(&luaScriptGraphModule::nodeOf(linker), info);
        // A default node is created only for an input that has neither a connected nor an owned
        // node, so a value that is already there survives a rearrangement.
        if (info->defaultNodeType != NT_UNKNOWN && linker->connectedNode(P_INPUT) == nullptr &&
            linker->ownedItem(P_INPUT) == nullptr)
            linker->createInternal(P_INPUT, info->defaultNodeType, true, false);
    }
    // Runs once, after the pin infos and default nodes are in place, so the evaluation does not
    // see a half-configured set of inputs. It also runs when every element was skipped.
    graph->syncInputsAndEvaluate();
}

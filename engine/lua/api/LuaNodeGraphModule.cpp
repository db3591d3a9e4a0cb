// The module "nodegraph": graphs and root graphs in userdata of the metatable "zizuza.nodegraph".
// Scripts create, search, copy, group and ungroup graphs, drive a root graph's time, import
// scene files and text, delete what a graph owns and set up its linkers. The attribute,
// animator and property functions are the node module's, which serves nodes and graphs alike:
// the graph metatable carries them under the same names.
#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lua/LuaApiContext.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaCallbackNesting.h"
#include "lua/LuaChecks.h"
#include "lua/LuaGraphScriptGuard.h"
#include "lua/LuaNodeItemProperties.h"
#include "lua/LuaPathAccess.h"
#include "lua/LuaTypeInfoProperties.h"
#include "lua/LuaValueConversion.h"
#include "lua/LuaScriptGraphModule.h"
#include "lua/api/LuaGraphLinkers.h"
#include "lua/api/LuaItemDeletionWatch.h"
#include "lua/api/LuaModuleDeclaration.h"

namespace luaNodeGraphModule
{
constexpr const char* moduleName = "nodegraph";

// Presence is decided by the number of arguments, not by the value. With index 3, a call with two
// arguments yields the fallback, while an explicit nil in third place counts as given and goes
// through luaCheckBool.
bool optionalBool(lua_State* L, int index, bool fallback)
{
    return lua_gettop(L) >= index ? luaCheckBool(L, index) : fallback;
}

// luaL_error does not return, so the dereference is reached only with a context. The functions
// that create graphs come through here; chargeCopies and chargeImport call LuaApiContext::get
// themselves, because there a missing context simply means that nothing is counted.
LuaApiContext& contextOf(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    if (context == nullptr)
        luaL_error(L, "the script has no context");
    return *context;
}

// False when the value is not a table of live items.
bool readItems(lua_State* L, int index, std::vector<Zizuza::ApiItem*>& items)
{
    LuaValueArray array(0, LuaValue::APIITEM);
    // A failed read leaves items as the caller passed it, and the callers turn the false into an
    // error with their own wording. A successful read may still yield no items, so a function that
    // needs at least one, as group does, has to test for that itself.
    if (!luaReadValueArray(L, index, LuaValue::APIITEM, array))
        return false;
    items.clear();
    for (size_t i = 0; i < array.size(); ++i)
        items.push_back(array.at(i).getItem());
    return true;
}

void pushItems(lua_State* L, const Zizuza::ApiItemArray& items)
{
    luaPushValueArray(L, LuaValueArray(items));
}

void pushNodes(lua_State* L, const Zizuza::ApiNodeArray& nodes)
{
    luaPushValueArray(L, LuaValueArray(nodes));
}

// The static_cast has no check of its own: it rests on the rule that a graph without an owner is a
// root graph, so the owner test has to come first. The time and import functions get their graph
// from here, and an owned graph ends in the error.
Zizuza::ApiRootNodeGraph* checkRootGraph(lua_State* L, int index)
{
    Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, index);
    if (graph->hasOwner())
        luaL_error(L, "graph isn't a root graph");
    return static_cast<Zizuza::ApiRootNodeGraph*>(graph);
}

// The pin that is to own a new graph: the name wins over the id, the id over the 1-based index.
unsigned int choosePinIndex(lua_State* L, const Zizuza::ApiNode& node, const LuaNodeItemProperties& properties)
{
    // Scripts count pins from 1, so pinOwnerIx 3 becomes 2. The subtraction is done in signed 64
    // bits, which lets a 0 become -1 and reach the range test below as an invalid index instead of
    // wrapping to a large unsigned one.
    int64_t index = int64_t(properties.get("pinOwnerIx").value().getInt()) - 1;
    unsigned int found = 0;
    // A later key overrides an earlier one only when its pin is really found. With pinOwnerIx 3,
    // an id found at index 0 and a name that matches no pin, the index goes from 2 to 0 and stays
    // 0. Id 0 and an empty name count as not given.
    const PinId id = PinId(properties.get("pinOwnerId").value().getInt());
    if (id != 0 && node.findPin(id, found))
        index = found;
    const char* name = properties.get("pinOwnerName").value().getString();
    if (name[0] != '\0' && node.findPin(name, found))
        index = found;
    // One test covers all three sources. With four pins, 0 to 3 pass and 4 raises the error, as
    // does a -1 that neither id nor name has replaced; a node without pins fails for every index.
    if (index < 0 || index >= int64_t(node.pinCount()))
        luaL_error(L, "No valid pin index, ID or name given to create node in pin");
    return unsigned(index);
}

// Reads the property table, picks the place for the graph, creates it through the script's context
// and then names it. The place is the first that applies: graphOwner, then a pin of pinOwnerNode,
// then the context's graph for new items. With both owners set, graphOwner wins and choosePinIndex
// is not called, so wrong pin keys go unreported.
int create(lua_State* L)
{
    LuaNodeItemProperties properties;
    luaReadProperties(L, 1, properties);
    const auto type = NodeGraphType(properties.get("type").value().getInt());
    // Tested before anything is created, so a table without a usable type leaves no graph behind.
    if (type == GT_UNKNOWN)
        luaL_error(L, "Node graph type is nil or GT_UNKNOWN");
    LuaApiContext& context = contextOf(L);
    Zizuza::ApiNodeGraph* owner = properties.get("graphOwner").value().getNodeGraph();
    Zizuza::ApiNode* pinOwner = properties.get("pinOwnerNode").value().getNode();
    Zizuza::ApiNodeGraph* graph = nullptr;
    if (owner != nullptr)
        graph = context.createGraph(type, *owner, L);
    else if (pinOwner == nullptr)
        graph = context.createGraph(type, *context.graphForNewItems(), L);
    else
        graph = context.createGraphInPin(type, *pinOwner, choosePinIndex(L, *pinOwner, properties), L);
    // The name's length is charged before applyTo hands the properties to the graph.
    context.chargeEngineBytes(L, properties.changedNameLength());
    properties.applyTo(graph);
    // The type's default name fills in only when the graph still has no name once the properties
    // are applied, so a name from the table, or one it got at creation, is kept.
    const char* name = graph->name();
    if (name == nullptr || name[0] == '\0')
        graph->setName(LuaNodeGraphInfoProperties(type).get("defaultName").value().getString());
    luaPushNodeGraph(L, graph);
    return 1;
}

int createRootGraph(lua_State* L)
{
    // Only a call without arguments gets the default name; an explicit nil goes through
    // luaCheckString. The name's bytes, 9 for the default, are charged before the root graph is
    // created.
    const char* name = lua_gettop(L) >= 1 ? luaCheckString(L, 1) : "rootgraph";
    contextOf(L).chargeEngineBytes(L, std::strlen(name));
    Zizuza::ApiRootNodeGraph* root = contextOf(L).createRootGraph(L);
    root->setName(name);
    luaPushNodeGraph(L, root);
    return 1;
}

int destroy(lua_State* L)
{
    Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, 1);
    // The check has to come before the destruction: it needs a live graph, and refusing helps only
    // while nothing has happened yet.
    luaCheckNotRunningGraph(L, graph, "destroy");
    graph->destroy();
    return 0;
}

int equals(lua_State* L)
{
    // Compares the engine pointers behind the two handles, so two separate handles of one graph
    // are equal, while two graphs with the same content are not.
    lua_pushboolean(L, luaCheckNodeGraph(L, 1) == luaCheckNodeGraph(L, 2));
    return 1;
}

int getNodeGraphInfo(lua_State* L)
{
    // Built from the graph's type alone, so two graphs of one type give the same information; data
    // of the single graph comes from getProperties.
    luaPushProperties(L, LuaNodeGraphInfoProperties(luaCheckNodeGraph(L, 1)->type()));
    return 1;
}

int getOwnedItems(lua_State* L)
{
    Zizuza::ApiItemArray items;
    luaCheckNodeGraph(L, 1)->getOwnedItems(items);
    pushItems(L, items);
    return 1;
}

int getInputNodes(lua_State* L)
{
    Zizuza::ApiNodeArray nodes;
    luaCheckNodeGraph(L, 1)->getInputNodes(nodes);
    pushNodes(L, nodes);
    return 1;
}

int getOutputNodes(lua_State* L)
{
    Zizuza::ApiNodeArray nodes;
    luaCheckNodeGraph(L, 1)->getOutputNodes(nodes);
    pushNodes(L, nodes);
    return 1;
}

int findNodes(lua_State* L)
{
    const Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, 1);
    const auto type = NodeType(luaCheckUInt(L, 2));
    Zizuza::ApiNodeArray nodes;
    graph->findNodes(type, nodes, optionalBool(L, 3, false));
    pushNodes(L, nodes);
    return 1;
}

int findFirstNode(lua_State* L)
{
    const Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, 1);
    luaPushNode(L, graph->findFirstNode(NodeType(luaCheckUInt(L, 2))));
    return 1;
}

int findFirstOutputNode(lua_State* L)
{
    const Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, 1);
    luaPushNode(L, graph->findFirstOutputNode(NodePinType(luaCheckUInt(L, 2))));
    return 1;
}

int findItemsByName(lua_State* L)
{
    const Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, 1);
    const char* name = luaCheckString(L, 2);
    Zizuza::ApiItemArray items;
    graph->findItemsByName(name, items, optionalBool(L, 3, false));
    pushItems(L, items);
    return 1;
}

// A scene script's copies count against its item budget before they are made: the copied items
// with all they hold (a graph's contents only, when the graph itself is not copied).
void chargeCopies(lua_State* L, const std::vector<const Zizuza::ApiItem*>& sources, bool contentsOnly)
{
    // Only a context in GRAPH mode is charged; in another mode, or without a context, the copy
    // goes ahead uncounted.
    LuaApiContext* context = LuaApiContext::get(L);
    if (context == nullptr || context->scriptingMode() != LuaApiContext::GRAPH)
        return;
    const uint64_t limit = uint64_t(LuaSandbox::limits().items);
    // Two sources with counts 2 and 5 are charged as 7 in one call. With contentsOnly the source
    // graph itself is taken off: a count of 6 charges 5, because copyFromGraph puts the contents
    // into a destination that already exists.
    uint64_t count = 0;
    for (const Zizuza::ApiItem* source : sources)
        count += LuaApiContext::itemCountOf(source, limit) - (contentsOnly ? 1 : 0);
    context->chargeItems(L, count);
}

// What an import brought counts once it is there: its size is known only then.
void chargeImport(lua_State* L, const Zizuza::ApiRootNodeGraph* root)
{
    // Uses the same mode test as chargeCopies. One is taken off for the root graph itself, which
    // existed before the import: a count of 11 afterwards charges 10.
    LuaApiContext* context = LuaApiContext::get(L);
    if (context != nullptr && context->scriptingMode() == LuaApiContext::GRAPH)
        context->chargeItems(L, LuaApiContext::itemCountOf(root, uint64_t(LuaSandbox::limits().items)) - 1);
}

// Works in one of two forms. Without a list, or with an empty one, the engine gets null and no
// array for copies, and the script receives no result. With a list, the copies of those items come
// back as one table. The list only selects what is reported, not what is copied.
int copyFromGraph(lua_State* L)
{
    Zizuza::ApiNodeGraph* destination = luaCheckNodeGraph(L, 1);
    const Zizuza::ApiNodeGraph* source = luaCheckNodeGraph(L, 2);
    std::vector<Zizuza::ApiItem*> originals;
    if (lua_gettop(L) >= 3 && !readItems(L, 3, originals))
        luaL_error(L, "failed to get the original items.");
    // All arguments have been read by now, so a bad list raises its error before the budget is
    // charged.
    chargeCopies(L, {source}, true);
    if (originals.empty())
    {
        destination->copyFrom(*source, nullptr, 0, nullptr);
        return 0;
    }
    Zizuza::ApiItemArray copies;
    destination->copyFrom(*source, originals.data(), originals.size(), &copies);
    pushItems(L, copies);
    return 1;
}

int copyFrom(lua_State* L)
{
    Zizuza::ApiNodeGraph* destination = luaCheckNodeGraph(L, 1);
    std::vector<Zizuza::ApiItem*> sources;
    if (!readItems(L, 2, sources))
        luaL_error(L, "failed to get the source items.");
    // An empty third table still counts as given: originalCopies then stays empty, yet the script
    // receives two results. The number of results thus depends on the arguments of the call, not
    // on the length of the list.
    const bool withOriginals = lua_gettop(L) >= 3;
    std::vector<Zizuza::ApiItem*> originals;
    if (withOriginals && !readItems(L, 3, originals))
        luaL_error(L, "failed to get the original items.");
    chargeCopies(L, std::vector<const Zizuza::ApiItem*>(sources.begin(), sources.end()), false);
    Zizuza::ApiItemArray sourceCopies;
    Zizuza::ApiItemArray originalCopies;
    // Empty vectors are passed as null rather than as data(), which need not be null for an empty
    // vector. The array for the second result is withheld together with its list.
    destination->copyFrom(sources.empty() ? nullptr : sources.data(), sources.size(), &sourceCopies,
                          originals.empty() ? nullptr : originals.data(), originals.size(),
                          originals.empty() ? nullptr : &originalCopies);
    pushItems(L, sourceCopies);
    if (!withOriginals)
        return 1;
    pushItems(L, originalCopies);
    return 2;
}

int copyItemTree(lua_State* L)
{
    Zizuza::ApiNodeGraph* destination = luaCheckNodeGraph(L, 1);
    const Zizuza::ApiItem* root = luaCheckItem(L, 2);
    chargeCopies(L, {root}, false);
    Zizuza::ApiItem* copy = destination->copyItemTree(*root);
    // A null copy ends in an error here, so the push below works on an existing item.
    if (copy == nullptr)
        luaL_error(L, "failed to copy item tree");
    luaPushItem(L, copy);
    return 1;
}

// Refusals come before groupItems runs: for a value that is no item list, for an empty list and
// for an item that luaCheckNotRunningGraph turns down. The whole list is checked first, so with
// three items and a refusal at the third, the first two are still untouched.
int group(lua_State* L)
{
    Zizuza::ApiNodeGraph* owner = luaCheckNodeGraph(L, 1);
    const bool sendUpdate = optionalBool(L, 3, true);
    std::vector<Zizuza::ApiItem*> items;
    if (!readItems(L, 2, items))
        luaL_error(L, "failed to fetch the items to group");
    if (items.empty())
        luaL_error(L, "expect at least one item to group");
    // The grouped graph holds copies: the items themselves are destroyed.
    for (const Zizuza::ApiItem* item : items)
        luaCheckNotRunningGraph(L, item, "group");
    Zizuza::ApiNodeGraph* grouped = owner->groupItems(items.data(), items.size(), sendUpdate);
    if (grouped == nullptr)
        luaL_error(L, "failed to group items");
    luaPushNodeGraph(L, grouped);
    return 1;
}

int ungroup(lua_State* L)
{
    Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, 1);
    const bool sendUpdate = optionalBool(L, 2, true);
    // The contents move into the owner graph, so a graph without an owner has nowhere to put them.
    if (graph->graphOwner() == nullptr)
        luaL_error(L, "cannot ungroup root nodegraphs");
    luaCheckNotRunningGraph(L, graph, "ungroup");
    Zizuza::ApiItemArray items;
    graph->ungroup(sendUpdate, &items);
    // graph is not used after ungroup, which puts the contents in its place; the result is built
    // from items alone. items.get(0) lands in slot 1, so three items fill slots 1 to 3. Each
    // lua_rawseti takes the item off the top again, which keeps the table at -2 for the next
    // round.
    lua_createtable(L, int(items.size()), 0);
    for (size_t i = 0; i < items.size(); ++i)
    {
        luaPushItem(L, items.get(i));
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int unfold(lua_State* L)
{
    Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, 1);
    graph->unfold(optionalBool(L, 2, false));
    return 0;
}

int getAnimationTimeSpan(lua_State* L)
{
    const Zizuza::TimeSpan span = checkRootGraph(L, 1)->animationTimeSpan();
    // The span becomes a two-element array, not a table with named fields: a span from 0 to 2.5
    // gives {0, 2.5}. lua_rawseti pops the number it stores, leaving the table on top as the
    // single result.
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, span.start);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, span.end);
    lua_rawseti(L, -2, 2);
    return 1;
}

int updateTime(lua_State* L)
{
    Zizuza::ApiRootNodeGraph* root = checkRootGraph(L, 1);
    const float time = luaCheckFloat(L, 2);
    root->updateTime(time, optionalBool(L, 3, true));
    return 0;
}

int importFromFile(lua_State* L)
{
    Zizuza::ApiRootNodeGraph* root = checkRootGraph(L, 1);
    const char* path = luaCheckString(L, 2);
    // An import replaces everything the root graph held.
    luaCheckNotRunningGraph(L, root, "importFromFile");
    // The access check stands before the import, so a path it refuses does not reach the engine.
    luaCheckPathAccess(L, path, LuaPathAccess::READ_WHOLE);
    unsigned int version = 0;
    if (!root->import(path, version))
        luaL_error(L, "failed to import \"%s\"", path);
    // Only a successful import is charged; a failed one has already left through luaL_error. The
    // version, filled in by the import, is then the single result.
    chargeImport(L, root);
    lua_pushnumber(L, version);
    return 1;
}

int importFromString(lua_State* L)
{
    Zizuza::ApiRootNodeGraph* root = checkRootGraph(L, 1);
    size_t length = 0;
    // The length comes from Lua and travels with the pointer, so text containing zero bytes
    // reaches the import uncut. The pointer stays valid because the string remains on the stack as
    // argument 2 during the call.
    const char* text = luaL_checklstring(L, 2, &length);
    const char* baseDirectory = luaCheckString(L, 3);
    luaCheckNotRunningGraph(L, root, "importFromString");
    unsigned int version = 0;
    if (!root->import(text, length, baseDirectory, version))
        luaL_error(L, "failed to import string");
    chargeImport(L, root);
    lua_pushnumber(L, version);
    return 1;
}

// Whether the filter at stack index 2 chooses the item.
bool filterChooses(lua_State* L, Zizuza::ApiItem* item)
{
    const LuaCallbackNesting nesting(L);
    // The filter is copied to the top because lua_pcall consumes the function and its argument;
    // the original stays at index 2 for the next item.
    lua_pushvalue(L, 2);
    luaPushItem(L, item);
    // A failing filter leaves its error value on top of the stack, and lua_error raises just that
    // value again, which ends the deletion. Items destroyed before that stay destroyed.
    if (lua_pcall(L, 1, 1, 0) != 0)
        lua_error(L);
    // Lua's truth rules apply: false and nil keep the item, while any other value, even 0, chooses
    // it. Popping the result brings the stack back to its height before the call, so a long list
    // does not make it grow.
    const bool chosen = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return chosen;
}

int deleteOwnedItems(lua_State* L)
{
    Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, 1);
    // Only a function at index 2 makes the call selective. With nothing there, nil or a value of
    // another type, the call counts as unfiltered and covers all owned items.
    const bool filtered = lua_type(L, 2) == LUA_TFUNCTION;
    Zizuza::ApiItemArray owned;
    graph->getOwnedItems(owned);
    // A copy of the list, taken before anything is destroyed, so the loop does not depend on how
    // the graph's contents change under it. Items that a filter adds to the graph meanwhile are
    // not visited.
    std::vector<Zizuza::ApiItem*> items(owned.items(), owned.items() + owned.size());
    // Without a filter the call deletes everything or, refused, nothing.
    if (!filtered)
        for (const Zizuza::ApiItem* item : items)
            luaCheckNotRunningGraph(L, item, "deleteOwnedItems");
    // The filter may destroy items, the graph among them, before their turn.
    LuaItemDeletionWatch watch(items);
    // The graph is watched along with its items, since stillOwned asks about both.
    watch.watch(graph);
    // The order of the tests matters: a destroyed item must not be asked for its owner, so
    // graphOwner is called only after the watch has ruled that out. An item that the filter moved
    // under another owner fails the last test and is left alone.
    const auto stillOwned = [&watch, graph](const Zizuza::ApiItem* item) {
        return !watch.wasDeleted(graph) && !watch.wasDeleted(item) && item->graphOwner() == graph;
    };
    for (Zizuza::ApiItem* item : items)
    {
        // Ownership is tested before the filter and again after it. Take items A, B and C: if the
        // filter destroys B while asked about A, B is skipped on its turn without a call; if it
        // destroys C while asked about C and returns true, the second test prevents a second
        // destroy. Without a filter only the first test applies.
        if (!stillOwned(item) || (filtered && (!filterChooses(L, item) || !stillOwned(item))))
            continue;
        // In the filtered case this is the first check of the item, so a refusal can come after
        // earlier items have gone. The unfiltered case has already passed the same check for the
        // full list above.
        luaCheckNotRunningGraph(L, item, "deleteOwnedItems");
        item->destroy();
    }
    return 0;
}

int setLinkers(lua_State* L, LinkerDirection direction)
{
    Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, 1);
    LinkerRange range;
    // Here nil counts as absent, unlike in optionalBool: the range then keeps its default, which
    // the documentation below describes as replacing all linkers. Given numbers are passed on
    // unshifted, so {2, 3} becomes first 2 and last 3 with no change to 0-based counting at this
    // point.
    if (!lua_isnoneornil(L, 3))
    {
        const Zizuza::Vec2<int> firstAndLast = luaCheckInt2(L, 3);
        range = {firstAndLast.x, firstAndLast.y};
    }
    // A scripted graph keeps settings of its own per input linker: its set-up checks that the
    // graph's script is the one rearranging them.
    if (direction == LinkerDirection::INPUT && graph->type() == GT_SCRIPTED)
        luaSetScriptedInputLinkers(L, *graph, range);
    else
        luaSetGraphLinkers(L, *graph, direction, range);
    // Returns the value on top of the stack, so both set-up functions have to leave their result
    // there; the documentation promises the table of linkers.
    return 1;
}

int setInputLinkers(lua_State* L)
{
    return setLinkers(L, LinkerDirection::INPUT);
}

int setOutputLinkers(lua_State* L)
{
    return setLinkers(L, LinkerDirection::OUTPUT);
}

// The node module's function of the same name, which takes nodes and graphs alike. Looked up
// at the first call: every module is registered once the library has loaded.
class NodeModuleFunction
{
public:
    // Runs once for each function-local static, when its forwarding function is first called. The
    // record is read only after hasFunction has confirmed it; an unknown name leaves function
    // null, to be reported by call.
    explicit NodeModuleFunction(const char* functionName) : name(functionName)
    {
        const LuaApiRegistry& registry = LuaApiRegistry::instance();
        if (registry.hasFunction("node", name))
            function = registry.functionDoc("node", name).function;
    }

    // The arguments stay where the script put them, so the node function finds them at the same
    // positions, and its result count is passed straight back. The item at argument 1 is checked
    // before the error for a name that the node module lacks can arise.
    int call(lua_State* L) const
    {
        luaCheckItem(L, 1);
        if (function == nullptr)
            return luaL_error(L, "function node.%s has no implementation", name);
        return function(L);
    }

private:
    // Holds the pointer only, which is enough because the instances are built from string
    // literals.
    const char* name;
    lua_CFunction function = nullptr;
};

// Methods answer from the graph metatable itself; the node module adds the item's properties.
int index(lua_State* L)
{
    // The call arrives with the graph at -2 and the key at -1. Once the metatable is pushed, the
    // key is at -2; a copy of it goes on top, and lua_rawget replaces that copy by the value found
    // in the metatable. For graph:destroy() this finds the method. The raw read keeps metamethods
    // of the metatable itself out of the lookup.
    if (lua_getmetatable(L, -2))
    {
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
        // Drops the nil and the metatable, so that graph and key are again the only two arguments
        // when the node module's __index takes over.
        lua_pop(L, 2);
    }
    static const NodeModuleFunction node("__index");
    return node.call(L);
}

// A record holds name, type word and description, in that order. The registry test accepts only
// type words it lists and compares exact counts for some of them, so a further use of
// arrayHandleParam, or an entry with a new type word, needs the expected table there changed too.
const LuaArgDoc graphParam{"graph", "graph", "The node graph."};
const LuaArgDoc attributeParam{"attribute", "multi", "Id or name of the attribute."};
const LuaArgDoc attributeIndexParam{"attributeIx", "number", "Index of the attribute (starts at 1)."};
const LuaArgDoc evaluateParam{"evaluate", "boolean", "(optional) Evaluate the graph after the change (default TRUE)."};
const LuaArgDoc timesParam{"times", "table", "Times of the animation samples, in seconds."};
const LuaArgDoc periodParam{"period", "number", "Period of the animation in seconds."};
const LuaArgDoc numTimesParam{"numTimes", "number", "Number of times per array element."};
const LuaArgDoc arrayHandleParam{"handle", "zizuza.util.PROPS_C_ARRAY", "Raw array handle."};
// Shared by both animator getters, so the documentation of their five results cannot drift apart.
const std::vector<LuaArgDoc> animatorReturns{
    {"times", "table", "Sample times."},
    {"period", "number", "Period of the animation."},
    {"values", "multi", "Values of the animation."},
    {"isArray", "boolean", "TRUE when the attribute is an array."},
    {"numTimes", "number", "Number of times per array element."},
};

// Each record gives the script name, implementation, description, parameters and results. An
// implementation is a function of this file or a lambda; the lambdas capture nothing, since only
// then do they convert to a plain lua_CFunction. Each lambda has a static NodeModuleFunction of
// its own, so one lookup is never shared by two names.
void declareFunctions()
{
    // The text given to a NodeModuleFunction must match the name in the node module. A mismatch
    // passes registration and shows up only as an error when a script calls the function.
    luaDeclareFunctions(
        moduleName,
        {
            {"create",
             create,
             "Creates a new node graph. The table needs at least the type; graphOwner, or pinOwnerNode with "
             "pinOwnerIx, pinOwnerId or pinOwnerName, chooses where the graph is created.",
             {{"PROPS_NODE_ITEM", "table", "Properties of the new graph."}},
             {{"graph", "graph", "The new node graph."}}},
            {"createRootGraph",
             createRootGraph,
             "Creates a root node graph. It is destroyed when the script ends unless the script destroys it "
             "first.",
             {{"name", "string", "(optional) Name of the root graph (default \"rootgraph\")."}},
             {{"rootgraph", "graph", "The new root graph."}}},
            {"destroy", destroy, "Destroys the node graph.", {graphParam}, {}},
            {"__eq",
             equals,
             "TRUE when both handles name the same graph.",
             {{"g1", "graph", "A node graph."}, {"g2", "graph", "A node graph."}},
             {{"equal", "boolean", "TRUE for the same graph."}}},
            {"updateProperties",
             [](lua_State* L) { static const NodeModuleFunction node("updateProperties"); return node.call(L); },
             "Updates the writable properties (name, position) of the graph.",
             {graphParam, {"PROPS_NODE_ITEM", "table", "The properties to change."}},
             {}},
            {"__index",
             index,
             "Returns a method of this module, the graph type or a property of the graph.",
             {graphParam, {"name", "string", "Name of the method or property."}},
             {{"value", "multi", "The method or property value, or nil."}}},
            {"__newindex",
             [](lua_State* L) { static const NodeModuleFunction node("__newindex"); return node.call(L); },
             "Sets a writable property of the graph.",
             {graphParam, {"name", "string", "Name of the property."}, {"value", "multi", "The new value."}},
             {}},
            {"getProperties",
             [](lua_State* L) { static const NodeModuleFunction node("getProperties"); return node.call(L); },
             "Returns the properties of the graph.",
             {graphParam},
             {{"PROPS_NODE_ITEM", "table", "The properties."}}},
            {"getNodeGraphInfo",
             getNodeGraphInfo,
             "Returns the static information of the graph's type.",
             {graphParam},
             {{"PROPS_GRAPH_INFO", "table", "The graph type information."}}},
            {"getOwnedItems",
             getOwnedItems,
             "Returns every item the graph owns.",
             {graphParam},
             {{"ownedItems", "table", "The owned nodes and graphs."}}},
            {"getInputNodes",
             getInputNodes,
             "Returns the input linker nodes in linker order.",
             {graphParam},
             {{"inputNodes", "table", "The input linkers."}}},
            {"getOutputNodes",
             getOutputNodes,
             "Returns the output linker nodes in linker order.",
             {graphParam},
             {{"outputNodes", "table", "The output linkers."}}},
            {"findNodes",
             findNodes,
             "Returns the nodes of a type.",
             {graphParam,
              {"nodeType", "number", "The node type (NT_...)."},
              {"recurse", "boolean", "(optional) Also search nested graphs (default FALSE)."}},
             {{"nodes", "table", "The nodes found."}}},
            {"findFirstNode",
             findFirstNode,
             "Returns the first node of a type.",
             {graphParam, {"nodeType", "number", "The node type (NT_...)."}},
             {{"node", "node", "The node, or nil."}}},
            {"findFirstOutputNode",
             findFirstOutputNode,
             "Returns the first output linker node of a pin type.",
             {graphParam, {"pinType", "number", "The pin type (PT_...)."}},
             {{"node", "node", "The output linker, or nil."}}},
            {"findItemsByName",
             findItemsByName,
             "Returns the items with exactly this name.",
             {graphParam,
              {"name", "string", "The name."},
              {"recurse", "boolean", "(optional) Also search nested graphs (default FALSE)."}},
             {{"items", "table", "The items found."}}},
            {"copyFromGraph",
             copyFromGraph,
             "Copies every item of the source graph into the destination graph. With a non-empty list of "
             "items of the source graph, returns their copies in list order.",
             {{"destGraph", "graph", "Graph that receives the copies."},
              {"sourceGraph", "graph", "Graph whose items are copied."},
              {"origItems", "table", "(optional) Items of the source graph whose copies are returned."}},
             {{"copiedItems", "table", "Copies of origItems (only when origItems is not empty)."}}},
            {"copyFrom",
             copyFrom,
             "Copies items that share one owner, with the connections among them, into the graph.",
             {{"destGraph", "graph", "Graph that receives the copies."},
              {"sourceItems", "table", "Items to copy."},
              {"origItems", "table", "(optional) Items whose copies are returned as second result."}},
             {{"sourceCopies", "table", "Copies of the source items."},
              {"origCopies", "table", "Copies of origItems (only when origItems is given)."}}},
            {"copyItemTree",
             copyItemTree,
             "Copies an item and everything that feeds it into the graph.",
             {{"destGraph", "graph", "Graph that receives the copies."},
              {"rootItem", "item", "Node or graph at the root of the tree."}},
             {{"copy", "item", "Copy of the root item."}}},
            {"group",
             group,
             "Replaces items of the graph by a new graph that holds them.",
             {{"owner", "graph", "Graph that owns the items."},
              {"items", "table", "Items to group."},
              {"sendUpdate", "boolean", "(optional) Send an update afterwards (default TRUE)."}},
             {{"grouped", "graph", "The new graph."}}},
            {"ungroup",
             ungroup,
             "Replaces the graph by its contents in its owner graph.",
             {graphParam, {"sendUpdate", "boolean", "(optional) Send an update afterwards (default TRUE)."}},
             {{"ungrouped", "table", "The items that took the graph's place."}}},
            {"unfold",
             unfold,
             "Unfolds the node graph spaghetti if the graph is inspectable.",
             {{"destGraph", "graph", "The node graph."},
              {"recursive", "boolean", "(optional) Also unfold nested graphs (default FALSE)."}},
             {}},
            {"getAnimationTimeSpan",
             getAnimationTimeSpan,
             "Returns the first and last time of all animations of the root graph.",
             {{"rootGraph", "graph", "A root graph."}},
             {{"timespan", "table", "{minimum, maximum} time."}}},
            {"updateTime",
             updateTime,
             "Sets the time of every animated attribute of the root graph.",
             {{"rootGraph", "graph", "A root graph."},
              {"time", "number", "Time in seconds."},
              {"sendUpdate", "boolean", "(optional) Send an update afterwards (default TRUE)."}},
             {}},
            {"importFromFile",
             importFromFile,
             "Imports an RVS scene file or a DRUX package into the root graph.",
             {{"graph", "rootgraph", "A root graph."}, {"path", "path", "File to import."}},
             {{"version", "number", "Version the file was written with."}}},
            {"importFromString",
             importFromString,
             "Imports RVS scene text into the root graph.",
             {{"graph", "rootgraph", "A root graph."},
              {"xml", "string", "The scene text."},
              {"baseDir", "string", "Folder against which relative asset paths are resolved."}},
             {{"version", "number", "Version the text was written with."}}},
        });
}

// Mostly forwards to the node module: zizuza.nodegraph.getAttribute runs its lambda, which looks
// up node.getAttribute on the first call and then passes the same Lua state on. deleteOwnedItems,
// setInputLinkers and setOutputLinkers are the exceptions, implemented above because they work on
// graphs only. The names here must not repeat those in declareFunctions, as both lists go into one
// module.
void declareNodeModuleFunctions()
{
    luaDeclareFunctions(
        moduleName,
        {
            {"getAttributeCount",
             [](lua_State* L) { static const NodeModuleFunction node("getAttributeCount"); return node.call(L); },
             "Returns the number of attributes of the graph.",
             {graphParam},
             {{"count", "number", "Number of attributes."}}},
            {"getAttributeInfo",
             [](lua_State* L) { static const NodeModuleFunction node("getAttributeInfo"); return node.call(L); },
             "Returns information about an attribute.",
             {graphParam, attributeParam},
             {{"PROPS_ATTRIBUTE_INFO", "table", "The attribute information."}}},
            {"getAttributeInfoIx",
             [](lua_State* L) { static const NodeModuleFunction node("getAttributeInfoIx"); return node.call(L); },
             "Returns information about an attribute.",
             {graphParam, {"attributeIndex", "number", "Index of the attribute (starts at 1)."}},
             {{"PROPS_ATTRIBUTE_INFO", "table", "The attribute information."}}},
            {"copyAttributeFrom",
             [](lua_State* L) { static const NodeModuleFunction node("copyAttributeFrom"); return node.call(L); },
             "Copies the value of an attribute of another item into an attribute of the graph.",
             {{"dstItem", "graph", "The node graph."},
              {"destAttrId", "number", "Id of the destination attribute."},
              {"srcItem", "item", "Node or graph to copy from."},
              {"srcAttr", "multi", "Id or name of the source attribute."},
              evaluateParam},
             {}},
            {"clearAttribute",
             [](lua_State* L) { static const NodeModuleFunction node("clearAttribute"); return node.call(L); },
             "Resets an attribute to its default value.",
             {graphParam, attributeParam, evaluateParam},
             {}},
            {"clearAttributeIx",
             [](lua_State* L) { static const NodeModuleFunction node("clearAttributeIx"); return node.call(L); },
             "Resets an attribute to its default value.",
             {graphParam, {"index", "number", "Index of the attribute (starts at 1)."}, evaluateParam},
             {}},
            {"setAttribute",
             [](lua_State* L) { static const NodeModuleFunction node("setAttribute"); return node.call(L); },
             "Sets the value of an attribute.",
             {graphParam, attributeParam, {"value", "multi", "The new value."}, evaluateParam},
             {}},
            {"setAttributeIx",
             [](lua_State* L) { static const NodeModuleFunction node("setAttributeIx"); return node.call(L); },
             "Sets the value of an attribute.",
             {graphParam,
              {"index", "number", "Index of the attribute (starts at 1)."},
              {"value", "multi", "The new value."},
              evaluateParam},
             {}},
            {"setRawArrayAttribute",
             [](lua_State* L) { static const NodeModuleFunction node("setRawArrayAttribute"); return node.call(L); },
             "Sets an array attribute from a raw array handle.",
             {graphParam, attributeParam, arrayHandleParam, evaluateParam},
             {}},
            {"setRawArrayAttributeIx",
             [](lua_State* L) { static const NodeModuleFunction node("setRawArrayAttributeIx"); return node.call(L); },
             "Sets an array attribute from a raw array handle.",
             {graphParam, {"index", "number", "Index of the attribute (starts at 1)."}, arrayHandleParam,
              evaluateParam},
             {}},
            {"getAttribute",
             [](lua_State* L) { static const NodeModuleFunction node("getAttribute"); return node.call(L); },
             "Returns the value of an attribute.",
             {graphParam, attributeParam},
             {{"value", "multi", "The value."}}},
            {"getAttributeIx",
             [](lua_State* L) { static const NodeModuleFunction node("getAttributeIx"); return node.call(L); },
             "Returns the value of an attribute (the first one without an index).",
             {graphParam, {"index", "number", "(optional) Index of the attribute (starts at 1)."}},
             {{"value", "multi", "The value."}}},
            {"getRawArrayAttribute",
             [](lua_State* L) { static const NodeModuleFunction node("getRawArrayAttribute"); return node.call(L); },
             "Returns a read-only raw handle of an array attribute.",
             {graphParam, attributeParam},
             {{"handle", "zizuza.util.PROPS_C_ARRAY", "The raw array handle."}}},
            {"getRawArrayAttributeIx",
             [](lua_State* L) { static const NodeModuleFunction node("getRawArrayAttributeIx"); return node.call(L); },
             "Returns a read-only raw handle of an array attribute.",
             {graphParam, {"index", "number", "(optional) Index of the attribute (starts at 1)."}},
             {{"handle", "zizuza.util.PROPS_C_ARRAY", "The raw array handle."}}},
            {"getAnimator",
             [](lua_State* L) { static const NodeModuleFunction node("getAnimator"); return node.call(L); },
             "Returns the animation of an attribute; nothing when it is not animated.",
             {graphParam, attributeParam},
             animatorReturns},
            {"getAnimatorIx",
             [](lua_State* L) { static const NodeModuleFunction node("getAnimatorIx"); return node.call(L); },
             "Returns the animation of an attribute; nothing when it is not animated.",
             {graphParam, attributeIndexParam},
             animatorReturns},
            {"setAnimator",
             [](lua_State* L) { static const NodeModuleFunction node("setAnimator"); return node.call(L); },
             "Animates an attribute.",
             {graphParam, attributeParam, timesParam, {"values", "table", "One value per time."}, periodParam,
              evaluateParam},
             {}},
            {"setAnimatorIx",
             [](lua_State* L) { static const NodeModuleFunction node("setAnimatorIx"); return node.call(L); },
             "Animates an attribute.",
             {graphParam, attributeIndexParam, timesParam, {"values", "table", "One value per time."}, periodParam,
              evaluateParam},
             {}},
            {"setArrayAnimator",
             [](lua_State* L) { static const NodeModuleFunction node("setArrayAnimator"); return node.call(L); },
             "Animates an array attribute.",
             {graphParam, attributeParam, timesParam, {"values", "table", "numTimes values per element."},
              numTimesParam, periodParam, evaluateParam},
             {}},
            {"setArrayAnimatorIx",
             [](lua_State* L) { static const NodeModuleFunction node("setArrayAnimatorIx"); return node.call(L); },
             "Animates an array attribute.",
             {graphParam, attributeIndexParam, timesParam, {"values", "table", "numTimes values per element."},
              numTimesParam, periodParam, evaluateParam},
             {}},
            {"clearAnimator",
             [](lua_State* L) { static const NodeModuleFunction node("clearAnimator"); return node.call(L); },
             "Removes the animation of an attribute.",
             {graphParam, attributeParam, {"evaluate", "boolean", "Not used."}},
             {}},
            {"clearAnimatorIx",
             [](lua_State* L) { static const NodeModuleFunction node("clearAnimatorIx"); return node.call(L); },
             "Removes the animation of an attribute.",
             {graphParam, {"attrIx", "number", "Index of the attribute (starts at 1)."},
              {"evaluate", "boolean", "Not used."}},
             {}},
            {"evaluate",
             [](lua_State* L) { static const NodeModuleFunction node("evaluate"); return node.call(L); },
             "Evaluates the graph.",
             {graphParam},
             {}},
            {"deleteUnconnectedItems",
             [](lua_State* L) { static const NodeModuleFunction node("deleteUnconnectedItems"); return node.call(L); },
             "Deletes every item of the item's owner graph that is not connected to it.",
             {{"node", "item", "Node or graph whose unconnected siblings are deleted."}},
             {}},
            {"deleteOwnedItems",
             deleteOwnedItems,
             "Deletes the items the graph owns; with a filter only those for which it returns TRUE.",
             {{"node", "graph", "The node graph."},
              {"filter", "function", "(optional) Called with each owned item; TRUE deletes it."}},
             {}},
            {"setInputLinkers",
             setInputLinkers,
             "Makes the input linkers of the graph match a list of linker descriptions. Each element is a table "
             "with \"label\", the name of the linker, and \"type\", a pin type (or \"fromNodeType\" and "
             "\"fromPinId\" naming a pin whose type is taken); a linker with that name and type is kept with its "
             "connections. An element set to false keeps the linker at its place untouched.\n\nFor scripted "
             "graphs the inputList argument can contain more information as specified in "
             "zizuza.scriptgraph.setInputLinkers, and it can only be called from within the evaluate function.",
             {{"node", "graph", "The node graph."},
              {"inputList", "table", "List of linker descriptions."},
              {"range", "vec", "(optional) First and last linker index to replace (array of 2 numbers). If nil, "
                               "all linkers are replaced."}},
             {{"inputs", "table", "The linkers that now stand for the list elements."}}},
            {"setOutputLinkers",
             setOutputLinkers,
             "Makes the output linkers of the graph match a list of linker descriptions, as setInputLinkers does "
             "for input linkers.",
             {{"node", "graph", "The node graph."},
              {"inputList", "table", "List of linker descriptions."},
              {"range", "vec", "(optional) First and last linker index to replace (array of 2 numbers). If nil, "
                               "all linkers are replaced."}},
             {{"inputs", "table", "The linkers that now stand for the list elements."}}},
        });
}

// Runs during static initialisation. The order of initialisation across source files is not fixed,
// so the node module may not be registered yet at this point; that is why this function only
// stores records and the forwarding functions look up their targets later.
int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    // The module record comes first because everything after it is filed under this module's name.
    registry.addModule(moduleName, "Provides functionality manipulate Zizuza's node graphs.");
    declareFunctions();
    declareNodeModuleFunctions();
    // The property objects are created with new and handed to the registry as raw pointers; this
    // file keeps none of them.
    registry.addProperties(moduleName, "PROPS_NODE_ITEM", "Table with (dynamic) information about a graph.",
                           new LuaNodeItemProperties());
    // GT_UNKNOWN fills the place of a type for this registered object only; create and
    // getNodeGraphInfo build their own with the graph's real type.
    registry.addProperties(moduleName, "PROPS_GRAPH_INFO", "Table with (static) information about a graph.",
                           new LuaNodeGraphInfoProperties(GT_UNKNOWN));
    registry.addProperties(moduleName, "PROPS_ATTRIBUTE_INFO", "Table with information about an attribute.",
                           new LuaAttributeInfoProperties());
    registry.addVariable(moduleName, "graphType",
                         "Read only property of node items which returns the graph type for node graphs and nil for "
                         "nodes.");
    return 0;
}

// Initialising this constant is what calls registerModule at load. It has to stay below
// graphParam, animatorReturns and the other shared records: objects in one file are initialised in
// order of definition, and the call reads them.
const int registered = registerModule();
} // namespace luaNodeGraphModule

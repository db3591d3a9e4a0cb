/*
 * Rebuilds one row of linker nodes in a graph from a Lua list. A setup object takes a snapshot of
 * the linkers, clamps the range to replace against it, indexes the reusable linkers by name, walks
 * the list to reuse, create or keep linkers, and finally destroys what the list left over. The
 * passes share the name index and the settled flags, so their order matters. Destruction comes
 * last because a list entry can still raise a Lua error during the walk.
 */
#include "lua/api/LuaGraphLinkers.h"

#include <lua.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "lua/LuaApiContext.h"
#include "lua/LuaChecks.h"
#include "nodes/EngineVersion.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfoSet.h"
#include "nodes/NodeTypeRegistry.h"

namespace luaGraphLinkers
{
constexpr float linkerSpacing = 100.0f;

// Fields are read raw: no metamethod of the script runs while the linker snapshot is in use.
void pushRawField(lua_State* L, int table, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, table);
}

// lua_isnumber also accepts text that converts to a number, so type = '3' passes here and
// integerField then reads it as 3.
bool fieldIsNumber(lua_State* L, int table, const char* key)
{
    pushRawField(L, table, key);
    const bool number = lua_isnumber(L, -1) != 0;
    lua_pop(L, 1);
    return number;
}

lua_Integer integerField(lua_State* L, int table, const char* key)
{
    pushRawField(L, table, key);
    const lua_Integer value = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return value;
}

// A number passes lua_isstring too, so label = 7 becomes "7"; the conversion changes the pushed
// copy, not the script's table. The text is copied before the pop because the pointer belongs to
// the Lua value.
std::string checkLabel(lua_State* L, int entry)
{
    pushRawField(L, entry, "label");
    if (!lua_isstring(L, -1))
        luaL_error(L, "Linker node label is required");
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string label(text, length);
    lua_pop(L, 1);
    return label;
}

// A numeric type wins, and fromNodeType is then not looked at, even if it names no node type.
NodePinType checkPinType(lua_State* L, int entry)
{
    if (fieldIsNumber(L, entry, "type"))
        return NodePinType(integerField(L, entry, "type"));
    if (!fieldIsNumber(L, entry, "fromNodeType"))
        luaL_error(L, "Linker node pin type is required");
    return luaCheckReferencedPinInfo(L, entry).type;
}

// The graph's linkers of one direction as they were when the set-up began; positions below
// refer to this snapshot, whatever order moving them gives the graph's own list.
class LinkerSetup
{
public:
    LinkerSetup(lua_State* state, Zizuza::ApiNodeGraph& target, LinkerDirection direction)
        : L(state), graph(target), y(direction == LinkerDirection::INPUT ? -100.0f : 100.0f),
          typeOffset(direction == LinkerDirection::INPUT ? NT_IN_OFFSET : NT_OUT_OFFSET)
    {
        if (direction == LinkerDirection::INPUT)
            graph.getInputNodes(linkers);
        else
            graph.getOutputNodes(linkers);
        settled.assign(linkers.size(), false);
    }

    // Clamped so that the replaced positions lie inside the list and never before start.
    void setRange(const LinkerRange& range)
    {
        // Turns 1-based inclusive positions into a 0-based half-open range. With four linkers, 2
        // to 3 gives start 1 and end 3. With one linker, 9 to 12 gives 1 and 1, which appends.
        // With two linkers, a reversed 2 to 1 gives 1 and 1, which inserts.
        const int64_t first = std::max<int64_t>(int64_t(range.first) - 1, 0);
        start = size_t(std::min<int64_t>(first, int64_t(linkers.size())));
        end = size_t(std::max<int64_t>(std::min<int64_t>(range.last, int64_t(linkers.size())), int64_t(start)));
    }

    LinkerRange run()
    {
        indexReplaceable();
        for (size_t p = 0; p < start; ++p)
            place(linkers.get(p), p);
        const size_t count = placeListed();
        removeUnlisted(start + count);
        return {int32_t(start + 1), int32_t(start + count)};
    }

private:
    static constexpr int list = 2;
    lua_State* L;
    Zizuza::ApiNodeGraph& graph;
    float y;
    // Added to a pin type, this gives the node type of a linker in the chosen direction.
    int32_t typeOffset;
    Zizuza::ApiNodeArray linkers;
    // Reused for a description or kept by a non-table entry: not destroyed at the end.
    std::vector<bool> settled;
    // Candidates for reuse by name; of two with one name the later position stays.
    std::map<std::string, size_t> byName;
    size_t start = 0;
    size_t end = 0;

    void place(Zizuza::ApiNode* linker, size_t position)
    {
        if (linker != nullptr)
            linker->setPosition({linkerSpacing * float(position), y});
    }

    // A position whose entry is neither table nor nil, such as false, stays out of the index: that
    // entry keeps its linker, so no description may claim it by name. Behind the first nil the
    // rest of the range is open to reuse.
    void indexReplaceable()
    {
        bool listEnded = false;
        for (size_t p = start; p < end; ++p)
        {
            bool replaceable = listEnded;
            if (!listEnded)
            {
                lua_rawgeti(L, list, int(p - start + 1));
                listEnded = lua_isnil(L, -1);
                replaceable = listEnded || lua_istable(L, -1);
                lua_pop(L, 1);
            }
            if (replaceable)
                byName[linkers.get(p)->name()] = p;
        }
    }

    Zizuza::ApiNode* linkerFor(int entry)
    {
        const std::string label = checkLabel(L, entry);
        const NodeType wanted = NodeType(typeOffset + checkPinType(L, entry));
        const auto found = byName.find(label);
        // On a type mismatch the old linker stays indexed and unsettled, so it is destroyed at the
        // end unless a later description fits it.
        if (found != byName.end() && linkers.get(found->second)->type() == wanted)
        {
            Zizuza::ApiNode* reused = linkers.get(found->second);
            settled[found->second] = true;
            // Erased so that a second description with the same name gets a linker of its own.
            byName.erase(found);
            return reused;
        }
        // New linkers are items the script makes, with a name it hands the engine.
        if (LuaApiContext* context = LuaApiContext::get(L))
        {
            context->chargeItems(L, 1);
            context->chargeEngineBytes(L, label.size());
        }
        Zizuza::ApiNode* created = Zizuza::ApiNode::create(wanted, graph, false);
        if (created != nullptr)
            created->setName(label.c_str());
        return created;
    }

    // Walks the list up to its first nil; returns the number of entries.
    size_t placeListed()
    {
        // The result table has to be on top of the stack at this point; the loop leaves the stack
        // at this height after each entry.
        const int result = lua_gettop(L);
        size_t k = 1;
        for (;; ++k)
        {
            const size_t p = start + k - 1;
            lua_rawgeti(L, list, int(k));
            const int entry = lua_gettop(L);
            Zizuza::ApiNode* linker = nullptr;
            if (lua_isnil(L, entry))
            {
                lua_pop(L, 1);
                break;
            }
            if (lua_istable(L, entry))
                linker = linkerFor(entry);
            else
            {
                if (p >= end)
                    luaL_error(L, "No existing linker for index %d", int(p));
                linker = linkers.get(p);
                settled[p] = true;
            }
            place(linker, p);
            luaPushNode(L, linker);
            lua_rawseti(L, result, int(k));
            lua_pop(L, 1);
        }
        return k - 1;
    }

    // A leftover linker uses up a position before it is destroyed. With four linkers, the range 2
    // to 3 and one new linker, next starts at 2: the leftovers take 2 and 3, and the fourth linker
    // lands at 4, which is x = 400.
    void removeUnlisted(size_t next)
    {
        for (size_t p = start; p < end; ++p)
        {
            if (settled[p])
                continue;
            place(linkers.get(p), next++);
            linkers.get(p)->destroy();
        }
        for (size_t p = end; p < linkers.size(); ++p)
            place(linkers.get(p), next++);
    }
};

} // namespace luaGraphLinkers

const NodePinInfo& luaCheckReferencedPinInfo(lua_State* L, int table)
{
    using namespace luaGraphLinkers;
    // The field helpers push the key before they read the table, so a relative index such as -1
    // would then mean the key.
    table = luaAbsIndex(L, table);
    const NodeType type = NodeType(integerField(L, table, "fromNodeType"));
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(type);
    if (info == nullptr)
        luaL_error(L, "Invalid node type ID specified");
    if (!fieldIsNumber(L, table, "fromPinId"))
        luaL_error(L, "Expecting fromNodeType and fromPinId keys with integer values to reference existing pin info");
    const PinLayout* layout = info->pinInfos.layoutForVersion(currentEngineVersion);
    const uint32_t index = layout->findIndex(int32_t(integerField(L, table, "fromPinId")));
    if (index == PinLayout::notFound)
        luaL_error(L, "Invalid pin ID specified for node type %s", Zizuza::ApiInfo::getNodeTypeName(type));
    return *layout->info(index);
}

LinkerRange luaSetGraphLinkers(lua_State* L, Zizuza::ApiNodeGraph& graph, LinkerDirection direction,
                               LinkerRange range)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    // Pushed before run() because placeListed takes the value on top of the stack as its result
    // table.
    lua_newtable(L);
    luaGraphLinkers::LinkerSetup setup(L, graph, direction);
    setup.setRange(range);
    return setup.run();
}

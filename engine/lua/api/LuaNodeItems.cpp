#include "lua/api/LuaNodeItems.h"

#include <lua.hpp>

#include <cstring>
#include <set>
#include <string>
#include <variant>

#include "lua/LuaApiContext.h"
#include "lua/LuaChecks.h"
#include "lua/LuaGraphScriptGuard.h"
#include "lua/LuaNodeItemProperties.h"
#include "lua/LuaTypeInfoProperties.h"
#include "lua/LuaValueConversion.h"

using Zizuza::ApiItem;
using Zizuza::ApiNode;
using Zizuza::ApiNodeGraph;

namespace luaNodeItemsDetail
{
LuaApiContext& contextOf(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    if (context == nullptr)
        luaL_error(L, "no script context");
    return *context;
}

// A fresh table of the documented shape whose entries all count as unchanged, so that only
// what a script gives is applied.
LuaNodeItemProperties unchangedPrototype()
{
    LuaNodeItemProperties prototype;
    prototype.clearChanged();
    return prototype;
}

// The item's metatable is fetched once: it answers module functions and is the handle's kind.
// On a miss the metatable and the nil stay on the stack: the caller pushes its one result
// above them.
bool pushMetatableField(lua_State* L, int itemIndex, int keyIndex, const void*& metatable)
{
    metatable = nullptr;
    if (lua_getmetatable(L, itemIndex) == 0)
        return false;
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, -2);
    if (lua_type(L, -1) != LUA_TNIL)
        return true;
    metatable = lua_topointer(L, -2);
    return false;
}

// The type keys that only one kind of item answers.
bool pushTypeKey(lua_State* L, ApiItem& item, const char* key)
{
    if (std::strcmp(key, "nodeType") == 0)
    {
        const Zizuza::ApiNodeInfo* info = item.isNode() ? item.toNode()->info() : nullptr;
        info != nullptr ? lua_pushinteger(L, info->type) : lua_pushnil(L);
        return true;
    }
    if (std::strcmp(key, "graphType") == 0)
    {
        item.isGraph() ? lua_pushinteger(L, item.toGraph()->type()) : lua_pushnil(L);
        return true;
    }
    return false;
}

// A number key is read in its text form; null for keys of other types. The key's slot is the
// metamethod's own argument, so converting it in place changes no value of the script.
const char* keyText(lua_State* L, int keyIndex, size_t* length = nullptr)
{
    return lua_tolstring(L, keyIndex, length);
}

inline bool isNameKey(const char* key, size_t length)
{
    return length == 4 && std::memcmp(key, "name", 4) == 0;
}

// The pin given by pinOwnerIx, replaced by one found by pinOwnerId, replaced by one found by
// pinOwnerName.
unsigned int creationPin(lua_State* L, const ApiNode& owner, const LuaNodeItemProperties& properties)
{
    const int32_t position = properties.get("pinOwnerIx").value().getInt();
    const auto id = PinId(properties.get("pinOwnerId").value().getInt());
    const std::string name = properties.get("pinOwnerName").value().getString();
    bool found = position >= 1 && unsigned(position) <= owner.pinCount();
    unsigned int index = found ? unsigned(position - 1) : 0;
    unsigned int match = 0;
    if (id != P_UNKNOWN && owner.findPin(id, match))
    {
        index = match;
        found = true;
    }
    if (!name.empty() && owner.findPin(name.c_str(), match))
    {
        index = match;
        found = true;
    }
    if (!found)
        luaL_error(L, "No valid pin index, ID or name given to create node in pin");
    return index;
}

ApiNode* createFromProperties(lua_State* L, const LuaNodeItemProperties& properties)
{
    const auto type = NodeType(properties.get("type").value().getInt());
    if (type == NT_UNKNOWN)
        luaL_error(L, "Node type is nil or NT_UNKNOWN");
    LuaApiContext& context = contextOf(L);
    if (ApiNodeGraph* graph = properties.get("graphOwner").value().getNodeGraph())
        return context.createNode(type, *graph, L);
    if (ApiNode* owner = properties.get("pinOwnerNode").value().getNode())
        return context.createNodeInPin(type, *owner, creationPin(L, *owner, properties), L);
    return context.createNode(type, *context.graphForNewItems(), L);
}
} // namespace luaNodeItemsDetail

namespace nodeItemsDetail = luaNodeItemsDetail;

int luaNodeItemIndex(lua_State* L)
{
    const int keyIndex = lua_gettop(L);
    const int itemIndex = keyIndex - 1;
    const void* metatable = nullptr;
    if (nodeItemsDetail::pushMetatableField(L, itemIndex, keyIndex, metatable))
        return 1;
    size_t keyLength = 0;
    const char* key = nodeItemsDetail::keyText(L, keyIndex, &keyLength);
    if (key == nullptr)
        luaL_typerror(L, keyIndex, "string");
    ApiItem* item = luaCheckItemWithMetatable(L, itemIndex, metatable, LuaApiContext::fromFunction(L));
    // Scripts read names in loops: pushed straight from the item instead of through a value.
    if (nodeItemsDetail::isNameKey(key, keyLength))
    {
        lua_pushstring(L, LuaNodeItemProperties::nameOf(item));
        return 1;
    }
    std::variant<LuaValue, LuaValueArray> value{LuaValue(false)};
    if (LuaNodeItemProperties::readEntry(item, key, value))
    {
        if (const LuaValue* single = std::get_if<LuaValue>(&value))
            luaPushValue(L, *single);
        else
            luaPushValueArray(L, std::get<LuaValueArray>(value));
    }
    else if (!nodeItemsDetail::pushTypeKey(L, *item, key))
        lua_pushnil(L);
    return 1;
}

int luaNodeItemNewIndex(lua_State* L)
{
    const int itemIndex = luaAbsIndex(L, -3);
    const int keyIndex = luaAbsIndex(L, -2);
    const int valueIndex = luaAbsIndex(L, -1);
    ApiItem* item = luaCheckItem(L, itemIndex);
    const char* key = nodeItemsDetail::keyText(L, keyIndex);
    if (key == nullptr || !LuaNodeItemProperties::hasKey(key))
        return 0;
    if (!LuaNodeItemProperties::isWritableKey(key))
        luaL_error(L, "\"%s\" property is read-only", key);
    LuaNodeItemProperties prototype = nodeItemsDetail::unchangedPrototype();
    LuaProperties::Property& property = prototype.get(key);
    if (lua_type(L, valueIndex) == LUA_TSTRING)
        nodeItemsDetail::contextOf(L).chargeEngineBytes(L, lua_objlen(L, valueIndex));
    if (property.isArray())
    {
        LuaValueArray array = property.arrayValue();
        if (!luaReadValueArray(L, valueIndex, array.type(), array))
            return 0;
        property.setArrayValue(array);
    }
    else
    {
        LuaValue value = property.value();
        if (!luaReadValue(L, valueIndex, value))
            return 0;
        property.setValue(value);
    }
    prototype.applyTo(item);
    return 0;
}

int luaNodeCreate(lua_State* L)
{
    LuaNodeItemProperties properties = nodeItemsDetail::unchangedPrototype();
    luaReadProperties(L, 1, properties);
    nodeItemsDetail::contextOf(L).chargeEngineBytes(L, properties.changedNameLength());
    ApiNode* node = nodeItemsDetail::createFromProperties(L, properties);
    properties.applyTo(node);
    const char* name = node->name();
    if (name == nullptr || *name == '\0')
        if (const Zizuza::ApiNodeInfo* info = node->info())
            node->setName(info->defaultName);
    luaPushNode(L, node);
    return 1;
}

int luaNodeDestroy(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    luaCheckNotRunningGraph(L, node, "destroy");
    node->destroy();
    return 0;
}

int luaNodeEquals(lua_State* L)
{
    const ApiNode* first = luaCheckNode(L, 1);
    lua_pushboolean(L, first == luaCheckNode(L, 2));
    return 1;
}

int luaItemUpdateProperties(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    LuaNodeItemProperties properties = nodeItemsDetail::unchangedPrototype();
    luaReadProperties(L, 2, properties);
    nodeItemsDetail::contextOf(L).chargeEngineBytes(L, properties.changedNameLength());
    properties.applyTo(item);
    return 0;
}

int luaItemGetProperties(lua_State* L)
{
    luaPushProperties(L, LuaNodeItemProperties(luaCheckItem(L, 1)));
    return 1;
}

int luaNodeGetNodeInfo(lua_State* L)
{
    luaPushProperties(L, LuaNodeInfoProperties(luaCheckNode(L, 1)->type()));
    return 1;
}

namespace luaNodeItemsDetail
{
// Every item the deletion would take must pass before any goes: a graph script may not delete the
// graph it runs in, nor what holds it.
void checkUnconnectedItemsDeletable(lua_State* L, ApiItem& item)
{
    const ApiNodeGraph* owner = item.graphOwner();
    if (owner == nullptr)
        return;
    Zizuza::ApiItemArray kept;
    item.collectItemTree(kept);
    Zizuza::ApiItemArray owned;
    owner->getOwnedItems(owned);
    const std::set<const ApiItem*> tree(kept.items(), kept.items() + kept.size());
    for (size_t i = 0; i < owned.size(); ++i)
        if (tree.count(owned.get(i)) == 0)
            luaCheckNotRunningGraph(L, owned.get(i), "deleteUnconnectedItems");
}
} // namespace luaNodeItemsDetail

int luaItemDeleteUnconnectedItems(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    luaNodeItemsDetail::checkUnconnectedItemsDeletable(L, *item);
    item->deleteUnconnectedItems();
    return 0;
}

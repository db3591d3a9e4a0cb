#include "lua/api/LuaNodeAttributes.h"

#include <lua.hpp>

#include "lua/LuaChecks.h"
#include "lua/LuaTypeInfoProperties.h"
#include "lua/LuaValueConversion.h"
#include "lua/api/LuaAttributeValues.h"
#include "lua/api/LuaNodeArguments.h"

using Zizuza::ApiItem;

namespace luaNodeAttributesDetail
{
int pushAttributeInfo(lua_State* L, ApiItem& item, unsigned int index)
{
    if (item.isGraph())
        luaPushProperties(L, LuaAttributeInfoProperties(item.toGraph()->type(), index));
    else
        luaPushProperties(L, LuaAttributeInfoProperties(item.toNode()->type(), index));
    return 1;
}
} // namespace luaNodeAttributesDetail

int luaItemGetAttributeCount(lua_State* L)
{
    lua_pushinteger(L, luaCheckItem(L, 1)->attrCount());
    return 1;
}

int luaItemGetAttributeInfo(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    return luaNodeAttributesDetail::pushAttributeInfo(L, *item, luaCheckAttributeIndex(L, 2, *item));
}

int luaItemGetAttributeInfoIx(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = luaCheckIndexArgument(L, 2);
    if (index >= item->attrCount())
        luaL_error(L, "Invalid attribute for item \"%s\"", item->name());
    return luaNodeAttributesDetail::pushAttributeInfo(L, *item, index);
}

int luaItemCopyAttributeFrom(lua_State* L)
{
    ApiItem* destination = luaCheckItem(L, 1);
    const auto destinationId = AttributeId(luaCheckInt(L, 2));
    const ApiItem* source = luaCheckItem(L, 3);
    const unsigned int sourceIndex = luaCheckAttributeIndex(L, 4, *source);
    destination->copyAttrFromIx(destinationId, *source, sourceIndex, luaOptionalEvaluate(L, 5));
    return 0;
}

int luaItemCopyAttributeFromIx(lua_State* L)
{
    ApiItem* destination = luaCheckItem(L, 1);
    const auto destinationId = AttributeId(luaCheckInt(L, 2));
    const ApiItem* source = luaCheckItem(L, 3);
    const unsigned int sourceIndex = luaCheckIndexArgument(L, 4);
    destination->copyAttrFromIx(destinationId, *source, sourceIndex, luaOptionalEvaluate(L, 5));
    return 0;
}

int luaItemClearAttribute(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = luaCheckAttributeIndex(L, 2, *item);
    item->clearAttrIx(index, luaOptionalEvaluate(L, 3));
    return 0;
}

int luaItemClearAttributeIx(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = luaCheckIndexArgument(L, 2);
    item->clearAttrIx(index, luaOptionalEvaluate(L, 3));
    return 0;
}

int luaItemSetAttribute(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = luaCheckAttributeIndex(L, 2, *item);
    luaSetAttribute(L, *item, index, 3, luaOptionalEvaluate(L, 4));
    return 0;
}

int luaItemSetAttributeIx(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = luaCheckIndexArgument(L, 2);
    luaSetAttribute(L, *item, index, 3, luaOptionalEvaluate(L, 4));
    return 0;
}

int luaItemSetRawArrayAttribute(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = luaCheckAttributeIndex(L, 2, *item);
    luaSetRawArrayAttribute(L, *item, index, 3, luaOptionalEvaluate(L, 4));
    return 0;
}

int luaItemSetRawArrayAttributeIx(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = luaCheckIndexArgument(L, 2);
    luaSetRawArrayAttribute(L, *item, index, 3, luaOptionalEvaluate(L, 4));
    return 0;
}

int luaItemGetAttribute(lua_State* L)
{
    const ApiItem* item = luaCheckItem(L, 1);
    return luaGetAttribute(L, *item, luaCheckAttributeIndex(L, 2, *item));
}

int luaItemGetAttributeIx(lua_State* L)
{
    const ApiItem* item = luaCheckItem(L, 1);
    return luaGetAttribute(L, *item, luaOptionalIndexArgument(L, 2));
}

int luaItemGetRawArrayAttribute(lua_State* L)
{
    const ApiItem* item = luaCheckItem(L, 1);
    luaGetRawArrayAttribute(L, *item, luaCheckAttributeIndex(L, 2, *item));
    return 1;
}

int luaItemGetRawArrayAttributeIx(lua_State* L)
{
    const ApiItem* item = luaCheckItem(L, 1);
    luaGetRawArrayAttribute(L, *item, luaOptionalIndexArgument(L, 2));
    return 1;
}

int luaItemEvaluate(lua_State* L)
{
    luaCheckItem(L, 1)->evaluate();
    return 0;
}

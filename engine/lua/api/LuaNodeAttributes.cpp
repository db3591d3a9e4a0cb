/*
 * Reads, writes, copies, clears and describes item attributes for scripts. Apart from the count
 * and evaluate functions, an entry point only picks a resolver, which turns argument 2, or 4 when
 * copying, into a 0-based attribute index, and runs a shared template body with it. The body
 * checks the item first, resolves the index against that item and then does its work. Functions
 * that change a value take the optional evaluate flag last.
 */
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
// The item's own record: an item's attribute list may differ from its type's from some index on.
int pushAttributeInfo(lua_State* L, const ApiItem& item, unsigned int index)
{
    luaPushProperties(L, LuaAttributeInfoProperties(item.attrInfoIx(index)));
    return 1;
}
// How a function names its attribute: luaCheckAttributeIndex by id or name, this one or
// luaAnyIndexOf and luaOptionalIndexOf by index.
unsigned int existingAttributeIndex(lua_State* L, int position, const ApiItem& item)
{
    const unsigned int index = luaCheckIndexArgument(L, position);
    // Indices are 0-based here: of five attributes, a script's 5 becomes 4 and passes, while 6
    // becomes 5 and raises the error. Without this test attrInfoIx would be asked for an index the
    // item lacks.
    if (index >= item.attrCount())
        luaL_error(L, "Invalid attribute for item \"%s\"", item.name());
    return index;
}

using AttributeResolver = unsigned int (*)(lua_State* L, int position, const ApiItem& item);

template <AttributeResolver attributeAt>
int getAttributeInfo(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    return pushAttributeInfo(L, *item, attributeAt(L, 2, *item));
}

// The destination is always named by id; the source by the resolver.
template <AttributeResolver attributeAt>
int copyAttributeFrom(lua_State* L)
{
    ApiItem* destination = luaCheckItem(L, 1);
    const auto destinationId = AttributeId(luaCheckInt(L, 2));
    const ApiItem* source = luaCheckItem(L, 3);
    const unsigned int sourceIndex = attributeAt(L, 4, *source);
    unsigned int destinationIndex = 0;
    // The write check needs an index, so it applies only when the destination already has the
    // attribute. When findAttr fails, the request still goes to copyAttrFromIx by id.
    if (destination->findAttr(destinationId, destinationIndex))
        luaCheckAttributeWrite(L, *destination, destinationIndex, 0);
    destination->copyAttrFromIx(destinationId, *source, sourceIndex, luaOptionalEvaluate(L, 5));
    return 0;
}

template <AttributeResolver attributeAt>
int clearAttribute(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = attributeAt(L, 2, *item);
    // The write check stands ahead of the change, on the index just resolved.
    luaCheckAttributeWrite(L, *item, index, 0);
    item->clearAttrIx(index, luaOptionalEvaluate(L, 3));
    return 0;
}

// setAttribute and setRawArrayAttribute: the value at argument 3, evaluate at 4.
template <AttributeResolver attributeAt, void (*write)(lua_State*, ApiItem&, unsigned int, int, bool)>
int writeAttribute(lua_State* L)
{
    ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = attributeAt(L, 2, *item);
    // The value is not read here: write gets stack position 3 and converts what it finds there, so
    // one body serves plain values and raw array handles.
    write(L, *item, index, 3, luaOptionalEvaluate(L, 4));
    return 0;
}

template <AttributeResolver attributeAt>
int getAttribute(lua_State* L)
{
    const ApiItem* item = luaCheckItem(L, 1);
    // The number of results is whatever luaGetAttribute reports, unlike the raw form below, which
    // returns exactly one handle.
    return luaGetAttribute(L, *item, attributeAt(L, 2, *item));
}

template <AttributeResolver attributeAt>
int getRawArrayAttribute(lua_State* L)
{
    const ApiItem* item = luaCheckItem(L, 1);
    luaGetRawArrayAttribute(L, *item, attributeAt(L, 2, *item));
    return 1;
}
} // namespace luaNodeAttributesDetail

namespace nodeAttributesDetail = luaNodeAttributesDetail;

int luaItemGetAttributeCount(lua_State* L)
{
    lua_pushinteger(L, luaCheckItem(L, 1)->attrCount());
    return 1;
}

int luaItemGetAttributeInfo(lua_State* L)
{
    return nodeAttributesDetail::getAttributeInfo<luaCheckAttributeIndex>(L);
}

int luaItemGetAttributeInfoIx(lua_State* L)
{
    return nodeAttributesDetail::getAttributeInfo<nodeAttributesDetail::existingAttributeIndex>(L);
}

int luaItemCopyAttributeFrom(lua_State* L)
{
    return nodeAttributesDetail::copyAttributeFrom<luaCheckAttributeIndex>(L);
}

int luaItemCopyAttributeFromIx(lua_State* L)
{
    return nodeAttributesDetail::copyAttributeFrom<luaAnyIndexOf<ApiItem>>(L);
}

int luaItemClearAttribute(lua_State* L)
{
    return nodeAttributesDetail::clearAttribute<luaCheckAttributeIndex>(L);
}

int luaItemClearAttributeIx(lua_State* L)
{
    return nodeAttributesDetail::clearAttribute<luaAnyIndexOf<ApiItem>>(L);
}

int luaItemSetAttribute(lua_State* L)
{
    return nodeAttributesDetail::writeAttribute<luaCheckAttributeIndex, luaSetAttribute>(L);
}

int luaItemSetAttributeIx(lua_State* L)
{
    return nodeAttributesDetail::writeAttribute<luaAnyIndexOf<ApiItem>, luaSetAttribute>(L);
}

int luaItemSetRawArrayAttribute(lua_State* L)
{
    return nodeAttributesDetail::writeAttribute<luaCheckAttributeIndex, luaSetRawArrayAttribute>(L);
}

int luaItemSetRawArrayAttributeIx(lua_State* L)
{
    return nodeAttributesDetail::writeAttribute<luaAnyIndexOf<ApiItem>, luaSetRawArrayAttribute>(L);
}

int luaItemGetAttribute(lua_State* L)
{
    return nodeAttributesDetail::getAttribute<luaCheckAttributeIndex>(L);
}

int luaItemGetAttributeIx(lua_State* L)
{
    // The index may be left out, which selects the first attribute; an index of 0 is still an
    // error.
    return nodeAttributesDetail::getAttribute<luaOptionalIndexOf<ApiItem>>(L);
}

int luaItemGetRawArrayAttribute(lua_State* L)
{
    return nodeAttributesDetail::getRawArrayAttribute<luaCheckAttributeIndex>(L);
}

int luaItemGetRawArrayAttributeIx(lua_State* L)
{
    return nodeAttributesDetail::getRawArrayAttribute<luaOptionalIndexOf<ApiItem>>(L);
}

int luaItemEvaluate(lua_State* L)
{
    luaCheckItem(L, 1)->evaluate();
    return 0;
}

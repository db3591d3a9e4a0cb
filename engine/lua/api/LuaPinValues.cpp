#include "lua/api/LuaPinValues.h"

#include <lua.hpp>

#include <string>

#include "lua/LuaChecks.h"
#include "nodes/PinValueRange.h"

using Zizuza::ApiNode;

namespace luaPinValuesDetail
{
void checkPin(lua_State* L, const ApiNode& node, unsigned int pinIndex, const char* linkerMessage)
{
    if (pinIndex >= node.pinCount())
        luaL_error(L, "Invalid pin for node \"%s\"", node.name());
    if (node.isLinker())
        luaL_error(L, "%s", linkerMessage);
}

// An id without a registered name is shown as its number, so the message still names it.
std::string pinIdText(PinId id)
{
    const char* name = Zizuza::ApiInfo::getPinIdName(id);
    return name != nullptr && *name != '\0' ? std::string(name) : std::to_string(int(id));
}

// Float, texture and int pins pick the engine call by the form of the value: a number, or an
// array of 2 or 3 elements. Anything else is no value for them and is ignored.
void setFloatValue(lua_State* L, ApiNode& node, unsigned int pinIndex, int position, bool evaluate)
{
    switch (luaAttributeTypeOfValue(L, position, AT_FLOAT))
    {
    case AT_FLOAT: node.setPinValueIx(pinIndex, luaCheckFloat(L, position), evaluate); break;
    case AT_FLOAT2: node.setPinValueIx(pinIndex, luaCheckFloat2(L, position), evaluate); break;
    case AT_FLOAT3: node.setPinValueIx(pinIndex, luaCheckFloat3(L, position), evaluate); break;
    default: break;
    }
}

void setIntValue(lua_State* L, ApiNode& node, unsigned int pinIndex, int position, bool evaluate)
{
    switch (luaAttributeTypeOfValue(L, position, AT_INT))
    {
    case AT_INT: node.setPinValueIx(pinIndex, luaCheckInt(L, position), evaluate); break;
    case AT_INT2: node.setPinValueIx(pinIndex, luaCheckInt2(L, position), evaluate); break;
    case AT_INT3: node.setPinValueIx(pinIndex, luaCheckInt3(L, position), evaluate); break;
    default: break;
    }
}

uint8_t floatComponents(const ApiNode& node, unsigned int pinIndex)
{
    const Zizuza::ApiNodePinInfo* info = node.pinInfoIx(pinIndex);
    return info != nullptr && info->floatInfo != nullptr ? info->floatInfo->count : 0;
}

uint8_t intComponents(const ApiNode& node, unsigned int pinIndex)
{
    const Zizuza::ApiNodePinInfo* info = node.pinInfoIx(pinIndex);
    return info != nullptr && info->intInfo != nullptr ? info->intInfo->count : 0;
}

void pushFloatValue(lua_State* L, const ApiNode& node, unsigned int pinIndex)
{
    switch (floatComponents(node, pinIndex))
    {
    case 1: lua_pushnumber(L, node.getPinFloatIx(pinIndex)); break;
    case 2: luaPushFloat2(L, node.getPinFloat2Ix(pinIndex)); break;
    case 3: luaPushFloat3(L, node.getPinFloat3Ix(pinIndex)); break;
    default: lua_pushnil(L); break;
    }
}

void pushIntValue(lua_State* L, const ApiNode& node, unsigned int pinIndex)
{
    switch (intComponents(node, pinIndex))
    {
    case 1: lua_pushinteger(L, node.getPinIntIx(pinIndex)); break;
    case 2: luaPushInt2(L, node.getPinInt2Ix(pinIndex)); break;
    case 3: luaPushInt3(L, node.getPinInt3Ix(pinIndex)); break;
    default: lua_pushnil(L); break;
    }
}
} // namespace luaPinValuesDetail

namespace pinValueDetail = luaPinValuesDetail;

unsigned int luaCheckPinIndex(lua_State* L, int position, const ApiNode& node)
{
    unsigned int index = 0;
    if (lua_isnumber(L, position))
    {
        const auto id = PinId(luaCheckInt(L, position));
        if (!node.findPin(id, index))
            luaL_error(L, "No pin %s in nodes with type %s", pinValueDetail::pinIdText(id).c_str(),
                       Zizuza::ApiInfo::getNodeTypeName(node.type()));
        return index;
    }
    const char* name = luaL_checkstring(L, position);
    if (!node.findPin(name, index))
        luaL_error(L, "No pin \"%s\" in nodes with type %s", name, Zizuza::ApiInfo::getNodeTypeName(node.type()));
    return index;
}

void luaSetPinValue(lua_State* L, ApiNode& node, unsigned int pinIndex, int valuePosition, bool evaluate)
{
    pinValueDetail::checkPin(L, node, pinIndex, "Cannot set connected attribute via the input pin of a linker node.");
    switch (node.pinTypeIx(pinIndex))
    {
    case PT_BOOL:
        luaL_checktype(L, valuePosition, LUA_TBOOLEAN);
        node.setPinValueIx(pinIndex, bool(lua_toboolean(L, valuePosition)), evaluate);
        break;
    case PT_FLOAT:
    case PT_TEXTURE: pinValueDetail::setFloatValue(L, node, pinIndex, valuePosition, evaluate); break;
    case PT_INT: pinValueDetail::setIntValue(L, node, pinIndex, valuePosition, evaluate); break;
    case PT_ENUM: node.setPinValueIx(pinIndex, luaCheckInt(L, valuePosition), evaluate); break;
    case PT_TRANSFORM: node.setPinValueIx(pinIndex, luaCheckMatrix(L, valuePosition), evaluate); break;
    default: luaL_error(L, "Cannot set connected attribute via pin.");
    }
}

void luaGetPinValue(lua_State* L, const ApiNode& node, unsigned int pinIndex)
{
    pinValueDetail::checkPin(L, node, pinIndex, "Cannot get connected attribute via the input pin of a linker node.");
    switch (node.pinTypeIx(pinIndex))
    {
    case PT_BOOL: lua_pushboolean(L, node.getPinBoolIx(pinIndex)); break;
    case PT_FLOAT: pinValueDetail::pushFloatValue(L, node, pinIndex); break;
    case PT_TEXTURE: luaPushFloat3(L, node.getPinFloat3Ix(pinIndex)); break;
    case PT_INT: pinValueDetail::pushIntValue(L, node, pinIndex); break;
    case PT_ENUM: lua_pushinteger(L, node.getPinIntIx(pinIndex)); break;
    case PT_TRANSFORM: luaPushMatrix(L, node.getPinMatrixIx(pinIndex)); break;
    case PT_STRING:
    {
        const char* text = node.getPinStringIx(pinIndex);
        lua_pushstring(L, text != nullptr ? text : "");
        break;
    }
    default: luaL_error(L, "Cannot get connected attribute via pin.");
    }
}

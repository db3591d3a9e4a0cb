/*
 * Moves attribute values between the Lua stack and API items, either converted to Lua values and
 * tables or as raw arrays that pass only an address, a length and an element size. The public
 * functions check the index first; the attribute's type and whether it is an array then select the
 * typed getter or setter. Writes pass luaCheckAttributeWrite before a value is converted or
 * stored, so a refused write leaves the item as it was. The code relies on luaL_error not
 * returning: what follows a check can take its condition as met.
 */
#include "lua/api/LuaAttributeValues.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "api/ApiItemAccess.h"
#include "lua/LuaArrayReaders.h"
#include "lua/LuaCArray.h"
#include "lua/LuaChecks.h"
#include "lua/LuaValueConversion.h"
#include "lua/api/LuaSandboxedCalls.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaApiContext.h"

using Zizuza::ApiArray;
using Zizuza::ApiItem;

namespace luaAttributeValuesDetail
{
const char* typeName(AttributeType type)
{
    return Zizuza::ApiInfo::getAttributeTypeName(type);
}

bool isKnownType(AttributeType type)
{
    // Relies on the enum running from AT_BOOL to AT_MATRIX. A type placed outside that range is
    // refused by the getters and setters, even if the switches below have a case for it.
    return type >= AT_BOOL && type <= AT_MATRIX;
}

bool isArrayAttribute(const ApiItem& item, unsigned int index)
{
    const Zizuza::ApiAttributeInfo* info = item.attrInfoIx(index);
    // An attribute without info counts as a single value, so the array paths are entered only when
    // the info says so.
    return info != nullptr && info->isArray;
}

void checkIndex(lua_State* L, const ApiItem& item, unsigned int index)
{
    if (index >= item.attrCount())
        luaL_error(L, "Invalid attribute for item \"%s\"", item.name());
}

// Table sizes are hints only; a hint must not overflow.
int sizeHint(size_t count)
{
    // lua_createtable takes an int. A count above INT_MAX is capped, and the table then grows
    // while it is filled.
    return int(std::min<size_t>(count, INT_MAX));
}

// The overloads let pushArray and pushSingleAttribute share one call for the element types. A new
// type in either switch needs an overload here.
void pushElement(lua_State* L, bool value) { lua_pushboolean(L, value); }
void pushElement(lua_State* L, int value) { lua_pushinteger(L, value); }
void pushElement(lua_State* L, unsigned char value) { lua_pushinteger(L, value); }
void pushElement(lua_State* L, float value) { lua_pushnumber(L, value); }
// lua_pushstring would push nil for a null pointer and leave a hole in an array table. Without
// this overload a text pointer would silently convert to bool and be pushed as true or false.
void pushElement(lua_State* L, const char* value) { lua_pushstring(L, value != nullptr ? value : ""); }
void pushElement(lua_State* L, const Zizuza::Vec2<int>& value) { luaPushInt2(L, value); }
void pushElement(lua_State* L, const Zizuza::Vec3<int>& value) { luaPushInt3(L, value); }
void pushElement(lua_State* L, const Zizuza::Vec4<int>& value) { luaPushInt4(L, value); }
void pushElement(lua_State* L, const Zizuza::Vec2<float>& value) { luaPushFloat2(L, value); }
void pushElement(lua_State* L, const Zizuza::Vec3<float>& value) { luaPushFloat3(L, value); }
void pushElement(lua_State* L, const Zizuza::Vec4<float>& value) { luaPushFloat4(L, value); }
void pushElement(lua_State* L, const Zizuza::Matrix<float>& value) { luaPushMatrix(L, value); }

// The template argument decides which getIx is called, so T must match the attribute's type; the
// switch in visitArray sees to that.
template <typename T>
ApiArray<T> arrayOf(const ApiItem& item, unsigned int index)
{
    ApiArray<T> array;
    item.getIx(index, array);
    return array;
}

// Calls visit with the attribute's array view in its element type; false for a type without
// arrays.
template <typename Visit>
bool visitArray(const ApiItem& item, unsigned int index, AttributeType type, Visit visit)
{
    // A generic lambda passed as visit is compiled once for each element type below, so its body
    // must be valid for all of them.
    switch (type)
    {
    case AT_BOOL: visit(arrayOf<bool>(item, index)); return true;
    case AT_INT: visit(arrayOf<int>(item, index)); return true;
    case AT_INT2: visit(arrayOf<Zizuza::Vec2<int>>(item, index)); return true;
    case AT_INT3: visit(arrayOf<Zizuza::Vec3<int>>(item, index)); return true;
    case AT_INT4: visit(arrayOf<Zizuza::Vec4<int>>(item, index)); return true;
    case AT_FLOAT: visit(arrayOf<float>(item, index)); return true;
    case AT_FLOAT2: visit(arrayOf<Zizuza::Vec2<float>>(item, index)); return true;
    case AT_FLOAT3: visit(arrayOf<Zizuza::Vec3<float>>(item, index)); return true;
    case AT_FLOAT4: visit(arrayOf<Zizuza::Vec4<float>>(item, index)); return true;
    case AT_STRING:
    case AT_FILENAME: visit(arrayOf<const char*>(item, index)); return true;
    case AT_BYTE: visit(arrayOf<unsigned char>(item, index)); return true;
    case AT_MATRIX: visit(arrayOf<Zizuza::Matrix<float>>(item, index)); return true;
    // Both callers in this file ignore the result, because they have already refused types outside
    // the known range.
    default: return false;
    }
}

template <typename T>
void pushArray(lua_State* L, const ApiArray<T>& array)
{
    // An empty array gives an empty table, not nil.
    lua_createtable(L, sizeHint(array.size), 0);
    for (size_t element = 0; element < array.size; ++element)
    {
        pushElement(L, array.data[element]);
        lua_rawseti(L, -2, int(element + 1));
    }
}

template <typename T>
void setArray(ApiItem& item, unsigned int index, const std::vector<T>& values, bool evaluate)
{
    // The size counts elements, not bytes. For an empty vector it is 0 and data() may be null.
    item.setIx(index, values.data(), values.size(), evaluate);
}

void setBoolArray(ApiItem& item, unsigned int index, const std::vector<bool>& values, bool evaluate)
{
    // std::vector<bool> packs its bits; the engine takes one bool per element.
    std::unique_ptr<bool[]> flags(new bool[values.size()]);
    std::copy(values.begin(), values.end(), flags.get());
    item.setIx(index, flags.get(), values.size(), evaluate);
}

void setTextArray(ApiItem& item, unsigned int index, const std::vector<std::string>& texts, bool evaluate)
{
    // The pointers refer to the characters in texts, which must outlive the setIx call; the
    // temporary passed by setArrayAttribute does. Only pointers are handed over, without lengths,
    // so a text with a zero byte inside ends there for the engine.
    std::vector<ApiItem::TextPointer> pointers;
    pointers.reserve(texts.size());
    for (const std::string& text : texts)
        pointers.push_back(text.c_str());
    setArray(item, index, pointers, evaluate);
}

void setArrayAttribute(lua_State* L, ApiItem& item, unsigned int index, AttributeType type, int position,
                       bool evaluate)
{
    // The reader runs as an argument and converts the whole table before the item is touched, so
    // an element it refuses leaves the attribute unchanged. AT_INT4 arrays have no case and end in
    // the error, although luaGetAttribute can read them.
    switch (type)
    {
    case AT_BOOL: return setBoolArray(item, index, luaReadBoolArray(L, position), evaluate);
    case AT_INT: return setArray(item, index, luaReadIntArray(L, position), evaluate);
    case AT_INT2: return setArray(item, index, luaReadInt2Array(L, position), evaluate);
    case AT_INT3: return setArray(item, index, luaReadInt3Array(L, position), evaluate);
    case AT_FLOAT: return setArray(item, index, luaReadFloatArray(L, position), evaluate);
    case AT_FLOAT2: return setArray(item, index, luaReadFloat2Array(L, position), evaluate);
    case AT_FLOAT3: return setArray(item, index, luaReadFloat3Array(L, position), evaluate);
    case AT_FLOAT4: return setArray(item, index, luaReadFloat4Array(L, position), evaluate);
    case AT_STRING:
    case AT_FILENAME: return setTextArray(item, index, luaReadStringArray(L, position), evaluate);
    case AT_BYTE: return setArray(item, index, luaReadByteArray(L, position), evaluate);
    case AT_MATRIX: return setArray(item, index, luaReadMatrixArray(L, position), evaluate);
    default: luaL_error(L, "unsupported attribute type: %s", typeName(type));
    }
}

void setSingleAttribute(lua_State* L, ApiItem& item, unsigned int index, AttributeType type, int position,
                        bool evaluate)
{
    // The value itself has a say in which setter is used: the switch runs on the type chosen for
    // the value, while the error below names the attribute's declared type. Types outside the
    // known range become AT_UNKNOWN and so reach that error.
    const AttributeType selected = isKnownType(type) ? luaAttributeTypeOfValue(L, position, type) : AT_UNKNOWN;
    switch (selected)
    {
    case AT_BOOL:
        // lua_toboolean accepts anything and is true for all but false and nil, even for the
        // number 0, so the type is checked first.
        luaL_checktype(L, position, LUA_TBOOLEAN);
        return item.setIx(index, lua_toboolean(L, position) != 0, evaluate);
    case AT_INT: return item.setIx(index, luaCheckInt(L, position), evaluate);
    case AT_INT2: return item.setIx(index, luaCheckInt2(L, position), evaluate);
    case AT_INT3: return item.setIx(index, luaCheckInt3(L, position), evaluate);
    case AT_INT4: return item.setIx(index, luaCheckInt4(L, position), evaluate);
    case AT_FLOAT: return item.setIx(index, luaCheckFloat(L, position), evaluate);
    case AT_FLOAT2: return item.setIx(index, luaCheckFloat2(L, position), evaluate);
    case AT_FLOAT3: return item.setIx(index, luaCheckFloat3(L, position), evaluate);
    case AT_FLOAT4: return item.setIx(index, luaCheckFloat4(L, position), evaluate);
    case AT_STRING:
    // luaL_checkstring also takes a number and turns it into text in place. The pointer stays
    // valid during the call because the string remains on the stack.
    case AT_FILENAME: return item.setIx(index, luaL_checkstring(L, position), evaluate);
    case AT_MATRIX: return item.setIx(index, luaCheckMatrix(L, position), evaluate);
    // The engine has no single-byte setter: nothing to write.
    case AT_BYTE: return;
    default:
        luaL_error(L, "unsupported attribute type: %s, or value argument is of the wrong type", typeName(type));
    }
}

void pushSingleAttribute(lua_State* L, const ApiItem& item, unsigned int index, AttributeType type)
{
    switch (type)
    {
    case AT_BOOL: return pushElement(L, item.getBoolIx(index));
    case AT_INT: return pushElement(L, item.getIntIx(index));
    case AT_INT2: return pushElement(L, item.getInt2Ix(index));
    case AT_INT3: return pushElement(L, item.getInt3Ix(index));
    case AT_INT4: return pushElement(L, item.getInt4Ix(index));
    case AT_FLOAT: return pushElement(L, item.getFloatIx(index));
    case AT_FLOAT2: return pushElement(L, item.getFloat2Ix(index));
    case AT_FLOAT3: return pushElement(L, item.getFloat3Ix(index));
    case AT_FLOAT4: return pushElement(L, item.getFloat4Ix(index));
    case AT_STRING:
    case AT_FILENAME: return pushElement(L, item.getStringIx(index));
    case AT_MATRIX: return pushElement(L, item.getMatrixIx(index));
    // Pushes nothing, so a caller that returned 1 after this would hand out whatever lies on top
    // of the stack. luaGetAttribute therefore deals with AT_BYTE and unknown types before it
    // calls.
    default: return;
    }
}
// What the engine stores for the value: the elements as it keeps them, texts with their
// characters (one short text in many entries is copied for each).
uint64_t bytesHandedOver(lua_State* L, int position, AttributeType type, bool isArray)
{
    const bool isText = type == AT_STRING || type == AT_FILENAME;
    // Unknown types have size 0 and are raised to 1, so each element still counts. 1000 floats of
    // 4 bytes count as 4000; three texts of 5 characters with 8-byte pointers count as 3 * (8 + 5)
    // = 39.
    const uint64_t elementSize = std::max<size_t>(luaRawElementSize(type), 1);
    // A single text counts with its characters alone. A number given for a text attribute is not a
    // string yet and counts as one element.
    if (!isArray)
        return isText && lua_type(L, position) == LUA_TSTRING ? lua_objlen(L, position) : elementSize;
    // Anything but a table counts as nothing here; whether it is acceptable is left to the array
    // reader.
    if (!lua_istable(L, position))
        return 0;
    const size_t count = lua_objlen(L, position);
    if (!isText)
        return count * elementSize;
    uint64_t bytes = 0;
    for (size_t entry = 1; entry <= count; ++entry)
    {
        lua_rawgeti(L, position, int(entry));
        bytes += elementSize + (lua_type(L, -1) == LUA_TSTRING ? lua_objlen(L, -1) : 0);
        // Keeps the stack level: without the pop, each entry would stay on the stack and a long
        // list would overflow it.
        lua_pop(L, 1);
    }
    return bytes;
}

template <typename T>
void setFromRaw(ApiItem& item, unsigned int index, const void* data, int32_t length, bool evaluate)
{
    // Nothing is converted: the memory is taken as consecutive elements of T, which is why the
    // element size has to be checked beforehand. length counts elements, not bytes.
    item.setIx(index, static_cast<const T*>(data), size_t(length), evaluate);
}

void setRawArray(lua_State* L, ApiItem& item, unsigned int index, AttributeType type, const LuaRawArray& array,
                 bool evaluate)
{
    switch (type)
    {
    case AT_BOOL: return setFromRaw<bool>(item, index, array.data, array.length, evaluate);
    case AT_INT: return setFromRaw<int>(item, index, array.data, array.length, evaluate);
    case AT_INT2: return setFromRaw<Zizuza::Vec2<int>>(item, index, array.data, array.length, evaluate);
    case AT_INT3: return setFromRaw<Zizuza::Vec3<int>>(item, index, array.data, array.length, evaluate);
    case AT_FLOAT: return setFromRaw<float>(item, index, array.data, array.length, evaluate);
    case AT_FLOAT2: return setFromRaw<Zizuza::Vec2<float>>(item, index, array.data, array.length, evaluate);
    case AT_FLOAT3: return setFromRaw<Zizuza::Vec3<float>>(item, index, array.data, array.length, evaluate);
    case AT_FLOAT4: return setFromRaw<Zizuza::Vec4<float>>(item, index, array.data, array.length, evaluate);
    case AT_STRING:
    // For texts the raw memory holds pointers to the characters, not the characters themselves.
    case AT_FILENAME: return setFromRaw<ApiItem::TextPointer>(item, index, array.data, array.length, evaluate);
    case AT_BYTE: return setFromRaw<unsigned char>(item, index, array.data, array.length, evaluate);
    case AT_MATRIX: return setFromRaw<Zizuza::Matrix<float>>(item, index, array.data, array.length, evaluate);
    default: luaL_error(L, "unsupported attribute type: %s", typeName(type));
    }
}

// The checks that need the table's own fields; the block check follows in luaCheckRawArray.
void checkRawFields(lua_State* L, int position, size_t elementSize)
{
    LuaCArray table(nullptr, 0, 0);
    luaReadProperties(L, position, table);
    const int32_t length = LuaCArray::length(table);
    const int32_t givenSize = LuaCArray::elementSize(table);
    // A null address is accepted with length 0, which stands for an empty array.
    if (length > 0 && LuaCArray::ptr(table) == nullptr)
        luaL_error(L, "raw array has no address for %d elements", int(length));
    // An element size of 0 counts as not given. Any other must match exactly, so 4 is refused for
    // a byte attribute, whose size is 1. A negative size becomes a huge size_t and fails as well.
    if (givenSize != 0 && size_t(givenSize) != elementSize)
        luaL_error(L, "raw array element size %d doesn't match the attribute's %d", int(givenSize),
                   int(elementSize));
}
} // namespace luaAttributeValuesDetail

namespace attrDetail = luaAttributeValuesDetail;

// These are the sizes in this program's memory, so they may depend on the platform, as for text
// pointers. An unknown type gives 0: bytesHandedOver raises it to 1, and the raw array functions
// refuse such types before they ask.
size_t luaRawElementSize(AttributeType type)
{
    switch (type)
    {
    case AT_BOOL: return sizeof(bool);
    case AT_INT: return sizeof(int);
    case AT_INT2: return sizeof(Zizuza::Vec2<int>);
    case AT_INT3: return sizeof(Zizuza::Vec3<int>);
    case AT_INT4: return sizeof(Zizuza::Vec4<int>);
    case AT_FLOAT: return sizeof(float);
    case AT_FLOAT2: return sizeof(Zizuza::Vec2<float>);
    case AT_FLOAT3: return sizeof(Zizuza::Vec3<float>);
    case AT_FLOAT4: return sizeof(Zizuza::Vec4<float>);
    case AT_STRING:
    case AT_FILENAME: return sizeof(ApiItem::TextPointer);
    case AT_BYTE: return sizeof(unsigned char);
    case AT_MATRIX: return sizeof(Zizuza::Matrix<float>);
    default: return 0;
    }
}

unsigned int luaCheckAttributeIndex(lua_State* L, int position, const ApiItem& item)
{
    unsigned int index = 0;
    // lua_isnumber also accepts numeric text, so "12" is taken as an attribute id and not as a
    // name. Either way the result is the item's 0-based index as found by findAttr, and a failed
    // search raises an error instead of returning the initial 0.
    if (!lua_isnumber(L, position))
    {
        const char* name = luaL_checkstring(L, position);
        if (!item.findAttr(name, index))
            luaL_error(L, "No attribute \"%s\" found", name);
        return index;
    }
    const auto id = AttributeId(luaCheckInt(L, position));
    if (!item.findAttr(id, index))
        luaL_error(L, "No attribute %s found.", Zizuza::ApiInfo::getAttributeIdName(id));
    return index;
}

void luaCheckAttributeWrite(lua_State* L, const ApiItem& item, unsigned int index, uint64_t bytes)
{
    LuaApiContext* context = LuaApiContext::get(L);
    // The limits below hold only for scripts that run in GRAPH mode; without a context or in
    // another mode the write passes unchecked. An index past the last attribute is left to the
    // caller's own check, since there is no id to look up for it.
    if (context == nullptr || context->scriptingMode() != LuaApiContext::GRAPH || index >= item.attrCount())
        return;
    const AttributeId id = item.attrIdIx(index);
    // Comes before the charge, so an attempt on a protected setting is not counted against the
    // script.
    if (LuaSandbox::isProtectedSetting(id))
        luaL_error(L, "%s (\"%s\"): a scene script may not change this setting",
                   Zizuza::ApiInfo::getAttributeIdName(id), Zizuza::ApiInfo::getAttributeName(id));
    context->chargeEngineBytes(L, bytes);
}

void luaSetAttribute(lua_State* L, ApiItem& item, unsigned int index, int valuePosition, bool evaluate)
{
    attrDetail::checkIndex(L, item, index);
    // A negative position counts from the top of the stack and would shift as soon as a helper
    // pushes something: with -1, the count in bytesHandedOver would look at its own entry after
    // the first lua_rawgeti.
    valuePosition = luaAbsIndex(L, valuePosition);
    const AttributeType type = item.attrTypeIx(index);
    const bool isArray = attrDetail::isArrayAttribute(item, index);
    // Called before the table is converted, so a large value is accounted for before its copies
    // are built.
    luaCheckAttributeWrite(L, item, index, attrDetail::bytesHandedOver(L, valuePosition, type, isArray));
    if (isArray)
        attrDetail::setArrayAttribute(L, item, index, type, valuePosition, evaluate);
    else
        attrDetail::setSingleAttribute(L, item, index, type, valuePosition, evaluate);
}

int luaGetAttribute(lua_State* L, const ApiItem& item, unsigned int index)
{
    attrDetail::checkIndex(L, item, index);
    const AttributeType type = item.attrTypeIx(index);
    // Must precede both branches: visitArray would push nothing for an unknown type, and the
    // return of 1 would then be wrong.
    if (!attrDetail::isKnownType(type))
        luaL_error(L, "unknown attribute type: %d", int(type));
    if (attrDetail::isArrayAttribute(item, index))
    {
        attrDetail::visitArray(item, index, type, [L](const auto& array) { attrDetail::pushArray(L, array); });
        return 1;
    }
    // A single byte has no getter case, so the script receives no result at all, not nil. Byte
    // arrays have been handled above.
    if (type == AT_BYTE)
        return 0;
    attrDetail::pushSingleAttribute(L, item, index, type);
    return 1;
}

void luaGetRawArrayAttribute(lua_State* L, const ApiItem& item, unsigned int index)
{
    attrDetail::checkIndex(L, item, index);
    if (!attrDetail::isArrayAttribute(item, index))
        luaL_error(L, "attribute doesn't have an array value");
    const AttributeType type = item.attrTypeIx(index);
    if (!attrDetail::isKnownType(type))
        luaL_error(L, "unknown attribute type: %d", int(type));
    // The counted array that holds the elements keeps them alive while the run records them.
    const AttributeValue* value =
        apiItemAccess::find(apiItemAccess::itemOf(&item), apiItemAccess::ByIndex{index});
    // The owner stays null when the attribute's value is not found.
    const RefPtr<const RefCounter> owner(value != nullptr ? value->storage.array : nullptr);
    attrDetail::visitArray(item, index, type, [&](const auto& array) {
        // No element is copied or converted; the handle carries the address, the number of
        // elements and the size of one.
        luaPushRawArray(L, array.data, array.size, luaRawElementSize(type), owner);
    });
}

void luaSetRawArrayAttribute(lua_State* L, ApiItem& item, unsigned int index, int handlePosition, bool evaluate)
{
    attrDetail::checkIndex(L, item, index);
    if (!attrDetail::isArrayAttribute(item, index))
        luaL_error(L, "attribute is not an array value");
    const AttributeType type = item.attrTypeIx(index);
    // AT_INT4 lies inside the known range but has no case in setRawArray, so it is refused by name
    // here, before the handle is looked at.
    if (type == AT_INT4 || !attrDetail::isKnownType(type))
        luaL_error(L, "unsupported attribute type: %s", attrDetail::typeName(type));
    // The address to read from comes from the script's own table, so this call is not offered to
    // sandboxed scripts.
    luaRefuseInSandbox(L, "setRawArrayAttribute");
    // Passes 0 bytes, so the call serves for the check of protected settings and adds nothing to
    // the charge.
    luaCheckAttributeWrite(L, item, index, 0);
    handlePosition = luaAbsIndex(L, handlePosition);
    const size_t elementSize = luaRawElementSize(type);
    // Runs before luaCheckRawArray so that a missing address or a wrong element size gets its own
    // message.
    attrDetail::checkRawFields(L, handlePosition, elementSize);
    const LuaRawArray array = luaCheckRawArray(L, handlePosition, elementSize);
    attrDetail::setRawArray(L, item, index, type, array, evaluate);
}

#include "lua/LuaArrayReaders.h"

#include <lua.hpp>

#include <cmath>

#include "lua/LuaChecks.h"

namespace luaArrayReadersDetail
{
// The registry key of the counter; the address is the key.
const char counterKey = 0;

// The interpreter runs a loop over next without a call per entry, and the compiler turns it
// into a trace; the C interface pays a key lookup and a call for every entry.
constexpr const char counterSource[] = "local next = ...\n"
                                       "return function(t)\n"
                                       "  local count = 0\n"
                                       "  for _ in next, t do count = count + 1 end\n"
                                       "  return count\n"
                                       "end\n";

void raiseIrregular(lua_State* L, int index)
{
    luaL_error(L, "Expecting regular array as argument %d", index);
    __builtin_unreachable();
}

double countEntries(lua_State* L, int index)
{
    if (lua_gethookmask(L) != 0)
        return -1;
    lua_pushlightuserdata(L, const_cast<char*>(&counterKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) != LUA_TFUNCTION)
    {
        lua_pop(L, 1);
        return -1;
    }
    lua_pushvalue(L, index);
    lua_call(L, 1, 1);
    const double count = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return count;
}

size_t checkedPosition(lua_State* L, int index, int keyIndex, size_t length)
{
    if (lua_type(L, keyIndex) != LUA_TNUMBER)
    {
        luaL_checkinteger(L, keyIndex);
        raiseIrregular(L, index);
    }
    const lua_Number key = lua_tonumber(L, keyIndex);
    if (!(key >= 1 && key <= lua_Number(length)) || key != std::floor(key))
        raiseIrregular(L, index);
    return size_t(key) - 1;
}
} // namespace luaArrayReadersDetail

void luaPrepareArrayReaders(lua_State* L)
{
    namespace detail = luaArrayReadersDetail;
    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, const_cast<char*>(&detail::counterKey));
    // Without the counter every array takes the walk over its entries.
    if (luaL_loadbuffer(L, detail::counterSource, sizeof(detail::counterSource) - 1, "=array counter") == 0)
    {
        lua_getglobal(L, "next");
        if (lua_type(L, -1) == LUA_TFUNCTION)
        {
            lua_call(L, 1, 1);
            lua_rawset(L, LUA_REGISTRYINDEX);
        }
    }
    lua_settop(L, top);
}

namespace {

// Walks the table at index, converting each value (on top of the stack) with convert into
// position key - 1 of a buffer of the final size.
template <typename T, typename Convert>
std::vector<T> readRegularArray(lua_State* L, int index, Convert convert)
{
    index = luaAbsIndex(L, index);
    if (!lua_istable(L, index))
        luaArrayReadersDetail::raiseIrregular(L, index);
    const size_t length = lua_objlen(L, index);
    std::vector<T> buffer(length, T{});
    luaWalkRegularArray(L, index, length,
                        [&](size_t position, int valueIndex) { buffer[position] = convert(L, valueIndex); });
    return buffer;
}

// Values that number arrays take onto the stack at a time.
constexpr int valueBatch = 256;

// readRegularArray of numbers, whose values in key order convert without a checked call: a
// value that is no number (nil included) leaves it to the walk, which raises the checked
// conversion's error. number gives the element from lua_tonumber's or lua_tointeger's result.
template <typename T, typename Read, typename Number, typename Convert>
std::vector<T> readNumberArray(lua_State* L, int index, Read read, Number number, Convert convert)
{
    index = luaAbsIndex(L, index);
    if (!lua_istable(L, index))
        luaArrayReadersDetail::raiseIrregular(L, index);
    const size_t length = lua_objlen(L, index);
    std::vector<T> buffer(length, T{});
    T* elements = buffer.data();
    luaWalkRegularArray<valueBatch>(
        L, index, length, [&](size_t position, int valueIndex) { elements[position] = convert(L, valueIndex); },
        [&](size_t position, int valueIndex) {
            const auto value = read(L, valueIndex);
            // Zero is also what both return for a value that does not convert.
            if (value == 0 && lua_isnumber(L, valueIndex) == 0)
                return false;
            elements[position] = number(value);
            return true;
        });
    return buffer;
}

lua_Integer readInteger(lua_State* L, int index)
{
    return lua_tointeger(L, index);
}

} // namespace

std::vector<bool> luaReadBoolArray(lua_State* L, int index)
{
    return readRegularArray<bool>(L, index, luaCheckBool);
}

std::vector<int> luaReadIntArray(lua_State* L, int index)
{
    return readNumberArray<int>(
        L, index, readInteger, [](lua_Integer value) { return int(int32_t(uint32_t(uint64_t(value)))); },
        luaCheckInt);
}

std::vector<Zizuza::Vec2<int>> luaReadInt2Array(lua_State* L, int index)
{
    return readRegularArray<Zizuza::Vec2<int>>(L, index, luaCheckInt2);
}

std::vector<Zizuza::Vec3<int>> luaReadInt3Array(lua_State* L, int index)
{
    return readRegularArray<Zizuza::Vec3<int>>(L, index, luaCheckInt3);
}

std::vector<float> luaReadFloatArray(lua_State* L, int index)
{
    return readNumberArray<float>(
        L, index, lua_tonumber, [](lua_Number value) { return float(value); }, luaCheckFloat);
}

std::vector<Zizuza::Vec2<float>> luaReadFloat2Array(lua_State* L, int index)
{
    return readRegularArray<Zizuza::Vec2<float>>(L, index, luaCheckFloat2);
}

std::vector<Zizuza::Vec3<float>> luaReadFloat3Array(lua_State* L, int index)
{
    return readRegularArray<Zizuza::Vec3<float>>(L, index, luaCheckFloat3);
}

std::vector<Zizuza::Vec4<float>> luaReadFloat4Array(lua_State* L, int index)
{
    return readRegularArray<Zizuza::Vec4<float>>(L, index, luaCheckFloat4);
}

std::vector<unsigned char> luaReadByteArray(lua_State* L, int index)
{
    return readNumberArray<unsigned char>(
        L, index, readInteger, [](lua_Integer value) { return static_cast<unsigned char>(uint64_t(value) & 0xFFu); },
        luaCheckByte);
}

std::vector<Zizuza::Matrix<float>> luaReadMatrixArray(lua_State* L, int index)
{
    return readRegularArray<Zizuza::Matrix<float>>(L, index, luaCheckMatrix);
}

std::vector<std::string> luaReadStringArray(lua_State* L, int index)
{
    return readRegularArray<std::string>(L, index, [](lua_State* state, int valueIndex) {
        size_t length = 0;
        const char* text = luaL_checklstring(state, valueIndex, &length);
        return std::string(text, length);
    });
}

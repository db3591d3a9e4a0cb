#include "lua/LuaArrayReaders.h"

#include <lua.hpp>

#include "lua/LuaChecks.h"

namespace {

[[noreturn]] void irregular(lua_State* L, int index)
{
    luaL_error(L, "Expecting regular array as argument %d", index);
    __builtin_unreachable();
}

// Walks the table at index, converting each value (on top of the stack) with convert into
// position key - 1 of a buffer of the final size.
template <typename T, typename Convert>
std::vector<T> readRegularArray(lua_State* L, int index, Convert convert)
{
    index = luaAbsIndex(L, index);
    if (!lua_istable(L, index))
        irregular(L, index);
    const size_t length = lua_objlen(L, index);
    std::vector<T> buffer(length, T{});
    luaWalkRegularArray(L, index, length,
                        [&](size_t position, int valueIndex) { buffer[position] = convert(L, valueIndex); });
    return buffer;
}

} // namespace

std::vector<bool> luaReadBoolArray(lua_State* L, int index)
{
    return readRegularArray<bool>(L, index, luaCheckBool);
}

std::vector<int> luaReadIntArray(lua_State* L, int index)
{
    return readRegularArray<int>(L, index, luaCheckInt);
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
    return readRegularArray<float>(L, index, luaCheckFloat);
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
    return readRegularArray<unsigned char>(L, index, luaCheckByte);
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

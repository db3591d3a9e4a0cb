#pragma once
// Readers of a Lua array argument into a buffer of engine values of one element type. Each
// applies the regular-array rule: a table whose length is n, whose keys are exactly the
// integers 1 to n; otherwise "Expecting regular array as argument %d" with the stack index.
// Elements convert with the checks of their kind (Lua's standard errors, vector and matrix
// messages). The buffer is freed when a Lua error unwinds the call.

#include <lua.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "api/ApiRecords.h"

// The rule itself, for readers with a buffer of their own: for the table at the absolute index
// whose Lua length is length, calls store(position, valueIndex) once per entry with the 0-based
// position of its key, and raises the regular-array message for anything but the keys 1..length.
template <typename Store>
void luaWalkRegularArray(lua_State* L, int index, size_t length, Store store)
{
    // Keys and values sit at fixed slots above the caller's stack during the walk.
    const int keyIndex = lua_gettop(L) + 1;
    const int valueIndex = keyIndex + 1;
    size_t entries = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        // A key that is no number reads as 0; its own error comes first.
        const lua_Integer key = lua_tointeger(L, keyIndex);
        if (key < 1 || size_t(key) > length)
        {
            luaL_checkinteger(L, keyIndex);
            luaL_error(L, "Expecting regular array as argument %d", index);
        }
        store(size_t(key) - 1, valueIndex);
        ++entries;
        lua_settop(L, keyIndex);
    }
    if (entries < length)
        luaL_error(L, "Expecting regular array as argument %d", index);
}

std::vector<bool> luaReadBoolArray(lua_State* L, int index);
std::vector<int> luaReadIntArray(lua_State* L, int index);
std::vector<Zizuza::Vec2<int>> luaReadInt2Array(lua_State* L, int index);
std::vector<Zizuza::Vec3<int>> luaReadInt3Array(lua_State* L, int index);
std::vector<float> luaReadFloatArray(lua_State* L, int index);
std::vector<Zizuza::Vec2<float>> luaReadFloat2Array(lua_State* L, int index);
std::vector<Zizuza::Vec3<float>> luaReadFloat3Array(lua_State* L, int index);
std::vector<Zizuza::Vec4<float>> luaReadFloat4Array(lua_State* L, int index);
std::vector<unsigned char> luaReadByteArray(lua_State* L, int index);
std::vector<Zizuza::Matrix<float>> luaReadMatrixArray(lua_State* L, int index);
// Copies of the texts: a number element converts to a string that the table does not hold.
std::vector<std::string> luaReadStringArray(lua_State* L, int index);

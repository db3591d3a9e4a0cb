#pragma once
// Readers of a Lua array argument into a buffer of engine values of one element type. Each
// applies the regular-array rule: a table whose length is n, whose keys are exactly the
// integers 1 to n; otherwise "Expecting regular array as argument %d" with the stack index.
// Elements convert with the checks of their kind (Lua's standard errors, vector and matrix
// messages). The buffer is freed when a Lua error unwinds the call.

#include <string>
#include <vector>

#include "api/ApiRecords.h"

struct lua_State;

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

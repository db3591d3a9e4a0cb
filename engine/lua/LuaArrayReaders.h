#pragma once
// Readers of a Lua array argument into a buffer of engine values of one element type. Each
// applies the regular-array rule: a table whose length is n, whose keys are exactly the
// integers 1 to n; otherwise "Expecting regular array as argument %d" with the stack index.
// Elements convert with the checks of their kind (Lua's standard errors, vector and matrix
// messages). The buffer is freed when a Lua error unwinds the call.

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "base/ApiRecords.h"

// Loads the entry counter that long arrays are checked with into the registry of a new state.
// It must run before any script does: it keeps the state's own next, which a script may replace.
void luaPrepareArrayReaders(lua_State* L);

namespace luaArrayReadersDetail
{
// Long arrays go through the counter; for short ones calling it costs more than it saves.
constexpr size_t countedLength = 64;

[[noreturn]] void raiseIrregular(lua_State* L, int index);
// The number of entries of the table at the absolute index, counted by the prepared counter; -1
// when the state has none, or when a hook is set, which would count the counter's instructions
// against the script.
double countEntries(lua_State* L, int index);
// A key of an array is a number (a text that reads as one is not) with an integral value in
// 1..length; anything else is refused, a key that is no number with Lua's own argument error.
size_t checkedPosition(lua_State* L, int index, int keyIndex, size_t length);

// The values of the keys 1..length in order, handed to attempt; false at the first value it
// refuses, with the stack as it was. An attempt that may raise gets each value at valueIndex
// (batch 1); one that never raises gets them a batch at a time, which saves a stack call per
// value.
template <int batch, typename Attempt>
bool storeInKeyOrder(lua_State* L, int index, size_t length, int valueIndex, Attempt& attempt)
{
    if (batch > 1 && lua_checkstack(L, batch) == 0)
        return false;
    for (size_t first = 0; first < length; first += size_t(batch))
    {
        const int count = int(std::min(size_t(batch), length - first));
        for (int offset = 0; offset < count; ++offset)
            lua_rawgeti(L, index, int(first) + offset + 1);
        for (int offset = 0; offset < count; ++offset)
        {
            if (!attempt(first + size_t(offset), valueIndex + offset))
            {
                lua_settop(L, valueIndex - 1);
                return false;
            }
        }
        lua_settop(L, valueIndex - 1);
    }
    return true;
}
} // namespace luaArrayReadersDetail

// The rule itself, for readers with a buffer of their own: for the table at the absolute index
// whose Lua length is length, calls store(position, valueIndex) once per entry with the 0-based
// position of its key, and raises the regular-array message for anything but the keys 1..length.
// attempt(position, valueIndex) is store for the values of the keys 1..length in order: it may
// refuse a value without raising (false), and must refuse nil, a missing key. An attempt that
// never raises may take the values in batches (batch > 1), at other slots than store.
//
// A table of length entries that holds every key 1..length holds no other key: long arrays are
// read in key order once their entries are counted. Anything else, and any value that attempt
// refuses, takes the walk over all entries, which tells what is wrong with the table.
template <int batch, typename Store, typename Attempt>
void luaWalkRegularArray(lua_State* L, int index, size_t length, Store store, Attempt attempt)
{
    namespace detail = luaArrayReadersDetail;
    // Keys and values sit at fixed slots above the caller's stack, so that an element's
    // argument error names the same slot whichever way the table is read.
    const int keyIndex = lua_gettop(L) + 1;
    const int valueIndex = keyIndex + 1;
    lua_pushnil(L);
    if (length >= detail::countedLength && length <= size_t(INT_MAX) &&
        detail::countEntries(L, index) == double(length) &&
        detail::storeInKeyOrder<batch>(L, index, length, valueIndex, attempt))
    {
        lua_settop(L, keyIndex - 1);
        return;
    }
    size_t entries = 0;
    while (lua_next(L, index) != 0)
    {
        store(detail::checkedPosition(L, index, keyIndex, length), valueIndex);
        ++entries;
        lua_settop(L, keyIndex);
    }
    if (entries < length)
        detail::raiseIrregular(L, index);
}

// The walk whose values in key order go through store as well, once they are not nil.
template <typename Store>
void luaWalkRegularArray(lua_State* L, int index, size_t length, Store store)
{
    luaWalkRegularArray<1>(L, index, length, store, [L, &store](size_t position, int valueIndex) {
        if (lua_type(L, valueIndex) == LUA_TNIL)
            return false;
        store(position, valueIndex);
        return true;
    });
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

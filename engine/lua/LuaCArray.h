#pragma once
// A raw block of memory described to scripts by pointer, element count and element size: how
// module functions expose image pixels and the values of array attributes without copying them,
// and how a script hands such a block back to set an array attribute from it. The table carries
// no ownership; the run's context records every block it hands out (LuaRawBlocks), and a block
// that comes back is used only while it lies inside one of those that is still alive.

#include <cstddef>
#include <cstdint>

#include "lua/LuaProperties.h"
#include "nodes/RefCounter.h"

struct lua_State;
class ImageBuffer;

class LuaCArray : public LuaProperties
{
public:
    LuaCArray(void* pointer, int32_t length, int32_t elementSize);

    // The entries of any table with these keys; a missing key is reported and reads null or 0.
    static void* ptr(const LuaProperties& table);
    static int32_t length(const LuaProperties& table);
    static int32_t elementSize(const LuaProperties& table);
};

// What a script handed back, checked: data points at length elements of the size asked for.
struct LuaRawArray
{
    const void* data = nullptr;
    int32_t length = 0;
};

// Push the table of a block and record the block with the run's context. The length saturates
// at the largest int32.
void luaPushRawArray(lua_State* L, const void* data, size_t length, size_t elementSize,
                     const RefPtr<const RefCounter>& owner);
// The image's pixels as bytes: element size 1, length the size of its pixel storage.
void luaPushRawPixels(lua_State* L, const RefPtr<ImageBuffer>& image);
// Reads the table at the index into a LuaCArray (null, 0, 0 for what it lacks) and checks it for
// reading length elements of elementSize bytes each. Raises "invalid raw array length %d" for
// a negative length and "raw array isn't inside a block handed out by this script" for
// anything outside the live blocks of the run; the error text of a wrongly typed field comes
// from the property reader.
LuaRawArray luaCheckRawArray(lua_State* L, int index, size_t elementSize);

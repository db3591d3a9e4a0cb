/*
 * Hands raw memory to scripts as a table of pointer, length and element size, and checks such a
 * table when a script passes it back. The push functions record the block's byte range with the
 * run's context, then push a table the script is free to edit. luaCheckRawArray therefore treats
 * the fields as claims and measures the range they describe against those records.
 */
#include "lua/LuaCArray.h"

#include <lua.hpp>

#include <limits>

#include "image/ImageBuffer.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaRawBlocks.h"
#include "lua/LuaValueConversion.h"

namespace {

int32_t saturatedLength(size_t value)
{
    // 3,000,000,000 becomes 2,147,483,647, where a plain cast would give a negative length.
    return value > size_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(value);
}

} // namespace

LuaCArray::LuaCArray(void* pointer, int32_t length, int32_t elementSize)
{
    add("ptr", Property(true, "Raw pointer to the first element of the array.", LuaValue(static_cast<const void*>(pointer)),
                        false));
    add("length", Property(true, "Lenght of the array (number of elements).", LuaValue(length), false));
    add("elementSize", Property(true, "Size of an array element in bytes.", LuaValue(elementSize), false));
}

void* LuaCArray::ptr(const LuaProperties& table)
{
    return table.get("ptr").value().getPointer();
}

int32_t LuaCArray::length(const LuaProperties& table)
{
    return table.get("length").value().getInt();
}

int32_t LuaCArray::elementSize(const LuaProperties& table)
{
    return table.get("elementSize").value().getInt();
}

void luaPushRawArray(lua_State* L, const void* data, size_t length, size_t elementSize,
                     const RefPtr<const RefCounter>& owner)
{
    size_t byteCount = 0;
    LuaApiContext* context = LuaApiContext::get(L);
    // The product uses the unsaturated length, so the record covers the whole block. If it
    // overflows, or the state has no context, the table is still pushed but nothing is recorded
    // for it.
    if (context != nullptr && !__builtin_mul_overflow(length, elementSize, &byteCount))
        context->rawBlocks().addArray(data, byteCount, owner);
    luaPushProperties(L, LuaCArray(const_cast<void*>(data), saturatedLength(length), saturatedLength(elementSize)));
}

void luaPushRawPixels(lua_State* L, const RefPtr<ImageBuffer>& image)
{
    if (!image)
    {
        luaPushProperties(L, LuaCArray(nullptr, 0, 0));
        return;
    }
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->rawBlocks().addImagePixels(image);
    luaPushProperties(L, LuaCArray(image->pixels(), saturatedLength(image->pixelByteCount()), 1));
}

LuaRawArray luaCheckRawArray(lua_State* L, int index, size_t elementSize)
{
    LuaCArray table(nullptr, 0, 0);
    luaReadProperties(L, index, table);
    const LuaRawArray array{LuaCArray::ptr(table), LuaCArray::length(table)};
    // Must come before the cast to size_t below, which would turn -1 into a huge count.
    if (array.length < 0)
        luaL_error(L, "invalid raw array length %d", int(array.length));
    size_t byteCount = 0;
    LuaApiContext* context = LuaApiContext::get(L);
    // The caller's elementSize counts, not the table's: 32 elements read at 4 bytes each need 128
    // bytes, which a 32-byte block doesn't hold.
    if (__builtin_mul_overflow(size_t(array.length), elementSize, &byteCount) || context == nullptr ||
        !context->rawBlocks().contains(array.data, byteCount))
        luaL_error(L, "raw array isn't inside a block handed out by this script");
    return array;
}

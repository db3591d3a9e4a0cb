#include "lua/LuaRawBlocks.h"

#include <algorithm>
#include <cstdint>

#include "image/ImageBuffer.h"

void LuaRawBlocks::addArray(const void* data, size_t byteCount, const RefPtr<const RefCounter>& owner)
{
    add({static_cast<const unsigned char*>(data), byteCount, owner, nullptr});
}

void LuaRawBlocks::addImagePixels(const RefPtr<const ImageBuffer>& image)
{
    if (image)
        add({image->pixels(), image->pixelByteCount(), RefPtr<const RefCounter>(image.get()), image.get()});
}

void LuaRawBlocks::add(Record record)
{
    dropDeadBlocks();
    if (record.begin == nullptr || !record.owner)
        return;
    const bool known = std::any_of(records.begin(), records.end(), [&record](const Record& other) {
        return other.begin == record.begin && other.byteCount == record.byteCount && other.owner == record.owner;
    });
    if (!known)
        records.push_back(std::move(record));
}

bool LuaRawBlocks::contains(const void* data, size_t byteCount)
{
    if (byteCount == 0)
        return true;
    dropDeadBlocks();
    return std::any_of(records.begin(), records.end(),
                       [data, byteCount](const Record& record) { return lies(record, data, byteCount); });
}

void LuaRawBlocks::dropDeadBlocks()
{
    records.erase(std::remove_if(records.begin(), records.end(), [](const Record& record) { return !isAlive(record); }),
                  records.end());
}

bool LuaRawBlocks::isAlive(const Record& record)
{
    // The record's own reference does not keep the block in use.
    if (record.owner->referenceCount() <= 1)
        return false;
    if (record.image == nullptr)
        return true;
    return record.image->pixels() == record.begin && record.image->pixelByteCount() >= record.byteCount;
}

bool LuaRawBlocks::lies(const Record& record, const void* data, size_t byteCount)
{
    // As addresses: comparing pointers into different objects would be undefined.
    const auto address = reinterpret_cast<uintptr_t>(data);
    const auto begin = reinterpret_cast<uintptr_t>(record.begin);
    if (address < begin)
        return false;
    const uintptr_t offset = address - begin;
    return offset <= record.byteCount && byteCount <= record.byteCount - offset;
}

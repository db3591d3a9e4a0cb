#include "nodes/DynamicPinIndex.h"

#include <algorithm>
#include <cstring>
#include <functional>

uint32_t DynamicPinIndex::hashOf(const std::string& name)
{
    const size_t hash = std::hash<std::string>()(name);
    return uint32_t(hash ^ (hash >> 32));
}

void DynamicPinIndex::set(const std::string& name, uint32_t position)
{
    const Entry entry{hashOf(name), position};
    if (listCount == inTable)
    {
        const auto range = table->equal_range(entry.hash);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == position)
                return;
        table->emplace(entry.hash, entry.position);
        return;
    }
    const Entry* entries = listBegin();
    if (std::find(entries, entries + listCount, entry) != entries + listCount)
        return;
    if (listCount < listBound)
    {
        append(entry);
        return;
    }
    auto made = std::make_unique<Table>();
    for (uint32_t i = 0; i < listCount; ++i)
        made->emplace(list[i].hash, list[i].position);
    made->emplace(entry.hash, entry.position);
    delete[] list;
    table = made.release();
    listCount = inTable;
    listRoom = 0;
}

void DynamicPinIndex::append(const Entry& entry)
{
    if (listCount == 0)
    {
        one = entry;
        listCount = 1;
        return;
    }
    if (listCount == 1 || listCount == listRoom)
    {
        const uint32_t room = std::max(2u, listRoom * 2);
        Entry* grown = new Entry[room];
        std::copy(listBegin(), listBegin() + listCount, grown);
        if (listCount > 1)
            delete[] list;
        list = grown;
        listRoom = room;
    }
    list[listCount++] = entry;
}

void DynamicPinIndex::removeAt(uint32_t index)
{
    if (listCount == 1)
    {
        listCount = 0;
        return;
    }
    std::copy(list + index + 1, list + listCount, list + index);
    if (--listCount == 1)
    {
        // Back into the index itself.
        const Entry last = list[0];
        delete[] list;
        one = last;
        listRoom = 0;
    }
}

void DynamicPinIndex::erase(const std::string& name, uint32_t position)
{
    const Entry entry{hashOf(name), position};
    if (listCount == inTable)
    {
        const auto range = table->equal_range(entry.hash);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == position)
            {
                table->erase(it);
                return;
            }
        return;
    }
    const Entry* entries = listBegin();
    const Entry* found = std::find(entries, entries + listCount, entry);
    if (found != entries + listCount)
        removeAt(uint32_t(found - entries));
}

void DynamicPinIndex::clear()
{
    if (listCount == inTable)
        delete table;
    else if (listCount > 1)
        delete[] list;
    listCount = 0;
    listRoom = 0;
}

void DynamicPinIndex::swap(DynamicPinIndex& other) noexcept
{
    // The union is plain data, an entry or a pointer of the same size: swapped as its bytes.
    static_assert(sizeof(Entry) == sizeof(Entry*) && sizeof(Entry) == sizeof(Table*));
    unsigned char held[sizeof(Entry)];
    std::memcpy(held, &one, sizeof held);
    std::memcpy(&one, &other.one, sizeof held);
    std::memcpy(&other.one, held, sizeof held);
    std::swap(listCount, other.listCount);
    std::swap(listRoom, other.listRoom);
}

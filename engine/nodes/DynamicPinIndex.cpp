/*
 * Registers positions under the hash of a name; the name itself is not stored, so different names
 * may share a hash. Storage grows from one entry inside the object to a heap list and then to an
 * open-addressed hash table, and listCount tells which form is in use, with inTable marking the
 * table. Erasing can shrink the list back to the single entry, but a table stays a table until
 * clear().
 */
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
        bool held = false;
        // The same hash with another position is an entry of its own; only an exact repeat is
        // dropped.
        forEachPosition(entry.hash, [&](uint32_t registered) { held = held || registered == position; });
        if (!held)
            addToTable(entry);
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
    // Allocated before any member changes, so a throw here leaves the list intact. The old list
    // pointer is saved next because table shares its storage.
    Table* made = makeTable(2 * listBound);
    Entry* old = list;
    table = made;
    listCount = inTable;
    listRoom = 0;
    for (uint32_t i = 0; i < listBound; ++i)
        addToTable(old[i]);
    delete[] old;
    addToTable(entry);
}

DynamicPinIndex::Table* DynamicPinIndex::makeTable(uint32_t slots)
{
    static_assert(sizeof(Table) % alignof(Entry) == 0);
    auto* made = static_cast<Table*>(::operator new(sizeof(Table) + size_t(slots) * sizeof(Entry)));
    made->count = 0;
    // The mask stands in for a modulo only if slots is a power of two, which doubling preserves.
    made->mask = slots - 1;
    std::fill(slotsOf(made), slotsOf(made) + slots, Entry{0, notFound});
    return made;
}

void DynamicPinIndex::addToTable(const Entry& entry)
{
    // Grows beyond four fifths full: with 16 slots the 12th entry fits (60 against 64) and the
    // 13th doubles the table (65). The free slots that remain are also what ends the probing
    // loops.
    if (uint64_t(table->count + 1) * 5 > uint64_t(table->mask + 1) * 4)
    {
        Table* grown = makeTable(2 * (table->mask + 1));
        Table* old = table;
        table = grown;
        for (uint32_t i = 0; i <= old->mask; ++i)
            if (slotsOf(old)[i].position != notFound)
                addToTable(slotsOf(old)[i]);
        ::operator delete(old);
    }
    Entry* slots = slotsOf(table);
    uint32_t i = entry.hash & table->mask;
    while (slots[i].position != notFound)
        i = (i + 1) & table->mask;
    slots[i] = entry;
    ++table->count;
}

void DynamicPinIndex::eraseFromTable(const Entry& entry)
{
    const uint32_t mask = table->mask;
    Entry* slots = slotsOf(table);
    uint32_t hole = entry.hash & mask;
    while (!(slots[hole] == entry))
    {
        if (slots[hole].position == notFound)
            return;
        hole = (hole + 1) & mask;
    }
    // Entries after the hole that may sit in it (their home is not between the hole and them)
    // move up, so that every entry stays reachable from its home without a gap.
    for (uint32_t next = (hole + 1) & mask; slots[next].position != notFound; next = (next + 1) & mask)
    {
        const uint32_t home = slots[next].hash & mask;
        // Compares distances around the ring. With mask 7, hole 2 and next 4, an entry whose home
        // is 1 moves (3 >= 2), while one whose home is 3 stays (1 < 2), since slot 2 lies before
        // its home.
        if (((next - home) & mask) >= ((next - hole) & mask))
        {
            slots[hole] = slots[next];
            hole = next;
        }
    }
    slots[hole].position = notFound;
    --table->count;
}

void DynamicPinIndex::append(const Entry& entry)
{
    if (listCount == 0)
    {
        one = entry;
        listCount = 1;
        return;
    }
    // A single entry lives in one, so there is no list to extend yet; from then on the room goes
    // 2, 4, 8.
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
        // The last entry is read out first and written to one only after the delete, because one
        // overlays the list pointer.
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
        eraseFromTable(entry);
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
        ::operator delete(table);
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
    // The counts must travel with the bytes, as they tell which union member is live.
    std::swap(listCount, other.listCount);
    std::swap(listRoom, other.listRoom);
}

#pragma once
// Descriptive property tables whose entries are all read-only and not bindable, written as
// tables of key, help text and value in the order they are added.

#include <initializer_list>

#include "lua/LuaProperties.h"

struct LuaReadOnlyEntry
{
    const char* key;
    const char* description;
    LuaValue value;
};

struct LuaReadOnlyArrayEntry
{
    const char* key;
    const char* description;
    LuaValueArray value;
};

template <typename Entry>
void luaAddEntries(LuaProperties& table, bool writable, std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        table.add(entry.key, LuaProperties::Property(writable, entry.description, entry.value, false));
}

inline void luaAddReadOnly(LuaProperties& table, std::initializer_list<LuaReadOnlyEntry> entries)
{
    luaAddEntries(table, false, entries);
}

inline void luaAddReadOnly(LuaProperties& table, std::initializer_list<LuaReadOnlyArrayEntry> entries)
{
    luaAddEntries(table, false, entries);
}

// Tables that scripts fill in (render settings and results) take the same records, writable.
inline void luaAddWritable(LuaProperties& table, std::initializer_list<LuaReadOnlyEntry> entries)
{
    luaAddEntries(table, true, entries);
}

inline void luaAddWritable(LuaProperties& table, std::initializer_list<LuaReadOnlyArrayEntry> entries)
{
    luaAddEntries(table, true, entries);
}

#pragma once
// A node or node graph as scripts see it: name, place in the graph editor, type, kind,
// ownership and the lists of its attributes and pins, copied when the table is built. Built
// without an item it is the documentation table, and a table a script filled writes its changed
// name and position back with applyTo. The writable entries type, graphOwner and the pin owner
// entries are inputs for creating an item and are never written to one.

#include <string>
#include <variant>

#include "lua/LuaProperties.h"

namespace Zizuza { class ApiItem; }

class LuaNodeItemProperties : public LuaProperties
{
public:
    LuaNodeItemProperties();
    // A null item gives the documentation table.
    explicit LuaNodeItemProperties(Zizuza::ApiItem* item);

    // Writes "name", then "position", each only when its changed flag is set.
    void applyTo(Zizuza::ApiItem* item) const;

    // The bytes of the name applyTo would give the item (0 when the name is unchanged): a scene
    // script hands them to the engine.
    size_t changedNameLength() const;

    // The table's keys without building a table: whether one exists and may be written.
    static bool hasKey(const char* key);
    static bool isWritableKey(const char* key);
    // The one entry of the item's table, read without building the others (reading a name
    // must not copy every attribute name); false when the item's table lacks the key.
    static bool readEntry(Zizuza::ApiItem* item, const char* key, std::variant<LuaValue, LuaValueArray>& value);
    // The item's name as the "name" entry reads it (never null), for callers that must not
    // build a value for the key scripts read most.
    static const char* nameOf(const Zizuza::ApiItem* item);
};

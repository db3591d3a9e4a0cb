#pragma once
// A named set of typed entries through which the engine describes an object to scripts and
// through which scripts hand settings back. Each entry holds one value or one array of values,
// a help text and three flags: writable (the only gate of a store), bindable (a mark for the
// GUI binding) and changed (set by every accepted store, cleared on request). Subclasses add
// their entries in their constructors. Misuse is reported as an error line and never ends the
// operation; an entry's kind and the alternative it holds always agree.

#include <map>
#include <string>
#include <variant>

#include "lua/LuaValue.h"

class LuaProperties
{
public:
    class Property
    {
    public:
        enum Kind : int32_t
        {
            INVALID = 0,
            SINGLE_VALUE = 1,
            ARRAY_VALUE = 2,
        };

        // Not writable, not bindable, "No description", the value false.
        Property();
        Property(bool writable, const char* description, const LuaValue& value, bool bindable);
        Property(bool writable, const char* description, const LuaValueArray& array, bool bindable);

        Kind kind() const { return entryKind; }
        bool isArray() const { return entryKind == ARRAY_VALUE; }
        bool isWritable() const { return writable; }
        bool isBindable() const { return bindable; }
        bool isChanged() const { return changed; }
        const char* description() const { return help.c_str(); }
        void setWritable(bool on) { writable = on; }
        void clearChanged() { changed = false; }

        // Of an entry of the other kind: reported; the value false or the empty array.
        const LuaValue& value() const;
        const LuaValueArray& arrayValue() const;
        // Only on a writable entry of the matching kind; marks it changed.
        void setValue(const LuaValue& value);
        void setArrayValue(const LuaValueArray& array);
        // Reports an entry of another kind; nothing else.
        void checkKind(Kind expected) const;

        static const char* kindName(Kind kind);
        std::string toString() const;

    private:
        Kind entryKind;
        bool changed = true;
        bool writable;
        bool bindable;
        std::string help;
        std::variant<LuaValue, LuaValueArray> content;
    };

    using Map = std::map<std::string, Property>;

    LuaProperties() = default;
    LuaProperties(const LuaProperties&) = default;
    LuaProperties& operator=(const LuaProperties&) = default;
    virtual ~LuaProperties() = default;

    bool has(const std::string& name) const;
    // A name the table lacks is reported and answers an INVALID entry that belongs to no table.
    Property& get(const std::string& name);
    const Property& get(const std::string& name) const;
    // The first entry of a name stays.
    void add(const std::string& name, const Property& property);
    // Every entry of other whose name this table has, by the writable rule of this table.
    void updateFrom(const LuaProperties& other);
    void clearChanged();
    const Map& map() const { return properties; }

private:
    Map properties;
};

#include "lua/LuaProperties.h"

#include "base/Log.h"

namespace {

const char* kindNames[] = {"INVALID", "SINGLE_VALUE", "ARRAY_VALUE"};

// What a lookup of a missing name answers: a fresh entry per call, so that writes through it
// reach no table and leave no trace for the next caller.
LuaProperties::Property& detachedEntry()
{
    static thread_local LuaProperties::Property entry;
    entry = LuaProperties::Property();
    return entry;
}

} // namespace

LuaProperties::Property::Property()
    : entryKind(INVALID), writable(false), bindable(false), help("No description"), content(LuaValue(false))
{
}

LuaProperties::Property::Property(bool isWritable, const char* description, const LuaValue& value, bool isBindable)
    : entryKind(SINGLE_VALUE), writable(isWritable), bindable(isBindable),
      help(description != nullptr ? description : ""), content(value)
{
}

LuaProperties::Property::Property(bool isWritable, const char* description, const LuaValueArray& array,
                                  bool isBindable)
    : entryKind(ARRAY_VALUE), writable(isWritable), bindable(isBindable),
      help(description != nullptr ? description : ""), content(array)
{
}

const char* LuaProperties::Property::kindName(Kind kind)
{
    return kind >= INVALID && kind <= ARRAY_VALUE ? kindNames[kind] : "UNKNOWN_TYPE";
}

void LuaProperties::Property::checkKind(Kind expected) const
{
    if (entryKind != expected)
        reportError("LuaProperties::Property: Expected type is %s but actual type is %s", kindName(expected),
                    kindName(entryKind));
}

const LuaValue& LuaProperties::Property::value() const
{
    checkKind(SINGLE_VALUE);
    if (const LuaValue* single = std::get_if<LuaValue>(&content))
        return *single;
    static const LuaValue none(false);
    return none;
}

const LuaValueArray& LuaProperties::Property::arrayValue() const
{
    checkKind(ARRAY_VALUE);
    if (const LuaValueArray* array = std::get_if<LuaValueArray>(&content))
        return *array;
    static const LuaValueArray none;
    return none;
}

void LuaProperties::Property::setValue(const LuaValue& value)
{
    checkKind(SINGLE_VALUE);
    if (!writable || entryKind != SINGLE_VALUE)
        return;
    content = value;
    changed = true;
}

void LuaProperties::Property::setArrayValue(const LuaValueArray& array)
{
    checkKind(ARRAY_VALUE);
    if (!writable || entryKind != ARRAY_VALUE)
        return;
    content = array;
    changed = true;
}

std::string LuaProperties::Property::toString() const
{
    if (const LuaValueArray* array = std::get_if<LuaValueArray>(&content))
        return array->toString();
    return std::get<LuaValue>(content).toString();
}

bool LuaProperties::has(const std::string& name) const
{
    return properties.count(name) != 0;
}

LuaProperties::Property& LuaProperties::get(const std::string& name)
{
    const auto found = properties.find(name);
    if (found != properties.end())
        return found->second;
    reportError("Property \"%s\" doesn't exist.", name.c_str());
    return detachedEntry();
}

const LuaProperties::Property& LuaProperties::get(const std::string& name) const
{
    return const_cast<LuaProperties*>(this)->get(name);
}

void LuaProperties::add(const std::string& name, const Property& property)
{
    properties.emplace(name, property);
}

void LuaProperties::updateFrom(const LuaProperties& other)
{
    for (const auto& [name, source] : other.properties)
    {
        const auto target = properties.find(name);
        if (target == properties.end())
            continue;
        if (source.kind() == Property::SINGLE_VALUE)
            target->second.setValue(source.value());
        else
            target->second.setArrayValue(source.arrayValue());
    }
}

void LuaProperties::clearChanged()
{
    for (auto& entry : properties)
        entry.second.clearChanged();
}

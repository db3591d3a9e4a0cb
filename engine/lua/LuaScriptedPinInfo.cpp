/*
 * Turns a Lua table into the pin info of a graph's input linker. luaReadScriptedPinInfo either
 * refers to a pin of an existing node type or settles the pin type and default node and lets
 * makePin choose the builder for that type. The builders read the table through readField, which
 * keeps the Lua stack level, and write into an OwnedPinInfo holding the texts and enum entries the
 * info points to. The returned pointer keeps that whole object alive. Invalid values raise Lua
 * errors, while a missing required setting gives null.
 */
#include "lua/LuaScriptedPinInfo.h"

#include <lua.hpp>

#include <cfloat>
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "lua/LuaChecks.h"
#include "lua/api/LuaGraphLinkers.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NodeTypeRegistry.h"

namespace luaScriptedPinInfo
{
// One script setting, logarithmic = true, sets both flags: the scale is allowed and also the one
// used at first.
constexpr uint32_t logarithmicFlags = RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT;

// A pin info built from a script's table with the texts it points to, which live as long as
// the pin info.
struct OwnedPinInfo
{
    // A deque does not move its elements when it grows at the end, so the pointers handed out by
    // keepText stay valid. A vector would move short strings together with their characters.
    std::deque<std::string> texts;
    // The finished pin info refers to this array, so it must be complete before makeEnumPin passes
    // on its address.
    std::vector<EnumEntry> enumEntries;
    // A placeholder until one of the builders assigns the real pin info; after a failed build it
    // is not handed out.
    NodePinInfo info{PinId(0), PT_UNKNOWN, "", "", NT_UNKNOWN};

    // Null for nil; the standard type error for anything but a string.
    const char* keepText(lua_State* L, int index)
    {
        if (lua_isnil(L, index))
            return nullptr;
        // Numbers pass as well and are turned into text in their stack slot, so a description of 5
        // is kept as "5".
        size_t length = 0;
        const char* text = luaL_checklstring(L, index, &length);
        // The copy is needed because Lua may collect its own string once the value is popped.
        texts.emplace_back(text, length);
        return texts.back().c_str();
    }
};

// Pushes the field and hands its stack index to the reader, then pops it.
template <typename Reader>
auto readField(lua_State* L, int table, const char* key, Reader reader)
{
    // The table index must be absolute, as fields can be read while other values lie on the stack.
    // The reader gets an absolute index too and must return a value that does not depend on the
    // stack slot.
    lua_getfield(L, table, key);
    const int index = lua_gettop(L);
    auto value = reader(index);
    // Cuts the stack back to its old height, even if the reader left something above the field.
    lua_settop(L, index - 1);
    return value;
}

bool isNil(lua_State* L, int table, const char* key)
{
    return readField(L, table, key, [L](int index) { return lua_isnil(L, index); });
}

uint32_t flagsOf(lua_State* L, int table, const char* key, uint32_t whenTrue)
{
    // Nil is tested first, so luaCheckBool sees only a field that is given. Both a missing field
    // and false give 0.
    return readField(L, table, key, [&](int index) {
        return !lua_isnil(L, index) && luaCheckBool(L, index) ? whenTrue : 0u;
    });
}

// The pointer belongs to the owned texts and so outlives the popped Lua value; it is null when the
// field is missing.
const char* textOf(lua_State* L, int table, const char* key, OwnedPinInfo& owned)
{
    return readField(L, table, key, [&](int index) { return owned.keepText(L, index); });
}

// The number of components of a default value: 1 for a number, 2 or 3 for arrays of that
// length, 0 for anything else.
int defaultWidth(lua_State* L, int index)
{
    // The exact type is asked, so the text "3" does not count as a number here, although Lua would
    // convert it.
    if (lua_type(L, index) == LUA_TNUMBER)
        return 1;
    if (!lua_istable(L, index))
        return 0;
    // The arrays {1, 2} and {1, 2, 3} give 2 and 3; {1} and {1, 2, 3, 4} give 0 and so no pin
    // info.
    const size_t length = lua_objlen(L, index);
    return length == 2 || length == 3 ? int(length) : 0;
}

// What differs between float and int pins: the value type, the whole range and the range
// builders, whose arguments come in different orders.
struct FloatPin
{
    using Range = FloatRangeInfo;
    using Bounds = Zizuza::Vec2<float>;
    // The lower end is -FLT_MAX because FLT_MIN is the smallest positive normal number, not the
    // most negative one.
    static constexpr Bounds whole{-FLT_MAX, FLT_MAX};

    static Bounds checkBounds(lua_State* L, int index) { return luaCheckFloat2(L, index); }
    static void scalar(lua_State* L, int table, int index, uint32_t flags, Bounds limits, Bounds slider, Range& range)
    {
        // Only single numbers have a step, 0.001 when the table gives none. The default value
        // stays in its slot meanwhile, since the step is pushed above it and popped again.
        const float step = readField(L, table, "step", [L](int stepIndex) {
            return lua_isnil(L, stepIndex) ? 0.001f : luaCheckFloat(L, stepIndex);
        });
        range.setScalar(flags, luaCheckFloat(L, index), limits.x, limits.y, slider.x, slider.y, step);
    }
    static void pair(lua_State* L, int index, uint32_t flags, Bounds limits, Bounds slider, Range& range)
    {
        const Zizuza::Vec2<float> value = luaCheckFloat2(L, index);
        range.setVec2(flags, value.x, value.y, limits.x, limits.y, slider.x, slider.y);
    }
    static void triple(lua_State* L, int index, uint32_t flags, Bounds limits, Bounds slider, Range& range)
    {
        const Zizuza::Vec3<float> value = luaCheckFloat3(L, index);
        range.setVec3(flags, value.x, value.y, value.z, limits.x, limits.y, slider.x, slider.y);
    }
    static NodePinInfo make(const char* description, NodeType defaultNode, const Range& range)
    {
        return NodePinInfo::makeFloatPin(PinId(0), "", description, defaultNode, range);
    }
};

// Has the same members as FloatPin, so makeRangedPin can work with either as its template
// argument. Whatever is added to one for that function must be added to the other.
struct IntPin
{
    using Range = IntRangeInfo;
    using Bounds = Zizuza::Vec2<int>;
    static constexpr Bounds whole{INT_MIN, INT_MAX};

    static Bounds checkBounds(lua_State* L, int index) { return luaCheckInt2(L, index); }
    // The table parameter is unnamed because int pins read no step; it stays in the list so that
    // both pin types can be called alike.
    static void scalar(lua_State* L, int, int index, uint32_t flags, Bounds limits, Bounds slider, Range& range)
    {
        range.setScalar(luaCheckInt(L, index), limits.x, limits.y, flags, slider.x, slider.y);
    }
    static void pair(lua_State* L, int index, uint32_t flags, Bounds limits, Bounds slider, Range& range)
    {
        const Zizuza::Vec2<int> value = luaCheckInt2(L, index);
        range.setVec2(value.x, value.y, limits.x, limits.y, flags, slider.x, slider.y);
    }
    static void triple(lua_State* L, int index, uint32_t flags, Bounds limits, Bounds slider, Range& range)
    {
        const Zizuza::Vec3<int> value = luaCheckInt3(L, index);
        range.setVec3(value.x, value.y, value.z, limits.x, limits.y, flags, slider.x, slider.y);
    }
    static NodePinInfo make(const char* description, NodeType defaultNode, const Range& range)
    {
        return NodePinInfo::makeIntPin(PinId(0), "", description, defaultNode, range);
    }
};

// A default value of any other form than a number or an array of 2 or 3 gives no pin info.
template <typename Pin>
bool makeRangedPin(lua_State* L, int table, NodeType defaultNode, const char* description, NodePinInfo& info)
{
    // A missing field means the whole range of the type. The slider does not fall back to the
    // limits: with bounds = {0, 10} and no sliderBounds, the limits are 0 and 10 while the slider
    // range stays the whole one.
    const auto bounds = [L, table](const char* key) {
        return readField(L, table, key, [L](int index) {
            return lua_isnil(L, index) ? Pin::whole : Pin::checkBounds(L, index);
        });
    };
    const typename Pin::Bounds limits = bounds("bounds");
    const typename Pin::Bounds slider = bounds("sliderBounds");
    const uint32_t flags = flagsOf(L, table, "logarithmic", logarithmicFlags);
    typename Pin::Range range;
    // The form of the default value picks the size of the pin: 0.5 makes a scalar, {1, 2} a pair
    // and {1, 2, 3} a triple. The bounds have been read by now, so invalid ones raise an error
    // even when the default value is missing.
    const bool made = readField(L, table, "defaultValue", [&](int index) {
        switch (defaultWidth(L, index))
        {
        case 1: Pin::scalar(L, table, index, flags, limits, slider, range); return true;
        case 2: Pin::pair(L, index, flags, limits, slider, range); return true;
        case 3: Pin::triple(L, index, flags, limits, slider, range); return true;
        default: return false;
        }
    });
    // Without a usable default value the info stays untouched, and the false result becomes a null
    // pin info.
    if (made)
        info = Pin::make(description, defaultNode, range);
    return made;
}

// Of the default node type only whether one is given counts: the value decides between an RGB
// and a float texture node.
bool makeTexturePin(lua_State* L, int table, NodeType defaultNode, const char* description, NodePinInfo& info)
{
    TexturePinDefault value;
    const bool made = readField(L, table, "defaultValue", [&](int index) {
        switch (defaultWidth(L, index))
        {
        case 1:
        {
            // One number fills all three components, so 0.5 becomes (0.5, 0.5, 0.5). The first
            // flag is false in this case and true for both array forms.
            const float grey = luaCheckFloat(L, index);
            value = TexturePinDefault(Zizuza::Vec3<float>{grey, grey, grey}, false, false);
            return true;
        }
        case 2:
        {
            // Two components fill x and y, and the third becomes 0: {0.2, 0.4} gives (0.2, 0.4,
            // 0).
            const Zizuza::Vec2<float> colour = luaCheckFloat2(L, index);
            value = TexturePinDefault(Zizuza::Vec3<float>{colour.x, colour.y, 0.0f}, true, false);
            return true;
        }
        case 3: value = TexturePinDefault(luaCheckFloat3(L, index), true, false); return true;
        default: return false;
        }
    });
    if (made)
        info = NodePinInfo::makeTexturePin(PinId(0), "", description, defaultNode != NT_UNKNOWN, value);
    return made;
}

// Number keys in traversal order; other keys are skipped.
void readEnumEntries(lua_State* L, int index, OwnedPinInfo& owned)
{
    // Anything but a table adds no entries, which makeEnumPin then takes as no pin info.
    if (!lua_istable(L, index))
        return;
    std::vector<std::pair<int32_t, const char*>> entries;
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        // The key's type is only looked at, not converted, because lua_next needs the key
        // unchanged to find the next one. The value lies on top of the stack and may be converted
        // freely.
        if (lua_type(L, -2) == LUA_TNUMBER)
            entries.emplace_back(int32_t(lua_tointeger(L, -2)), owned.keepText(L, lua_gettop(L)));
        // Removes the value and leaves the key for the next lua_next call.
        lua_pop(L, 1);
    }
    for (const auto& entry : entries)
        owned.enumEntries.push_back({entry.first, entry.second != nullptr ? entry.second : ""});
}

bool makeEnumPin(lua_State* L, int table, NodeType defaultNode, const char* description, OwnedPinInfo& owned)
{
    readField(L, table, "enum", [&](int index) {
        readEnumEntries(L, index, owned);
        return 0;
    });
    // An enum pin needs at least one entry, and the default below relies on it when it takes the
    // first.
    if (owned.enumEntries.empty())
        return false;
    // Without a default value the first entry in traversal order is taken. Lua promises no order
    // for that, so a script that cares must name its default.
    const int32_t defaultValue = readField(L, table, "defaultValue", [&](int index) {
        return lua_isnil(L, index) ? owned.enumEntries.front().value : int32_t(luaCheckInt(L, index));
    });
    // Passes the address of the entry array, so no entry may be added after this line.
    const EnumPinInfo values(owned.enumEntries.data(), uint32_t(owned.enumEntries.size()), defaultValue);
    owned.info = NodePinInfo::makeEnumPin(PinId(0), "", description, defaultNode, values);
    return true;
}

void makeStringPin(lua_State* L, int table, NodeType defaultNode, const char* description, OwnedPinInfo& owned)
{
    const char* text = textOf(L, table, "defaultValue", owned);
    // The file pattern decides the kind of string pin. With one, only newFile is read and
    // multiLine is ignored; without one it is the other way round. A missing default value becomes
    // the empty text in both.
    const char* pattern = textOf(L, table, "filePattern", owned);
    StringPinSettings settings;
    if (pattern != nullptr)
        FilePinInfo::setFilePattern(settings, text != nullptr ? text : "", flagsOf(L, table, "newFile", FilePinInfo::NEW_FILE),
                                    pattern);
    else
        FilePinInfo::set(settings, text != nullptr ? text : "", flagsOf(L, table, "multiLine", FilePinInfo::MULTI_LINE));
    owned.info = NodePinInfo::makeStringPin(PinId(0), "", description, defaultNode, settings);
}

// True means that owned.info has been built. The description is read before the type is looked at,
// so an invalid one raises an error for every pin type.
bool makePin(lua_State* L, int table, NodePinType type, NodeType defaultNode, OwnedPinInfo& owned)
{
    const char* description = textOf(L, table, "description", owned);
    switch (type)
    {
    case PT_BOOL:
    {
        // Follows Lua's idea of truth: a missing value or nil is false, and 0 or an empty text is
        // true. A bool pin therefore needs no default value.
        const bool value = readField(L, table, "defaultValue", [L](int index) { return lua_toboolean(L, index) != 0; });
        owned.info = NodePinInfo::makeBoolPin(PinId(0), "", description, defaultNode, value);
        return true;
    }
    case PT_FLOAT: return makeRangedPin<FloatPin>(L, table, defaultNode, description, owned.info);
    case PT_INT: return makeRangedPin<IntPin>(L, table, defaultNode, description, owned.info);
    case PT_TRANSFORM:
    {
        // Without dimCount the transform has 3 dimensions. No default value is read for this type.
        const uint8_t dimensions = readField(L, table, "dimCount", [L](int index) {
            return lua_isnil(L, index) ? uint8_t(3) : uint8_t(luaL_checkinteger(L, index));
        });
        owned.info = NodePinInfo::makeTransformPin(PinId(0), "", description, defaultNode, ValueRangeDefaults(dimensions));
        return true;
    }
    case PT_TEXTURE: return makeTexturePin(L, table, defaultNode, description, owned.info);
    case PT_ENUM: return makeEnumPin(L, table, defaultNode, description, owned);
    case PT_STRING: makeStringPin(L, table, defaultNode, description, owned); return true;
    // Any other pin type cannot be described by a table and gives a null pin info.
    default: return false;
    }
}

NodePinType checkPinType(lua_State* L, int table, NodePinType existingType)
{
    // The linker's own type stands in for a missing field. If a linker has a type and the table
    // names one too, they must agree: an int type for a float linker is an error.
    const NodePinType type = readField(L, table, "type", [&](int index) {
        return lua_isnil(L, index) ? existingType : NodePinType(luaL_checkinteger(L, index));
    });
    // Reached when neither side gives a type, and also when the table names PT_UNKNOWN itself.
    // luaL_error does not return.
    if (type == PT_UNKNOWN)
        luaL_error(L, "No valid pin type specified");
    if (existingType != PT_UNKNOWN && type != existingType)
        luaL_error(L, "Pin type doesn't match existing linker node type");
    return type;
}

NodeType checkDefaultNodeType(lua_State* L, int table, NodePinType type)
{
    const NodeType defaultNode = readField(L, table, "defaultNodeType", [L](int index) {
        return lua_isnil(L, index) ? NT_UNKNOWN : NodeType(luaL_checkinteger(L, index));
    });
    // A missing field and an explicit NT_UNKNOWN both mean that no default node is wanted, so the
    // checks below are skipped.
    if (defaultNode == NT_UNKNOWN)
        return defaultNode;
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(defaultNode);
    if (info == nullptr)
        luaL_error(L, "Default node type is not a valid node type");
    // The default node is to feed this pin, so its output type must be the pin's type. The null
    // check above has already left the function for unknown node types.
    if (info->outType != type)
        luaL_error(L, "Default node type does not match pin type");
    return defaultNode;
}
} // namespace luaScriptedPinInfo

ScriptedPinInfo luaReadScriptedPinInfo(lua_State* L, int table, NodePinType existingType)
{
    using namespace luaScriptedPinInfo;
    // Reading fields pushes values, after which a relative index such as -1 would name another
    // slot.
    table = luaAbsIndex(L, table);
    const bool fromNode = readField(L, table, "fromNodeType", [L](int index) { return lua_isnumber(L, index) != 0; });
    // An aliasing pointer with an empty owner: it is not null but owns nothing, so the static pin
    // info is never deleted through it. A numeric fromNodeType takes precedence, and the checks of
    // type and default node below are then not made.
    if (fromNode)
        return ScriptedPinInfo(ScriptedPinInfo(), &luaCheckReferencedPinInfo(L, table));
    const NodePinType type = checkPinType(L, table, existingType);
    const NodeType defaultNode = checkDefaultNodeType(L, table, type);
    // The object must stay where it is once built, because its info points to its own texts and
    // entries; hence it is created on the heap and only shared.
    auto owned = std::make_shared<OwnedPinInfo>();
    if (!makePin(L, table, type, defaultNode, *owned))
        return nullptr;
    // Points to the info but shares ownership of the whole object, so the texts and enum entries
    // live as long as the last user of the pin info.
    return ScriptedPinInfo(owned, &owned->info);
}

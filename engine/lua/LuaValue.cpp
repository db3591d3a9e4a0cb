#include "lua/LuaValue.h"

#include <lua.hpp>

#include <array>
#include <cinttypes>
#include <cstdio>

#include "api/zizuza.h"
#include "base/Log.h"
#include "image/ImageBuffer.h"

namespace {

constexpr size_t textCapacity = 1000;

bool isValidType(int32_t type)
{
    return type >= LuaValue::BOOLEAN && type <= LuaValue::POINTER;
}

struct TypeRow
{
    const char* name;
    int luaType;
};

// Indexed by type code; row 0 stands for every code outside the enumeration.
constexpr TypeRow typeRows[] = {
    {"UNKNOWN_TYPE", LUA_TNONE},       {"BOOLEAN", LUA_TBOOLEAN},       {"INTEGER", LUA_TNUMBER},
    {"FLOAT", LUA_TNUMBER},            {"STRING", LUA_TSTRING},         {"FUNCTION", LUA_TFUNCTION},
    {"APINODE", LUA_TUSERDATA},        {"APINODEGRAPH", LUA_TUSERDATA}, {"APIITEM", LUA_TUSERDATA},
    {"COMPONENT", LUA_TUSERDATA},      {"IMAGE", LUA_TUSERDATA},        {"POINTER", LUA_TLIGHTUSERDATA},
};

const TypeRow& rowOf(int32_t type)
{
    return typeRows[isValidType(type) ? type : 0];
}

// The value an array answers for an index past its end: the default of its type.
const LuaValue& defaultValueOf(LuaValue::Type type)
{
    static const std::array<LuaValue, 12> defaults = {
        LuaValue(false),
        LuaValue(LuaValue::BOOLEAN),
        LuaValue(LuaValue::INTEGER),
        LuaValue(LuaValue::FLOAT),
        LuaValue(LuaValue::STRING),
        LuaValue(LuaValue::FUNCTION),
        LuaValue(LuaValue::APINODE),
        LuaValue(LuaValue::APINODEGRAPH),
        LuaValue(LuaValue::APIITEM),
        LuaValue(LuaValue::COMPONENT),
        LuaValue(LuaValue::IMAGE),
        LuaValue(LuaValue::POINTER),
    };
    return defaults[isValidType(type) ? size_t(type) : 0];
}

template <typename... Args>
std::string formatText(const char* format, Args... args)
{
    char buffer[textCapacity];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

} // namespace

LuaValue::LuaValue(Type type) : valueType(type), value(false)
{
    switch (type)
    {
    case BOOLEAN: value = false; break;
    case INTEGER: value = int32_t(0); break;
    case FLOAT: value = 0.0f; break;
    case STRING: value = std::string(); break;
    case FUNCTION: value = LuaFunctionRef(); break;
    case APINODE: value = static_cast<Zizuza::ApiNode*>(nullptr); break;
    case APINODEGRAPH: value = static_cast<Zizuza::ApiNodeGraph*>(nullptr); break;
    case APIITEM: value = static_cast<Zizuza::ApiItem*>(nullptr); break;
    case COMPONENT: value = static_cast<LuaComponent*>(nullptr); break;
    case IMAGE: value = RefPtr<ImageBuffer>(); break;
    case POINTER: break;
    default: reportError("Invalid type %d", int(type)); break;
    }
}

LuaValue::LuaValue(bool flag) : valueType(BOOLEAN), value(flag) {}
LuaValue::LuaValue(int32_t number) : valueType(INTEGER), value(number) {}
LuaValue::LuaValue(uint32_t number) : valueType(INTEGER), value(int32_t(number)) {}
LuaValue::LuaValue(float number) : valueType(FLOAT), value(number) {}
LuaValue::LuaValue(const char* text) : valueType(STRING), value(std::string(text != nullptr ? text : "")) {}
LuaValue::LuaValue(const std::string& text) : valueType(STRING), value(text) {}
LuaValue::LuaValue(LuaFunctionRef function) : valueType(FUNCTION), value(function) {}
LuaValue::LuaValue(Zizuza::ApiNode* node) : valueType(APINODE), value(node) {}
LuaValue::LuaValue(Zizuza::ApiNodeGraph* graph) : valueType(APINODEGRAPH), value(graph) {}
LuaValue::LuaValue(Zizuza::ApiItem* item) : valueType(APIITEM), value(item) {}
LuaValue::LuaValue(LuaComponent* component) : valueType(COMPONENT), value(component) {}
LuaValue::LuaValue(const RefPtr<ImageBuffer>& image) : valueType(IMAGE), value(image) {}
LuaValue::LuaValue(const void* address) : valueType(POINTER), value(false), pointer(const_cast<void*>(address)) {}

int LuaValue::luaType(Type type)
{
    return rowOf(type).luaType;
}

const char* LuaValue::typeName(Type type)
{
    return rowOf(type).name;
}

void LuaValue::checkType(Type expected) const
{
    if (valueType != expected)
        reportError("Object type (%s) != Given type (%s)", typeName(valueType), typeName(expected));
}

template <typename T>
const T* LuaValue::contentIf(Type expected) const
{
    checkType(expected);
    return valueType == expected ? std::get_if<T>(&value) : nullptr;
}

bool LuaValue::getBool() const
{
    const bool* content = contentIf<bool>(BOOLEAN);
    return content != nullptr && *content;
}

int32_t LuaValue::getInt() const
{
    const int32_t* content = contentIf<int32_t>(INTEGER);
    return content != nullptr ? *content : 0;
}

float LuaValue::getFloat() const
{
    const float* content = contentIf<float>(FLOAT);
    return content != nullptr ? *content : 0.0f;
}

const char* LuaValue::getString() const
{
    const std::string* content = contentIf<std::string>(STRING);
    return content != nullptr ? content->c_str() : "";
}

int32_t LuaValue::getFunction() const
{
    const LuaFunctionRef* content = contentIf<LuaFunctionRef>(FUNCTION);
    return content != nullptr ? content->ref : LuaFunctionRef::none;
}

Zizuza::ApiNode* LuaValue::getNode() const
{
    Zizuza::ApiNode* const* content = contentIf<Zizuza::ApiNode*>(APINODE);
    return content != nullptr ? *content : nullptr;
}

Zizuza::ApiNodeGraph* LuaValue::getNodeGraph() const
{
    Zizuza::ApiNodeGraph* const* content = contentIf<Zizuza::ApiNodeGraph*>(APINODEGRAPH);
    return content != nullptr ? *content : nullptr;
}

Zizuza::ApiItem* LuaValue::getItem() const
{
    Zizuza::ApiItem* const* content = contentIf<Zizuza::ApiItem*>(APIITEM);
    return content != nullptr ? *content : nullptr;
}

LuaComponent* LuaValue::getComponent() const
{
    LuaComponent* const* content = contentIf<LuaComponent*>(COMPONENT);
    return content != nullptr ? *content : nullptr;
}

RefPtr<ImageBuffer> LuaValue::getImage() const
{
    const RefPtr<ImageBuffer>* content = contentIf<RefPtr<ImageBuffer>>(IMAGE);
    return content != nullptr ? *content : RefPtr<ImageBuffer>();
}

std::string LuaValue::toString() const
{
    const auto address = [this](auto alternative) -> const void* {
        const auto* content = std::get_if<decltype(alternative)>(&value);
        return content != nullptr ? static_cast<const void*>(*content) : nullptr;
    };
    switch (valueType)
    {
    case BOOLEAN: return getBool() ? "true" : "false";
    case INTEGER: return formatText("%d", int(getInt()));
    case FLOAT: return formatText("%f", double(getFloat()));
    case STRING: return formatText("\"%s\"", getString());
    case FUNCTION: return "lua-function";
    case APINODE: return formatText("%p", address(static_cast<Zizuza::ApiNode*>(nullptr)));
    case APINODEGRAPH: return formatText("%p", address(static_cast<Zizuza::ApiNodeGraph*>(nullptr)));
    case APIITEM: return formatText("%p", address(static_cast<Zizuza::ApiItem*>(nullptr)));
    case COMPONENT: return formatText("%p", address(static_cast<LuaComponent*>(nullptr)));
    case IMAGE: return formatText("%p", static_cast<const void*>(getImage().get()));
    case POINTER: return formatText("%p", pointer);
    }
    reportError("Invalid type %d\n", int(valueType));
    return std::string();
}

LuaValueArray::LuaValueArray(size_t count, LuaValue::Type type) : elementType(type)
{
    if (!isValidType(type))
        reportError("Invalid type %d", int(type));
    values.assign(count, LuaValue(type));
}

LuaValueArray::LuaValueArray(const Zizuza::ApiItemArray& items) : elementType(LuaValue::APIITEM)
{
    values.reserve(items.size());
    for (size_t index = 0; index < items.size(); ++index)
        values.emplace_back(items.get(index));
}

LuaValueArray::LuaValueArray(const Zizuza::ApiNodeArray& nodes) : elementType(LuaValue::APINODE)
{
    values.reserve(nodes.size());
    for (size_t index = 0; index < nodes.size(); ++index)
        values.emplace_back(nodes.get(index));
}

LuaValueArray::LuaValueArray(const int32_t* numbers, size_t count) : elementType(LuaValue::INTEGER)
{
    values.reserve(count);
    for (size_t index = 0; index < count; ++index)
        values.emplace_back(numbers[index]);
}

LuaValueArray::LuaValueArray(const std::vector<std::string>& texts) : elementType(LuaValue::STRING)
{
    values.assign(texts.begin(), texts.end());
}

namespace {

template <typename T>
LuaValueArray arrayOf(const T* numbers, size_t count, LuaValue::Type type)
{
    LuaValueArray array(count, type);
    for (size_t index = 0; index < count; ++index)
        array.set(index, LuaValue(numbers[index]));
    return array;
}

} // namespace

LuaValueArray LuaValueArray::fromInt2(const int32_t* numbers) { return arrayOf(numbers, 2, LuaValue::INTEGER); }
LuaValueArray LuaValueArray::fromInt4(const int32_t* numbers) { return arrayOf(numbers, 4, LuaValue::INTEGER); }
LuaValueArray LuaValueArray::fromUInt2(const uint32_t* numbers) { return arrayOf(numbers, 2, LuaValue::INTEGER); }
LuaValueArray LuaValueArray::fromFloat2(const float* numbers) { return arrayOf(numbers, 2, LuaValue::FLOAT); }
LuaValueArray LuaValueArray::fromFloat4(const float* numbers) { return arrayOf(numbers, 4, LuaValue::FLOAT); }

const LuaValue& LuaValueArray::at(size_t index) const
{
    if (index < values.size())
        return values[index];
    reportError("Index %lu not in [%lu,%lu)", static_cast<unsigned long>(index), 0ul,
                static_cast<unsigned long>(values.size()));
    return defaultValueOf(elementType);
}

void LuaValueArray::set(size_t index, const LuaValue& value)
{
    if (index >= values.size())
    {
        reportError("Index %lu not in [%lu,%lu)", static_cast<unsigned long>(index), 0ul,
                    static_cast<unsigned long>(values.size()));
        return;
    }
    if (value.type() != elementType)
        reportError("Expected value of type %s but got type %s instead", LuaValue::typeName(elementType),
                    LuaValue::typeName(value.type()));
    values[index] = value;
}

std::string LuaValueArray::toString() const
{
    std::string text = "{ ";
    for (const LuaValue& value : values)
        text += value.toString() + ", ";
    return text + "}";
}

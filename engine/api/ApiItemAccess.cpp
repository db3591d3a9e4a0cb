#include "api/ApiItemAccess.h"

#include <cstdio>
#include <cstddef>

#include "nodes/AttributeLayout.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NullObjects.h"

namespace apiItemAccess
{
namespace
{
template <size_t Size>
struct ValueText
{
    char text[Size + 1];
};

template <size_t Size, typename... Values>
std::string formatted(const char* format, Values... values)
{
    ValueText<Size> buffer;
    std::snprintf(buffer.text, sizeof buffer.text, format, values...);
    return buffer.text;
}
} // namespace

using Zizuza::Matrix;
using Zizuza::Vec2;
using Zizuza::Vec3;
using Zizuza::Vec4;

std::string valueText(bool value)
{
    return value ? "TRUE" : "FALSE";
}

std::string valueText(int value) { return formatted<24>("%d", value); }
std::string valueText(const Vec2<int>& v) { return formatted<49>("(%d, %d)", v.x, v.y); }
std::string valueText(const Vec3<int>& v) { return formatted<74>("(%d, %d, %d)", v.x, v.y, v.z); }
std::string valueText(const Vec4<int>& v) { return formatted<99>("(%d, %d, %d, %d)", v.x, v.y, v.z, v.w); }
std::string valueText(float value) { return formatted<24>("%f", double(value)); }
std::string valueText(const Vec2<float>& v) { return formatted<49>("(%f, %f)", double(v.x), double(v.y)); }
std::string valueText(const Vec3<float>& v)
{
    return formatted<74>("(%f, %f, %f)", double(v.x), double(v.y), double(v.z));
}
std::string valueText(const Vec4<float>& v)
{
    return formatted<99>("(%f, %f, %f, %f)", double(v.x), double(v.y), double(v.z), double(v.w));
}
std::string valueText(const Matrix<float>& m)
{
    const Vec4<float>* r = m.m;
    return formatted<511>("((%f, %f, %f, %f)  (%f, %f, %f, %f)  (%f, %f, %f, %f)", double(r[0].x), double(r[0].y),
                          double(r[0].z), double(r[0].w), double(r[1].x), double(r[1].y), double(r[1].z),
                          double(r[1].w), double(r[2].x), double(r[2].y), double(r[2].z), double(r[2].w));
}
std::string valueText(const char* text)
{
    return formatted<1023>("'%s'", text ? text : "(null)");
}

NodeItem& itemOf(const Zizuza::ApiItem* handle)
{
    if (handle == nullptr)
        return nullItem();
    return *itemPointer(handle);
}

std::string describeHandle(const Zizuza::ApiItem* handle)
{
    return describeItem(handle ? itemPointer(handle) : nullptr);
}

AttributeValue* find(NodeItem& item, ById address)
{
    return item.attributes().find(address.id);
}

AttributeValue* find(NodeItem& item, ByName address)
{
    AttributeContainer& values = item.attributes();
    const uint32_t index = values.layout()->findIndexByName(address.name);
    return index == AttributeLayout::notFound ? nullptr : &values.at(index);
}

AttributeValue* find(NodeItem& item, ByIndex address)
{
    AttributeContainer& values = item.attributes();
    return address.index < values.count() ? &values.at(address.index) : nullptr;
}

const AttributeValue* find(const NodeItem& item, ById address)
{
    return item.attributes().find(address.id);
}

const AttributeValue* find(const NodeItem& item, ByName address)
{
    const AttributeContainer& values = item.attributes();
    const uint32_t index = values.layout()->findIndexByName(address.name);
    return index == AttributeLayout::notFound ? nullptr : &values.at(index);
}

const AttributeValue* find(const NodeItem& item, ByIndex address)
{
    const AttributeContainer& values = item.attributes();
    return address.index < values.count() ? &values.at(address.index) : nullptr;
}

namespace
{
void reportMissing(ById address)
{
    reportInvalidAttributeId(address.id);
}
void reportMissing(ByName address)
{
    reportInvalidAttributeName(address.name);
}
void reportMissing(ByIndex address)
{
    reportInvalidAttributeIndex(address.index);
}

template <typename Address>
const AttributeValue& foundOrNull(const NodeItem& item, Address address)
{
    if (const AttributeValue* value = find(item, address))
        return *value;
    reportMissing(address);
    return nullAttributeValue();
}
} // namespace

const AttributeValue& lookupOrNull(const NodeItem& item, ById address)
{
    return foundOrNull(item, address);
}

const AttributeValue& lookupOrNull(const NodeItem& item, ByName address)
{
    return foundOrNull(item, address);
}

const AttributeValue& lookupOrNull(const NodeItem& item, ByIndex address)
{
    return foundOrNull(item, address);
}

uint32_t lookupIndex(const NodeItem& item, ById address)
{
    const uint32_t index = item.attributes().layout()->findIndex(address.id);
    if (index == AttributeLayout::notFound)
        reportInvalidAttributeId(address.id);
    return index;
}

uint32_t lookupIndex(const NodeItem& item, ByName address)
{
    const uint32_t index = item.attributes().layout()->findIndexByName(address.name);
    if (index == AttributeLayout::notFound)
        reportInvalidAttributeName(address.name);
    return index;
}

uint32_t lookupIndex(const NodeItem& item, ByIndex address)
{
    if (address.index < item.attributes().count())
        return address.index;
    reportInvalidAttributeIndex(address.index);
    return AttributeLayout::notFound;
}

AttributeValue* lookup(NodeItem& item, ById address)
{
    AttributeValue* value = find(item, address);
    if (value == nullptr)
        reportInvalidAttributeId(address.id);
    return value;
}

AttributeValue* lookup(NodeItem& item, ByName address)
{
    AttributeValue* value = find(item, address);
    if (value == nullptr)
        reportInvalidAttributeName(address.name);
    return value;
}

AttributeValue* lookup(NodeItem& item, ByIndex address)
{
    AttributeValue* value = find(item, address);
    if (value == nullptr)
        reportInvalidAttributeIndex(address.index);
    return value;
}

std::string addressText(ById address)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s (%d)", IdNameRegistry::instance().attributeIdName(address.id),
                  int(address.id));
    return text;
}

std::string addressText(ByName address)
{
    return std::string("'") + (address.name ? address.name : "(null)") + "'";
}

std::string addressText(ByIndex address)
{
    return "[" + std::to_string(address.index) + "]";
}
} // namespace apiItemAccess

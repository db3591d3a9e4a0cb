#include "api/ApiItemAccess.h"

#include <cstdio>

#include "nodes/AttributeLayout.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NullObjects.h"

namespace apiItemAccess
{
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

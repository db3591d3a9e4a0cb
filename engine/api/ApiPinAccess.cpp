#include "api/ApiPinAccess.h"

#include <algorithm>
#include <cstdio>

#include "nodes/IdNameRegistry.h"
#include "nodes/NullObjects.h"

namespace apiPinAccess
{
Node& nodeOf(const Zizuza::ApiNode* handle)
{
    if (handle == nullptr)
        return nullNode();
    return asNode(apiItemAccess::itemPointer(handle));
}

Zizuza::ApiNode* toHandle(Node* node)
{
    return reinterpret_cast<Zizuza::ApiNode*>(static_cast<NodeItem*>(node));
}

Zizuza::ApiItem* toHandle(NodeItem* item)
{
    return reinterpret_cast<Zizuza::ApiItem*>(item);
}

Zizuza::ApiNodeGraph* toHandle(NodeGraph* graph)
{
    return reinterpret_cast<Zizuza::ApiNodeGraph*>(static_cast<NodeItem*>(graph));
}

Node* sourceNode(const Zizuza::ApiNode* handle)
{
    return handle == nullptr ? nullptr : &asNode(apiItemAccess::itemPointer(handle));
}

bool isNullPin(const NodePin& pin)
{
    return &pin == &NullNodePin::instance();
}

NodePin* findPin(Node& node, PinById address)
{
    return node.findPin(address.id);
}

NodePin* findPin(Node& node, PinByName address)
{
    return node.pinByName(address.name);
}

NodePin* findPin(Node& node, PinByIndex address)
{
    return address.index < node.pinCount() ? node.pinByIndex(address.index) : nullptr;
}

NodePin& resolvePin(Node& node, PinById address)
{
    return node.pin(address.id);
}

NodePin& resolvePin(Node& node, PinByName address)
{
    return node.pinNamed(address.name);
}

NodePin& resolvePin(Node& node, PinByIndex address)
{
    return node.pinAt(address.index);
}

std::string pinAddressText(PinById address)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s (%d)", IdNameRegistry::instance().pinIdName(address.id), int(address.id));
    return text;
}

std::string pinAddressText(PinByName address)
{
    return std::string("'") + (address.name ? address.name : "(null)") + "'";
}

std::string pinAddressText(PinByIndex address)
{
    return "[" + std::to_string(address.index) + "]";
}

uint32_t indexOf(const Node& node, const NodePin& pin)
{
    const NodePinArray& statics = node.staticPinArray();
    for (uint32_t i = 0; i < statics.count(); ++i)
        if (&statics[i] == &pin)
            return i;
    const std::vector<NodePin*>& dynamic = node.dynamicPinList();
    const auto at = std::find(dynamic.begin(), dynamic.end(), &pin);
    return at == dynamic.end() ? 0 : statics.count() + uint32_t(at - dynamic.begin());
}
} // namespace apiPinAccess

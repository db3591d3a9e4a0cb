#pragma once
// How the exported item interface reaches the node system: the item behind a handle (the null
// item for a null handle), the three ways of addressing an attribute with their quiet finds,
// reporting lookups and log texts, and the optional lines of the log flag apiNodeSystem.

#include <cstdint>
#include <string>

#include "api/zizuza.h"
#include "base/Log.h"
#include "base/LogFlags.h"
#include "nodes/AttributeContainer.h"
#include "nodes/NodeItem.h"

namespace apiItemAccess
{
// A handle is the item itself seen through the exported class.
inline NodeItem* itemPointer(const Zizuza::ApiItem* handle)
{
    return reinterpret_cast<NodeItem*>(const_cast<Zizuza::ApiItem*>(handle));
}

// The item behind the handle; the null item, after its line, for a null handle.
NodeItem& itemOf(const Zizuza::ApiItem* handle);

// The log text of the item as the handle names it ("NULL item" for a null handle).
std::string describeHandle(const Zizuza::ApiItem* handle);

inline bool loggingWrites()
{
    return LogFlags::apiNodeSystem != 0;
}

struct ById
{
    AttributeId id;
};

struct ByName
{
    const char* name;
};

struct ByIndex
{
    uint32_t index;
};

// The attribute without any line; null when the item lacks it.
AttributeValue* find(NodeItem& item, ById address);
AttributeValue* find(NodeItem& item, ByName address);
AttributeValue* find(NodeItem& item, ByIndex address);
// The attribute's index, or AttributeLayout::notFound after the node system's line.
uint32_t lookupIndex(const NodeItem& item, ById address);
uint32_t lookupIndex(const NodeItem& item, ByName address);
uint32_t lookupIndex(const NodeItem& item, ByIndex address);
// The attribute, or null after the node system's line for the addressing.
AttributeValue* lookup(NodeItem& item, ById address);
AttributeValue* lookup(NodeItem& item, ByName address);
AttributeValue* lookup(NodeItem& item, ByIndex address);
// Reads: an item answers an attribute it holds no value of its own for with the default, so
// reads go through these and give it none.
const AttributeValue* find(const NodeItem& item, ById address);
const AttributeValue* find(const NodeItem& item, ByName address);
const AttributeValue* find(const NodeItem& item, ByIndex address);
// The attribute, or the null attribute after the node system's line.
const AttributeValue& lookupOrNull(const NodeItem& item, ById address);
const AttributeValue& lookupOrNull(const NodeItem& item, ByName address);
const AttributeValue& lookupOrNull(const NodeItem& item, ByIndex address);
inline AttributeValue& lookupOrNull(NodeItem& item, ById address)
{
    AttributeValue* value = lookup(item, address);
    return value ? *value : nullAttributeValue();
}
inline AttributeValue& lookupOrNull(NodeItem& item, ByName address)
{
    AttributeValue* value = lookup(item, address);
    return value ? *value : nullAttributeValue();
}
inline AttributeValue& lookupOrNull(NodeItem& item, ByIndex address)
{
    AttributeValue* value = lookup(item, address);
    return value ? *value : nullAttributeValue();
}

// How log lines name the attribute: "A_VALUE (185)", "'value'" or "[3]".
std::string addressText(ById address);
std::string addressText(ByName address);
std::string addressText(ByIndex address);

// The value texts of the write lines, cut to the lengths the lines allow.
std::string valueText(bool value);
std::string valueText(int value);
std::string valueText(const Zizuza::Vec2<int>& v);
std::string valueText(const Zizuza::Vec3<int>& v);
std::string valueText(const Zizuza::Vec4<int>& v);
std::string valueText(float value);
std::string valueText(const Zizuza::Vec2<float>& v);
std::string valueText(const Zizuza::Vec3<float>& v);
std::string valueText(const Zizuza::Vec4<float>& v);
std::string valueText(const Zizuza::Matrix<float>& m);
std::string valueText(const char* text);

// With the log flag on: the "doesn't have an attribute" line when the item lacks it.
template <typename Address>
void checkPresence(const Zizuza::ApiItem* handle, Address address)
{
    if (!loggingWrites())
        return;
    if (find(itemOf(handle), address) == nullptr)
        Log::error("%s doesn't have an attribute %s", describeHandle(handle).c_str(), addressText(address).c_str());
}


// With the log flag on: "<what> <address> of <item><tail>" as an information line.
template <typename Address>
void logWrite(const Zizuza::ApiItem* handle, const char* what, Address address, const std::string& tail)
{
    Log::prefixed(LogFlags::apiNodeSystemPrefix, "%s %s of %s%s", what, addressText(address).c_str(),
                  describeHandle(handle).c_str(), tail.c_str());
}
} // namespace apiItemAccess

// With the log flag on: an information line of the interface's write operations. A macro, so
// that the item texts of the line are not even made while the flag is off (describing an item
// can itself write a line).
#define ZIZUZA_API_WRITE_LINE(...)                                                                     \
    do                                                                                                 \
    {                                                                                                  \
        if (apiItemAccess::loggingWrites())                                                            \
            Log::prefixed(LogFlags::apiNodeSystemPrefix, __VA_ARGS__);                                 \
    } while (false)

#pragma once
// The one place that knows the names of the node system's enumerations: enumerator names for
// all six, and for attribute and pin ids the readable name under which scene files and clients
// address them. Filled once on first use, read-only and lock-free afterwards.

#include "nodes/AttributeIds.h"
#include "nodes/NodeTypes.h"
#include "nodes/PinIds.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class NodeItem;

class IdNameRegistry
{
public:
    // The enumerator name and the readable name of one attribute or pin id.
    struct AttributeIdEntry
    {
        const char* idName;
        const char* name;
    };

    // The registry's hash maps, opaque so that users of the lookups do not compile them.
    struct Maps;

    // The registration data: constant tables, readable while the library's other static objects
    // are still being built, before the registry itself exists.
    struct TypeName
    {
        int32_t value;
        const char* idName;
    };
    struct IdName
    {
        int32_t value;
        const char* idName;
        const char* name;
    };
    template <typename Entry>
    struct Table
    {
        const Entry* first;
        size_t count;

        const Entry* begin() const { return first; }
        const Entry* end() const { return first + count; }
        size_t size() const { return count; }
    };
    static Table<TypeName> attributeTypeTable();
    static Table<TypeName> pinTypeTable();
    static Table<TypeName> graphTypeTable();
    static Table<TypeName> nodeTypeTable();
    static Table<IdName> attributeIdTable();
    static Table<IdName> pinIdTable();

    static const IdNameRegistry& instance();
    ~IdNameRegistry();

    // Every name returned is static text and never null; an unknown value or name is reported
    // as an error and gives the empty text or 0.
    const char* attributeTypeName(AttributeType type) const;
    const char* pinTypeName(NodePinType type) const;
    const char* graphTypeName(NodeGraphType type) const;
    const char* nodeTypeName(NodeType type) const;

    const char* attributeName(AttributeId id) const;
    const char* attributeIdName(AttributeId id) const;
    AttributeId attributeId(const char* name) const;
    const char* attributeIdName(const char* name) const;

    const char* pinName(PinId id) const;
    const char* pinIdName(PinId id) const;
    PinId pinId(const char* name) const;
    const char* pinIdName(const char* name) const;

    // The enumerator name of a node's node type or of a graph's graph type; a null item is
    // reported and named as the null node.
    const char* itemTypeName(const NodeItem* item) const;

private:
    friend class IdNameRegistryTestAccess;

    // Empty when told so, which lets tests check the registration rules on a registry of their own.
    explicit IdNameRegistry(bool registerAll = true);

    void addAttributeType(const char* idName, int32_t value);
    void addPinType(const char* idName, int32_t value);
    void addGraphType(const char* idName, int32_t value);
    void addNodeType(const char* idName, int32_t value);
    void addAttributeId(const char* idName, int32_t value, const char* name);
    void addPinId(const char* idName, int32_t value, const char* name);

    std::unique_ptr<Maps> myMaps;
};

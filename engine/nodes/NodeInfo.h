#pragma once
// The static records that describe node types and graph types. Each is a static object of the
// unit that declares the type and registers itself with the node type registry while the
// library loads (unless it has no factory: such types are built in code).

#include <cstdint>
#include <string>

#include "base/ApiRecords.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/NodePinInfoSet.h"
#include "nodes/NodeTypes.h"

class Node;
class NodeGraph;
class NodeInfo;
class NodeGraphInfo;
class NodeItemOwner;

// Constructs the node class of a type; the extra flag is passed through unchanged.
using NodeFactory = Node* (*)(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool extra,
                              bool configurePins, Zizuza::Vec2<float> position);
using NodeGraphFactory = NodeGraph* (*)(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name,
                                        bool extra, Zizuza::Vec2<float> position);

class NodeInfo
{
public:
    // Flag bits of the constructor.
    enum Flags : uint32_t
    {
        INPUT_LINKER = 1,
        OUTPUT_LINKER = 2,
        INIT_WITH_PIN_DEFAULTS = 4,
        EVALUATES_PINS = 8,
        INTERNAL = 16
    };

    NodeType type;
    // Pins of this type accept the node.
    NodePinType outType;
    bool isLinker;
    bool isOutputLinker;
    // A node created inside a pin takes that pin's default value.
    bool initWithPinDefaults;
    // The node is evaluated again when an item connected to one of its pins changes.
    bool evaluatesPins;
    // Used by the engine itself, not creatable by callers.
    bool isInternal;
    // "|Category|Sub-category|Item"; a path without "|" keeps the type out of the menus.
    const char* categoryPath;
    const char* defaultName;
    uint32_t attributeCount;
    uint32_t pinCount;
    int32_t iconId;
    uint32_t colour; // ARGB of the output pin type
    NodeFactory factory;
    AttributeInfoSet attributeInfos;
    NodePinInfoSet pinInfos;

    NodeInfo(NodeType type, NodePinType outType, const char* categoryPath, const char* defaultName, int32_t iconId,
             uint32_t flags, NodeFactory factory, const NodePinInfo* pins, uint32_t pinCount,
             const AttributeInfo* attributes, uint32_t attributeCount);
    NodeInfo(const NodeInfo&) = delete;
    NodeInfo& operator=(const NodeInfo&) = delete;
};

class NodeGraphInfo
{
public:
    enum Flags : uint32_t
    {
        NOT_INSPECTABLE = 1,
        INTERNAL = 2
    };

    NodeGraphType type;
    // The pin type the graph can feed; PT_UNKNOWN for graphs that feed no pin.
    NodePinType outType;
    const char* categoryPath;
    const char* defaultName;
    bool isInspectable;
    bool isInternal;
    uint32_t attributeCount;
    int32_t iconId;
    uint32_t colour;
    NodeGraphFactory factory;
    AttributeInfoSet attributeInfos;

    NodeGraphInfo(NodeGraphType type, NodePinType outType, const char* categoryPath, const char* defaultName,
                  int32_t iconId, uint32_t flags, NodeGraphFactory factory, const AttributeInfo* attributes,
                  uint32_t attributeCount);
    NodeGraphInfo(const NodeGraphInfo&) = delete;
    NodeGraphInfo& operator=(const NodeGraphInfo&) = delete;
};

#pragma once
// Reads scene and macro documents of the format's first generation, already parsed by the scene
// reader, into today's node model: legacy node types, pins and values are mapped to current
// ones, the oldest files get their roughness and glossy index corrections, and the project form
// moves the old material preview set-up into the project settings graph.
//
// Every walk is bounded: nesting by the parser's depth limit, copies that follow connections by
// the items on the way to the current one, so cyclic connections in a file end the walk. A
// source that several inputs share is copied once for each; since shared sources in a chain
// multiply the copies, one import makes at most maxRepeatedPinCopies copies of sources it has
// copied before.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "nodes/NodeItemOwner.h"
#include "nodes/NodeTypes.h"
#include "nodes/PinIds.h"

namespace tinyxml2
{
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

class Node;
class NodeGraph;
class NodeItem;
class NodeItemOwner;
class NodePin;
class RootNodeGraph;
class RvsReader;

class LegacySceneImporter
{
public:
    static constexpr uint32_t warnedFailedNodes = 1;
    static constexpr uint32_t warnedPinCopies = 2;
    // Far beyond the sharing in the pin graphs of any scene; a file whose shared sources
    // multiply past it imports with the rest left out and a warning.
    static constexpr uint32_t maxRepeatedPinCopies = 10000;

    explicit LegacySceneImporter(RvsReader& reader) : reader(reader) {}

    bool import(const tinyxml2::XMLDocument& document, RootNodeGraph& graph, std::string& errorText);
    bool importWithSettings(const tinyxml2::XMLDocument& document, RootNodeGraph& sceneGraph,
                            RootNodeGraph& settingsGraph, std::string& errorText);
    uint32_t warnings() const { return warningBits; }
    int legacyVersion() const { return version; }
    const std::string& lastError() const { return lastErrorText; }

    // The legacy name tables; 0 for anything they do not list.
    static NodePinType legacyPinType(const std::string& name);
    static NodeType legacyNodeType(const std::string& name);
    static NodePinType legacyLinkerPinType(uint32_t code);
    static PinId legacyPinId(NodeType type, uint32_t legacyIndex);
    static NodePinType legacyDynamicPinType(NodeType type, uint32_t legacyIndex);

private:
    RvsReader& reader;
    int version = 0;
    std::string lastErrorText;
    uint32_t warningBits = 0;
    uint32_t repeatedPinCopies = 0;
    std::set<Node*> roughnessNodes;

    bool loadGraph(const tinyxml2::XMLElement& graphElement, NodeGraph& graph, std::vector<Node*>* inputLinkers,
                   uint32_t rootId, NodeItem** rootItem);
    bool loadNode(const tinyxml2::XMLElement& nodeElement, NodeItemOwner& owner, NodeItem*& item, uint32_t& id);
    // The item a legacy type name stands for, or null; mismatch tells that the owning pin refused
    // the node's type (already reported).
    NodeItem* createItem(const tinyxml2::XMLElement* firstOther, NodeItemOwner& owner, const std::string& typeName,
                         const std::string& name, Vec2f position, bool& mismatch);
    void loadPin(const tinyxml2::XMLElement& pinElement, Node& node);
    // One copy of a pin graph into a pin: the items on the way to the current one, and the items
    // it has copied so far.
    struct PinCopy
    {
        std::set<const NodeItem*> onTheWay;
        std::set<const NodeItem*> copied;
    };
    void copyIntoPin(NodeItem& item, NodePin& pin, PinCopy& progress);
    void convertRoughness();
    bool failNode(const std::string& text);
};

#pragma once
// Whatever owns node items: a graph owns its members, a pin the one internal item it may hold.
// Items are created, copied, replaced and destroyed only through their owner.

#include <map>
#include <string>

#include "base/ApiRecords.h"
#include "nodes/NodeTypes.h"

class Node;
class NodeGraph;
class NodeItem;

using Vec2f = Zizuza::Vec2<float>;
// Source items to their copies, filled by copies that are given one.
using ItemCopyMap = std::map<const NodeItem*, NodeItem*>;

// 0 and 1 evaluate nothing; 2 evaluates what the edit changed; 3 also the owning graph or
// node; 4 also ends the edit with the flush (ChangeManager::update).
using EvaluationMode = int;

class NodeItemOwner
{
public:
    const bool isPin;

    explicit NodeItemOwner(bool ownerIsPin) : isPin(ownerIsPin) {}
    NodeItemOwner(const NodeItemOwner&) = delete;
    NodeItemOwner& operator=(const NodeItemOwner&) = delete;

    virtual Node* createNode(NodeType type, EvaluationMode mode, const std::string& name, bool extra,
                             bool configurePins, Vec2f position) = 0;
    virtual NodeGraph* createGraph(NodeGraphType type, EvaluationMode mode, const std::string& name, bool extra,
                                   Vec2f position) = 0;
    virtual NodeItem* copyItem(const NodeItem* item, EvaluationMode mode, ItemCopyMap* copyMap, bool extra) = 0;
    virtual bool acceptsItem(const NodeItem* item) const = 0;
    virtual void destroyItem(NodeItem* item, bool flush) = 0;
    // A graph reads the last flag as "copy values", a pin as "configure pins".
    virtual Node* replaceItemWithNode(NodeItem* item, NodeType type, bool flush, bool extra, bool fifthFlag) = 0;
    virtual NodeGraph* replaceItemWithGraph(NodeItem* item, NodeGraphType type, bool flush, bool extra) = 0;

protected:
    ~NodeItemOwner() = default;
};

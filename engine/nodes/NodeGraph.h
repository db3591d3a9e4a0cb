#pragma once
// A node item that owns other items: nodes and further graphs. Its input and output linker
// nodes, ordered by x position, are its inputs and outputs as seen from outside.

#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nodes/NodeBlockAllocator.h"
#include "nodes/NodeItem.h"

class NodeGraphInfo;

class NodeGraph : public NodeItem, public NodeItemOwner
{
public:
    static constexpr uint32_t notALinker = std::numeric_limits<uint32_t>::max();
    // Owned items, ordered by id; the value is a linker's index in its list. Its nodes (two an
    // object of a large scene) come from the node system's pool, at their own size.
    using ItemMap = std::map<NodeItem*, uint32_t, ItemIdLess, NodeBlockAllocator<std::pair<NodeItem* const, uint32_t>>>;
    using Levels = std::list<std::vector<NodeItem*>>;

    NodeGraph(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name, Vec2f position);
    // A graph without owner (root graphs, the null graph).
    NodeGraph(const NodeGraphInfo& info, const std::string& name, int32_t version);
    ~NodeGraph() override;

    uint32_t colour() const override;
    juce::Image icon() const override;
    void copyFrom(const NodeItem&) override {}
    virtual bool isInspectable() const;
    virtual bool isItemSaved(const NodeItem*) const { return true; }
    virtual void upgradeFromVersion(int32_t oldVersion, const AttributeContainer& oldAttributes);
    // Root graphs answer themselves.
    virtual RootNodeGraph* asRootGraph() { return nullptr; }
    // A copy of this graph and its contents (without connections between its items and the
    // outside) as an item of owner.
    NodeGraph* copyInto(NodeItemOwner* owner, EvaluationMode mode, ItemCopyMap* copyMap, bool extra) const;

    Node* createNode(NodeType type, EvaluationMode mode, const std::string& name, bool extra, bool configurePins,
                     Vec2f position) override;
    NodeGraph* createGraph(NodeGraphType type, EvaluationMode mode, const std::string& name, bool extra,
                           Vec2f position) override;
    NodeItem* copyItem(const NodeItem* item, EvaluationMode mode, ItemCopyMap* copyMap, bool extra) override;
    bool acceptsItem(const NodeItem*) const override { return true; }
    void destroyItem(NodeItem* item, bool flush) override;
    Node* replaceItemWithNode(NodeItem* item, NodeType type, bool flush, bool extra, bool copyValues) override;
    NodeGraph* replaceItemWithGraph(NodeItem* item, NodeGraphType type, bool flush, bool extra) override;

    const NodeGraphInfo& info() const { return *graphInfo; }
    NodeGraphType type() const;
    NodePinType outType() const;
    const ItemMap& ownedItems() const { return items; }
    const std::vector<Node*>& inputLinkers() const { return inputs; }
    const std::vector<Node*>& outputLinkers() const { return outputs; }

    // What the node inspector lists of the graph: 0 not yet decided, 1 its input linkers, 2 its
    // output linkers. Only the inspector reads or writes it; it lasts as long as the graph object
    // and is not saved.
    int inspectorViewMode = 0;

    void findNodes(NodeType type, std::vector<Node*>& out, bool recursive) const;
    Node* findFirstNode(NodeType type) const;
    NodeGraph* findFirstGraph(NodeGraphType type) const;
    Node* findFirstOutputNode(NodePinType type) const;
    void findItemsByName(const char* name, std::vector<NodeItem*>& out, bool recursive) const;
    // The item with everything upstream of it (sources owned by pins excluded).
    static void collectItemTree(const NodeItem* item, std::set<NodeItem*, ItemIdLess>& out);

    void clear(bool flush);
    void keepRequiredItems(std::map<NodeType, Node*>& nodes, std::map<NodeGraphType, NodeGraph*>& graphs);
    uint32_t insertLinker(Node* node);
    void removeLinker(Node* node);
    void updateLinkerOrder(Node* node);
    // Items met again while still in progress (the back edges of cycles) are added to
    // cycleItems when given; the walk reports the first cycle it meets.
    void evaluationLevels(Levels& out, std::vector<const NodeItem*>* cycleItems = nullptr) const;
    // The items of evaluationLevels one level after the other, in one list: a long chain
    // costs no list of one-item levels.
    void evaluationOrder(std::vector<NodeItem*>& out, std::vector<const NodeItem*>* cycleItems = nullptr) const;
    void evaluateItems(EvaluationMode mode, const std::map<NodeItem*, NodeItem*>* filter);
    void outputDistanceLevels(Levels& out) const;

protected:
    bool isClearing() const { return clearing; }
    // The copy of another graph's contents (without connections between them).
    void copyContentsFrom(const NodeGraph& source, EvaluationMode mode, ItemCopyMap* copyMap, bool extra);
    // Forgets every owned item without deleting it (the null graph at unload).
    void leakItems();

private:
    const NodeGraphInfo* graphInfo;
    ItemMap items;
    std::vector<Node*> inputs;
    std::vector<Node*> outputs;
    bool clearing = false;
    // The items each running clear round has yet to destroy, innermost last.
    std::vector<ItemMap*> pendingRounds;

    void adopt(NodeItem* item, uint32_t linkerIndex);
    // The clear's round that took the item out of its list already need not look for it there.
    void destroyOwned(NodeItem* item, bool flush, const ItemMap* takenFrom = nullptr);
    void destroyOwnedItemsOnce();
    // Every owned item, in rounds until none is left (or observers keep creating).
    void destroyAllOwned();
    std::vector<Node*>& linkerList(const Node& linker);
    void storeLinkerIndices(const std::vector<Node*>& list, size_t from);
};

// Graph types created by the registry for GT_STANDARD.
NodeGraph* createStandardNodeGraph(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name,
                                   bool extra, Vec2f position);

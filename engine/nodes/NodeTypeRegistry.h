#pragma once
// The registry of node and graph types: their infos by type, the creatable item kinds as a
// numbered list of creators arranged in a tree of menu categories, and which types can feed a
// pin of a given type. Filled while the library loads, read-only afterwards.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ApiRecords.h"
#include "nodes/NodeInfo.h"

class NodeItem;

using ItemCreatorCallback = NodeItem* (*)(NodeItem* toReplace, NodeItemOwner* owner, bool update,
                                          const std::string& name, bool extra, Zizuza::Vec2<float> position);

// One creatable item kind; exactly one of nodeInfo, graphInfo and callback is set.
struct ItemCreator
{
    std::string name; // the last element of the category path
    int32_t iconId = 0;
    NodePinType outType = PT_UNKNOWN;
    const NodeInfo* nodeInfo = nullptr;
    const NodeGraphInfo* graphInfo = nullptr;
    ItemCreatorCallback callback = nullptr;
};

struct ItemCategoryEntry
{
    int32_t iconId;
    uint32_t creatorIndex;
};

// A node of the menu tree; names are ordered byte-wise ("Z" before "a").
struct ItemCategory
{
    std::map<std::string, ItemCategoryEntry> items;
    std::map<std::string, ItemCategory> subCategories;
};

class NodeTypeRegistry
{
public:
    using CreatorMap = std::map<std::string, ItemCategoryEntry>;

    static NodeTypeRegistry& instance();

    // Registration, while the library loads.
    void registerNodeInfo(const NodeInfo& info);
    void registerGraphInfo(const NodeGraphInfo& info);
    void registerItemCreator(const char* categoryPath, NodePinType outType, int32_t iconId,
                             ItemCreatorCallback callback);

    const NodeInfo* nodeInfo(NodeType type) const
    {
        const auto found = nodeInfos.find(type);
        return found != nodeInfos.end() ? found->second : nullptr;
    }
    const NodeGraphInfo* graphInfo(NodeGraphType type) const
    {
        const auto found = graphInfos.find(type);
        return found != graphInfos.end() ? found->second : nullptr;
    }
    // The registered types that callers may create, appended in no defined order.
    void nodeTypes(std::vector<NodeType>& out) const;
    void graphTypes(std::vector<NodeGraphType>& out) const;
    bool isCreatableNode(NodeType type) const;
    bool isCreatableGraph(NodeGraphType type) const;
    // The name of the type's creator; empty when the type has none.
    const std::string& nodeCategoryPath(NodeType type) const;
    const std::string& graphCategoryPath(NodeGraphType type) const;
    const ItemCategory& rootCategory() const { return root; }
    const std::vector<ItemCreator>& creators() const { return creatorList; }
    // Item name to icon and creator index, in name order.
    const CreatorMap& creatorsForPinType(NodePinType type) const;
    // The node and graph types that can feed the pin type, in name order.
    void compatibleTypes(NodePinType type, std::vector<NodeGraphType>& graphTypesOut,
                         std::vector<NodeType>& nodeTypesOut) const;

    // Creation and replacement by creator index, as the menus identify their entries.
    NodeItem* create(uint32_t creatorIndex, bool update, NodeItemOwner* owner, const std::string& name, bool extra,
                     Zizuza::Vec2<float> position) const;
    NodeItem* replace(uint32_t creatorIndex, NodeItem* item, bool update, bool extra) const;

    void dumpToLog() const;
    void dumpToString(std::string& out) const;

private:
    NodeTypeRegistry() = default;
    friend class NodeTypeRegistryTestAccess;

    std::unordered_map<int32_t, const NodeInfo*> nodeInfos;
    std::unordered_map<int32_t, const NodeGraphInfo*> graphInfos;
    std::vector<ItemCreator> creatorList;
    std::unordered_map<int32_t, uint32_t> nodeCreatorIndices;
    std::unordered_map<int32_t, uint32_t> graphCreatorIndices;
    std::map<int32_t, CreatorMap> compatibility;
    ItemCategory root;

    void addCreator(ItemCreator creator, const char* categoryPath, bool isLinker);
    void dump(void (*emit)(const char* line, void* context), void* context) const;
};

// A static object of this kind registers a plain creation callback under a menu path.
struct ItemCreatorRegistration
{
    ItemCreatorRegistration(const char* categoryPath, NodePinType outType, int32_t iconId,
                            ItemCreatorCallback callback);
};

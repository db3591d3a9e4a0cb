// Creation and replacement of items by creator index, as the graph editor's and the inspector's
// menus identify their entries. Apart from the registry's tables because it needs the live
// item classes.
#include "nodes/NodeTypeRegistry.h"

#include "base/Log.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeItem.h"
#include "nodes/NodeItemOwner.h"

NodeItem* NodeTypeRegistry::create(uint32_t creatorIndex, bool update, NodeItemOwner* owner, const std::string& name,
                                   bool extra, Zizuza::Vec2<float> position) const
{
    if (owner == nullptr)
    {
        reportError("Can't create node item for null owner");
        return nullptr;
    }
    if (creatorIndex >= creatorList.size())
    {
        reportError("Unknown creator index %d", int(creatorIndex));
        return nullptr;
    }
    const ItemCreator& creator = creatorList[creatorIndex];
    const EvaluationMode mode = update ? 4 : 3;
    if (creator.nodeInfo != nullptr)
        return owner->createNode(creator.nodeInfo->type, mode, name, extra, true, position);
    if (creator.graphInfo != nullptr)
        return owner->createGraph(creator.graphInfo->type, mode, name, extra, position);
    return creator.callback(nullptr, owner, update, name, extra, position);
}

NodeItem* NodeTypeRegistry::replace(uint32_t creatorIndex, NodeItem* item, bool update, bool extra) const
{
    if (item == nullptr)
    {
        reportError("Can't replace null item");
        return nullptr;
    }
    if (creatorIndex >= creatorList.size())
    {
        reportError("Unknown creator index %d", int(creatorIndex));
        return nullptr;
    }
    const ItemCreator& creator = creatorList[creatorIndex];
    if (creator.nodeInfo != nullptr)
        return item->replaceWithNode(creator.nodeInfo->type, update, extra, true);
    if (creator.graphInfo != nullptr)
        return item->replaceWithGraph(creator.graphInfo->type, update, extra);
    return creator.callback(item, nullptr, update, item->name(), extra, item->position());
}

#include "ApiChecker.h"

#include <set>

#include "Logging.h"

namespace {

using Zizuza::ApiItem;
using Zizuza::ApiNode;
using Zizuza::ApiNodeGraph;

// The engine answers a null graph with its empty null graph, so the plug-in names the root graph
// itself.
const ApiNodeGraph* graphOrRoot(ApiNodeGraph* graph)
{
    return graph != nullptr ? graph : Zizuza::ApiProjectManager::rootNodeGraph();
}

template <typename Array, typename Handle>
bool contains(const Array& array, const Handle* handle)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (array.get(i) == handle)
            return true;
    return false;
}

// The graph's own items first, then the graphs inside: most items asked for (a light's graph,
// a mesh) sit in the root, and a walk into every graph before them would visit the project.
bool inGraph(const ApiNodeGraph& graph, const ApiItem* item)
{
    Zizuza::ApiItemArray items;
    graph.getOwnedItems(items);
    if (contains(items, item))
        return true;
    for (size_t i = 0; i < items.size(); ++i)
    {
        ApiItem* owned = items.get(i);
        if (owned != nullptr && owned->isGraph() && inGraph(*owned->toGraph(), item))
            return true;
    }
    return false;
}

// Connections can form a loop behind the plug-in's back: a node met again on the way down is
// a leaf, reported once per walk.
void collectMeshes(ApiNode* node, std::vector<ApiNode*>& meshes, std::set<const ApiNode*>& onTheWay, bool& loopReported)
{
    if (node == nullptr)
        return;
    if (!onTheWay.insert(node).second)
    {
        if (!loopReported)
            GePrintF("geometry inputs of %s feed themselves", node->name());
        loopReported = true;
        return;
    }
    switch (node->type())
    {
    case NT_GEO_MESH:
        meshes.push_back(node);
        break;
    case NT_GEO_SCATTER:
    case NT_OBJECTLAYER_MAP:
    case NT_GEO_PLACEMENT:
        collectMeshes(node->inputNode(P_GEOMETRY), meshes, onTheWay, loopReported);
        break;
    case NT_GEO_GROUP:
    {
        const int count = node->getInt(A_PIN_COUNT);
        for (int i = 0; i < count; ++i)
            collectMeshes(node->inputNodeIx(unsigned(i)), meshes, onTheWay, loopReported);
        break;
    }
    default:
        break;
    }
    onTheWay.erase(node);
}

} // namespace

void ApiChecker::collectApiNodes(String)
{
    due_ = true;
}

void ApiChecker::takeSnapshot() const
{
    if (!due_)
        return;
    due_ = false;
    if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
        root->getOwnedItems(items_);
    else
        items_.init(0);
    ids_.clear();
    for (size_t i = 0; i < items_.size(); ++i)
        ids_.push_back(items_.get(i) != nullptr ? items_.get(i)->itemId() : 0);
}

bool ApiChecker::isValid(ApiItem* item) const
{
    if (item == nullptr)
        return false;
    takeSnapshot();
    return contains(items_, item);
}

bool ApiChecker::holds(const ApiItem* item, int32_t id) const
{
    takeSnapshot();
    for (size_t i = 0; i < items_.size() && i < ids_.size(); ++i)
        if (items_.get(i) == item && ids_[i] == id)
            return item != nullptr;
    return false;
}

bool nodeIsValid(ApiNodeGraph* graph, ApiNode* node, NodeType type)
{
    if (node == nullptr)
        return false;
    const ApiNodeGraph* owner = graphOrRoot(graph);
    if (owner == nullptr)
        return false;
    Zizuza::ApiNodeArray nodes;
    owner->findNodes(type, nodes, false);
    return contains(nodes, node);
}

bool itemIsValid(ApiNodeGraph* graph, ApiItem* item)
{
    const ApiNodeGraph* owner = graphOrRoot(graph);
    return item != nullptr && owner != nullptr && inGraph(*owner, item);
}

bool itemIsValid(Zizuza::ApiItemArray& items, ApiItem* item)
{
    return contains(items, item);
}

ApiNode* findNode(Zizuza::ApiRootNodeGraph* graph, NodeType type)
{
    if (graph == nullptr)
        return nullptr;
    Zizuza::ApiNodeArray nodes;
    graph->findNodes(type, nodes, false);
    return nodes.get(0);
}

void collectZizuzaMeshes(ApiNode* node, std::vector<ApiNode*>& meshes)
{
    std::set<const ApiNode*> onTheWay;
    bool loopReported = false;
    collectMeshes(node, meshes, onTheWay, loopReported);
}

/*
 * Keeps the record that ties one host material to its engine nodes, so that a later check can take
 * nodes over instead of making them again. A check has a fixed order: prepareCheck moves the
 * record from nodes to prevNodes, the typed findZizuza claims old nodes there, addNode records
 * those in use, and endCheck destroys the ones neither claimed nor marked keep. Nodes can vanish
 * from the engine meanwhile, so they are looked up in the live graph before being claimed or
 * destroyed.
 */
#include "MatLink.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "ImageSequence.h"
#include "MaterialIds.h"
#include "core/ApiChecker.h"
#include "core/ChangeFlush.h"

namespace {

std::mutex ownRootsMutex;
// Does not lock by itself: the caller must hold ownRootsMutex while it uses the reference. The
// mutex is not recursive, so the functions that take it must not call one another under the lock.
std::vector<const Zizuza::ApiNodeGraph*>& ownRoots()
{
    static std::vector<const Zizuza::ApiNodeGraph*> roots;
    return roots;
}

// Compares addresses and never reads the graph, so the pointer need not lead to a living one.
bool isOwnRoot(const Zizuza::ApiNodeGraph* graph)
{
    std::lock_guard<std::mutex> guard(ownRootsMutex);
    return std::find(ownRoots().begin(), ownRoots().end(), graph) != ownRoots().end();
}

} // namespace

void noteOwnRootGraph(const Zizuza::ApiNodeGraph* graph)
{
    std::lock_guard<std::mutex> guard(ownRootsMutex);
    if (graph != nullptr && std::find(ownRoots().begin(), ownRoots().end(), graph) == ownRoots().end())
        ownRoots().push_back(graph);
}

void forgetOwnRootGraph(const Zizuza::ApiNodeGraph* graph)
{
    std::lock_guard<std::mutex> guard(ownRootsMutex);
    ownRoots().erase(std::remove(ownRoots().begin(), ownRoots().end(), graph), ownRoots().end());
}

MatLink::MatLink() = default;

// A null mat leaves the link at its defaults: no id is drawn and nothing is written.
MatLink::MatLink(BaseMaterial* mat, Zizuza::ApiNode* node, Zizuza::NodeType type)
{
    if (mat == nullptr)
        return;
    id = getNewID();
    writeMatIDs(mat, MATERIAL_ID_LINK, id);
    material = mat;
    materialNode = node;
    nodeType = type;
    name = mat->GetName();
    hostLink_ = std::make_shared<SharedLink>();
    hostLink_->link = BaseLink::Alloc();
    if (hostLink_->link != nullptr)
        hostLink_->link->SetLink(mat);
}

BaseMaterial* MatLink::getC4Dmat() const
{
    BaseLink* link = materialLink();
    return link != nullptr ? static_cast<BaseMaterial*>(link->ForceGetLink()) : nullptr;
}

void MatLink::resetLink()
{
    // Free also clears the pointer inside the shared holder, so anyone else sharing it finds null,
    // not a freed link.
    if (hostLink_)
        BaseLink::Free(hostLink_->link);
    hostLink_.reset();
}

bool MatLink::hasApiNode(const KeptNode& node) const
{
    for (const NodeLink& e : nodes)
        if (e.node == node)
            return true;
    return false;
}

NodeLink* MatLink::getNodeLink(const KeptNode& node)
{
    for (NodeLink& e : nodes)
        if (e.node == node)
            return &e;
    return nullptr;
}

// Searches prevNodes, while the overload above searches nodes. endCheck empties that array, so a
// returned pointer must not be kept beyond the check.
NodeLink* MatLink::getNodeLink(const BaseList2D* hostNode)
{
    for (NodeLink& e : prevNodes)
    {
        if (e.node == nullptr)
            return nullptr;
        if (e.hostNode == hostNode)
            return &e;
    }
    return nullptr;
}

KeptNode MatLink::findZizuza(const BaseList2D* hostNode) const
{
    for (const NodeLink& e : nodes)
    {
        if (e.node == nullptr)
            return nullptr;
        if (e.hostNode == hostNode)
            return e.node;
    }
    return nullptr;
}

// Claimed entries are passed over, so two requests with the same host node and index get the first
// and then the second recorded node.
Zizuza::ApiNode* MatLink::findZizuza(Zizuza::NodeType type, const BaseList2D* hostNode, Int32 index)
{
    for (NodeLink& e : prevNodes)
    {
        if (e.node == nullptr)
            return nullptr;
        if (e.hostNode != hostNode || e.index != index || e.taken)
            continue;
        // A node the user deleted in the engine, or one of another type, ends the search: what
        // follows would belong to another request.
        Zizuza::ApiNodeGraph* owner = liveGraph();
        if (owner == nullptr || !itemIsValid(owner, e.node) || e.node->type() != type)
            return nullptr;
        e.taken = 1;
        return e.node;
    }
    return nullptr;
}

String MatLink::getNodesString() const
{
    String text;
    for (const NodeLink& e : nodes)
    {
        if (e.node == nullptr)
            return String();
        if (e.hostNode != nullptr)
            text += e.hostNode->GetName() + String(":") + String::HexToString(UInt64(reinterpret_cast<uintptr_t>(e.node.get())), true);
    }
    return text;
}

NodeLink* MatLink::addNode(BaseList2D* hostNode, Int32 index, Zizuza::ApiNode* node)
{
    NodeLink entry;
    entry.node = node;
    entry.hostNode = hostNode;
    entry.index = index;
    if (hostNode != nullptr)
    {
        entry.dirty = Int32(hostNode->GetDirty(DIRTYFLAGS_0));
        if (hostNode->IsInstanceOf(Xbitmap) && isAnimatedBitmap(hostNode))
        {
            entry.animated = 1;
            animated = 1;
        }
    }
    nodes.Push(entry);
    // Points into the array, so it holds only until nodes next grows or is emptied.
    return &nodes[nodes.GetCount() - 1];
}

void MatLink::prepareCheck()
{
    prevNodes = nodes;
    for (NodeLink& e : prevNodes)
    {
        e.taken = 0;
        e.checkPass = checkPass;
    }
    nodes.FreeArray();
}

// With A, B and C recorded and only A and C claimed, B is destroyed unless it is marked keep.
void MatLink::endCheck(bool keepAll)
{
    if (!keepAll)
        destroyOwned(prevNodes, [](const NodeLink& e) { return !e.keep && !e.taken; });
    prevNodes.FreeArray();
}

void MatLink::deleteLinkedNodes()
{
    destroyOwned(nodes, [](const NodeLink&) { return true; });
    nodes.FreeArray();
}

void MatLink::destroyOwned(const GeDynamicArray<NodeLink>& entries, const std::function<bool(const NodeLink&)>& wanted) const
{
    Zizuza::ApiNodeGraph* owner = liveGraph();
    if (owner == nullptr)
        return;
    Zizuza::ApiItemArray items;
    // Fetched once, so the list still names nodes this loop has destroyed; gone stops a second
    // record from passing the check.
    owner->getOwnedItems(items);
    // A node recorded twice goes once.
    std::vector<Zizuza::ApiNode*> gone;
    for (const NodeLink& e : entries)
    {
        if (e.node == nullptr || !wanted(e) || std::find(gone.begin(), gone.end(), e.node) != gone.end() || !itemIsValid(items, e.node))
            continue;
        gone.push_back(e.node);
        e.node->destroy();
    }
}

void MatLink::deleteZizuzaMat()
{
    if (graph != nullptr && itemIsValid(nullptr, graph))
        graph->destroy();
    else if (materialNode != nullptr && itemIsValid(nullptr, materialNode))
        materialNode->destroy();
    materialNode = nullptr;
}

// A null graph stands for the project's root graph. Own roots are accepted without asking the
// engine; any other graph must still be valid, or the result is null.
Zizuza::ApiNodeGraph* MatLink::liveGraph() const
{
    if (graph == nullptr)
        return Zizuza::ApiProjectManager::rootNodeGraph();
    return isOwnRoot(graph) || itemIsValid(nullptr, graph) ? graph : nullptr;
}

// The link record of one converted host material: its engine material node, the engine graph
// that holds the material's nodes, and one entry for every engine node made for the material or
// one of its shaders. A re-conversion takes the recorded nodes over again instead of making
// new ones, and destroys those it no longer needs.
#pragma once

#include <functional>
#include <memory>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/KeptItem.h"

// One engine node recorded in a link.
struct NodeLink
{
    KeptNode node;
    // The host material or shader the node was made for; null for mixing and value nodes.
    BaseList2D* hostNode = nullptr;
    // Tells apart several nodes made for one host node: as a rule the host parameter served.
    Int32 index = 0;
    // The host node's dirty count when recorded (for baked shaders: with all flags).
    Int32 dirty = 0;
    // The link's check pass when the entry became a previous node.
    Int32 checkPass = 0;
    // A re-conversion took the node over.
    Int32 taken = 0;
    // The host node is an animated bitmap shader.
    Int32 animated = 0;
    // The node belongs to an engine pin: never destroyed on its own.
    Int32 keep = 0;
    // An image baked from a host shader, and its width, height and bits per pixel.
    Int32 baked = 0;
    Vector64 bakeSize;
};

// Root graphs the plug-in made itself (a preview's own scene): links into them count as alive
// until they are forgotten. Any other graph of a link must lie in the project's root graph.
void noteOwnRootGraph(const Zizuza::ApiNodeGraph* graph);
void forgetOwnRootGraph(const Zizuza::ApiNodeGraph* graph);

// A value record: copies share the host link to the material. resetLink frees that link for
// every copy at once (a copy then resolves nothing), and the last copy to go frees it too.
class MatLink
{
public:
    MatLink();
    // Takes a new link id and writes it into slot 1 of the material's link-id block. A null
    // material gives an empty record without id or host link.
    MatLink(BaseMaterial* material, Zizuza::ApiNode* node, Zizuza::NodeType type);

    // The material the host link resolves to, in any document; null without a link.
    BaseMaterial* getC4Dmat() const;
    BaseLink* materialLink() const { return hostLink_ ? hostLink_->link : nullptr; }
    // The records that hold the link's host link and keep it (copies share it; the last one to
    // go frees it): the link's lock count in the scene report. 0 without a link.
    Int32 lockCount() const { return hostLink_ ? Int32(hostLink_.use_count()) : 0; }
    void resetLink();

    // By identity: an entry whose node was deleted never stands for a new node at its address.
    bool hasApiNode(const KeptNode& node) const;
    // The first entry of nodes with the engine node; valid until nodes changes.
    NodeLink* getNodeLink(const KeptNode& node);
    // The first entry of prevNodes with the host node; the search ends at an entry without
    // engine node.
    NodeLink* getNodeLink(const BaseList2D* hostNode);
    // The engine node of the first entry of nodes made for the host node; the search ends at an
    // entry without engine node.
    KeptNode findZizuza(const BaseList2D* hostNode) const;
    // Takes over the previous node made for (host node, index) when it is still an item of the
    // link's graph and of the type; each previous node at most once. The walk ends at the first
    // entry without engine node and at the first matching entry that cannot be taken.
    Zizuza::ApiNode* findZizuza(Zizuza::NodeType type, const BaseList2D* hostNode, Int32 index);
    // Host node names and engine handles of the entries that have a host node.
    String getNodesString() const;

    NodeLink* addNode(BaseList2D* hostNode, Int32 index, Zizuza::ApiNode* node);
    // Frame a re-conversion: the current nodes become the previous ones; afterwards the
    // previous nodes nobody took are destroyed, unless keepAll or their entry keeps them.
    void prepareCheck();
    void endCheck(bool keepAll);
    void removeArray() { nodes.FreeArray(); }
    // Destroys the recorded nodes that the link's graph still owns, then forgets them.
    void deleteLinkedNodes();
    // Destroys the material's graph, or its material node, when the root graph still holds it.
    void deleteZizuzaMat();

    // The link's graph, or the engine's root graph for a link without one; null when the graph
    // is gone (the engine or the user deleted it): then nothing is made or taken there.
    Zizuza::ApiNodeGraph* liveGraph() const;

    GeDynamicArray<NodeLink> nodes;
    GeDynamicArray<NodeLink> prevNodes;
    String name;
    // 0 while a conversion runs, 1 after it.
    Int32 ready = 0;
    Int32 animated = 0;
    // Converted again by the next update scan.
    Int32 objectDependent = 0;
    // The next detected change is only recorded.
    Int32 skipOnce = 0;
    // Image textures and bitmap shaders become engine images only while set.
    Int32 imagesEnabled = 1;
    Int32 dirtyCount = 0;
    Int32 checkPass = 0;
    Int64 id = 0;
    Zizuza::NodeType nodeType = Zizuza::NodeType(0);
    // Only compared, never followed.
    BaseMaterial* material = nullptr;
    KeptNode materialNode;
    // Null: the engine's root graph.
    KeptGraph graph;
    // Used in place of materialNode when set.
    KeptNode outputNode;

private:
    void destroyOwned(const GeDynamicArray<NodeLink>& entries, const std::function<bool(const NodeLink&)>& wanted) const;

    struct SharedLink
    {
        BaseLink* link = nullptr;
        ~SharedLink() { BaseLink::Free(link); }
    };
    std::shared_ptr<SharedLink> hostLink_;
};

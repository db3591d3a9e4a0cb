// Checks of stored engine handles before use. The engine can destroy items behind the
// plug-in's back (a reset, a loaded scene, an edit in its own windows): a stored handle is only
// compared with what the engine holds now, never dereferenced before it is found there.
#pragma once

#include <vector>

#include "api/zizuza.h"
#include "c4d.h"

// A snapshot of the items the root graph owns, taken once and asked many times.
class ApiChecker
{
public:
    ApiChecker() = default;
    ApiChecker(const ApiChecker&) = delete;
    ApiChecker& operator=(const ApiChecker&) = delete;

    // Replaces the snapshot; caller names who asks (for the reader of the code only).
    void collectApiNodes(String caller);
    // In the snapshot: a handle deleted since still answers true until the next snapshot.
    bool isValid(Zizuza::ApiItem* item) const;
    Zizuza::ApiItem** getApiNodes() { return items_.items(); }
    size_t getNodeCount() const { return items_.size(); }

private:
    Zizuza::ApiItemArray items_;
};

// Among the nodes of the type that the graph (null: the root graph) owns directly.
bool nodeIsValid(Zizuza::ApiNodeGraph* graph, Zizuza::ApiNode* node, NodeType type);
// Anywhere in the graph (null: the root graph) or in the graphs nested in it.
bool itemIsValid(Zizuza::ApiNodeGraph* graph, Zizuza::ApiItem* item);
bool itemIsValid(Zizuza::ApiItemArray& items, Zizuza::ApiItem* item);
// The first node of the type the graph owns directly; null when there is none.
Zizuza::ApiNode* findNode(Zizuza::ApiRootNodeGraph* graph, NodeType type);
// The mesh nodes that feed the node through scatters, object layer maps, placements and groups,
// in pin order; a mesh reached twice is listed twice.
void collectZizuzaMeshes(Zizuza::ApiNode* node, std::vector<Zizuza::ApiNode*>& meshes);

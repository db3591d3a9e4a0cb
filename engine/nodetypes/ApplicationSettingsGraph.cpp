/*
 * Keeps the settings graph complete: evaluation retains one node of each wanted type, drops the
 * rest and fills the gaps, and the constructor runs it so that a new graph has its content at
 * once. The first preferences nodes and the first split pane are protected, because destroying and
 * replacing both ask isRemovable before they reach NodeGraph. A factory for the graph is
 * registered while static objects are initialised.
 */
#include "nodetypes/ApplicationSettingsGraph.h"

#include <map>

#include "base/Log.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/Node.h"
#include "nodes/NodeInfo.h"

namespace applicationSettingsGraphDetail
{

// Created in this order when missing.
const NodeType settingsNodeTypes[] = {NT_LOCAL_APP_PREFS, NT_REMOTE_APP_PREFS, NT_SPLIT_PANE, NT_IMPORT_ALEMBIC_PREFS,
                                      NT_IMPORT_OBJ_PREFS};

const char* const rootSplitPaneName = "Root Split Pane";

Node* findOrReport(const NodeGraph& graph, NodeType type, const char* missingLine)
{
    Node* node = graph.findFirstNode(type);
    if (!node)
        Log::error("%s", missingLine);
    return node;
}

// The application start builds this graph once the library is loaded.
const bool factoryRegistered = [] {
    // The lambda runs as the initialiser of factoryRegistered; its result only gives the constant
    // a value.
    setApplicationSettingsFactory([] { return std::unique_ptr<RootNodeGraph>(new ApplicationSettingsGraph); });
    return true;
}();

} // namespace applicationSettingsGraphDetail

ApplicationSettingsGraph::ApplicationSettingsGraph() : RootNodeGraph(settingsGraphInfo())
{
    // A virtual call here would not reach a class derived from this one, and the qualified name
    // makes that plain.
    ApplicationSettingsGraph::onEvaluate();
}

const NodeGraphInfo& ApplicationSettingsGraph::settingsGraphInfo()
{
    return applicationSettingsGraphInfo();
}

bool ApplicationSettingsGraph::onEvaluate()
{
    using namespace applicationSettingsGraphDetail;
    std::map<NodeType, Node*> kept;
    // The null entries name the wanted types; a type still null after keepRequiredItems has no
    // node and gets one below.
    for (NodeType type : settingsNodeTypes)
        kept[type] = nullptr;
    std::map<NodeGraphType, NodeGraph*> noGraphs;
    // Every other item goes through this graph's own destroy, which spares the protected nodes.
    keepRequiredItems(kept, noGraphs);
    // Writing to a key the map already holds adds no element, so the iteration stays valid.
    for (const auto& [type, node] : kept)
        if (!node)
            kept[type] = createNode(type, 0, "", false, true, Vec2f{0.0f, 0.0f});
    if (Node* splitPane = kept[NT_SPLIT_PANE])
        splitPane->setName(rootSplitPaneName);
    return true;
}

Node* ApplicationSettingsGraph::localPreferencesNode() const
{
    return applicationSettingsGraphDetail::findOrReport(*this, NT_LOCAL_APP_PREFS,
                                                        "Could not find local preferences settings node!!!");
}

Node* ApplicationSettingsGraph::remotePreferencesNode() const
{
    return applicationSettingsGraphDetail::findOrReport(*this, NT_REMOTE_APP_PREFS,
                                                        "Could not find remote preferences settings node!!!");
}

Node* ApplicationSettingsGraph::rootSplitPaneNode() const
{
    return applicationSettingsGraphDetail::findOrReport(*this, NT_SPLIT_PANE, "Could not find root split pane node!!!");
}

// Only the first node of each protected type counts: a second local preferences node can be
// removed, and so can the import preferences, which the next evaluation creates again.
bool ApplicationSettingsGraph::isRemovable(const NodeItem* item) const
{
    // A missing protected node is no error here: only the finders report it.
    return item != nullptr && item != findFirstNode(NT_LOCAL_APP_PREFS) && item != findFirstNode(NT_REMOTE_APP_PREFS) &&
           item != findFirstNode(NT_SPLIT_PANE);
}

void ApplicationSettingsGraph::destroyItem(NodeItem* item, bool flush)
{
    if (isRemovable(item))
        NodeGraph::destroyItem(item, flush);
}

Node* ApplicationSettingsGraph::replaceItemWithNode(NodeItem* item, NodeType type, bool flush, bool extra,
                                                    bool copyValues)
{
    return isRemovable(item) ? NodeGraph::replaceItemWithNode(item, type, flush, extra, copyValues) : nullptr;
}

NodeGraph* ApplicationSettingsGraph::replaceItemWithGraph(NodeItem* item, NodeGraphType type, bool flush, bool extra)
{
    return isRemovable(item) ? NodeGraph::replaceItemWithGraph(item, type, flush, extra) : nullptr;
}

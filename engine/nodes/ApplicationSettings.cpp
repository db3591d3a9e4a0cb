#include "nodes/ApplicationSettings.h"

#include "base/Log.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/RootNodeGraph.h"

namespace {

ApplicationSettingsFactory& registeredFactory()
{
    static ApplicationSettingsFactory factory = nullptr;
    return factory;
}

// Local, remote, OBJ import, Alembic import preferences and the layout's root split pane.
constexpr NodeType preferenceNodeTypes[] = {NT_LOCAL_APP_PREFS, NT_REMOTE_APP_PREFS, NT_IMPORT_OBJ_PREFS,
                                            NT_IMPORT_ALEMBIC_PREFS, NT_SPLIT_PANE};

} // namespace

void setApplicationSettingsFactory(ApplicationSettingsFactory factory)
{
    registeredFactory() = factory;
}

const NodeGraphInfo& applicationSettingsGraphInfo()
{
    static const NodeGraphInfo info(GT_APP_SETTINGS, PT_UNKNOWN, "", "Application settings", 0,
                                    NodeGraphInfo::INTERNAL, nullptr, nullptr, 0);
    return info;
}

std::unique_ptr<RootNodeGraph> createApplicationSettingsGraph()
{
    if (ApplicationSettingsFactory factory = registeredFactory())
        return factory();
    return createPlainApplicationSettingsGraph();
}

std::unique_ptr<RootNodeGraph> createPlainApplicationSettingsGraph()
{
    auto graph = std::make_unique<RootNodeGraph>(applicationSettingsGraphInfo());
    for (NodeType type : preferenceNodeTypes)
        if (NodeTypeRegistry::instance().nodeInfo(type) != nullptr)
            graph->createNode(type, 0, "", false, true, {0.0f, 0.0f});
    return graph;
}

Node* rootSplitPaneNode(const RootNodeGraph* settings)
{
    Node* node = settings != nullptr ? settings->findFirstNode(NT_SPLIT_PANE) : nullptr;
    if (node == nullptr)
        reportError("Could not find root split pane node!!!");
    return node;
}

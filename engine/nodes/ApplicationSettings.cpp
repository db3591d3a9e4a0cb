#include "nodes/ApplicationSettings.h"

#include <atomic>
#include <string>
#include <vector>

#include "base/FileName.h"
#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ConstRefArray.h"
#include "nodes/Node.h"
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

std::atomic<RootNodeGraph*> registeredSettingsGraph{nullptr};
std::atomic<RootNodeGraph*> registeredPreviewGraph{nullptr};

Node* findApplicationNode(const RootNodeGraph* graph, NodeType type, const char* missingLine)
{
    Node* node = graph != nullptr ? graph->findFirstNode(type) : nullptr;
    if (node == nullptr && missingLine != nullptr)
        reportError("%s", missingLine);
    return node;
}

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

void setApplicationSettingsGraph(RootNodeGraph* graph)
{
    registeredSettingsGraph.store(graph);
}

RootNodeGraph* applicationSettingsGraph()
{
    return registeredSettingsGraph.load();
}

void setMaterialPreviewGraph(RootNodeGraph* graph)
{
    registeredPreviewGraph.store(graph);
}

RootNodeGraph* materialPreviewGraph()
{
    return registeredPreviewGraph.load();
}

Node* localPreferencesNode()
{
    return findApplicationNode(registeredSettingsGraph.load(), NT_LOCAL_APP_PREFS,
                               "Could not find local preferences settings node!!!");
}

Node* remotePreferencesNode()
{
    return findApplicationNode(registeredSettingsGraph.load(), NT_REMOTE_APP_PREFS,
                               "Could not find remote preferences settings node!!!");
}

Node* objImportPreferencesNode()
{
    return findApplicationNode(registeredSettingsGraph.load(), NT_IMPORT_OBJ_PREFS, nullptr);
}

Node* alembicImportPreferencesNode()
{
    return findApplicationNode(registeredSettingsGraph.load(), NT_IMPORT_ALEMBIC_PREFS, nullptr);
}

Node* materialBallMeshNode()
{
    return findApplicationNode(registeredPreviewGraph.load(), NT_GEO_MESH, "Could not find material ball mesh!!!");
}

Node* materialPreviewCameraNode()
{
    return findApplicationNode(registeredPreviewGraph.load(), NT_CAM_THINLENS,
                               "Could not find material preview camera!!!");
}

void addRecentFile(Node& localPreferences, AttributeId listAttribute, const FileName& path)
{
    AttributeValue& value = localPreferences.attributes().valueById(listAttribute);
    std::vector<std::string> entries{path.toString()};
    const RefPtr<ConstRefArray<const char*>> current = value.getStringArray();
    for (const char* entry : *current)
    {
        if (entries.size() >= recentFilesLimit)
            break;
        if (entry != nullptr && entries.front() != entry)
            entries.emplace_back(entry);
    }
    value.setStringArray(copyStringArray(entries.data(), entries.size()));
    localPreferences.attributes().noteWrite(value);
    localPreferences.evaluate(false);
}

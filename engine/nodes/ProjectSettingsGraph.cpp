#include "nodes/ProjectSettingsGraph.h"

#include <map>

#include "base/Log.h"
#include "nodes/Node.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"

namespace {

constexpr const char* previewRenderTargetName = "Preview Render Target";
constexpr float newPreviewEnvironmentPower = 0.65f;
constexpr int32_t newPreviewMaxSamples = 500;

// Required items whose types are not registered in this build are left out rather than
// reported at every evaluation.
bool isRegistered(NodeType type)
{
    return NodeTypeRegistry::instance().nodeInfo(type) != nullptr;
}

template <typename Item>
Item* reportedWhenMissing(Item* item, const char* missingLine)
{
    if (item == nullptr)
        reportError("%s", missingLine);
    return item;
}

} // namespace

ProjectSettingsGraph::ProjectSettingsGraph() : RootNodeGraph(settingsGraphInfo())
{
    ensureContents();
}

const NodeGraphInfo& ProjectSettingsGraph::settingsGraphInfo()
{
    static const NodeGraphInfo info(GT_PROJECT_SETTINGS, PT_UNKNOWN, "", "Project settings", 0,
                                    NodeGraphInfo::INTERNAL, nullptr, nullptr, 0);
    return info;
}

Node* ProjectSettingsGraph::projectSettingsNode() const
{
    return reportedWhenMissing(findFirstNode(NT_PROJECT_SETTINGS), "Could not find project settings node!!!");
}

Node* ProjectSettingsGraph::previewRenderTargetNode() const
{
    return reportedWhenMissing(findFirstNode(NT_RENDERTARGET), "Could not find preview render target node!!!");
}

NodeGraph* ProjectSettingsGraph::scriptStorageGraph() const
{
    return reportedWhenMissing(findFirstGraph(GT_SCRIPT_STORAGE), "Could not find script storage graph!!!");
}

Node* findNimVersionNode(const NodeGraph* graph)
{
    return graph != nullptr ? graph->findFirstNode(NT_NIM_VERSION) : nullptr;
}

bool ProjectSettingsGraph::isRemovableItem(const NodeItem* item) const
{
    return item != nullptr && item != projectSettingsNode() && item != previewRenderTargetNode() &&
           item != scriptStorageGraph() && item != findNimVersionNode(this);
}

void ProjectSettingsGraph::destroyItem(NodeItem* item, bool flush)
{
    if (isRemovableItem(item))
        RootNodeGraph::destroyItem(item, flush);
}

Node* ProjectSettingsGraph::replaceItemWithNode(NodeItem* item, NodeType type, bool flush, bool extra,
                                                bool copyValues)
{
    return isRemovableItem(item) ? RootNodeGraph::replaceItemWithNode(item, type, flush, extra, copyValues) : nullptr;
}

NodeGraph* ProjectSettingsGraph::replaceItemWithGraph(NodeItem* item, NodeGraphType type, bool flush, bool extra)
{
    return isRemovableItem(item) ? RootNodeGraph::replaceItemWithGraph(item, type, flush, extra) : nullptr;
}

bool ProjectSettingsGraph::onEvaluate()
{
    ensureContents();
    return true;
}

void ProjectSettingsGraph::ensureContents()
{
    std::map<NodeType, Node*> nodes{{NT_PROJECT_SETTINGS, nullptr}, {NT_RENDERTARGET, nullptr}};
    std::map<NodeGraphType, NodeGraph*> graphs{{GT_SCRIPT_STORAGE, nullptr}};
    keepRequiredItems(nodes, graphs);

    if (nodes[NT_PROJECT_SETTINGS] == nullptr && isRegistered(NT_PROJECT_SETTINGS))
        createNode(NT_PROJECT_SETTINGS, 0, "", false, true, {0.0f, 0.0f});
    Node* renderTarget = nodes[NT_RENDERTARGET];
    const bool newRenderTarget = renderTarget == nullptr && isRegistered(NT_RENDERTARGET);
    if (newRenderTarget)
        renderTarget = createNode(NT_RENDERTARGET, 0, "", false, true, {0.0f, 0.0f});
    if (renderTarget != nullptr)
    {
        renderTarget->setName(previewRenderTargetName);
        renderTarget->configureEmptyPins(0);
        if (newRenderTarget)
        {
            if (Node* environment = renderTarget->pin(P_ENVIRONMENT).inputNode())
                environment->pin(P_POWER).writeFloat(newPreviewEnvironmentPower, 0);
            if (Node* kernel = renderTarget->pin(P_KERNEL).inputNode())
                kernel->pin(P_MAX_SAMPLES).writeInt(newPreviewMaxSamples, 0);
        }
        renderTarget->evaluate(false);
    }
    if (graphs[GT_SCRIPT_STORAGE] == nullptr)
        createGraph(GT_SCRIPT_STORAGE, 0, "", false, {0.0f, 0.0f});
}

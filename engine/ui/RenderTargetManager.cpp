#include "ui/RenderTargetManager.h"

#include <utility>

#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NullObjects.h"
#include "nodes/ProjectSettingsGraph.h"
#include "project/ProjectManager.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"

namespace renderTargetManagerDetail
{
RenderTargetManager* theRenderTargetManager = nullptr;

// The renderable kinds: the project settings switch that lets each be shown unforced.
struct RenderableKind
{
    NodePinType type;
    AttributeId shownUnforced;
};
const RenderableKind renderableKinds[] = {
    {PT_TEXTURE, A_RENDER_TEXTURE_NODES},
    {PT_MATERIAL, A_RENDER_MATERIAL_NODES},
    {PT_GEOMETRY, A_RENDER_MESH_NODES},
    {PT_RENDERTARGET, A_RENDER_RENDERTARGET_NODES},
};

const RenderableKind* kindOf(NodePinType type)
{
    for (const RenderableKind& kind : renderableKinds)
        if (kind.type == type)
            return &kind;
    return nullptr;
}

bool isRenderableType(NodePinType type)
{
    return kindOf(type) != nullptr;
}

ProjectSettingsGraph* projectSettingsGraph()
{
    ProjectManager* manager = ProjectManager::instance();
    return manager != nullptr && manager->project ? manager->project->settingsGraph.get() : nullptr;
}
} // namespace renderTargetManagerDetail

RenderTargetManager* RenderTargetManager::instance()
{
    return renderTargetManagerDetail::theRenderTargetManager;
}

void RenderTargetManager::createInstance()
{
    if (renderTargetManagerDetail::theRenderTargetManager)
        return;
    renderTargetManagerDetail::theRenderTargetManager = new RenderTargetManager();
    ChangeManager::setViewportLink(renderTargetManagerDetail::theRenderTargetManager);
}

void RenderTargetManager::deleteInstance()
{
    RenderTargetManager* manager = std::exchange(renderTargetManagerDetail::theRenderTargetManager, nullptr);
    ChangeManager::removeViewportLink(manager);
    delete manager;
}

NodeItem* RenderTargetManager::findRenderable(NodeItem* item)
{
    if (!item)
        return nullptr;
    if (item->isNode())
        return renderTargetManagerDetail::isRenderableType(static_cast<Node*>(item)->outType()) ? item : nullptr;
    NodeItem* found = nullptr;
    for (Node* output : static_cast<NodeGraph*>(item)->outputLinkers())
    {
        if (!renderTargetManagerDetail::isRenderableType(output->outType()))
            continue;
        if (found)
            return nullptr;
        found = output;
    }
    return found;
}

void RenderTargetManager::showItem(NodeItem* item, bool force)
{
    using namespace renderTargetManagerDetail;
    if (!item || !item->isNode())
        return;
    Node* node = static_cast<Node*>(item);
    const RenderableKind* kind = kindOf(node->outType());
    if (kind == nullptr)
        return;
    ProjectSettingsGraph* settingsGraph = projectSettingsGraph();
    Node* settings = settingsGraph != nullptr ? settingsGraph->projectSettingsNode() : nullptr;
    Node* previewTarget = settingsGraph != nullptr ? settingsGraph->previewRenderTargetNode() : nullptr;
    if (!force)
    {
        // A missing switch counts as off.
        Node& switches = settings != nullptr ? *settings : NullNode::instance();
        if (!switches.attributes().valueById(kind->shownUnforced).getBool())
            return;
    }
    RenderTarget* target = RenderEngine::instance()->renderTarget();
    switch (kind->type)
    {
    case PT_TEXTURE:
    case PT_MATERIAL:
        target->setRenderTargetNode(previewTarget, materialBallMeshNode(), materialPreviewCameraNode(), node);
        break;
    case PT_GEOMETRY: target->setRenderTargetNode(previewTarget, node, nullptr, nullptr); break;
    default: target->setRenderTargetNode(node, nullptr, nullptr, nullptr); break;
    }
    currentItem = item;
}

void RenderTargetManager::itemReplaced(NodeItem* oldItem, NodeItem* newItem)
{
    if (findRenderable(oldItem) != currentItem)
        return;
    if (NodeItem* renderable = findRenderable(newItem))
        showItem(renderable, true);
}

#include "ui/RenderTargetManager.h"

#include <utility>

#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"

namespace renderTargetManagerDetail
{
RenderTargetManager* theRenderTargetManager = nullptr;

bool isRenderableType(NodePinType type)
{
    return type == PT_TEXTURE || type == PT_MATERIAL || type == PT_GEOMETRY || type == PT_RENDERTARGET;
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
    if (!item || !item->isNode() || !renderTargetManagerDetail::isRenderableType(static_cast<Node*>(item)->outType()))
        return;
    // Until the render engine and the project settings switches exist, only a forced request
    // shows an item, and showing means remembering it.
    if (!force)
        return;
    currentItem = item;
}

void RenderTargetManager::itemReplaced(NodeItem* oldItem, NodeItem* newItem)
{
    if (findRenderable(oldItem) != currentItem)
        return;
    if (NodeItem* renderable = findRenderable(newItem))
        showItem(renderable, true);
}

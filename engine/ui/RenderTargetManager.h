#pragma once
// Chooses what the render viewport shows. It acts when a selected item is replaced: when the
// viewport shows the old item's renderable part, it shows the new item's instead. It is the
// change manager's viewport link from its creation to its deletion.

#include "nodes/ChangeEvent.h"
#include "nodes/ChangeLinks.h"

class NodeItem;

class RenderTargetManager : public SelectionObserver, public ViewportLink
{
public:
    static RenderTargetManager* instance();
    static void createInstance();
    static void deleteInstance();

    // A plain change of the selection does not switch the viewport.
    void selectionChanged(bool) override {}

    // The renderable node that stands for an item (texture, material, geometry or render
    // target; a graph's one such output linker), or null.
    static NodeItem* findRenderable(NodeItem* item);
    // Renders the node on the engine's target: a render target node itself, a texture or material
    // on the preview ball, a geometry node alone. Unforced, only kinds the project settings
    // switch on are shown.
    void showItem(NodeItem* item, bool force);
    void itemReplaced(NodeItem* oldItem, NodeItem* newItem) override;
    // The item last shown; only compared, never read through.
    const NodeItem* current() const { return currentItem; }

    virtual ~RenderTargetManager() = default;

private:
    const NodeItem* currentItem = nullptr;
};

#pragma once
// The engine's copy-and-paste store for node items. Copies live in a private root graph; the
// general pasteboard only carries a token naming this process's clipboard graph, so that a copy
// made in another application (which replaces the pasteboard's contents) empties the node
// clipboard as far as pasting goes. Used on the message thread only.

#include <memory>
#include <vector>

#include "nodes/ChangeEvent.h"
#include "nodes/GraphEditing.h"

class NodeGraph;
class NodeItem;
class RootNodeGraph;

class Clipboard : public NodeItemObserver
{
public:
    // The pasteboard flavour of the token: 8 bytes, the clipboard graph's address.
    static constexpr const char* flavour = "vexo.zizuza.nodegraphID";

    Clipboard();
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Replaces the contents by copies of the items (nothing evaluated or flushed). Always true.
    bool copy(const std::vector<NodeItem*>& items);
    // Empties the store; the pasteboard is not touched.
    void clear();
    bool hasContent() const;
    // A pin takes only one item.
    bool canPaste() const;
    // The copies while the pasteboard names this clipboard, else null.
    NodeGraph* graph() const;
    // Outside items that fed copied inputs, with the copied pins they fed.
    const GraphEditing::ItemPinMap& connectionMap() const { return connections; }
    // The graph the first copied item came from; null for an item owned by a pin.
    NodeGraph* sourceGraph() const { return source; }

    void notify(const ChangeEvent& event, void* userData) override;

private:
    std::unique_ptr<RootNodeGraph> store;
    GraphEditing::ItemPinMap connections;
    NodeGraph* source = nullptr;

    std::string token() const;
    void stopObservingSources();
};

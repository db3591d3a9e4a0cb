#include "app/Clipboard.h"

#include <cstring>

#include "base/Pasteboard.h"
#include "nodes/ChangeManager.h"
#include "nodes/NodeGraph.h"
#include "nodes/RootNodeGraph.h"

Clipboard::Clipboard() : store(std::make_unique<RootNodeGraph>())
{
    store->setName("clipboard");
}

Clipboard::~Clipboard()
{
    stopObservingSources();
}

void Clipboard::stopObservingSources()
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
}

std::string Clipboard::token() const
{
    const NodeGraph* address = store.get();
    std::string bytes(sizeof(address), '\0');
    std::memcpy(&bytes[0], &address, sizeof(address));
    return bytes;
}

bool Clipboard::copy(const std::vector<NodeItem*>& items)
{
    clear();
    if (items.empty())
        return true;
    NodeItemOwner* owner = items.front()->owner();
    source = owner != nullptr && !owner->isPin ? static_cast<NodeGraph*>(owner) : nullptr;
    GraphEditing::copyItems(*store, items, source != nullptr ? &connections : nullptr, 0, nullptr, false);
    if (ChangeManager* changes = ChangeManager::instance())
        for (const auto& entry : connections)
            changes->observe(entry.first, this, ITEM_DELETE, nullptr);

    Pasteboard& pasteboard = generalPasteboard();
    if (pasteboard.clear())
        pasteboard.put(flavour, token());
    return true;
}

void Clipboard::clear()
{
    store->clear(false);
    stopObservingSources();
    connections.clear();
    source = nullptr;
}

bool Clipboard::hasContent() const
{
    if (store->ownedItems().empty())
        return false;
    std::string bytes;
    if (!generalPasteboard().read(flavour, bytes))
        return false;
    const std::string own = token();
    return bytes.size() >= own.size() && bytes.compare(0, own.size(), own) == 0;
}

bool Clipboard::canPaste() const
{
    return hasContent() && store->ownedItems().size() == 1;
}

NodeGraph* Clipboard::graph() const
{
    return hasContent() ? store.get() : nullptr;
}

void Clipboard::notify(const ChangeEvent& event, void*)
{
    if (event.type != ITEM_DELETE || event.item == nullptr)
        return;
    connections.erase(event.item);
}

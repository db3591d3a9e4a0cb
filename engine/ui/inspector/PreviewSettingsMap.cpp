/*
 * Keeps, for each previewed item, its settings, the components showing it and the one shader
 * system they share. The first component added compiles the shaders and the last one removed
 * releases them, while the settings stay until the item is deleted. update() must run regularly:
 * it frees released shader systems, raises the change level and tells components whose shaders
 * changed. notify() drops the entries of deleted items and passes preference changes on. Entries
 * are keyed by item id, with a second map leading from the item pointer to that id.
 */
#include "ui/inspector/PreviewSettingsMap.h"

#include <algorithm>
#include <atomic>

#include "base/Log.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NullObjects.h"
#include "render/PreviewShaders.h"
#include "ui/NodePreviewComponent.h"

namespace previewSettingsMapDetail
{
std::atomic<PreviewSettingsMap*> registered{nullptr};

// Falls back to the null node without local preferences. The const_cast serves only to read a
// value through attributes().
std::int32_t preference(AttributeId id)
{
    const Node* local = localPreferencesNode();
    const Node& node = local != nullptr ? *local : nullNode();
    return const_cast<Node&>(node).attributes().valueById(id).getInt();
}
} // namespace previewSettingsMapDetail

PreviewSettingsMap* PreviewSettingsMap::instance()
{
    return previewSettingsMapDetail::registered.load();
}

// Only stores the pointer: nothing is created or deleted here, and null unregisters the map.
void PreviewSettingsMap::setInstance(PreviewSettingsMap* map)
{
    previewSettingsMapDetail::registered.store(map);
}

PreviewSettingsMap::PreviewSettingsMap()
{
    if (ChangeManager* changes = ChangeManager::instance())
    {
        if (Node* local = localPreferencesNode())
            changes->observe(local, this, ITEM_VALUE_CHANGED, nullptr);
        changes->addUpdateObserver(this);
    }
}

PreviewSettingsMap::~PreviewSettingsMap()
{
    if (ChangeManager* changes = ChangeManager::instance())
    {
        // Deregistering comes before the clearing, so no event or update can reach a map that is
        // being torn down.
        changes->stopObserving(this);
        changes->removeUpdateObserver(this);
    }
    released.clear();
    entries.clear();
    idsByItem.clear();
}

// A graph is judged by its first output linker, and one without outputs counts as no material. A
// null item fails both casts and gives false.
bool PreviewSettingsMap::deliversMaterial(const NodeItem* item)
{
    if (const auto* node = dynamic_cast<const Node*>(item))
        return node->outType() == PT_MATERIAL;
    if (const auto* graph = dynamic_cast<const NodeGraph*>(item))
        return !graph->outputLinkers().empty() && graph->outputLinkers().front()->outType() == PT_MATERIAL;
    return false;
}

NodePreviewSettings PreviewSettingsMap::defaultSettings(const NodeItem* item)
{
    using previewSettingsMapDetail::preference;
    NodePreviewSettings settings;
    // Only the shape depends on the kind of item; image size and samples come from the same
    // preferences for both.
    settings.shape = preference(deliversMaterial(item) ? A_MAT_PREVIEW_SHAPE : A_TEX_PREVIEW_SHAPE);
    settings.imageSize = preference(A_MAT_PREVIEW_IMG_SIZE);
    settings.resolution = 0.0f;
    settings.samplesPerPixel = preference(A_MAT_PREVIEW_SAMPLES_PER_PIXEL);
    return settings;
}

PreviewSettingsMap::Entry* PreviewSettingsMap::find(const NodeItem* item)
{
    const auto id = idsByItem.find(item);
    if (id == idsByItem.end())
        return nullptr;
    const auto found = entries.find(id->second);
    return found != entries.end() ? &found->second : nullptr;
}

const PreviewSettingsMap::Entry* PreviewSettingsMap::find(const NodeItem* item) const
{
    return const_cast<PreviewSettingsMap*>(this)->find(item);
}

// The item must not be null, since its id is read. A new entry starts with the default settings,
// and the deletion watch is set up only then, so repeated calls don't add another.
PreviewSettingsMap::Entry& PreviewSettingsMap::entryFor(NodeItem* item)
{
    if (Entry* existing = find(item))
        return *existing;
    Entry& entry = entries[item->id()];
    idsByItem[item] = item->id();
    entry.item = item;
    entry.settings = defaultSettings(item);
    if (ChangeManager* changes = ChangeManager::instance())
        changes->observe(item, this, ITEM_DELETE, nullptr);
    return entry;
}

// Parks the shader system instead of dropping this reference at once; the next update() lets it
// go. The entry itself stays, with its settings and expanded state.
void PreviewSettingsMap::release(Entry& entry)
{
    if (entry.shaders != nullptr)
        released.push_back(std::move(entry.shaders));
    entry.shaders.reset();
    entry.root = 0;
}

void PreviewSettingsMap::addComponent(NodePreviewComponent* component)
{
    NodeItem* item = component != nullptr ? component->item() : nullptr;
    if (item == nullptr)
        return;
    Entry& entry = entryFor(item);
    // Adding a component twice keeps one record, so a single removal is enough.
    if (std::find(entry.components.begin(), entry.components.end(), component) == entry.components.end())
        entry.components.push_back(component);
    entry.expanded = true;
    // True for the first component, or the first after all had gone; later ones share the compiled
    // system.
    if (entry.shaders == nullptr)
    {
        entry.shaders = makePreviewShaderSystem();
        entry.root = compilePreviewShaders(*entry.shaders, item, changeLevel);
    }
}

void PreviewSettingsMap::removeComponent(NodePreviewComponent* component)
{
    // The component must still return the item it was added with, or its entry is not found.
    Entry* entry = component != nullptr ? find(component->item()) : nullptr;
    if (entry == nullptr)
    {
        reportError("can't remove component from preview settings map, because it's not there");
        return;
    }
    auto& shown = entry->components;
    shown.erase(std::remove(shown.begin(), shown.end(), component), shown.end());
    // With two components on an item, the first removal leaves the shaders in place and the second
    // releases them.
    if (shown.empty())
        release(*entry);
}

std::shared_ptr<ShaderSystem> PreviewSettingsMap::getShaderSystem(const NodeItem* item, std::uint16_t& root)
{
    Entry* entry = find(item);
    if (entry == nullptr)
    {
        reportError("tried to fetch shader system for item that is not acrtive");
        return nullptr;
    }
    // root is written only if there is an entry. The result can still be null, when the entry's
    // last component has been removed.
    root = entry->root;
    return entry->shaders;
}

void PreviewSettingsMap::setSettings(NodeItem* item, const NodePreviewSettings& settings)
{
    if (item != nullptr)
        entryFor(item).settings = settings;
}

NodePreviewSettings PreviewSettingsMap::getSettings(const NodeItem* item) const
{
    const Entry* entry = find(item);
    // Reading creates no entry; an unknown item gets the current default preferences.
    return entry != nullptr ? entry->settings : defaultSettings(item);
}

bool PreviewSettingsMap::isExpanded(const NodeItem* item) const
{
    const Entry* entry = find(item);
    return entry != nullptr && entry->expanded;
}

void PreviewSettingsMap::setExpanded(const NodeItem* item, bool expanded)
{
    // Has no effect on an item without an entry, which isExpanded() goes on reporting as closed.
    if (Entry* entry = find(item))
        entry->expanded = expanded;
}

void PreviewSettingsMap::notify(const ChangeEvent& event, void*)
{
    if (event.type == ITEM_DELETE)
    {
        if (Entry* entry = find(event.item))
        {
            release(*entry);
            // The id is looked up through idsByItem, so that record has to be erased last; the
            // other way round, the lookup would insert a fresh one.
            entries.erase(idsByItem[event.item]);
            idsByItem.erase(event.item);
        }
        return;
    }
    if (event.type != ITEM_VALUE_CHANGED)
        return;
    // A component may go while another is told: each is looked up again before its call.
    std::vector<NodePreviewComponent*> told;
    for (const auto& [id, entry] : entries)
        told.insert(told.end(), entry.components.begin(), entry.components.end());
    for (NodePreviewComponent* component : told)
        if (const Entry* entry = find(component->item());
            entry != nullptr && std::count(entry->components.begin(), entry->components.end(), component) != 0)
            component->preferencesChanged();
}

void PreviewSettingsMap::update()
{
    // Frees what was released since the previous update; anything released during this one waits
    // for the next.
    released.clear();
    ++changeLevel;
    // The ids are copied because a component told below may add or remove entries, which could
    // invalidate an iterator over the map. Each id is then looked up again, and skipped if its
    // entry or shaders are gone.
    std::vector<std::int32_t> ids;
    for (const auto& [id, entry] : entries)
        ids.push_back(id);
    for (const std::int32_t id : ids)
    {
        const auto found = entries.find(id);
        if (found == entries.end() || found->second.shaders == nullptr)
            continue;
        // The components are told over a copy; a shader system a call released stays alive here.
        const std::shared_ptr<ShaderSystem> shaders = found->second.shaders;
        if (!updatePreviewShaders(*shaders, changeLevel))
            continue;
        const std::vector<NodePreviewComponent*> shown = found->second.components;
        for (NodePreviewComponent* component : shown)
        {
            // An earlier call in this loop may have removed this component or the whole entry. The
            // pointer is only compared with the current list, so a component no longer listed is
            // not called.
            const auto still = entries.find(id);
            if (still != entries.end() &&
                std::count(still->second.components.begin(), still->second.components.end(), component) != 0)
                component->itemChanged();
        }
    }
}

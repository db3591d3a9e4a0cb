#pragma once
// The bookkeeping behind the inline previews of materials and textures: for every item that
// has or had a preview, the settings the user chose (shape, image size, resolution, samples),
// whether its inline preview is wanted, which preview components show it now, and the one
// shader system that compiles it for them. After every flush it updates those shader systems
// and has the components render again where something was recompiled; a change of the local
// preferences reaches every component (its resolution may follow them).
//
// Entries are ordered by item id, so every run visits them alike. An entry watches its item's
// deletion from the moment it exists, however it was made: it never outlives its item, nor
// passes to a new item that happens to get the same address. A shader system lives while a
// component shows its item, and until the next flush after the last one went.
//
// Message thread only. The user interface's start creates the application's map.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "nodes/ChangeEvent.h"

class NodeItem;
class NodePreviewComponent;
class ShaderSystem;

// What a node preview remembers of its item; 16 bytes.
struct NodePreviewSettings
{
    // 1 flat, any other value a sphere.
    std::int32_t shape = 2;
    // The image's edge in pixels.
    std::int32_t imageSize = 0;
    // Pixels per metre; 0: the resolution preference applies.
    float resolution = 0.0f;
    std::int32_t samplesPerPixel = 0;
};

class PreviewSettingsMap : public NodeItemObserver, public UpdateObserver
{
public:
    PreviewSettingsMap();
    ~PreviewSettingsMap();
    PreviewSettingsMap(const PreviewSettingsMap&) = delete;
    PreviewSettingsMap& operator=(const PreviewSettingsMap&) = delete;

    void notify(const ChangeEvent& event, void* userData) override;
    void update() override;

    // The component's item gets an entry (with the preferences' settings) when it has none and
    // a compiled shader system when none shows it yet; its preview is wanted from now on.
    void addComponent(NodePreviewComponent* component);
    // The last component of an item hands its shader system to the next flush.
    void removeComponent(NodePreviewComponent* component);
    // The item's shader system and its entry for the jobs; null (after an error line for an
    // item without entry, which leaves root as it was) when there is none.
    std::shared_ptr<ShaderSystem> getShaderSystem(const NodeItem* item, std::uint16_t& root);
    void setSettings(NodeItem* item, const NodePreviewSettings& settings);
    NodePreviewSettings getSettings(const NodeItem* item) const;
    bool isExpanded(const NodeItem* item) const;
    // Only for an item that has an entry.
    void setExpanded(const NodeItem* item, bool expanded);

    // The settings an item without entry gets, from the local preferences.
    static NodePreviewSettings defaultSettings(const NodeItem* item);
    // Whether the item delivers a material (a graph: through its first output).
    static bool deliversMaterial(const NodeItem* item);

    // The application's map, or null.
    static PreviewSettingsMap* instance();
    static void setInstance(PreviewSettingsMap* map);

    // For tests: entries, and how many shader systems wait for the next flush.
    size_t entryCount() const { return entries.size(); }
    size_t releasedCount() const { return released.size(); }

private:
    struct Entry
    {
        NodeItem* item = nullptr;
        NodePreviewSettings settings;
        bool expanded = false;
        std::vector<NodePreviewComponent*> components;
        std::shared_ptr<ShaderSystem> shaders;
        std::uint16_t root = 0;
    };

    std::map<std::int32_t, Entry> entries;
    // Lookups go through here and never read an item: a caller may hold one that has gone.
    std::map<const NodeItem*, std::int32_t> idsByItem;
    std::uint64_t changeLevel = 1;
    std::vector<std::shared_ptr<ShaderSystem>> released;

    Entry* find(const NodeItem* item);
    const Entry* find(const NodeItem* item) const;
    // Creates the item's entry and watches the item's deletion.
    Entry& entryFor(NodeItem* item);
    void release(Entry& entry);
};

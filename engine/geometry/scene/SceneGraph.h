#pragma once
// The geometry a render target renders: a tree of scene graph nodes mirroring the mesh, group,
// placement and scatter nodes below the target's mesh node, and the shader system that compiles
// the material and object-layer pins of every mesh into numbered slots. Edits of the nodes read
// become a full rebuild (tree, slots and shaders) or a material rebuild (slots and shaders);
// per change level the graph records whether the geometry, the emitter table or the displacement
// table changed, which tells the render data compiler what to compile again.
//
// Not thread safe: the owner serialises every call; change and time events arrive on the same
// thread.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "nodes/ChangeEvent.h"
#include "nodes/NodeBlockAllocator.h"
#include "nodes/RefCounter.h"
#include "nodes/RefVector.h"
#include "shaders/DisplacementMaterialData.h"
#include "shaders/EmitterMaterialData.h"
#include "shaders/ShaderSystemObserver.h"

class Node;
class NodePin;
class RootNodeGraph;
class SceneGraph;
class SceneGeometry;
class SceneGraphNode;
class SceneGraphOwner;
class ShaderSystem;

// Forwards its events to the scene graph; the observations of the nodes that feed material and
// object-layer pins run through it, so that they can be dropped alone.
class SecondNodeItemObserver : public NodeItemObserver
{
public:
    explicit SecondNodeItemObserver(SceneGraph& owner) : sceneGraph(owner) {}
    void notify(const ChangeEvent& event, void* userData) override;

private:
    SceneGraph& sceneGraph;
};

// Records by material slot of which nearly all are the default one (a material that neither
// emits nor displaces): only the others are kept, ordered by slot, so that a scene of a million
// slots does not hold a million default records. isDefault tells a record that need not be kept.
template <typename Record, bool (*isDefault)(const Record&)>
class SparseSlotRecords
{
public:
    const Record& at(size_t slot) const
    {
        const auto found = lowerBound(slot);
        return found != kept.end() && found->first == slot ? found->second : defaultRecord();
    }

    void set(size_t slot, const Record& record)
    {
        const auto found = lowerBound(slot);
        const bool present = found != kept.end() && found->first == slot;
        if (isDefault(record))
        {
            if (present)
                kept.erase(found);
        }
        else if (present)
            found->second = record;
        else
            kept.insert(found, {uint32_t(slot), record});
    }

    // Whether a record of a slot from first on, before first + count, is kept.
    bool anyKept(size_t first, size_t count) const
    {
        const auto found = lowerBound(first);
        return found != kept.end() && found->first < first + count;
    }

    // The records of the slots from first on, count of them, defaults included.
    std::vector<Record> dense(size_t first, size_t count) const
    {
        std::vector<Record> records(count, defaultRecord());
        for (auto it = lowerBound(first); it != kept.end() && it->first < first + count; ++it)
            records[it->first - first] = it->second;
        return records;
    }

    void clear() { kept.clear(); }

private:
    std::vector<std::pair<uint32_t, Record>> kept;

    static const Record& defaultRecord()
    {
        static const Record none{};
        return none;
    }

    auto lowerBound(size_t slot) const
    {
        return std::lower_bound(kept.begin(), kept.end(), slot,
                                [](const std::pair<uint32_t, Record>& entry, size_t s) { return entry.first < s; });
    }
    auto lowerBound(size_t slot)
    {
        return std::lower_bound(kept.begin(), kept.end(), slot,
                                [](const std::pair<uint32_t, Record>& entry, size_t s) { return entry.first < s; });
    }
};

class SceneGraph : public NodeItemObserver, public TimeObserver, public ShaderSystemObserver
{
public:
    // The first material slot and the first object-layer slot of a mesh-producing node.
    struct SlotBases
    {
        int32_t materialBase = 0;
        int32_t objectLayerBase = 0;
    };

    // owner may be null: then the shutter interval is empty and the application's material-ball
    // mesh is the one that shows the preview material.
    explicit SceneGraph(const SceneGraphOwner* owner);
    ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // Another mesh or preview material, or no build yet, rebuilds fully; then brings everything
    // to the level.
    void setNodes(Node* mesh, Node* previewMaterial, Node* environment, uint64_t level);
    void setEnvironmentNode(Node* environment);
    void update(uint64_t level);

    // The built tree for the next snapshot's compile; the scene graph gives up its reference,
    // so a second call at the same level yields null.
    RefPtr<SceneGraphNode> takeRoot();
    // The next snapshot for the render data compiler: the built tree, compiled for every
    // material slot of the shader system, stamped with the geometry level. Gives up the tree
    // like takeRoot, so the snapshot is the tree's only holder.
    std::unique_ptr<SceneGeometry> createSceneGeometry();
    RefPtr<RefVector<EmitterMaterialData>> emitterMaterials() const;
    RefPtr<RefVector<DisplacementMaterialData>> displacementMaterials() const;

    uint64_t geometryLevel() const { return builtLevel; }
    uint64_t emitterLevel() const { return emitterTableLevel; }
    uint64_t displacementLevel() const { return displacementTableLevel; }
    Node* meshNode() const { return mesh; }
    Node* environmentNode() const { return environment; }
    ShaderSystem& shaderSystem() const { return *shaders; }
    const std::vector<Node*>& layerOwners() const { return objectLayerOwners; }
    // One record a material slot, as emitterMaterials and displacementMaterials hand them over.
    std::vector<EmitterMaterialData> emitterTable() const { return emitters.dense(0, materialTableSize); }
    std::vector<DisplacementMaterialData> displacementTable() const
    {
        return displacements.dense(0, materialTableSize);
    }
    const std::vector<uint8_t>& roundedEdgesTable() const { return roundedEdges; }
    bool fullRebuildPending() const { return fullRebuild; }
    // Scatter or placement nodes whose values changed since the last build: the next update
    // builds them and the nodes above them again and keeps every other subtree.
    bool movedRebuildPending() const { return !movedNodes.empty(); }
    bool materialRebuildPending() const { return materialRebuild; }
    // The slot bases of a mesh, material map or object-layer map node of the built tree.
    const SlotBases* slotBasesOf(const Node* node) const;

    void notify(const ChangeEvent& event, void* userData) override;
    void timeChanged(const TimeChange& change) override;
    void materialDataChanged(uint64_t materialSlot, MaterialRecord* record) override;

private:
    const SceneGraphOwner* owner;
    std::unique_ptr<ShaderSystem> shaders;
    Node* mesh = nullptr;
    Node* previewMaterial = nullptr;
    Node* environment = nullptr;
    RootNodeGraph* timeGraph = nullptr;
    uint64_t builtLevel = 0;
    uint64_t emitterTableLevel = 0;
    uint64_t displacementTableLevel = 0;
    RefPtr<SceneGraphNode> root;
    static bool isDefaultEmitter(const EmitterMaterialData& record) { return record == EmitterMaterialData{}; }
    // Every field the default's, the settings of a record that is not enabled included.
    static bool isDefaultDisplacement(const DisplacementMaterialData& record)
    {
        if (record.enabled || record.pixels)
            return false;
        DisplacementMaterialData asEnabled = record;
        DisplacementMaterialData none;
        asEnabled.enabled = none.enabled = 1;
        return asEnabled == none;
    }
    // The emitter and displacement tables, of materialTableSize records each.
    size_t materialTableSize = 0;
    SparseSlotRecords<EmitterMaterialData, &SceneGraph::isDefaultEmitter> emitters;
    bool emitterChanged = false;
    SparseSlotRecords<DisplacementMaterialData, &SceneGraph::isDefaultDisplacement> displacements;
    std::vector<uint8_t> roundedEdges;
    bool displacementChanged = false;
    std::vector<Node*> objectLayerOwners;
    bool fullRebuild = false;
    bool materialRebuild = false;
    SecondNodeItemObserver secondObserver;
    // What the last build knows of one item: its subtree (a null result too), kept until the
    // next full rebuild so that a moved node costs its own subtree and the path above it, and
    // who reached it (linkers included). One record an item, its first user in place and any
    // others in moreUsersOf: most nodes of a large scene have one user, and a scene may hold
    // millions of them. A mesh-producing node's record also holds its slot bases, kept as long
    // as the record (a map of its own cost each mesh a tree node of 56 bytes, its record 16 more).
    struct NodeBuild
    {
        RefPtr<SceneGraphNode> result;
        // The node whose slots are registered, or null while the item holds none.
        Node* slotsNode = nullptr;
        SlotBases bases;
        int32_t firstUser = 0;
        bool built = false;
        bool anyUser = false;
        // Users past the first are in moreUsersOf under the item's id.
        bool moreUsers = false;

        // The subtree is forgotten; who reached the item stays known.
        void forgetResult();
    };
    // A record's map node takes 48 bytes, which the heap would round up to a block of 64: a
    // scene of distinct objects holds two an object (its mesh and its scatter), so they come
    // from the node pool at their own size.
    using BuildMap = std::unordered_map<int32_t, NodeBuild, std::hash<int32_t>, std::equal_to<int32_t>,
                                        NodeBlockAllocator<std::pair<const int32_t, NodeBuild>>>;
    BuildMap builds;
    // Two records a bucket on average: a bucket an item costs a large scene 8 to 16 bytes of each
    // of its two records an object, and a lookup here walks one more record at most.
    static constexpr float buildsPerBucket = 2.0f;
    std::unordered_map<int32_t, std::vector<int32_t>> moreUsersOf;
    void addUser(int32_t id, NodeBuild& build, int32_t user);
    template <typename Visit>
    void forEachUser(int32_t id, const NodeBuild& build, Visit&& visit) const
    {
        if (build.anyUser)
            visit(build.firstUser);
        if (!build.moreUsers)
            return;
        for (const int32_t user : moreUsersOf.at(id))
            visit(user);
    }
    // The nodes whose build is under way, so that a node reached again along a loop ends there.
    std::set<int32_t> buildsInProgress;
    bool loopReported = false;
    // The build stack that records who reached each node.
    std::vector<int32_t> buildStack;
    std::set<int32_t> movedNodes;
    // Set while a moved-node build runs; a mesh met there that holds no slots yet (it was not
    // part of the tree) makes the build give way to a full rebuild.
    bool buildingMoved = false;
    bool movedBuildFailed = false;
    // While a moved-node build runs: the last builds of the nodes it builds again, so that a
    // scatter keeps the instance nodes whose place did not change (the compile then takes their
    // instances as they were).
    std::unordered_map<int32_t, RefPtr<SceneGraphNode>> replacedBuilds;

    void reset(uint64_t level);
    void rebuildAll(uint64_t level);
    void rebuildMaterials(uint64_t level);
    void rebuildMoved(uint64_t level);
    bool isMovable(const NodeItem* item) const;
    void forgetBuild();
    void releaseRootBuild();
    void requestFullRebuild();
    void stopObservations();
    void watchTime(Node& node);
    void setEnvironmentObserved(Node* node);

    RefPtr<SceneGraphNode> buildNode(Node* node);
    RefPtr<SceneGraphNode> buildByType(Node& node);
    RefPtr<SceneGraphNode> buildMesh(Node& node);
    RefPtr<SceneGraphNode> buildGroup(Node& node);
    RefPtr<SceneGraphNode> buildPlacement(Node& node);
    RefPtr<SceneGraphNode> buildScatter(Node& node);
    Node* findMeshNode(Node* node);

    SlotBases registerMesh(Node& keyNode, Node& meshNode);
    void collectPins(Node& keyNode, uint32_t materialCount, uint32_t objectLayerCount, std::vector<NodePin*>& materials,
                     size_t materialBase, std::vector<NodePin*>& objectLayers, size_t objectLayerBase);
    void registerSlots(const std::vector<NodePin*>& materials, const std::vector<NodePin*>& objectLayers,
                       size_t firstSlot, const std::set<size_t>& previewSlots);
    Zizuza::Vec2<float> shutterInterval() const;
    Node* materialBallMesh() const;
};

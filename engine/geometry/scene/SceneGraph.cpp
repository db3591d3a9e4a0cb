/*
 * Builds the tree of scene graph nodes for the connected geometry and numbers the material and
 * object-layer slots its meshes use. Change events build nothing: they set flags or collect moved
 * node ids, and update() then rebuilds the moved nodes, the material slots or everything.
 * buildNode recurses from the mesh node, stores results by node id in builds and records who used
 * them, so a partial rebuild can drop just the affected path. Compiled material records fill the
 * emitter, displacement and rounded-edge tables, and a change there can itself ask for a full
 * rebuild. Handing the tree out leaves root empty until the next rebuild.
 */
#include "geometry/scene/SceneGraph.h"

#include <algorithm>
#include <cstring>

#include "base/Log.h"
#include "base/NeverDestroyed.h"
#include "geometry/scene/PlacementMotion.h"
#include "geometry/scene/GroupSceneGraphNode.h"
#include "geometry/scene/MeshSceneGraphNode.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/SceneGraphOwner.h"
#include "geometry/scene/TransformSceneGraphNode.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/RootNodeGraph.h"
#include "import/GeometryImportPreferences.h"
#include "shaders/ShaderSystem.h"

namespace sceneGraphDetail
{
// Observation masks: deletion only; structure; structure and pins; structure and values; all.
constexpr int deletion = ITEM_DELETE;
constexpr int structure = ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED;
constexpr int structureAndPins = structure | PINS_CHANGED;
constexpr int structureAndValues = structure | ITEM_VALUE_CHANGED;
constexpr int everything = structureAndPins | ITEM_VALUE_CHANGED;

void observe(NodeItem* item, NodeItemObserver* observer, int mask)
{
    // A null item or a missing change manager is skipped here, so callers can pass the input of an
    // unconnected pin without testing it first.
    if (ChangeManager* changes = ChangeManager::instance(); changes && item)
        changes->observe(item, observer, mask, nullptr);
}

// The node connected to the first pin: the first static pin, or the first dynamic one.
Node* firstInput(Node& node)
{
    return node.pinCount() ? node.pinByIndex(0)->connectedItem() : nullptr;
}

bool isEmptyArray(const Node& node, AttributeId id)
{
    // An attribute the node does not carry counts as an empty array, so buildMesh treats both
    // cases as no geometry.
    const AttributeValue* value = node.attributes().find(id);
    return !value || value->getIntArray()->empty();
}

bool hasMotionData(const Node& mesh, AttributeId speeds)
{
    const AttributeValue* value = mesh.attributes().find(speeds);
    return value && !value->getFloat3Array()->empty();
}

bool isAnimated(const Node& mesh, AttributeId id)
{
    const AttributeValue* value = mesh.attributes().find(id);
    return value && value->animator;
}

// Geometry whose shape depends on the shutter interval: vertex speeds, or vertices animated
// under a constant topology (the compile samples only those).
bool movesWithShutter(const Node& mesh)
{
    const AttributeValue* constant = mesh.attributes().find(A_CONSTANT_TOPOLOGY);
    const bool constantTopology = constant && constant->getBool();
    return hasMotionData(mesh, A_POLY_VERTEX_SPEED) || hasMotionData(mesh, A_HAIR_VERTEX_SPEED) ||
           (constantTopology && (isAnimated(mesh, A_VERTICES) || isAnimated(mesh, A_HAIR_VERTICES)));
}

TransformMatrix scaledTranslation(TransformMatrix matrix, float scale)
{
    // The translation sits in the w component of each row, so rotation and scale stay untouched: a
    // row (1, 0, 0, 5) with scale 0.01 becomes (1, 0, 0, 0.05).
    for (auto& row : matrix.m)
        row.w *= scale;
    return matrix;
}

// The instance at index of a scatter's last build: its group's child there, or the build itself
// at index 0 where the scatter held one instance (built as its transform alone). Null for none.
SceneGraphNode* lastInstance(const SceneGraphNode* lastBuild, size_t index)
{
    if (!lastBuild)
        return nullptr;
    // buildScatter returns a lone instance without a group around it, so a transform as last build
    // stands for index 0 and nothing else.
    if (lastBuild->kind == SceneGraphNode::TRANSFORM)
        return index == 0 ? const_cast<SceneGraphNode*>(lastBuild) : nullptr;
    if (lastBuild->kind != SceneGraphNode::GROUP)
        return nullptr;
    const auto& children = static_cast<const GroupSceneGraphNode*>(lastBuild)->children;
    return index < children.size() ? children[index].get() : nullptr;
}

// The instance node of a scatter's last build at index, when it stands for the same child at the
// same one matrix; null otherwise.
RefPtr<TransformSceneGraphNode> keptInstance(const SceneGraphNode* lastBuild, size_t index, const SceneGraphNode* child,
                                             bool inherit, const TransformMatrix& matrix)
{
    SceneGraphNode* last = lastInstance(lastBuild, index);
    if (!last || last->kind != SceneGraphNode::TRANSFORM)
        return nullptr;
    auto* instance = static_cast<TransformSceneGraphNode*>(last);
    // An instance holding several motion samples does not qualify, because only a single matrix
    // can be compared. The comparison is bitwise: 0.0 and -0.0 count as different, which costs a
    // new node but cannot keep a wrong one.
    const bool same = instance->child.get() == child && instance->inherit == inherit && instance->matrices.size() == 1
                      && std::memcmp(&instance->matrices.front(), &matrix, sizeof matrix) == 0;
    return same ? RefPtr<TransformSceneGraphNode>(instance) : nullptr;
}

bool isMeshProducer(NodeType type)
{
    return type == NT_GEO_MESH || type == NT_MAT_MAP || type == NT_OBJECTLAYER_MAP;
}

// The node types that collectPins and findMeshNode walk through on the way to a mesh. Unlike
// isMeshProducer it leaves out the mesh itself, where both walks end.
bool isGeometryPassage(NodeType type)
{
    return type == NT_MAT_MAP || type == NT_OBJECTLAYER_MAP || type == NT_IN_GEOMETRY || type == NT_OUT_GEOMETRY;
}

// Fills slots[base + i] with the i-th dynamic pin of the node from first on, while the slot is
// empty or holds a pin without connection: the outermost connected pin wins.
void offerPins(Node& node, size_t first, NodePinType type, std::vector<NodePin*>& slots, size_t base, size_t count)
{
    const std::vector<NodePin*>& pins = node.dynamicPinList();
    // Three limits apply at once: the count asked for, the pins the node really has and the end of
    // the slot array. A node with fewer pins than the mesh has names leaves the remaining slots to
    // the nodes further in.
    for (size_t i = 0; i < count && first + i < pins.size() && base + i < slots.size(); ++i)
    {
        NodePin* pin = pins[first + i];
        NodePin*& slot = slots[base + i];
        // Callers walk from the outermost node inwards. If a map's pin 1 is unconnected and the
        // mesh's pin 1 is connected, the mesh's pin replaces it; if the map's pin is connected, it
        // stays. With neither connected, the slot ends up holding the innermost pin.
        if (pin->type() == type && (!slot || !slot->connectedItem()))
            slot = pin;
    }
}

const MaterialRecord& recordOf(const ShaderSystem::Slot& slot)
{
    // Read by the compiler thread until the library's stop at process exit has joined it.
    static const NeverDestroyed<MaterialRecord> none;
    // A slot without an entry, or whose entry has no material yet, reads as the shared default
    // record, so callers need no null test.
    return slot.entry && slot.entry->material ? *slot.entry->material : *none;
}
} // namespace sceneGraphDetail

// Forwards to the same handler as the scene graph's own observations. It exists as a separate
// observer so that rebuildMaterials can drop the observations on material and object-layer inputs
// in one call and leave those on the geometry in place.
void SecondNodeItemObserver::notify(const ChangeEvent& event, void* userData)
{
    sceneGraph.notify(event, userData);
}

SceneGraph::SceneGraph(const SceneGraphOwner* renderTarget)
    : owner(renderTarget), shaders(std::make_unique<ShaderSystem>()), secondObserver(*this)
{
    shaders->setObserver(this);
    builds.max_load_factor(buildsPerBucket);
}

SceneGraph::~SceneGraph()
{
    // The change manager holds pointers to this object and to secondObserver, so both are
    // withdrawn before any member goes away. The shader system reports to this object as well, so
    // it is destroyed while the other members still exist.
    stopObservations();
    shaders.reset();
}

Zizuza::Vec2<float> SceneGraph::shutterInterval() const
{
    // Without an owner the interval is empty. Placements and scatters test for x < y, so they then
    // store a single matrix instead of motion samples.
    return owner ? owner->shutterInterval() : Zizuza::Vec2<float>{0.0f, 0.0f};
}

Node* SceneGraph::materialBallMesh() const
{
    return owner ? owner->materialBallMesh() : SceneGraphOwner::applicationMaterialBallMesh();
}

const SceneGraph::SlotBases* SceneGraph::slotBasesOf(const Node* node) const
{
    const auto found = node ? builds.find(node->id()) : builds.end();
    // Every node that buildNode reaches has an entry in builds, but slotsNode is set by
    // registerMesh alone, so it tells whether the node's slots were numbered.
    return found == builds.end() || !found->second.slotsNode ? nullptr : &found->second.bases;
}

// --- Requests and levels -----------------------------------------------------------------

void SceneGraph::setNodes(Node* newMesh, Node* newPreviewMaterial, Node* newEnvironment, uint64_t level)
{
    if (newMesh != mesh || newPreviewMaterial != previewMaterial || builtLevel == 0)
    {
        // reset() clears the three node pointers and stops all observations, so the new nodes are
        // assigned after it. The environment is null from here on, so a non-null newEnvironment
        // differs below and is observed again, even if it is the same node as before.
        reset(level);
        mesh = newMesh;
        previewMaterial = newPreviewMaterial;
        fullRebuild = true;
    }
    if (newEnvironment != environment)
        setEnvironmentObserved(newEnvironment);
    update(level);
}

void SceneGraph::setEnvironmentNode(Node* newEnvironment)
{
    if (newEnvironment != environment)
        setEnvironmentObserved(newEnvironment);
}

void SceneGraph::setEnvironmentObserved(Node* node)
{
    ChangeManager* changes = ChangeManager::instance();
    if (environment && changes)
        changes->stopObserving(environment, this);
    environment = node;
    sceneGraphDetail::observe(environment, this, sceneGraphDetail::deletion);
}

// The stages run from cheap to expensive, and fullRebuild is tested again before each one. A
// failed move rebuild or a changed material record can raise the flag midway, and the full rebuild
// then happens within the same call instead of leaving a stale tree until the next one.
void SceneGraph::update(uint64_t level)
{
    if (!fullRebuild && !movedNodes.empty())
        rebuildMoved(level);
    if (!fullRebuild)
    {
        if (materialRebuild)
            rebuildMaterials(level);
        shaders->setEnvironmentNode(environment);
        shaders->update(level);
        materialRebuild = false;
    }
    if (fullRebuild)
    {
        materialRebuild = false;
        rebuildAll(level);
        shaders->compileEnvironment(environment);
        builtLevel = level;
        fullRebuild = false;
    }
    // The table levels are stamped last, so that a change made by any of the rebuilds above is
    // counted. They move only when a table changed, which keeps them apart from builtLevel, the
    // level of the tree.
    if (displacementChanged)
    {
        displacementTableLevel = level;
        displacementChanged = false;
    }
    if (emitterChanged)
    {
        emitterTableLevel = level;
        emitterChanged = false;
    }
}

void SceneGraph::reset(uint64_t level)
{
    environment = nullptr;
    previewMaterial = nullptr;
    mesh = nullptr;
    root.reset();
    forgetBuild();
    stopObservations();
    shaders->reset(level);
    emitters.clear();
    displacements.clear();
    materialTableSize = 0;
    objectLayerOwners.clear();
}

void SceneGraph::stopObservations()
{
    // Ends the observations made under both observer identities. The time observer was added at
    // most once, which timeGraph records, so it is removed only when timeGraph is set.
    if (ChangeManager* changes = ChangeManager::instance())
    {
        changes->stopObserving(this);
        changes->stopObserving(&secondObserver);
        if (timeGraph)
            changes->removeTimeObserver(this);
    }
    // Cleared even when there is no change manager, so that the next watchTime call can register
    // again.
    timeGraph = nullptr;
}

void SceneGraph::watchTime(Node& node)
{
    // One registration serves the whole tree: the first moving node sets timeGraph and later calls
    // return here. buildMesh, buildPlacement and buildScatter call this for geometry whose samples
    // depend on the shutter.
    if (timeGraph)
        return;
    timeGraph = node.rootGraph();
    ChangeManager* changes = ChangeManager::instance();
    if (timeGraph && changes)
        changes->addTimeObserver(this);
}

// Marks the rebuild and leaves the work to update(). The observations on the tree are dropped,
// since one pending full rebuild already covers any further change.
void SceneGraph::requestFullRebuild()
{
    using namespace sceneGraphDetail;
    fullRebuild = true;
    stopObservations();
    // The held nodes stay observed for deletion until that rebuild, because their raw pointers are
    // used again there and must be cleared if a node goes away first.
    observe(mesh, this, deletion);
    observe(environment, this, deletion);
    observe(previewMaterial, this, deletion);
    shaders->invalidate();
}

void SceneGraph::notify(const ChangeEvent& event, void*)
{
    switch (event.type)
    {
    case ITEM_ADDED:
    case CONNECTION_CHANGED:
        if (event.pin && (event.pin->type() == PT_MATERIAL || event.pin->type() == PT_OBJECTLAYER))
        {
            // A new connection on a material or object-layer pin leaves the shape of the tree
            // alone, so only the slots are collected again, under their existing numbers.
            materialRebuild = true;
            shaders->invalidate();
        }
        else
            requestFullRebuild();
        break;
    case ITEM_DELETE:
        // The nodes the scene graph holds are recognised first: the preview material is also
        // a material, and a material rebuild would hand its dangling address to the shaders.
        if (event.item && event.item == environment)
        {
            environment = nullptr;
            // Passed on at once rather than at the next update, so that the shader system does not
            // keep the address of a deleted node.
            shaders->setEnvironmentNode(nullptr);
        }
        else if (event.item && (event.item == mesh || event.item == previewMaterial))
        {
            if (event.item == previewMaterial)
                previewMaterial = nullptr;
            mesh = nullptr;
            requestFullRebuild();
        }
        else if (event.item && event.item->isNode() &&
                 (static_cast<Node*>(event.item)->outType() == PT_MATERIAL ||
                  static_cast<Node*>(event.item)->outType() == PT_OBJECTLAYER))
            materialRebuild = true;
        else
            requestFullRebuild();
        break;
    case ITEM_VALUE_CHANGED:
        // A moved scatter or placement changes its own transforms only: the rest of the tree,
        // its geometry keys and its observations stay as they are.
        if (!fullRebuild && isMovable(event.item))
            movedNodes.insert(event.item->id());
        else
            requestFullRebuild();
        break;
    case PINS_CHANGED:
        requestFullRebuild();
        break;
    default:
        break;
    }
}

void SceneGraph::timeChanged(const TimeChange& change)
{
    if (change.kind == TimeChange::SHUTTER_CHANGED)
        requestFullRebuild();
}

// Swapping leaves root null, so the caller receives this object's reference to the top node. A
// second call without a rebuild in between returns null.
RefPtr<SceneGraphNode> SceneGraph::takeRoot()
{
    RefPtr<SceneGraphNode> taken;
    taken.swap(root);
    return taken;
}

std::unique_ptr<SceneGeometry> SceneGraph::createSceneGeometry()
{
    // The local reference keeps the tree alive while the geometry is constructed from the raw
    // pointer. As it comes from takeRoot, the tree is used up by this call.
    const RefPtr<SceneGraphNode> tree = takeRoot();
    return std::make_unique<SceneGeometry>(tree.get(), shaders->materialSlotList().size(), builtLevel);
}

RefPtr<RefVector<EmitterMaterialData>> SceneGraph::emitterMaterials() const
{
    return RefPtr<RefVector<EmitterMaterialData>>(new RefVector<EmitterMaterialData>(emitterTable()));
}

RefPtr<RefVector<DisplacementMaterialData>> SceneGraph::displacementMaterials() const
{
    return RefPtr<RefVector<DisplacementMaterialData>>(new RefVector<DisplacementMaterialData>(displacementTable()));
}

// --- Rebuilds ----------------------------------------------------------------------------

void SceneGraph::forgetBuild()
{
    // Erasing the entries also forgets the slot bases of every mesh. That is only correct where
    // the slots are numbered anew, which is why reset and rebuildAll call this and the partial
    // rebuilds do not.
    builds.clear();
    moreUsersOf.clear();
    buildStack.clear();
    movedNodes.clear();
    buildsInProgress.clear();
}

bool SceneGraph::isMovable(const NodeItem* item) const
{
    if (!item || !item->isNode())
        return false;
    const auto build = builds.find(item->id());
    // The entry must hold a finished result. releaseRootBuild clears that of the top node, so a
    // value change on a scatter at the top of the tree takes the full rebuild instead.
    if (build == builds.end() || !build->second.built)
        return false;
    const NodeType type = static_cast<const Node*>(item)->type();
    return type == NT_GEO_SCATTER || type == NT_GEO_PLACEMENT;
}

// Works upwards first, then downwards. For a scatter S inside a group G, S and G lose their
// results, and buildNode(mesh) then builds G and S again, while G's other children return their
// stored results at once. Observations and slot numbers are kept.
void SceneGraph::rebuildMoved(uint64_t level)
{
    // The moved nodes and everything that reached them are built again; every other subtree is
    // taken as it was.
    std::vector<int32_t> pending(movedNodes.begin(), movedNodes.end());
    movedNodes.clear();
    std::set<int32_t> dropped;
    while (!pending.empty())
    {
        const int32_t id = pending.back();
        pending.pop_back();
        // A node reached by several users, or by a loop in the graph, is handled once; without
        // this test a loop would never drain the list.
        if (!dropped.insert(id).second)
            continue;
        const auto found = builds.find(id);
        if (found == builds.end())
            continue;
        NodeBuild& build = found->second;
        // The old result is set aside rather than released, because buildScatter compares the new
        // instances with it and reuses those that did not move.
        if (build.built && build.result)
            replacedBuilds.emplace(id, std::move(build.result));
        // Clears the result but keeps the entry with its users and slot bases, so that
        // registerMesh finds a mesh's existing numbers during the build below.
        build.forgetResult();
        forEachUser(id, build, [&pending](int32_t user) { pending.push_back(user); });
    }
    buildingMoved = true;
    movedBuildFailed = false;
    RefPtr<SceneGraphNode> rebuilt = buildNode(mesh);
    buildingMoved = false;
    // The replaced nodes are needed during the build only. Clearing the map releases those that no
    // new node took over.
    replacedBuilds.clear();
    buildsInProgress.clear();
    buildStack.clear();
    if (movedBuildFailed)
    {
        // The partial result is discarded and root stays as it was. The flag set here makes
        // update() go on to a full rebuild in the same call.
        requestFullRebuild();
        return;
    }
    root = rebuilt;
    releaseRootBuild();
    builtLevel = level;
}

void SceneGraph::releaseRootBuild()
{
    // The top node is built again after any move: the snapshot holds the tree's root alone.
    std::set<int32_t> visited;
    Node* top = mesh;
    // buildNode stores no result for linkers, so the entry to release is that of the first node
    // behind them. The visited set ends the walk if the linkers form a loop.
    while (top && top->isLinker() && visited.insert(top->id()).second)
        top = sceneGraphDetail::firstInput(*top);
    if (!top)
        return;
    if (const auto build = builds.find(top->id()); build != builds.end())
        build->second.forgetResult();
}

// Starts from empty tables and an emptied build map. The shader system is reset before buildNode
// because registerMesh takes its bases from the length of the slot lists, and slots left over from
// the previous tree would shift the new numbers.
void SceneGraph::rebuildAll(uint64_t level)
{
    fullRebuild = false;
    forgetBuild();
    emitters.clear();
    displacements.clear();
    materialTableSize = 0;
    objectLayerOwners.clear();
    // A rebuild asked for by the shader system's report finds the old observations in place:
    // the build observes what it reads anew.
    stopObservations();
    sceneGraphDetail::observe(environment, this, sceneGraphDetail::deletion);
    sceneGraphDetail::observe(previewMaterial, this, sceneGraphDetail::deletion);
    shaders->reset(level);
    root = buildNode(mesh);
    buildsInProgress.clear();
    buildStack.clear();
    releaseRootBuild();
    // One loop message is given per full rebuild, however many paths run into a loop; the next
    // rebuild may report again.
    loopReported = false;
}

// Resolves the pins of every registered mesh again and fills the same slot numbers, so the tree
// and its meshes' bases stay valid. The order in which the map is walked does not matter, since
// each mesh writes to its own range.
void SceneGraph::rebuildMaterials(uint64_t level)
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(&secondObserver);
    // The sizes are read before shaders->reset below, as they give the number of slots that the
    // existing bases refer to.
    std::vector<NodePin*> materials(shaders->materialSlotList().size(), nullptr);
    std::vector<NodePin*> objectLayers(shaders->objectLayerSlotList().size(), nullptr);
    std::set<size_t> previewSlots;
    Node* ball = materialBallMesh();
    for (const auto& [id, build] : builds)
    {
        Node* meshNode = build.slotsNode ? findMeshNode(build.slotsNode) : nullptr;
        if (!meshNode)
            continue;
        const AttributeContainer& values = meshNode->attributes();
        // With two meshes of 3 and 2 materials the bases are 0 and 3, so the second mesh's pins
        // land in materials[3] and materials[4].
        collectPins(*build.slotsNode, materialNamesOf(values), objectNamesOf(values), materials,
                    size_t(build.bases.materialBase), objectLayers, size_t(build.bases.objectLayerBase));
        // Absolute here, because registerSlots is called with first slot 0 and a list covering all
        // meshes. registerMesh passes the plain index 2, as its list covers one mesh.
        if (meshNode == ball)
            previewSlots.insert(size_t(build.bases.materialBase) + 2);
    }
    shaders->reset(level);
    registerSlots(materials, objectLayers, 0, previewSlots);
    // At once, as a full rebuild does: handing it over afterwards would compile everything twice.
    shaders->compileEnvironment(environment);
}

// --- Slots -------------------------------------------------------------------------------

SceneGraph::SlotBases SceneGraph::registerMesh(Node& keyNode, Node& meshNode)
{
    // Slots belong to the node through which the mesh is reached, not to the mesh. A mesh with 3
    // materials used through two different material maps registers twice, for example at bases 0
    // and 3, since each map can connect other materials. Reaching the same key node again returns
    // the known bases.
    if (const SlotBases* known = slotBasesOf(&keyNode))
        return *known;
    if (buildingMoved)
    {
        // New slots are numbered by a full rebuild only.
        movedBuildFailed = true;
        return SlotBases{};
    }
    // Both counts are at least 1: a mesh without names still holds one unnamed material pin and
    // takes one object-layer slot, so that its primitives' index 0 stays its own.
    const uint32_t materialCount = materialNamesOf(meshNode.attributes());
    const uint32_t objectLayerCount = objectNamesOf(meshNode.attributes());
    std::vector<NodePin*> materials(materialCount, nullptr);
    std::vector<NodePin*> objectLayers(objectLayerCount, nullptr);
    collectPins(keyNode, materialCount, objectLayerCount, materials, 0, objectLayers, 0);
    SlotBases bases;
    // Read before registerSlots appends this mesh's entries, so the current length of each list is
    // the first number that is free.
    bases.materialBase = int32_t(shaders->materialSlotList().size());
    bases.objectLayerBase = int32_t(shaders->objectLayerSlotList().size());
    // One entry per object-layer slot, so that an object-layer slot number can be used directly as
    // an index into this list.
    objectLayerOwners.insert(objectLayerOwners.end(), objectLayerCount, &meshNode);
    NodeBuild& build = builds[keyNode.id()];
    build.slotsNode = &keyNode;
    build.bases = bases;
    std::set<size_t> previewSlots;
    if (&meshNode == materialBallMesh())
        previewSlots.insert(2);
    registerSlots(materials, objectLayers, size_t(bases.materialBase), previewSlots);
    return bases;
}

void SceneGraph::collectPins(Node& keyNode, uint32_t materialCount, uint32_t objectLayerCount,
                             std::vector<NodePin*>& materials, size_t materialBase,
                             std::vector<NodePin*>& objectLayers, size_t objectLayerBase)
{
    using sceneGraphDetail::offerPins;
    // Guards against a loop among the passage nodes, which would otherwise keep the walk going
    // forever.
    std::set<int32_t> visited;
    for (Node* node = &keyNode; node && visited.insert(node->id()).second; node = sceneGraphDetail::firstInput(*node))
    {
        switch (node->type())
        {
        case NT_MAT_MAP:
            offerPins(*node, 0, PT_MATERIAL, materials, materialBase, materialCount);
            break;
        case NT_OBJECTLAYER_MAP:
            offerPins(*node, 0, PT_OBJECTLAYER, objectLayers, objectLayerBase, objectLayerCount);
            break;
        case NT_GEO_MESH:
            // The object-layer pins follow every material pin, the unnamed one included.
            offerPins(*node, 0, PT_MATERIAL, materials, materialBase, materialCount);
            // With 2 material pins, the pins at 0 and 1 are materials and the object layers start
            // at pin 2. This offset comes from the mesh's own attributes, as the map nodes hold a
            // single kind of pin and start at 0.
            offerPins(*node, materialNamesOf(node->attributes()), PT_OBJECTLAYER, objectLayers, objectLayerBase,
                      objectLayerCount);
            return;
        default:
            if (!sceneGraphDetail::isGeometryPassage(node->type()))
                return;
            break;
        }
    }
}

// Works in two modes. While the tables grow, as in a full rebuild, the compiled data is stored
// directly, because the mesh nodes reading it are made afterwards. When the tables already cover
// the slots, as in a material rebuild, materialDataChanged compares old and new data and raises
// the flags for what differs.
void SceneGraph::registerSlots(const std::vector<NodePin*>& materials, const std::vector<NodePin*>& objectLayers,
                               size_t firstSlot, const std::set<size_t>& previewSlots)
{
    using namespace sceneGraphDetail;
    // A mesh of 2 materials starting at slot 3 needs tables of 5 entries.
    const size_t needed = firstSlot + materials.size();
    bool grew = false;
    if (materialTableSize < needed)
    {
        materialTableSize = needed;
        grew = true;
    }
    // Tested separately from materialTableSize, which a full rebuild sets back to 0 while this
    // vector keeps its length. Stale values are overwritten in the loop below.
    if (roundedEdges.size() < needed)
    {
        roundedEdges.resize(needed, 0);
        grew = true;
    }
    if (grew)
        emitterChanged = displacementChanged = true;
    for (size_t i = 0; i < materials.size(); ++i)
    {
        // Every pin takes its slot, also one without a pin, so that slot numbers stay the
        // mesh's material indices.
        NodePin* pin = materials[i];
        if (previewSlots.count(i))
            shaders->addMaterialSlot(previewMaterial, nullptr);
        else
        {
            Node* input = pin ? pin->connectedItem() : nullptr;
            observe(input, &secondObserver, deletion);
            shaders->addMaterialSlot(input, pin);
        }
        const size_t slot = firstSlot + i;
        // Looked up after the slot was added, so that the list already includes the entry for this
        // pin.
        const std::vector<ShaderSystem::Slot>& slotList = shaders->materialSlotList();
        MaterialRecord record;
        if (slot < slotList.size())
        {
            const MaterialRecord& compiled = recordOf(slotList[slot]);
            record.emitter = compiled.emitter;
            record.displacement = compiled.displacement;
            record.roundedEdges = compiled.roundedEdges;
        }
        if (!grew)
            materialDataChanged(slot, &record);
        else
        {
            displacements.set(slot, record.displacement);
            roundedEdges[slot] = record.roundedEdges ? 1 : 0;
            // A slot with displacement enabled gets an empty emitter record. materialDataChanged
            // follows the same rule, and the two must agree, or an unchanged material would look
            // changed in the next comparison.
            emitters.set(slot, record.displacement.enabled ? EmitterMaterialData{} : record.emitter);
        }
    }
    for (NodePin* pin : objectLayers)
    {
        Node* input = pin ? pin->connectedItem() : nullptr;
        observe(input, &secondObserver, deletion);
        shaders->addObjectLayerSlot(input, pin);
    }
}

// Compares a material's compiled data with the tables and records what has to follow. It is called
// by registerSlots during material rebuilds, so the flags it sets are seen by update() right
// afterwards.
void SceneGraph::materialDataChanged(uint64_t materialSlot, MaterialRecord* record)
{
    // Slots the tables do not know belong to no mesh of the built tree.
    if (!record || materialSlot >= materialTableSize || materialSlot >= roundedEdges.size())
        return;
    // Both comparisons are made before the table is written, since kept refers to the old record.
    const DisplacementMaterialData& kept = displacements.at(materialSlot);
    const bool sameData = kept == record->displacement;
    const bool sameGeometry = kept.sameGeometry(record->displacement);
    if (!sameData || !sameGeometry)
    {
        displacements.set(materialSlot, record->displacement);
        if (!sameGeometry)
            displacementChanged = true;
        if (!sameData)
            fullRebuild = true;
    }
    const uint8_t rounded = record->roundedEdges ? 1 : 0;
    if (rounded != roundedEdges[materialSlot])
    {
        roundedEdges[materialSlot] = rounded;
        // The rounded-edge flags are handed to the mesh nodes when these are made, so a change
        // cannot be applied to the existing tree.
        fullRebuild = true;
    }
    // Uses the displacement state stored just above, so this has to come after that step.
    // Switching displacement on therefore clears the slot's emitter in the same call.
    const EmitterMaterialData wanted =
        displacements.at(materialSlot).enabled ? EmitterMaterialData{} : record->emitter;
    if (wanted != emitters.at(materialSlot))
    {
        emitters.set(materialSlot, wanted);
        emitterChanged = true;
    }
}

// --- The tree ----------------------------------------------------------------------------

void SceneGraph::NodeBuild::forgetResult()
{
    // Users and slot bases are left in place on purpose: rebuildMoved still needs the users to
    // walk upwards, and registerMesh the bases.
    result = nullptr;
    built = false;
}

void SceneGraph::addUser(int32_t id, NodeBuild& build, int32_t user)
{
    // The first user is stored in the entry itself and only further ones go to the side map, as
    // most bookkeeping for a single user would be wasted there. Users 7, 7, 9 give firstUser 7 and
    // a list holding 9.
    if (!build.anyUser)
    {
        build.firstUser = user;
        build.anyUser = true;
        return;
    }
    if (user == build.firstUser)
        return;
    std::vector<int32_t>& more = moreUsersOf[id];
    build.moreUsers = true;
    if (std::find(more.begin(), more.end(), user) == more.end())
        more.push_back(user);
}

// Returns the stored result of a node or builds it once, so a subtree used in several places is
// shared. Null is a valid result and means no geometry.
RefPtr<SceneGraphNode> SceneGraph::buildNode(Node* node)
{
    if (!node)
        return nullptr;
    const int32_t id = node->id();
    {
        // A reference into the map stays valid until the entry is erased, which no build does.
        NodeBuild& build = builds[id];
        // Recorded before the early return below, so that a node taken from the store also knows
        // its new user. A missing user would keep its old subtree after a move.
        if (!buildStack.empty())
            addUser(id, build, buildStack.back());
        // Tested by flag and not by pointer: a node that built to null is finished too and need
        // not be visited again.
        if (build.built)
            return build.result;
    }
    // An id that is still in progress means that the node was reached from its own inputs.
    // Returning null cuts the loop there, while the rest of the tree is still built.
    if (!buildsInProgress.insert(id).second)
    {
        if (!loopReported)
            reportError("The geometry of %s leads back to it; the loop is cut there.", describeItem(node).c_str());
        loopReported = true;
        return nullptr;
    }
    sceneGraphDetail::observe(node, this, sceneGraphDetail::structureAndPins);
    buildStack.push_back(id);
    if (node->isLinker())
    {
        // A linker passes its input's result through and stores none itself. It still stands on
        // buildStack, so the user chain from the input to the node behind the linker stays
        // complete for rebuildMoved.
        RefPtr<SceneGraphNode> result = buildNode(sceneGraphDetail::firstInput(*node));
        buildStack.pop_back();
        buildsInProgress.erase(id);
        return result;
    }
    RefPtr<SceneGraphNode> result = buildByType(*node);
    buildStack.pop_back();
    buildsInProgress.erase(id);
    NodeBuild& build = builds[id];
    build.result = result;
    build.built = true;
    return result;
}

RefPtr<SceneGraphNode> SceneGraph::buildByType(Node& node)
{
    const NodeType type = node.type();
    if (sceneGraphDetail::isMeshProducer(type))
        return buildMesh(node);
    switch (type)
    {
    case NT_GEO_GROUP:
        return buildGroup(node);
    case NT_GEO_PLACEMENT:
        return buildPlacement(node);
    case NT_GEO_SCATTER:
        return buildScatter(node);
    default:
        return nullptr;
    }
}

Node* SceneGraph::findMeshNode(Node* node)
{
    using namespace sceneGraphDetail;
    std::set<int32_t> visited;
    while (node && visited.insert(node->id()).second)
    {
        if (node->type() == NT_GEO_MESH)
        {
            // Value changes are observed on the mesh alone, as its attributes are the geometry.
            // The passage nodes below are observed for structure and pins, because they only route
            // the connection.
            observe(node, this, structureAndValues);
            return node;
        }
        if (!isGeometryPassage(node->type()))
            return nullptr;
        observe(node, this, structureAndPins);
        node = firstInput(*node);
    }
    // Reached when the chain ends without a connection or loops back; a chain that meets another
    // kind of node has already returned null above.
    return nullptr;
}

RefPtr<SceneGraphNode> SceneGraph::buildMesh(Node& node)
{
    using namespace sceneGraphDetail;
    Node* meshNode = findMeshNode(&node);
    // A mesh with neither polygons nor hairs yields no node, and as this comes before registerMesh
    // it takes no slots either.
    if (!meshNode || (isEmptyArray(*meshNode, A_VERTICES_PER_POLY) && isEmptyArray(*meshNode, A_VERTICES_PER_HAIR)))
        return nullptr;
    // Must come before the tables are read below, because it extends them to cover this mesh's
    // slots.
    const SlotBases bases = registerMesh(node, *meshNode);
    if (movesWithShutter(*meshNode))
        watchTime(*meshNode);
    const Zizuza::Vec2<float> shutter = shutterInterval();
    const size_t base = size_t(bases.materialBase);
    // The mesh's own displacement records, when any of its slots keeps one: the key reads them
    // while the node is made and copies what it keeps.
    const size_t slots = materialNamesOf(meshNode->attributes());
    std::vector<DisplacementMaterialData> ownDisplacements;
    // The range is trimmed to the end of the table. If no slot keeps a record, the vector stays
    // empty and the node receives a null pointer.
    if (base < materialTableSize && displacements.anyKept(base, slots))
        ownDisplacements = displacements.dense(base, std::min(slots, materialTableSize - base));
    const DisplacementMaterialData* displacement = ownDisplacements.empty() ? nullptr : ownDisplacements.data();
    const uint8_t* rounded = base < roundedEdges.size() ? &roundedEdges[base] : nullptr;
    return RefPtr<SceneGraphNode>(new MeshSceneGraphNode(meshNode, displacement, rounded, uint32_t(bases.materialBase),
                                                         uint32_t(bases.objectLayerBase), shutter.x + meshNode->time(),
                                                         shutter.y + meshNode->time()));
}

RefPtr<SceneGraphNode> SceneGraph::buildGroup(Node& node)
{
    RefPtr<GroupSceneGraphNode> group(new GroupSceneGraphNode());
    for (NodePin* pin : node.dynamicPinList())
        group->addChild(buildNode(pin->connectedItem()).get());
    // An empty group becomes null, so that its users treat it like an unconnected input and create
    // no transform around it.
    if (group->children.empty())
        return nullptr;
    return group;
}

RefPtr<SceneGraphNode> SceneGraph::buildPlacement(Node& node)
{
    Node* geometry = node.pin(P_GEOMETRY).connectedItem();
    if (!geometry)
        return nullptr;
    NodePin& transformPin = node.pin(P_TRANSFORM);
    Node* transformNode = nullptr;
    if (Node* input = transformPin.connectedItem())
    {
        NodeItem* reached = nullptr;
        // The transform may sit behind linkers: the node at the end is observed for values as well
        // and returned through reached, the linkers for structure. Without a change manager the
        // pin is asked directly.
        if (ChangeManager* changes = ChangeManager::instance())
            changes->observeThroughLinkers(input, reached, this, sceneGraphDetail::everything, nullptr, this,
                                           sceneGraphDetail::structure, nullptr);
        else
            reached = transformPin.inputNode();
        transformNode = reached && reached->isNode() ? static_cast<Node*>(reached) : nullptr;
    }
    RefPtr<SceneGraphNode> child = buildNode(geometry);
    // Without a transform the child stands in for the placement itself, so no identity transform
    // node is added.
    if (!transformNode || !child)
        return child;
    RefPtr<TransformSceneGraphNode> transform(new TransformSceneGraphNode(true, child.get()));
    PlacementMotion motion(*transformNode);
    const Zizuza::Vec2<float> shutter = shutterInterval();
    // Done whether or not the shutter is open now: if it opens later, timeChanged has to learn of
    // it to rebuild with motion samples.
    if (motion.isAnimated())
        watchTime(*transformNode);
    if (motion.isAnimated() && shutter.x < shutter.y)
    {
        // The interval is relative to the node's time: at time 2.0 an interval of 0 to 0.5 gives
        // samples from 2.0 to 2.5.
        const float t0 = shutter.x + transformNode->time();
        const float t1 = shutter.y + transformNode->time();
        for (const TransformMatrix& matrix : motion.sample(transformPin, t0, t1, motion.segmentCount(t0, t1)))
            transform->addMatrix(matrix);
    }
    else
        transform->addMatrix(transformPin.readMatrix());
    return transform;
}

// Builds one transform per scatter entry, all sharing the same child node. Without an animator
// each holds one matrix and may be reused after a move; with one, each holds a matrix per motion
// sample.
RefPtr<SceneGraphNode> SceneGraph::buildScatter(Node& node)
{
    using sceneGraphDetail::keptInstance;
    using sceneGraphDetail::scaledTranslation;
    Node* geometry = node.pin(P_GEOMETRY).connectedItem();
    if (!geometry)
        return nullptr;
    // Adds value changes to what buildNode already observes, since the instance list is an
    // attribute of this node. notify turns such a change into a move rebuild where isMovable
    // allows it.
    sceneGraphDetail::observe(&node, this, sceneGraphDetail::everything);
    const AttributeContainer& values = node.attributes();
    const AttributeValue& transforms = values.valueById(A_TRANSFORMS);
    const std::vector<TransformMatrix> current = PlacementMotion::scatterEntries(transforms);
    if (current.empty())
        return nullptr;
    const float scale = geometryImportScaleFactor(values.valueById(A_GEOIMP_SCALE_UNIT).getInt());
    const bool inherit = values.valueById(A_INHERIT).getBool();
    RefPtr<SceneGraphNode> child = buildNode(geometry);
    if (!child)
        return nullptr;
    if (!transforms.animator)
    {
        // A move rewrites the scatter's whole list: the instances whose place stayed keep their
        // nodes, so that the compile takes them as they were and its work follows the move.
        const auto lastBuild = replacedBuilds.find(node.id());
        // replacedBuilds is filled by rebuildMoved alone, so in a full rebuild last is null and
        // each instance is made new. Reuse also requires the same child pointer, which holds when
        // the geometry below was not dropped.
        const SceneGraphNode* last = lastBuild == replacedBuilds.end() ? nullptr : lastBuild->second.get();
        auto instanceAt = [&](size_t i) {
            const TransformMatrix matrix = scaledTranslation(current[i], scale);
            RefPtr<TransformSceneGraphNode> instance = keptInstance(last, i, child.get(), inherit, matrix);
            if (!instance)
                instance = RefPtr<TransformSceneGraphNode>(new TransformSceneGraphNode(inherit, child.get(), matrix));
            return instance;
        };
        // One instance is its transform alone: the compile collects a group of one as its child,
        // and a scene of a million single objects would pay a node and a child list for each.
        if (current.size() == 1)
            return instanceAt(0);
        RefPtr<GroupSceneGraphNode> group(new GroupSceneGraphNode());
        group->children.reserve(current.size());
        // Children are added in list order, so a child's index equals its entry's index;
        // lastInstance relies on this after the next move.
        for (size_t i = 0; i < current.size(); ++i)
            group->addChild(instanceAt(i).get());
        return group;
    }
    std::vector<RefPtr<TransformSceneGraphNode>> instances;
    instances.reserve(current.size());
    for (size_t i = 0; i < current.size(); ++i)
        instances.emplace_back(new TransformSceneGraphNode(inherit, child.get()));
    auto addCurrent = [&]() {
        for (size_t i = 0; i < instances.size(); ++i)
            instances[i]->addMatrix(scaledTranslation(current[i], scale));
    };
    watchTime(node);
    const Zizuza::Vec2<float> shutter = shutterInterval();
    if (shutter.x < shutter.y)
    {
        const float now = node.time();
        const float t0 = shutter.x + now;
        const float t1 = shutter.y + now;
        const int n = PlacementMotion::scatterSegments(transforms, t0, t1);
        // n segments need n + 1 samples, both ends included: with n = 2, t0 = 1 and t1 = 2 the
        // times are 1, 1.5 and 2.
        for (int i = 0; i <= n; ++i)
        {
            const float f = float(i) / float(n);
            const float time = (1.0f - f) * t0 + f * t1;
            // At the node's present time the list already read is used, which saves an evaluation.
            // With an interval starting at 0 this is the first sample.
            if (time == now)
            {
                addCurrent();
                continue;
            }
            const std::vector<TransformMatrix> evaluated = PlacementMotion::scatterAt(transforms, time);
            // Instances the evaluated list does not reach keep their current place, so that
            // every instance holds the same number of samples.
            for (size_t j = 0; j < instances.size(); ++j)
                instances[j]->addMatrix(scaledTranslation(j < evaluated.size() ? evaluated[j] : current[j], scale));
        }
    }
    // No sample was added if the shutter is closed, so each instance gets its present place; a
    // transform node is not left without a matrix.
    if (instances.front()->matrices.empty())
        addCurrent();
    if (instances.size() == 1)
        return instances.front();
    RefPtr<GroupSceneGraphNode> group(new GroupSceneGraphNode());
    group->children.reserve(instances.size());
    for (const auto& instance : instances)
        group->addChild(instance.get());
    return group;
}

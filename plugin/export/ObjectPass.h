// The incremental object pass: one link table per mesh group, the records of the last walk and
// the nodes each group's regeneration made. The check walks the document into records and finds
// what changed; the regeneration rebuilds only that. The send thread owns the one pass; the
// live export, the final render and the scene hook run it on their threads, one pass at a time.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "GeometryGroupTree.h"
#include "ObjectLinker.h"
#include "SharedArrays.h"
#include "SharedMeshes.h"
#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"
#include "core/TopLevelOrder.h"
#include "core/myTimer.h"
#include "meshcollector.h"
#include "particlemanager.h"

// The document the pass works on and the copy a render start renders. A start request sets
// both, a check follows its document, a generation makes its document both; the send thread
// takes the pair for a start under the same lock.
struct PassDocuments
{
    std::mutex mutex;
    BaseDocument* document = nullptr;
    BaseDocument* copy = nullptr;
};

class ExportState;

class ObjectPass
{
public:
    ObjectPass();

    // Takes `busy` for one pass by compare-exchange; false while another pass holds it.
    bool beginPass();
    void endPass() { busy.store(0); }
    bool isBusy() const { return busy.load() != 0; }

    // Every group's state back to 2 and its node list forgotten (the nodes stay in the engine).
    void resetValues();
    // Every group's state back to 2, its nodes still known: the next regeneration rebuilds them.
    void markAllGroupsChanged();
    // Empties the eight link tables; the next walk builds every record again.
    void resetObjectLinks();
    PassDocuments& documents() { return documents_; }
    // The document of the last pass or start request.
    BaseDocument* document() const { return documents_.document; }
    // The object of the first link of groups 0 to 7 that holds the mesh; null for a mesh that
    // several objects share.
    BaseObject* getC4DbyZizuza(Zizuza::ApiNode* meshNode);
    Int32 getTriCount() const;

    // The object pass. The check walks the document into records, sorts them into the mesh
    // groups and the instance list, links every record of groups 1 to 7 and compares the links
    // with their records; it returns the update flags of what changed (4 objects, 32 and 64
    // instances, 512 particles) and builds no engine node. The regeneration then brings the
    // engine in line: one mesh per object placed by its own scatter node (perObject 1) or one
    // merged mesh per group (0); an object that only moved costs one transform write. It
    // returns whether anything in the engine changed.
    Int32 checkObjectsNEW(BaseDocument* doc, Int32 full, Int32 motionBlur);
    Bool GenerateObjectsNEW(BaseDocument* doc, Int32 perObject, Int32 motionBlur, Int32 update);
    // The check's walk of one object, its caches and its children: its record starts as the
    // parent's; chainKey holds the counts of the object's ancestors (0: nothing below may keep
    // its record).
    void objectCollector(BaseObject* cacheParent, BaseObject* op, const HierarchyData& parentRecord, Int32 index, UInt64 chainKey,
                         bool topLevel = false);

    // The records of the last check: per group, the instances, particle sources, hair. The
    // instance collector's base meshes take an empty list of other records.
    std::vector<HierarchyData> records;
    Int32 recordCount = 0;
    // One group's records, in walk order: each walk writes over the last walk's in place, read
    // with the host array's calls.
    class RecordList : public std::vector<HierarchyData>
    {
    public:
        Int GetCount() const { return Int(size()); }
        HierarchyData& operator[](Int i) { return std::vector<HierarchyData>::operator[](size_t(i)); }
        const HierarchyData& operator[](Int i) const { return std::vector<HierarchyData>::operator[](size_t(i)); }
    };
    RecordList groupRecords[MESH_GROUP_COUNT];
    std::vector<HierarchyData> instanceRecords;
    Int32 instanceCount = 0;
    Int32 previousInstanceCount = 0;
    std::vector<HierarchyData> particleRecords;
    GeDynamicArray<HierarchyData> hairRecords;
    Int32 groupNeedsLayer[MESH_GROUP_COUNT] = {};
    // Checks on one document; 0 makes the next check a first pass (links matched by path).
    Int32 passCounter = 0;
    Int32 matchByPath = 0;
    Int32 motionBlur = 0;
    Int32 cloneTotal = 0;
    Int32 instancesChanged = 0;
    Int32 instancesMoved = 0;
    Int32 particlesChanged = 0;
    Int32 updatedMeshCount = 0;
    Int32 generatedCount = 0;
    Int32 previousGeneratedCount = 0;
    MeshCollector groupCollectors[MESH_GROUP_COUNT];
    ParticleManager ownParticleManager;
    ParticleManager* const particleManager = &ownParticleManager;
    myTimer checkTimer, collectTimer, generateTimer;

    Int32 groupState[MESH_GROUP_COUNT] = {};
    std::vector<KeptNode> groupNodes[MESH_GROUP_COUNT];
    // How many inputs one engine group node of a mesh group takes before inner groups carry the
    // rest: the engine's limit; tests lower it to see the nesting with a few objects.
    size_t groupNodeInputs = kGroupNodeInputs;
    ObjectLinker linkers[MESH_GROUP_COUNT];
    SharedMeshes sharedMeshes;
    // The small arrays of the meshes the shared meshes table holds, each kept once.
    SharedArrays sharedArrays {sharedMeshes};
    // The scatter nodes of each mesh whose objects are placed together, per mesh group: one per
    // sharedScatterTransforms objects in link order (a move rewrites that many transforms at
    // most), by mesh and chunk, with the number of transforms each was given.
    struct SharedScatter
    {
        KeptNode mesh;
        KeptNode scatter;
        size_t count = 0;
    };
    using SharedScatterKey = std::pair<const Zizuza::ApiNode*, Int32>;
    std::map<SharedScatterKey, SharedScatter> sharedScatters[MESH_GROUP_COUNT];
    size_t sharedScatterTransforms = 4096;
    // The scatter node that places the link's object: its own or its chunk's shared one.
    Zizuza::ApiNode* placementOf(const ObjectLink& link) const;

private:
    // The object's own part of its record (what it is, where, its edits) over its parent's.
    void fillRecord(HierarchyData& rec, BaseObject* cacheParent, BaseObject* op, Int32 index, bool topLevel);
    // The record's edit counts: the object's own (read before its visibility is taken), and
    // for an object of a cache its maker's too.
    struct EditCounts
    {
        Int32 data = 0, shader = 0, tag = 0, matrix = 0;
    };
    static EditCounts ownEdits(const BaseObject& op, TextureTag* inheritedTextureTag);
    static void addEdits(HierarchyData& rec, const EditCounts& own, bool inCache);
    // Stores the record where the object's kind goes (a group, hair, particle sources) and
    // returns the record its children start from.
    HierarchyData recordByKind(BaseObject* op, HierarchyData& rec, bool notExported);
    HierarchyData recordBuiltInKind(BaseObject* op, HierarchyData& rec, bool notExported);
    // The walk's record into its group's list (an instance's into the instance list), over the
    // last walk's record in that place; the lists then lose what this walk did not reach.
    void storeRecord(const HierarchyData& rec);
    void finishGroupLists();
    // The record in that place of the group's list is about to be written over with another
    // matrix, or dropped: the link that compared it keeps the matrix it saw.
    void recordWrittenOver(Int32 g, size_t place);
    size_t groupFill[MESH_GROUP_COUNT] = {};
    Int32 lastStoredGroup = -1;
    // What each step of the last walk met, in walk order. A plain object with nothing below it
    // whose counts, its ancestors' and the pass's settings are those of the last walk keeps the
    // record that walk made (or makes none again), without building it: the walk's work per
    // unchanged object is reading a few counters.
    // A step is kept for every object of the scene, in two words: the key's lowest bits hold
    // the group instead (an object's key is a hash of its counts: the rest of it is compared).
    class WalkStep
    {
    public:
        WalkStep() = default;
        WalkStep(const BaseObject* op, UInt64 key, Int32 group) : object_(op), keyAndGroup_((key & ~kGroupBits) | UInt64(group - kNotKept)) {}
        const BaseObject* object() const { return object_; }
        bool sameKey(UInt64 key) const { return (keyAndGroup_ & ~kGroupBits) == (key & ~kGroupBits); }
        // The group whose list took its record, kNoRecord, or kNotKept.
        Int32 group() const { return Int32(keyAndGroup_ & kGroupBits) + kNotKept; }

    private:
        static constexpr UInt64 kGroupBits = 15;
        const BaseObject* object_ = nullptr;
        UInt64 keyAndGroup_ = 0;
    };
    static constexpr Int32 kNoRecord = -1;
    static constexpr Int32 kNotKept = -2;
    static_assert(MESH_GROUP_COUNT - 1 - kNotKept <= 15, "a step's group fits the key's lowest bits");
    std::vector<WalkStep> walkSteps;
    size_t walkStep = 0;
    UInt64 lastSettingsKey = 0;
    bool keepRecords = false;
    // Where the last whole walk stood at each top-level object. While the top-level list and the
    // pass's settings stay, a check walks again only the top-level objects the host's change
    // order shows changed, each from its place: the others would keep every record. Scenes
    // with instances, particles, hair or MoGraph take the whole walk (their lists are rebuilt
    // by each walk).
    struct TopStart
    {
        Int32 step = 0;
        Int32 records = 0;
        std::array<Int32, MESH_GROUP_COUNT> fills {};
    };
    // The starts of a walk, one per top-level object, held by column: a group's fills only from
    // the first start at which the group held records (every start before has 0 there), so a
    // scene of one mesh group costs three numbers a top-level object, not ten.
    class TopStarts
    {
    public:
        void clear();
        void reserve(size_t count) { heads.reserve(count); }
        void push_back(const TopStart& start);
        TopStart operator[](size_t place) const;
        size_t size() const { return heads.size(); }

    private:
        // The step and the record count of each start.
        std::vector<std::array<Int32, 2>> heads;
        // Per group: empty while no start had records there, else one fill per start.
        std::array<std::vector<Int32>, MESH_GROUP_COUNT> fills;
    };
    TopLevelOrder topLevel;
    TopStarts topStarts;
    const BaseDocument* walkedDocument = nullptr;
    UInt64 walkedStamp = 0;
    bool walkedOnlyGroups = false;
    bool walkSawMoGraph = false;
    Int32 lastWalkVisits = 0;
    std::vector<Int32> changedPlaces;
    void wholeWalk(BaseDocument* doc, UInt64 settings);
    // False, with the walk's state as before it, when it may not or could not walk only them.
    bool walkChanged(BaseDocument* doc, UInt64 settings);
    void resetWalkState();

public:
    // Objects the last check's walk looked at (a whole walk: all of them).
    Int32 lastCheckVisits() const { return lastWalkVisits; }

private:
    UInt64 settingsKey(BaseDocument* doc, bool byPath) const;
    // The check's steps: the pass's counters and lists made ready (true for a first pass), the
    // walk into records, the links of groups 1 to 7 bound and compared, the instances' flags.
    bool startCheck(BaseDocument* doc, Int32 blur);
    void collectRecords(BaseDocument* doc);
    Int32 compareGroupLinks(bool firstPass);
    Int32 checkInstances(ExportState* live, Int32 full, Int32 groupsChanged, Int32 previousInstances, bool firstPass);
    // A group whose walk met the same objects in the same places as the last walk, in the same
    // list storage, beside the same link table, is stable: its links still point at their
    // records, and only the records built again are bound and compared.
    struct GroupBinding
    {
        // Per record: the index of its link in the table, -1 for a record without one.
        std::vector<Int32> slotLinks;
        const HierarchyData* records = nullptr;
        const ObjectLink* links = nullptr;
        size_t linkCount = 0;
        Int32 needsLayer = 0;
        bool valid = false;
        // This walk: a record went elsewhere or came new, and the records built again.
        bool moved = false;
        std::vector<Int32> rebuilt;
    };
    static constexpr size_t kRebuiltKept = 1024;
    GroupBinding bindings[MESH_GROUP_COUNT];
    bool isStable(Int32 g) const;
    Int32 checkStableGroup(Int32 g);
    void rememberBindings(Int32 g, bool stable);
    bool keepLastRecord(size_t step, const BaseObject* op, UInt64 key);
    void noteStep(size_t step, const BaseObject* op, UInt64 key, Int32 group);
    // Where each table's links stand, by resolved object and (on a first pass) by path: a walk
    // of many new objects would otherwise scan every table once per object.
    struct LinkIndex
    {
        // The links of one object in table order (a generator's links: one per object of its
        // cache), taken in turn as the walk meets them.
        struct Slots
        {
            std::vector<Int32> links;
            size_t next = 0;
        };
        std::unordered_map<const BaseObject*, Slots> byObject;
        ObjectPathIndex byPath;
        void build(const ObjectLinker& table, bool withPaths);
        Int32 take(const BaseObject* op);

    private:
        // While the walk meets the objects in table order (the usual pass: nothing was added,
        // removed or moved between groups), each take is the next link, and no map is built; the
        // first object met out of order maps the rest, counting what was taken in order.
        void mapObjects();
        const ObjectLinker* table_ = nullptr;
        // The object of each link's host link, by the link's place in the table.
        std::vector<const BaseObject*> objects_;

    public:
        // Per link of the table: the place in its group's list of the record it compared last
        // (-1: none). Kept in step with the table while links leave it during the linking.
        std::vector<Int32> places;
        Int32 placeOf(Int32 link) const { return link >= 0 && size_t(link) < places.size() ? places[size_t(link)] : -1; }
        Int32 inOrder_ = 0;
        bool mapped_ = false;
    };
    void linkGroup(Int32 g, LinkIndex (&index)[MESH_GROUP_COUNT]);
    // Per link of the group's table, the place of the record it compared last (from the last
    // compare's bindings).
    std::vector<Int32> lastPlaces(Int32 g) const;
    // The link leaves the record it compared at that place of the group's list for another: it
    // keeps the matrix it saw there, unless it keeps one already.
    void keepSeenAt(ObjectLink& link, Int32 g, Int32 place) const;
    void removeLinkedNodes();
    bool generateCollectedGroup(Int32 g, Zizuza::ApiNode* mainGroup);
    bool generateGroupPerObject(Int32 g, Zizuza::ApiNode* mainGroup, Int32 motion, Int32 update);
    // What the last whole placement of a group left: its link count, the links it generated and
    // its group node. A pass that added, removed or rebuilt nothing there then places only the
    // links the check found changed (moves, visibility): its work follows the edit, not the scene.
    struct PlacedGroup
    {
        bool valid = false;
        size_t links = 0;
        Int32 generated = 0;
        KeptNode group;
    };
    PlacedGroup placedGroups[MESH_GROUP_COUNT];
    bool onlyPlacementsChanged(Int32 g, Zizuza::ApiNode* group, Int32 motion) const;
    bool placeChangedLinks(Int32 g, Int32 motion, Int32 update);
    bool rewriteSharedTransform(Int32 g, ObjectLink& link, const HierarchyData& rec);
    // One object's mesh (built again when its data changed, else kept), then its placement: a
    // scatter node, transform and layer of its own; true when one of them changed.
    bool generateLinkedMesh(ObjectLink& link, HierarchyData& rec, Int32 motion, Int32 update);
    bool placeLinkedObject(ObjectLink& link, HierarchyData& rec, Int32 motion, Int32 update);
    Int32 vertexMotionOf(const HierarchyData& rec, Int32 motion, Int32 update) const;
    // Plain objects (no object layer, no motion samples) of a mesh that several objects use are
    // placed together: the transforms of one scatter node per mesh, in link order.
    bool placedTogether(const ObjectLink& link, const HierarchyData& rec, Int32 motion) const;
    struct SharedPlacement
    {
        KeptNode mesh;
        Int32 chunk = 0;
        // The scatter's place among the group's inputs.
        size_t slot = 0;
        std::vector<ObjectLink*> links;
        bool changed = false;
    };
    bool placeTogether(Int32 g, const std::vector<SharedPlacement>& together, std::vector<Zizuza::ApiNode*>& scatters);
    // A whole placement of a group: its meshes built or kept (and which of them several
    // objects share), then each object placed on its own or with the others of its mesh.
    struct GroupMeshes
    {
        std::vector<char> changed;
        std::unordered_map<const Zizuza::ApiNode*, size_t> sharers;
        bool everyMesh = true;
    };
    bool generateGroupMeshes(Int32 g, Int32 motion, Int32 update, GroupMeshes& meshes);
    bool placeGroupObjects(Int32 g, Int32 motion, Int32 update, const GroupMeshes& meshes, Zizuza::ApiNode* group);
    void joinSharedPlacement(ObjectLink& link, const HierarchyData& rec, bool meshChanged, SharedPlacement& placement,
                             std::vector<KeptNode>& leaving);
    bool dropOwnPlacements(const std::vector<KeptNode>& leaving);
    bool sendTransform(ObjectLink& link, HierarchyData& rec, bool marked, Int32 motion, Int32 update, Int32 vertexMotion);
    bool buildMesh(ObjectLink& link, HierarchyData& rec, Int32 vertexMotion);
    bool keepObjectLayer(ObjectLink& link, const HierarchyData& rec);
    bool generateHair(Zizuza::ApiNode* mainGroup, Int32 motion, Int32 update);
    static bool finalRenderRunning();

    PassDocuments documents_;
    // The pass's frame range and rate (motion blur).
    Float32 firstFrame = 0.0f, lastFrame = 0.0f;
    Float framesPerSecond = 30.0;
    Float currentFrame = 0.0;
    std::atomic<Int32> busy {0};
};

// True for a null node, and for a scatter node, layer map or group that leads to no mesh.
bool hasNullMeshNode(Zizuza::ApiNode* node);

#pragma once
// One snapshot of a render target's geometry and its compile: every mesh instance with its world
// transform samples, each distinct geometry compiled once through the shared mesh geometry table
// (and kept there across snapshots), a top-level hierarchy over the instances joined with the
// meshes' own hierarchies into one node array, and the combined kernel arrays. A scene of one
// untransformed mesh in the first slots is published as that mesh's own record.
//
// Combined layout (general case): the instance transform records (header, then per sample -t,
// the inverse 3×3 and the matrix); nodes = top-level nodes, one instance root per instance (a
// copy of its mesh's node 0 naming the instance's transform record), then every mesh's nodes
// 1 .. k-1; the meshes' references, primitives and UVs concatenated, references and child
// references rebased by the per-mesh offsets.

#include <cstdint>
#include <vector>

#include "base/ApiRecords.h"
#include "geometry/Cancelable.h"
#include "geometry/GeometryData.h"
#include "geometry/bvh/BvhBuilder.h"
#include "geometry/scene/InstanceListInfo.h"
#include "geometry/scene/SceneGraphNode.h"
#include "geometry/scene/SpareArray.h"
#include "nodes/AttributeIds.h"
#include "nodes/ConstRefArray.h"
#include "nodes/TrackedArray.h"

class DisplacementDataCache;
class TransformSceneGraphNode;
class MeshSceneGraphNode;

class SceneGeometry
{
public:
    using Matrix = Zizuza::Matrix<float>;
    using PositionArray = RefPtr<ConstRefArray<Zizuza::Vec3<float>>>;

    // What the kernels can address: child references are node positions × 4 and inverted
    // reference positions in 32-bit signed words, primitive references keep the float4 index
    // in bits 3 to 31, the other offsets are 32-bit. A larger scene is not compiled (tests lower
    // the limits).
    struct Limits
    {
        uint64_t nodes = uint64_t(1) << 29;
        uint64_t primitiveRefs = uint64_t(1) << 31;
        uint64_t primitiveFloat4s = uint64_t(1) << 29;
        uint64_t uvFloat2s = uint64_t(1) << 32;
        uint64_t transformFloat4s = uint64_t(1) << 31;
    };

    SceneGeometry(SceneGraphNode* root, uint64_t materialCount, uint64_t changeLevel);
    ~SceneGeometry();
    SceneGeometry(const SceneGeometry&) = delete;
    SceneGeometry& operator=(const SceneGeometry&) = delete;

    // fullBuild 1 builds the top level with the surface-area heuristic and lets the tree go
    // afterwards; 0 (the render data compiler's first, empty snapshot) with Morton codes. done
    // tells whether the compile finished; a cancelled one is run again from the tree, a failed
    // one is not. Memory that runs out fails the compile with its line; nothing is thrown.
    //
    // previous, when given, is the last finished compile of the same scene graph. When this tree
    // holds the same instances in the same order over the same meshes and sample counts, and
    // only some of them moved (the subtrees the scene graph built again), the compile takes over
    // previous's compiled data and rewrites only the moved instances' transform records and the
    // boxes on their paths up the top-level hierarchy, without visiting the subtrees it kept.
    // Those writes go to the node and transform arrays published the time before, brought up to
    // date, once every reader let go of them; only while they are still read is the array copied.
    // Otherwise previous's data is let go before the full compile.
    void compile(uint32_t fullBuild, const CancelFlag* cancelFlag, const DisplacementDataCache* displacementCache,
                 SceneGeometry* previous = nullptr);
    // Only when done. The mesh offsets, which no render reads, only a check of the layout, are
    // published with withMeshOffsets alone: made then, and kept with the compile.
    void toGeometryData(GeometryData& out, bool withMeshOffsets = true) const;
    // Once every render thread uploaded `published` (this scene's toGeometryData): lets go of the
    // hierarchies that only compiles read again, the meshes keeping them packed. A scene of one
    // mesh publishes that mesh's arrays, which `published` then lets go too, holding the packed
    // form. False where a compile reads meshes now (nothing is let go) or nothing was published.
    bool releaseHierarchies(GeometryData& published);
    // The packed forms releaseHierarchies keeps, made ahead of it (TriangleMesh::packHierarchy).
    void packHierarchies();

    // The vertex positions of a geometry at a time: the stored array at the key's own time, moved
    // by the speeds, or evaluated through the positions' animator; null when none applies (the
    // caller then uses the stored positions). A speed array of another length than the
    // positions is refused with an error line.
    static PositionArray vertexPositionsAt(const MeshGeometryKey& key, AttributeId countAttribute,
                                           AttributeId positionAttribute, AttributeId speedAttribute, float time);
    // The same, read from attributes the caller holds (MeshGeometryAttributes of a key).
    static PositionArray vertexPositionsAt(const AttributeContainer& attributes, AttributeId countAttribute,
                                           AttributeId positionAttribute, AttributeId speedAttribute, float time);
    // The compiled mesh of a key's table entry, compiled now when the entry has none; null when
    // it yields nothing, with failed set when it had primitives the compile could not hold.
    static RefPtr<TriangleMesh> compileMesh(const MeshGeometryKey& key, const CancelFlag* cancelFlag,
                                            const DisplacementDataCache* displacementCache, bool& failed);

    const CancelFlag* cancelFlag = nullptr;
    RefPtr<SceneGraphNode> root;
    uint64_t materialCount = 0;
    uint64_t changeLevel = 0;
    InstanceListInfo instances;
    std::vector<Aabb> instanceBounds;
    uint64_t totalNodes = 0;
    uint64_t totalPrimitiveRefs = 0;
    uint64_t triangleCount = 0;
    uint64_t hairSegmentCount = 0;
    uint64_t displacedTriangleCount = 0;
    Aabb bounds;
    TrackedArray<Float4> primitiveData{&changeLevel};
    TrackedArray<Float2> uvData{&changeLevel};
    TrackedArray<Bvh::VNode> nodes{&changeLevel};
    TrackedArray<uint32_t> primitiveRefs{&changeLevel};
    // Made by the first toGeometryData that publishes them.
    mutable TrackedArray<GraphOffsetT> meshOffsets{&changeLevel};
    TrackedArray<Float4> instanceTransforms{&changeLevel};
    uint32_t fullBuild = 0;
    bool done = false;
    // The compile could not hold the scene (memory ran out, or a mesh it reaches could not be
    // compiled), with its line: it is not done, and compiling the same tree again would fail the
    // same way. A scene is never given out with a mesh missing.
    bool failed = false;
    Limits limits;
    // The compile lineage (see SceneGraphNode::compiledStamp): new for every full compile, kept by
    // a compile that took over its previous's data. 0 before any compile.
    uint64_t stamp = 0;
    // Whether the last compile took over its previous's data.
    bool movedOnly = false;
    // Unique over the process for every compile; for one that took over its previous's data,
    // the version it took over and the instances it placed anew.
    uint64_t version = 0;
    uint64_t previousVersion = 0;
    std::vector<ReplacedInstance> replacedInstances;
    // Node and transform array elements the last moved-instance compile wrote or copied: a
    // figure that follows what moved, unless a whole array had to be copied.
    uint64_t movedElementsWritten = 0;

private:
    // The meshes of a scene of instances let go of their hierarchies since the last compile.
    bool meshHierarchiesLetGo = false;
    // A run of the instance list in collect order: taken whole from the previous compile (first
    // counts in its list), or collected now (first counts in this compile's list).
    struct Piece
    {
        bool kept;
        uint32_t first;
        uint32_t count;
    };
    static constexpr uint32_t noLink = 0xFFFFFFFFu;

    // The combined primitive and UV lengths, summed with the offsets.
    uint64_t totalPrimitiveFloat4s = 0;
    uint64_t totalUvFloat2s = 0;

    // The top-level hierarchy's links, for the moved-instance path: per instance its leaf
    // position; per top-level node, then per leaf position, the parent node's index times 2 plus
    // the child slot that holds it (noLink for the root). Empty when the hierarchy cannot be
    // refitted (fewer than two instances, leaves of several instances).
    std::vector<uint32_t> leafOfInstance;
    std::vector<uint32_t> topParents;
    uint32_t topNodeCount = 0;
    // The arrays that moves rewrite, as published the time before, for the next move to write.
    SpareArray<Bvh::VNode> spareNodes;
    SpareArray<Float4> spareTransforms;

    // Set while a moved-instance collect runs: the compile whose kept subtrees it takes, the runs
    // it found, the nodes it stamped (unstamped when it gives up) and whether it must give up.
    SceneGeometry* movedFrom = nullptr;
    std::vector<Piece> pieces;
    std::vector<const SceneGraphNode*> stampedNodes;
    bool movedFailed = false;
    // Set while a full collect runs: the geometries it reached in the order it reached them, their
    // lookup (reachedIndex) and, per instance collected, its geometry's place among them.
    std::vector<MeshTable::Reached> reached;
    std::vector<uint32_t> reachedSlots;
    std::vector<uint32_t> reachedOfInstance;
    // The instances collected so far, kept runs included; the list of the root's own transforms.
    uint64_t collectedPosition = 0;
    const std::vector<Matrix>* rootTransforms = nullptr;

    bool isCanceled() const { return cancelFlag && cancelFlag->load(std::memory_order_relaxed) != 0; }

    void collectInstances(const SceneGraphNode& node, const std::vector<Matrix>& transforms,
                          const DisplacementDataCache* displacementCache);
    void collectKind(const SceneGraphNode& node, const std::vector<Matrix>& transforms,
                     const DisplacementDataCache* displacementCache);
    void collectTransform(const TransformSceneGraphNode& node, const std::vector<Matrix>& transforms,
                          const DisplacementDataCache* displacementCache);
    void collectMesh(MeshSceneGraphNode& node, const std::vector<Matrix>& transforms,
                     const DisplacementDataCache* displacementCache);

    // noLink when the collect has not reached the key's geometry yet.
    uint32_t reachedIndex(const MeshGeometryKey& key) const;
    uint32_t addReached(const MeshGeometryKey& key, RefPtr<TriangleMesh> mesh);
    void placeReached(uint32_t index);
    static size_t slotOf(int32_t geometryId, size_t mask);
    // The reached geometries become the mesh table, and the records point at their entries.
    void orderMeshTable();
    void forgetReached();

    bool compileMoved(SceneGeometry& previous);
    bool piecesMatch(const SceneGeometry& previous) const;
    void takeCompiledData(SceneGeometry& previous);
    void placeMovedInstance(size_t instance, InstanceRecord& record, const Aabb& box, RefVector<Bvh::VNode>& nodeArray,
                            RefVector<Float4>& transformArray);
    void clearCompiledData();
    void addCollected(uint64_t count, bool kept, uint32_t first);
    void linkTopLevel(const Bvh::Builder& builder);
    static void writeTransformRecord(Float4* out, const InstanceRecord& record);

    void compileTree(uint32_t fullBuild, const DisplacementDataCache* displacementCache, SceneGeometry* previous);
    void failForMemory();
    bool isSingleMesh() const;
    // False when no mesh comes back.
    bool compileSingleMesh(const DisplacementDataCache* displacementCache);
    void compileGeneralCase(uint32_t buildMode);
    void publishEmptyScene();
    bool fitsLimits() const;

    void layoutInstanceTransforms();
    void assignMeshOffsets(const Bvh::Builder& builder);
    void buildTopLevelBvh(const Bvh::Builder& builder);
    void writeMeshOffsets() const;
    // False when the compile was cancelled on the way.
    bool appendMeshNodes();
    bool appendPrimitiveRefs();
    void gatherPrimitiveData();
};

#include "geometry/scene/SceneGeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/Log.h"
#include "base/OutOfMemory.h"
#include "contract/InstanceTransform.h"
#include "geometry/DeferredRelease.h"
#include "geometry/scene/GroupSceneGraphNode.h"
#include "geometry/scene/LoadedMeshData.h"
#include "geometry/scene/MeshSceneGraphNode.h"
#include "geometry/scene/TransformSceneGraphNode.h"
#include "geometry/scene/TriangleMesh.h"
#include "geometry/subdivision/Subdivider.h"
#include "nodes/AttributeAnimator.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"

namespace sceneGeometryDetail
{
using Matrix = Zizuza::Matrix<float>;
using Vec3f = Zizuza::Vec3<float>;

const Matrix identity = Matrix::identity();

bool sameMatrix(const Matrix& a, const Matrix& b)
{
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 4; ++column)
            if (a.m[row][column] != b.m[row][column])
                return false;
    return true;
}

bool isFiniteMatrix(const Matrix& m)
{
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 4; ++column)
            if (!std::isfinite(m.m[row][column]))
                return false;
    return true;
}

// Too small a determinant for the matrix's own scale; a non-finite entry counts as singular too,
// since no inverse of it would be usable.
bool isSingular(const Matrix& m)
{
    if (!isFiniteMatrix(m))
        return true;
    bool allZero = true;
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 4; ++column)
            allZero = allZero && m.m[row][column] == 0.0f;
    if (allZero)
        return true;
    float lengths = 0.0f;
    for (unsigned column = 0; column < 3; ++column)
        lengths += std::sqrt(m.m[0][column] * m.m[0][column] + m.m[1][column] * m.m[1][column]
                             + m.m[2][column] * m.m[2][column]);
    const float s = lengths * 0.33333334f;
    return s * s * s * 6.1035156e-05f >= std::fabs(instanceTransform::determinant(m));
}

void logSingular(const Matrix& m)
{
    Log::info("%s:", "Singular matrix");
    for (const Zizuza::Vec4<float>& row : m.m)
        Log::info("   %5.3f %5.3f %5.3f %5.3f", double(row.x), double(row.y), double(row.z), double(row.w));
}

// The sample count of a parent's and a child's motion together: equal or single lists keep
// theirs, others meet on a power of two of at least 4.
size_t combinedSampleCount(size_t p, size_t c)
{
    const size_t most = std::max(p, c);
    if (p < 2 || c < 2 || p == c)
        return most;
    size_t v = 4;
    while (v < most)
        v *= 2;
    return v;
}

Aabb transformedBox(const Aabb& box, const Matrix& m)
{
    Aabb out;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Float3 p = {corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                          corner & 4 ? box.max.z : box.min.z};
        out.grow(instanceTransform::transformPoint(m, p));
    }
    return out;
}

const AttributeValue* dataValue(const AttributeContainer& attributes, AttributeId id)
{
    const AttributeValue* value = attributes.find(id);
    return value && value->info->isArray && value->storage.array ? value : nullptr;
}

SceneGeometry::PositionArray storedPositions(const AttributeContainer& attributes, AttributeId id)
{
    // A stored geometry leaves out the arrays it lacks: those read as the empty array.
    const AttributeValue* value = attributes.find(id);
    return value ? value->getFloat3Array() : ConstRefArray<Vec3f>::sharedEmpty();
}

int32_t child32(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

// A child reference of a mesh's hierarchy as it reads in the combined arrays.
int32_t rebased(int32_t child, const MeshInstanceEntry& entry)
{
    if (child >= 0)
        return child32(int64_t(child) + 4 * int64_t(entry.nodeOffset));
    return child32(int64_t(child) - int64_t(entry.primitiveRefOffset));
}

// Elements copied into the combined arrays between two looks at the cancel byte: a millisecond
// or so of copying, which a loaded machine stretches to a few.
constexpr size_t copyBatch = size_t(1) << 16;

// Appends in batches; false, with part of in appended, when the compile was cancelled.
template <typename T>
bool appendInBatches(RefVector<T>& out, const T* in, size_t count, const Cancelable& cancel)
{
    for (size_t first = 0; first < count; first += copyBatch)
    {
        if (cancel.isCanceled())
            return false;
        out.insert(out.end(), in + first, in + std::min(count, first + copyBatch));
    }
    return true;
}

// Unique over the process: trees of several scene graphs never share nodes, but a stamp must
// never match a node that another compile wrote.
uint64_t newStamp()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Aabb unionOfChildren(const Bvh::VNode& node)
{
    Aabb box;
    Bvh::growBox(box, Bvh::childBox(node, 0));
    Bvh::growBox(box, Bvh::childBox(node, 1));
    return box;
}

// Hands the array with its level over: an array the moved-instance path does not rewrite keeps
// the level it was uploaded at.
template <typename T>
void takeArray(TrackedArray<T>& to, TrackedArray<T>& from)
{
    to.data = from.data;
    to.level = from.level;
    from.data.reset();
}
} // namespace sceneGeometryDetail

using namespace sceneGeometryDetail;

SceneGeometry::SceneGeometry(SceneGraphNode* root, uint64_t materialCount, uint64_t changeLevel)
    : root(root), materialCount(materialCount), changeLevel(changeLevel)
{
    for (uint64_t* level : {&primitiveData.level, &uvData.level, &nodes.level, &primitiveRefs.level, &meshOffsets.level,
                            &instanceTransforms.level})
        *level = changeLevel;
}

SceneGeometry::~SceneGeometry()
{
    instances.clear();
    root.reset();
}

void SceneGeometry::compile(uint32_t buildMode, const CancelFlag* flag, const DisplacementDataCache* displacementCache,
                            SceneGeometry* previous)
{
    done = false;
    failed = false;
    movedOnly = false;
    version = newStamp();
    previousVersion = 0;
    replacedInstances.clear();
    movedElementsWritten = 0;
    cancelFlag = flag;
    meshHierarchiesLetGo = false;
    // The meshes' hierarchies are read in place: none is let go meanwhile.
    std::shared_lock<std::shared_mutex> reading(TriangleMesh::hierarchyReaders());
    runFailingForMemory([&] { compileTree(buildMode, displacementCache, previous); }, [this] { failForMemory(); });
}

namespace
{
// A mesh of fewer nodes among a scene's instances keeps its arrays: packed, they would take
// about as many bytes, and a scene of many small meshes would lay each out again at its next
// compile.
constexpr size_t packedFromNodes = 64;

bool worthLettingGo(const TriangleMesh& mesh)
{
    return mesh.bvhNodes.size() >= packedFromNodes;
}
} // namespace

bool SceneGeometry::releaseHierarchies(GeometryData& published)
{
    if (!done || (!instances.singleMesh && meshHierarchiesLetGo))
        return false;
    std::unique_lock<std::shared_mutex> noReader(TriangleMesh::hierarchyReaders(), std::try_to_lock);
    if (!noReader.owns_lock())
        return false;
    if (instances.singleMesh)
    {
        TriangleMesh* mesh = instances.meshes.empty() ? nullptr : instances.meshes.begin()->second.mesh.get();
        return mesh && mesh->releaseHierarchyOf(published);
    }
    // The scene's own arrays hold copies: the meshes' are read by compiles alone.
    for (auto& entry : instances.meshes)
        if (TriangleMesh* mesh = entry.second.mesh.get(); mesh && worthLettingGo(*mesh))
            mesh->releaseHierarchy();
    meshHierarchiesLetGo = true;
    return false;
}

void SceneGeometry::packHierarchies()
{
    if (!done || (!instances.singleMesh && meshHierarchiesLetGo))
        return;
    for (auto& entry : instances.meshes)
        if (TriangleMesh* mesh = entry.second.mesh.get(); mesh && (instances.singleMesh || worthLettingGo(*mesh)))
            mesh->packHierarchy();
}

void SceneGeometry::failForMemory()
{
    reportError("Out of memory while compiling the scene");
    done = false;
    failed = true;
}

void SceneGeometry::compileTree(uint32_t buildMode, const DisplacementDataCache* displacementCache,
                                SceneGeometry* previous)
{
    if (previous && previous != this)
    {
        if (buildMode == 1 && compileMoved(*previous))
        {
            movedOnly = true;
            done = true;
            root.reset();
            return;
        }
        // Let go before the full compile, which would otherwise hold both scenes at its peak.
        previous->clearCompiledData();
    }
    stamp = newStamp();
    spareNodes.clear();
    spareTransforms.clear();
    nodes.write().clear();
    primitiveRefs.write().clear();
    meshOffsets.data.reset();
    instances.clear();
    instanceBounds.clear();
    leafOfInstance.clear();
    topParents.clear();
    topNodeCount = 0;
    collectedPosition = 0;
    // A collect that ran out of memory left its lookup behind, naming nodes of its tree.
    forgetReached();
    if (root)
    {
        const std::vector<Matrix> rootSet{identity};
        rootTransforms = &rootSet;
        collectInstances(*root, rootSet, displacementCache);
        rootTransforms = nullptr;
    }
    orderMeshTable();
    if (isCanceled() || failed)
        return;

    if (instances.instances.empty())
        publishEmptyScene();
    else if (isSingleMesh())
    {
        if (!compileSingleMesh(displacementCache))
            return;
    }
    else
        compileGeneralCase(buildMode);

    // Read once: a cancel between dropping the tree and a second look would leave a compile
    // that is not done and has no tree to run again from.
    done = !isCanceled();
    if (buildMode == 1 && done)
        root.reset();
    if (done)
        DeferredRelease::returnFreedMemory();
}

// One instance with one identity sample in the scene's first slots: its own record is the scene.
// An instance with other slot bases takes the general case, whose transform record carries them.
bool SceneGeometry::isSingleMesh() const
{
    if (instances.instances.size() != 1)
        return false;
    const InstanceRecord& only = instances.instances.front();
    return only.transforms.size() <= 1 && sameMatrix(only.transforms.front(), identity) && only.materialBase == 0
           && only.objectLayerBase == 0;
}

bool SceneGeometry::compileSingleMesh(const DisplacementDataCache* displacementCache)
{
    instances.singleMesh = true;
    auto only = instances.meshes.begin();
    MeshInstanceEntry& entry = only->second;
    entry.mesh = compileMesh(only->first, cancelFlag, displacementCache, failed);
    if (!entry.mesh)
        return false;
    entry.geometryId = only->first.geometryId();
    return true;
}

void SceneGeometry::publishEmptyScene()
{
    instances.clear();
    instanceBounds.clear();
    bounds.min = bounds.max = {0, 0, 0};
    totalNodes = totalPrimitiveRefs = triangleCount = hairSegmentCount = displacedTriangleCount = 0;
    totalPrimitiveFloat4s = totalUvFloat2s = 0;
    RefVector<Bvh::VNode>& out = nodes.write();
    out.clear();
    out.push_back(Bvh::VNode());
    primitiveRefs.write().clear();
    primitiveData.write().clear();
    uvData.write().clear();
    meshOffsets.data.reset();
    instanceTransforms.write().clear();
}

void SceneGeometry::compileGeneralCase(uint32_t buildMode)
{
    layoutInstanceTransforms();
    Bvh::Builder builder;
    builder.cancelFlag = cancelFlag;
    builder.method = buildMode == 1 ? Bvh::Builder::SAH : Bvh::Builder::MORTON;
    builder.build(instanceBounds.data(), instanceBounds.size(), Bvh::Builder::INSTANCE_MODE);
    // Let go with its room: the scene is kept for the next compile, and the room of a box an
    // instance would stay with it (the next compile collects its own).
    std::vector<Aabb>().swap(instanceBounds);
    if (isCanceled())
        return;
    assignMeshOffsets(builder);
    if (!fitsLimits())
    {
        reportError("The scene is too large for the render kernels (%llu nodes, %llu primitive references, "
                    "%llu primitive float4s, %llu UV float2s, %zu transform float4s); it is rendered empty.",
                    static_cast<unsigned long long>(totalNodes), static_cast<unsigned long long>(totalPrimitiveRefs),
                    static_cast<unsigned long long>(totalPrimitiveFloat4s),
                    static_cast<unsigned long long>(totalUvFloat2s), instanceTransforms.size());
        publishEmptyScene();
        return;
    }
    buildTopLevelBvh(builder);
    linkTopLevel(builder);
    bounds = builder.bounds;
    builder.clear();
    fullBuild = buildMode;
    // The combined arrays of a cancelled compile are left incomplete: done stays false, and the
    // next compile writes them all again.
    if (appendMeshNodes() && appendPrimitiveRefs())
        gatherPrimitiveData();
}

bool SceneGeometry::fitsLimits() const
{
    return totalNodes <= limits.nodes && totalPrimitiveRefs <= limits.primitiveRefs
           && totalPrimitiveFloat4s <= limits.primitiveFloat4s && totalUvFloat2s <= limits.uvFloat2s
           && instanceTransforms.size() <= limits.transformFloat4s;
}

void SceneGeometry::collectInstances(const SceneGraphNode& node, const std::vector<Matrix>& transforms,
                                     const DisplacementDataCache* displacementCache)
{
    // Only nodes reached without a transform above them are stamped: below one, the same node
    // stands for other instances whenever a transform above it changes.
    const bool fromRoot = &transforms == rootTransforms;
    if (fromRoot)
    {
        if (movedFrom && node.compiledStamp == movedFrom->stamp && !node.compiledShared)
        {
            addCollected(node.compiledCount, true, node.compiledFirst);
            return;
        }
        if (node.compiledStamp == stamp)
            node.compiledShared = true;
        else
        {
            node.compiledStamp = stamp;
            node.compiledShared = false;
            if (movedFrom)
                stampedNodes.push_back(&node);
        }
    }
    const uint64_t first = collectedPosition;
    collectKind(node, transforms, displacementCache);
    if (fromRoot && !node.compiledShared)
    {
        node.compiledFirst = uint32_t(first);
        node.compiledCount = uint32_t(collectedPosition - first);
    }
}

void SceneGeometry::addCollected(uint64_t count, bool kept, uint32_t first)
{
    if (movedFrom)
    {
        if (!pieces.empty() && pieces.back().kept == kept && uint64_t(pieces.back().first) + pieces.back().count == first)
            pieces.back().count += uint32_t(count);
        else
            pieces.push_back({kept, first, uint32_t(count)});
    }
    collectedPosition += count;
}

void SceneGeometry::collectKind(const SceneGraphNode& node, const std::vector<Matrix>& transforms,
                                const DisplacementDataCache* displacementCache)
{
    switch (node.kind)
    {
    case SceneGraphNode::GROUP:
        for (const RefPtr<SceneGraphNode>& child : static_cast<const GroupSceneGraphNode&>(node).children)
        {
            collectInstances(*child, transforms, displacementCache);
            // A moved-instance collect runs to its end: it is short, and given up it would leave
            // the next compile nothing to start from but the whole scene.
            if (!movedFrom && (isCanceled() || failed))
                return;
        }
        break;
    case SceneGraphNode::TRANSFORM:
        collectTransform(static_cast<const TransformSceneGraphNode&>(node), transforms, displacementCache);
        break;
    case SceneGraphNode::MESH:
        // The instance counter is the compile's to raise; the tree is otherwise read only.
        collectMesh(const_cast<MeshSceneGraphNode&>(static_cast<const MeshSceneGraphNode&>(node)), transforms,
                    displacementCache);
        break;
    default:
        break;
    }
}

void SceneGeometry::collectTransform(const TransformSceneGraphNode& node, const std::vector<Matrix>& transforms,
                                     const DisplacementDataCache* displacementCache)
{
    if (node.matrices.empty())
    {
        reportError("A transform of the scene holds no matrix; its geometry is left out.");
        return;
    }
    for (const Matrix& m : node.matrices)
        // The first matrix decides; later samples are only checked for values no inverse survives.
        if ((&m == &node.matrices.front() && isSingular(m)) || !isFiniteMatrix(m))
        {
            logSingular(m);
            return;
        }
    if (!node.child)
        return;
    if (!node.inherit)
    {
        // A list of its own, as the inheriting path makes one: the collect takes vectors.
        collectInstances(*node.child, std::vector<Matrix>(node.matrices.begin(), node.matrices.end()),
                         displacementCache);
        return;
    }
    const size_t v = combinedSampleCount(transforms.size(), node.matrices.size());
    std::vector<Matrix> combined;
    combined.reserve(v);
    for (size_t i = 0; i < v; ++i)
        combined.push_back(instanceTransform::sampleAt(transforms, i, v)
                           * instanceTransform::sampleAt(node.matrices.data(), node.matrices.size(), i, v));
    collectInstances(*node.child, combined, displacementCache);
}

void SceneGeometry::collectMesh(MeshSceneGraphNode& node, const std::vector<Matrix>& transforms,
                                const DisplacementDataCache* displacementCache)
{
    MeshInstanceEntry* compiled = nullptr;
    if (movedFrom)
    {
        // Kept meshes only: a mesh the previous compile did not hold changes the combined arrays.
        const auto found = movedFrom->instances.meshes.find(node.key);
        if (found == movedFrom->instances.meshes.end() || !found->second.mesh)
        {
            movedFailed = true;
            return;
        }
        compiled = &found->second;
    }
    else
    {
        uint32_t index = reachedIndex(node.key);
        if (index == noLink)
        {
            RefPtr<TriangleMesh> mesh = compileMesh(node.key, cancelFlag, displacementCache, failed);
            if (!mesh)
                return;
            index = addReached(node.key, std::move(mesh));
        }
        // Pointed into the mesh table once the collect ends (orderMeshTable).
        compiled = &reached[index].entry;
        reachedOfInstance.push_back(index);
    }
    MeshInstanceEntry& entry = *compiled;
    InstanceRecord record;
    record.transforms.assign(transforms);
    record.materialBase = node.materialBase;
    record.objectLayerBase = node.objectLayerBase;
    record.instanceNumber = node.instanceCounter++;
    record.entry = movedFrom ? &entry : nullptr;
    instances.instances.push_back(std::move(record));
    Aabb box;
    for (const Matrix& m : transforms)
        Bvh::growBox(box, transformedBox(entry.mesh->bounds, m));
    instanceBounds.push_back(box);
    addCollected(1, false, uint32_t(instances.instances.size() - 1));
}

// Open addressing over the reached geometries' places + 1 (0: a free slot), with room for twice
// their count: one block for the collect, where a node per geometry would stay as holes among
// the meshes compiled meanwhile.
uint32_t SceneGeometry::reachedIndex(const MeshGeometryKey& key) const
{
    if (reachedSlots.empty())
        return noLink;
    const size_t mask = reachedSlots.size() - 1;
    for (size_t slot = slotOf(key.geometryId(), mask);; slot = (slot + 1) & mask)
    {
        const uint32_t held = reachedSlots[slot];
        if (held == 0)
            return noLink;
        if (reached[held - 1].key->geometryId() == key.geometryId())
            return held - 1;
    }
}

uint32_t SceneGeometry::addReached(const MeshGeometryKey& key, RefPtr<TriangleMesh> mesh)
{
    if (2 * (reached.size() + 1) > reachedSlots.size())
    {
        const size_t room = std::max<size_t>(64, 2 * reachedSlots.size());
        reachedSlots.assign(room, 0);
        for (uint32_t i = 0; i < reached.size(); ++i)
            placeReached(i);
    }
    MeshTable::Reached item;
    item.key = &key;
    item.entry.mesh = std::move(mesh);
    item.entry.geometryId = key.geometryId();
    reached.push_back(std::move(item));
    placeReached(uint32_t(reached.size() - 1));
    return uint32_t(reached.size() - 1);
}

void SceneGeometry::placeReached(uint32_t index)
{
    const size_t mask = reachedSlots.size() - 1;
    size_t slot = slotOf(reached[index].key->geometryId(), mask);
    while (reachedSlots[slot] != 0)
        slot = (slot + 1) & mask;
    reachedSlots[slot] = index + 1;
}

size_t SceneGeometry::slotOf(int32_t geometryId, size_t mask)
{
    // Ids count up: the golden ratio's multiple spreads neighbours over the table.
    return size_t((uint64_t(uint32_t(geometryId)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

void SceneGeometry::orderMeshTable()
{
    if (!reached.empty())
    {
        std::vector<uint32_t> placeOf;
        instances.meshes.assign(reached, placeOf);
        for (size_t i = 0; i < reachedOfInstance.size(); ++i)
            instances.instances[i].entry = &(instances.meshes.begin() + placeOf[reachedOfInstance[i]])->second;
    }
    // Exactly their room: the records stay with the compile until the next.
    instances.instances.shrink_to_fit();
    forgetReached();
}

void SceneGeometry::forgetReached()
{
    std::vector<MeshTable::Reached>().swap(reached);
    std::vector<uint32_t>().swap(reachedSlots);
    std::vector<uint32_t>().swap(reachedOfInstance);
}

RefPtr<TriangleMesh> SceneGeometry::compileMesh(const MeshGeometryKey& key, const CancelFlag* cancelFlag,
                                                const DisplacementDataCache* displacementCache, bool& failed)
{
    MeshGeometryValue* value = key.value();
    const MeshGeometryAttributes read(key);
    if (!value || !read)
        return nullptr;
    if (value->mesh)
    {
        // A mesh that let go of its hierarchy lays it out again for the compile's readers, which
        // read it in place.
        RefPtr<TriangleMesh> cached(static_cast<TriangleMesh*>(value->mesh.get()));
        cached->restoreHierarchy();
        return cached;
    }

    const AttributeContainer& attributes = *read;
    const float open = key.shutterOpen(), close = key.shutterClose();
    auto sample = [&](AttributeId count, AttributeId positions, AttributeId speed, PositionArray& openOut,
                      PositionArray& closeOut) {
        openOut = vertexPositionsAt(attributes, count, positions, speed, open);
        closeOut = !(open >= close) ? vertexPositionsAt(attributes, count, positions, speed, close) : nullptr;
        if (!openOut)
            openOut = storedPositions(attributes, positions);
        if (openOut == closeOut)
            closeOut.reset();
    };
    // The rare parts are made only for a geometry that has one of them: without hair, the open
    // hair positions are the empty array, which the source reads in their place all the same.
    PositionArray verticesClose, hairOpen, hairClose;
    sample(A_VERTICES_PER_POLY, A_VERTICES, A_POLY_VERTEX_SPEED, value->verticesOpen, verticesClose);
    sample(A_VERTICES_PER_HAIR, A_HAIR_VERTICES, A_HAIR_VERTEX_SPEED, hairOpen, hairClose);
    if (hairOpen && hairOpen->empty() && !hairClose)
        hairOpen.reset();
    if (verticesClose || hairOpen || hairClose || value->rare)
    {
        MeshGeometryValue::Rare& rare = value->rareParts();
        rare.verticesClose = std::move(verticesClose);
        rare.hairOpen = std::move(hairOpen);
        rare.hairClose = std::move(hairClose);
    }

    const AttributeValue& level = MeshGeometryKey::storedSetting(attributes, A_SUBD_LEVEL);
    if (dataValue(attributes, A_VERTICES_PER_POLY) && level.getInt() > 0 && !value->rareOrNone().subdivided)
    {
        MeshGeometryValue::Rare& rare = value->rareParts();
        rare.subdivided = MeshGeometryKey::fullCopyOf(attributes);
        rare.subdivided->valueById(A_VERTICES).setFloat3Array(value->verticesOpen);
        Subdivider subdivider;
        subdivider.setCancelFlag(cancelFlag);
        subdivider.subdivide(*rare.subdivided);
        if (rare.verticesClose && !subdivider.isCanceled())
        {
            const std::unique_ptr<AttributeContainer> closing = MeshGeometryKey::fullCopyOf(attributes);
            closing->valueById(A_VERTICES).setFloat3Array(rare.verticesClose);
            subdivider.subdivide(*closing);
            rare.subdividedClose = closing->valueById(A_VERTICES).getFloat3Array();
        }
        // A cancelled subdivision left its copies unrefined: the entry must not keep them as
        // the refined surface, so the next compile subdivides again.
        if (subdivider.isCanceled())
        {
            rare.subdivided.reset();
            rare.subdividedClose.reset();
            return nullptr;
        }
    }

    RefPtr<TriangleMesh> mesh(new TriangleMesh());
    value->mesh = mesh;
    // On the heap, so that a cancel can hand it over: its face normals and vertex adjacency of a
    // large mesh are tens of megabytes, whose release would hold the cancel up as long as the
    // mesh's own arrays.
    auto source = std::make_unique<LoadedMeshData>(key, attributes, *value);
    source->setCancelFlag(cancelFlag);
    if (!mesh->compile(*source, nullptr, 0, cancelFlag, displacementCache, source->materialSlotCount()))
    {
        failed = failed || mesh->compileFailed;
        // Nothing of a failed or cancelled compile stays in the entry; its arrays are given back
        // on the release helper, so that a cancel is not held up by them.
        value->mesh.reset();
        DeferredRelease::hand(std::move(mesh));
        DeferredRelease::hand(std::move(source));
        return nullptr;
    }
    return mesh;
}

SceneGeometry::PositionArray SceneGeometry::vertexPositionsAt(const MeshGeometryKey& key, AttributeId countAttribute,
                                                              AttributeId positionAttribute,
                                                              AttributeId speedAttribute, float time)
{
    const MeshGeometryAttributes read(key);
    return read ? vertexPositionsAt(*read, countAttribute, positionAttribute, speedAttribute, time) : nullptr;
}

SceneGeometry::PositionArray SceneGeometry::vertexPositionsAt(const AttributeContainer& attributes,
                                                              AttributeId countAttribute, AttributeId positionAttribute,
                                                              AttributeId speedAttribute, float time)
{
    const float t0 = attributes.time;
    if (time == t0)
        return storedPositions(attributes, positionAttribute);
    if (std::isnan(time))
        return nullptr;
    if (const AttributeValue* speedValue = dataValue(attributes, speedAttribute))
    {
        const PositionArray speeds = speedValue->getFloat3Array();
        const PositionArray positions = storedPositions(attributes, positionAttribute);
        if (!positions || speeds->size() != positions->size())
        {
            reportError("The mesh has %zu vertex speeds for %zu vertices; it is rendered without motion.",
                        speeds->size(), positions ? positions->size() : size_t(0));
            return nullptr;
        }
        std::vector<Vec3f> moved(positions->size());
        const float dt = time - t0;
        for (size_t i = 0; i < moved.size(); ++i)
            moved[i] = {(*positions)[i].x + (*speeds)[i].x * dt, (*positions)[i].y + (*speeds)[i].y * dt,
                        (*positions)[i].z + (*speeds)[i].z * dt};
        return ConstRefArray<Vec3f>::copyOf(moved.data(), moved.size());
    }
    const AttributeValue& topology = MeshGeometryKey::storedSetting(attributes, A_CONSTANT_TOPOLOGY);
    const AttributeValue* positionValue = attributes.find(positionAttribute);
    if (dataValue(attributes, countAttribute) && topology.getBool() && positionValue)
    {
        const PositionArray stored = positionValue->getFloat3Array();
        if (!positionValue->animator)
            return stored;
        AttributeValue evaluated(*positionValue);
        evaluated.applyAnimator(time);
        PositionArray atTime = evaluated.getFloat3Array();
        return atTime && atTime->size() == stored->size() ? atTime : nullptr;
    }
    return nullptr;
}

void SceneGeometry::layoutInstanceTransforms()
{
    RefVector<Float4>& out = instanceTransforms.write();
    out.clear();
    out.reserve(instanceTransform::recordFloat4s(1) * instances.instances.size());
    for (InstanceRecord& record : instances.instances)
    {
        const size_t offset = out.size();
        const size_t samples = record.transforms.size();
        out.resize(offset + instanceTransform::recordFloat4s(samples), Float4{0, 0, 0, 0});
        instanceTransform::Header header;
        header.materialBase = int32_t(record.materialBase);
        header.objectLayerBase = int32_t(record.objectLayerBase);
        header.lastSample = uint16_t(samples - 1);
        header.instanceNumber = uint16_t(record.instanceNumber);
        instanceTransform::writeHeader(out.data() + offset, header);
        for (size_t s = 0; s < samples; ++s)
            instanceTransform::writeSample(out.data() + offset, s, instanceTransform::sampleOf(record.transforms[s]));
        record.transformRecordOffset = uint32_t(offset);
    }
}

void SceneGeometry::assignMeshOffsets(const Bvh::Builder& builder)
{
    totalNodes = builder.nodes.size() + builder.indices.size();
    totalPrimitiveRefs = triangleCount = hairSegmentCount = displacedTriangleCount = 0;
    uint64_t& float4s = totalPrimitiveFloat4s;
    uint64_t& float2s = totalUvFloat2s;
    float4s = float2s = 0;
    for (auto& mesh : instances.meshes)
    {
        MeshInstanceEntry& entry = mesh.second;
        const TriangleMesh& geometry = *entry.mesh;
        // Past 32 bits the scene fails its limits before any offset is read.
        entry.nodeOffset = uint32_t(totalNodes - 1);
        entry.primitiveRefOffset = uint32_t(totalPrimitiveRefs);
        entry.primitiveDataOffset = uint32_t(float4s);
        entry.uvOffset = uint32_t(float2s);
        totalNodes += geometry.nodeCount() - 1;
        totalPrimitiveRefs += geometry.primitiveRefs.size();
        // As 32-bit counts, as a mesh's own geometry record gives them.
        triangleCount += uint32_t(geometry.triangleCount);
        displacedTriangleCount += uint32_t(geometry.displacedTriangleCount);
        hairSegmentCount += uint32_t(geometry.hairSegmentCount);
        float4s += geometry.recordCount();
        float2s += geometry.uvCount();
    }
    if (instanceTransforms.empty())
        return;
    RefVector<Float4>& transforms = instanceTransforms.write();
    for (const InstanceRecord& record : instances.instances)
    {
        instanceTransform::Header header = instanceTransform::readHeader(transforms.data() + record.transformRecordOffset);
        header.uvOffset = uint32_t(record.entry->uvOffset);
        instanceTransform::writeHeader(transforms.data() + record.transformRecordOffset, header);
    }
}

void SceneGeometry::buildTopLevelBvh(const Bvh::Builder& builder)
{
    RefVector<Bvh::VNode>& out = nodes.write();
    out.clear();
    out.reserve(size_t(totalNodes));
    const int64_t n = int64_t(builder.nodes.size());
    for (Bvh::VNode node : builder.nodes)
    {
        for (int32_t& child : node.child)
            if (child < 0)
                child = child32((int64_t(~child) + n) * 4);
        out.push_back(node);
    }
    bool reported = false;
    for (uint32_t index : builder.indices)
    {
        const int32_t entry = int32_t(index);
        if (entry >= 0 && !reported)
        {
            reportError("BVH tree of primitives contains leafs with multiple instances. All but one of them will go "
                        "missing.");
            reported = true;
        }
        const size_t instance = size_t(entry < 0 ? ~entry : entry);
        const InstanceRecord& record = instances.instances[instance];
        const MeshInstanceEntry& mesh = *record.entry;
        Bvh::VNode root = mesh.mesh->rootNode();
        for (int32_t& child : root.child)
            child = rebased(child, mesh);
        root.instanceSlot = int32_t(record.transformRecordOffset);
        if (record.transforms.size() > 1)
            root.instanceFlag = 1;
        out.push_back(root);
    }
}

void SceneGeometry::writeMeshOffsets() const
{
    RefVector<GraphOffsetT>& out = meshOffsets.write();
    out.clear();
    out.reserve(instances.meshes.size());
    for (const auto& mesh : instances.meshes)
    {
        const MeshInstanceEntry& entry = mesh.second;
        GraphOffsetT offset;
        offset.geometryId = entry.geometryId;
        offset.nodeOffset = uint32_t(entry.nodeOffset);
        offset.primitiveRefOffset = uint32_t(entry.primitiveRefOffset);
        offset.primitiveDataOffset = uint32_t(entry.primitiveDataOffset);
        offset.uvOffset = uint32_t(entry.uvOffset);
        out.push_back(offset);
    }
}

bool SceneGeometry::appendMeshNodes()
{
    RefVector<Bvh::VNode>& out = nodes.write();
    out.reserve(size_t(totalNodes));
    for (const auto& mesh : instances.meshes)
    {
        const RefVector<Bvh::VNode>* meshNodes = mesh.second.mesh->bvhNodes.get();
        if (!meshNodes || meshNodes->size() < 2)
            continue;
        for (size_t j = 1; j < meshNodes->size(); ++j)
        {
            if (j % copyBatch == 0 && isCanceled())
                return false;
            Bvh::VNode node = (*meshNodes)[j];
            for (int32_t& child : node.child)
                child = rebased(child, mesh.second);
            out.push_back(node);
        }
    }
    return !isCanceled();
}

bool SceneGeometry::appendPrimitiveRefs()
{
    RefVector<uint32_t>& out = primitiveRefs.write();
    out.reserve(size_t(totalPrimitiveRefs));
    for (const auto& mesh : instances.meshes)
    {
        const RefVector<uint32_t>* references = mesh.second.mesh->primitiveRefs.get();
        if (!references)
            continue;
        const uint32_t shift = uint32_t(8 * mesh.second.primitiveDataOffset);
        for (size_t j = 0; j < references->size(); ++j)
        {
            if (j % copyBatch == 0 && isCanceled())
                return false;
            const uint32_t reference = (*references)[j];
            out.push_back(reference == Bvh::emptyChild ? reference : reference + shift);
        }
    }
    return !isCanceled();
}

void SceneGeometry::gatherPrimitiveData()
{
    RefVector<Float4>& primitives = primitiveData.write();
    RefVector<Float2>& uvs = uvData.write();
    primitives.clear();
    uvs.clear();
    primitives.reserve(size_t(totalPrimitiveFloat4s));
    uvs.reserve(size_t(totalUvFloat2s));
    const Cancelable cancel(cancelFlag);
    for (const auto& mesh : instances.meshes)
    {
        const TriangleMesh& geometry = *mesh.second.mesh;
        const RefVector<Float2>* meshUvs = geometry.uvTable();
        if (!appendInBatches(primitives, geometry.records(), geometry.recordCount(), cancel)
            || (meshUvs && !appendInBatches(uvs, meshUvs->data(), meshUvs->size(), cancel)))
            return;
    }
}

void SceneGeometry::toGeometryData(GeometryData& out, bool withMeshOffsets) const
{
    // Made from the mesh table at the first call that asks for them, and kept while the layout
    // stays: a moved-instance compile takes them over with the table.
    if (withMeshOffsets && !meshOffsets.get())
        writeMeshOffsets();
    if (instances.singleMesh && !instances.meshes.empty())
    {
        out = GeometryData();
        if (TriangleMesh* mesh = instances.meshes.begin()->second.mesh.get())
            mesh->toGeometryData(out);
        out.changeLevel = changeLevel;
        for (uint64_t* level : {&out.primitiveData.level, &out.uvData.level, &out.bvhNodes.level,
                                &out.primitiveRefs.level})
            *level = changeLevel;
        if (withMeshOffsets)
            meshOffsets.publishTo(out.meshOffsets);
        return;
    }
    out.instanceCount = uint32_t(instances.instances.size());
    out.triangleCount = uint32_t(triangleCount);
    out.displacedTriangleCount = uint32_t(displacedTriangleCount);
    out.hairSegmentCount = uint32_t(hairSegmentCount);
    out.materialCount = int32_t(materialCount);
    out.fullBuild = fullBuild;
    out.bounds = bounds;
    out.changeLevel = changeLevel;
    primitiveData.publishTo(out.primitiveData);
    uvData.publishTo(out.uvData);
    nodes.publishTo(out.bvhNodes);
    primitiveRefs.publishTo(out.primitiveRefs);
    instanceTransforms.publishTo(out.instanceTransforms);
    if (withMeshOffsets)
        meshOffsets.publishTo(out.meshOffsets);
    else
        out.meshOffsets.ref.reset();
    out.materialAreas.ref.reset();
    out.materialAreas.level = changeLevel;
}

// --- Moved instances ---------------------------------------------------------------------

bool SceneGeometry::compileMoved(SceneGeometry& previous)
{
    if (!previous.done || previous.stamp == 0 || previous.topParents.empty() || previous.instances.singleMesh || !root
        || materialCount != previous.materialCount)
        return false;
    instances.clear();
    instanceBounds.clear();
    pieces.clear();
    stampedNodes.clear();
    movedFailed = false;
    collectedPosition = 0;
    stamp = previous.stamp;
    movedFrom = &previous;
    const std::vector<Matrix> rootSet{identity};
    rootTransforms = &rootSet;
    collectInstances(*root, rootSet, nullptr);
    rootTransforms = nullptr;
    movedFrom = nullptr;
    if (movedFailed || !piecesMatch(previous))
    {
        // The nodes stamped on the way name places of a list that will not exist.
        for (const SceneGraphNode* node : stampedNodes)
            node->compiledStamp = 0;
        stampedNodes.clear();
        pieces.clear();
        instances.clear();
        instanceBounds.clear();
        stamp = 0;
        return false;
    }
    std::vector<InstanceRecord> moved;
    moved.swap(instances.instances);
    std::vector<Aabb> boxes;
    boxes.swap(instanceBounds);
    previousVersion = previous.version;
    takeCompiledData(previous);
    RefVector<Bvh::VNode>& nodeArray = spareNodes.writable(nodes, movedElementsWritten);
    RefVector<Float4>& transformArray = spareTransforms.writable(instanceTransforms, movedElementsWritten);
    uint64_t position = 0;
    for (const Piece& piece : pieces)
    {
        if (!piece.kept)
            for (uint32_t k = 0; k < piece.count; ++k)
                placeMovedInstance(size_t(position + k), moved[piece.first + k], boxes[piece.first + k], nodeArray,
                                   transformArray);
        position += piece.count;
    }
    if (!nodes.empty())
        bounds = unionOfChildren((*nodes.get())[0]);
    pieces.clear();
    stampedNodes.clear();
    return true;
}

// The runs cover the previous list exactly: every kept run at its old place, every collected
// instance where one of the same mesh and sample count was.
bool SceneGeometry::piecesMatch(const SceneGeometry& previous) const
{
    const std::vector<InstanceRecord>& old = previous.instances.instances;
    uint64_t position = 0;
    for (const Piece& piece : pieces)
    {
        if (position + piece.count > old.size())
            return false;
        if (piece.kept && piece.first != position)
            return false;
        for (uint32_t k = 0; !piece.kept && k < piece.count; ++k)
        {
            const InstanceRecord& was = old[size_t(position + k)];
            const InstanceRecord& now = instances.instances[piece.first + k];
            if (was.entry != now.entry || was.transforms.size() != now.transforms.size())
                return false;
        }
        position += piece.count;
    }
    return position == old.size();
}

void SceneGeometry::takeCompiledData(SceneGeometry& previous)
{
    instances.instances.swap(previous.instances.instances);
    instances.meshes.swap(previous.instances.meshes);
    instances.singleMesh = false;
    leafOfInstance.swap(previous.leafOfInstance);
    topParents.swap(previous.topParents);
    topNodeCount = previous.topNodeCount;
    spareNodes.swap(previous.spareNodes);
    spareTransforms.swap(previous.spareTransforms);
    totalNodes = previous.totalNodes;
    totalPrimitiveRefs = previous.totalPrimitiveRefs;
    triangleCount = previous.triangleCount;
    hairSegmentCount = previous.hairSegmentCount;
    displacedTriangleCount = previous.displacedTriangleCount;
    totalPrimitiveFloat4s = previous.totalPrimitiveFloat4s;
    totalUvFloat2s = previous.totalUvFloat2s;
    bounds = previous.bounds;
    fullBuild = previous.fullBuild;
    takeArray(primitiveData, previous.primitiveData);
    takeArray(uvData, previous.uvData);
    takeArray(nodes, previous.nodes);
    takeArray(primitiveRefs, previous.primitiveRefs);
    takeArray(meshOffsets, previous.meshOffsets);
    takeArray(instanceTransforms, previous.instanceTransforms);
    previous.clearCompiledData();
}

void SceneGeometry::placeMovedInstance(size_t instance, InstanceRecord& record, const Aabb& box,
                                       RefVector<Bvh::VNode>& nodeArray, RefVector<Float4>& transformArray)
{
    InstanceRecord& slot = instances.instances[instance];
    ReplacedInstance replaced;
    replaced.position = instance;
    replaced.materialBase = slot.materialBase;
    if (!slot.transforms.empty())
        replaced.firstTransform = slot.transforms.front();
    replacedInstances.push_back(replaced);
    const uint32_t offset = slot.transformRecordOffset;
    slot = std::move(record);
    slot.transformRecordOffset = offset;
    writeTransformRecord(transformArray.data() + offset, slot);
    const size_t recordLength = instanceTransform::recordFloat4s(slot.transforms.size());
    spareTransforms.noteWrite(offset, recordLength);
    movedElementsWritten += recordLength;
    // The instance's box in its leaf's parent, then every box above it.
    Aabb grown = box;
    for (uint32_t link = topParents[topNodeCount + leafOfInstance[instance]]; link != noLink;)
    {
        Bvh::VNode& parent = nodeArray[link / 2];
        Bvh::setChildBox(parent, int(link % 2), grown);
        spareNodes.noteWrite(link / 2, 1);
        ++movedElementsWritten;
        grown = unionOfChildren(parent);
        link = topParents[link / 2];
    }
}

void SceneGeometry::writeTransformRecord(Float4* out, const InstanceRecord& record)
{
    const size_t samples = record.transforms.size();
    std::fill(out, out + instanceTransform::recordFloat4s(samples), Float4{0, 0, 0, 0});
    instanceTransform::Header header;
    header.materialBase = int32_t(record.materialBase);
    header.objectLayerBase = int32_t(record.objectLayerBase);
    header.lastSample = uint16_t(samples - 1);
    header.instanceNumber = uint16_t(record.instanceNumber);
    header.uvOffset = uint32_t(record.entry->uvOffset);
    instanceTransform::writeHeader(out, header);
    for (size_t s = 0; s < samples; ++s)
        instanceTransform::writeSample(out, s, instanceTransform::sampleOf(record.transforms[s]));
}

void SceneGeometry::clearCompiledData()
{
    // Let go with their room: a cleared compile stays held as the next compile's previous, and
    // its lists take tens of bytes an instance.
    std::vector<InstanceRecord>().swap(instances.instances);
    instances.clear();
    std::vector<Aabb>().swap(instanceBounds);
    std::vector<uint32_t>().swap(leafOfInstance);
    std::vector<uint32_t>().swap(topParents);
    topNodeCount = 0;
    spareNodes.clear();
    spareTransforms.clear();
    primitiveData.data.reset();
    instanceTransforms.data.reset();
    uvData.data.reset();
    nodes.data.reset();
    primitiveRefs.data.reset();
    meshOffsets.data.reset();
    done = false;
    stamp = 0;
}

// Every top-level node and every leaf learns its parent; a hierarchy with a leaf of several
// instances, or a leaf named twice (the one-node fallback), is left without links.
void SceneGeometry::linkTopLevel(const Bvh::Builder& builder)
{
    leafOfInstance.clear();
    topParents.clear();
    topNodeCount = 0;
    const size_t n = builder.nodes.size();
    const size_t leaves = builder.indices.size();
    if (instances.instances.size() < 2 || n == 0 || leaves != instances.instances.size())
        return;
    std::vector<uint32_t> parents(n + leaves, noLink);
    std::vector<uint32_t> leafOf(instances.instances.size(), noLink);
    const RefVector<Bvh::VNode>& out = *nodes.get();
    for (size_t q = 0; q < n; ++q)
        for (int s = 0; s < 2; ++s)
        {
            const int32_t child = out[q].child[s];
            const size_t target = child >= 0 ? size_t(child) / 4 : n + leaves;
            if (target >= n + leaves || target == 0 || parents[target] != noLink)
                return;
            parents[target] = uint32_t(2 * q + size_t(s));
        }
    for (size_t p = 0; p < leaves; ++p)
    {
        const int32_t entry = int32_t(builder.indices[p]);
        if (entry >= 0 || size_t(~entry) >= leafOf.size() || leafOf[size_t(~entry)] != noLink)
            return;
        leafOf[size_t(~entry)] = uint32_t(p);
    }
    leafOfInstance.swap(leafOf);
    topParents.swap(parents);
    topNodeCount = uint32_t(n);
}

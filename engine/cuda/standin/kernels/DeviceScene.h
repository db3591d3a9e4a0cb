#pragma once
// The compiled scene as the kernels see it: the hierarchy, primitive references, primitive
// records, instance transforms, extra UV sets and the material and object-layer tables, read in
// place from the data textures they are bound to. Rays walk the hierarchy's wide layout
// (WideTraversal), which answers as the geometry layer's reference traversal does; hits come back
// with their surface in world space. A scene serves one block on one thread.

#include <cstddef>
#include <cstdint>

#include "contract/ReferenceTraversal.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/WideTraversal.h"

namespace cudaStandIn {

// The texture references the scene is read from (each may be unbound).
struct SceneTextures
{
    const TextureView* nodes = nullptr;           // bvh_tex
    const TextureView* references = nullptr;      // bvh_id_tex
    const TextureView* primitives = nullptr;      // tri_primitive_tex
    const TextureView* instances = nullptr;       // instance_mats
    const TextureView* extraUvs = nullptr;        // tri_extra_data_tex
    const TextureView* materialIndices = nullptr; // matindex_tex
    const TextureView* objectIndices = nullptr;   // objindex_tex
    const TextureView* materialIds = nullptr;     // matorder_tex
    const TextureView* objectLayerIds = nullptr;  // objorder_tex
    const TextureView* shaderNodes = nullptr;     // nodes_tex
    const TextureView* displacementHeights = nullptr; // tri_displacement_tex
    const TextureView* displacementIndex = nullptr;   // tri_displacement_index
    // The driver's wide layout of the hierarchy, when it made one.
    const WideBvh* wideLayout = nullptr;

    static SceneTextures of(const BlockContext& block);
};

struct SceneHit
{
    TraversalHit where;
    Float3 position{0, 0, 0};
    Float3 geometricNormal{0, 0, 1};
    Float3 vertexNormal{0, 0, 1};
    Float3 tangent{1, 0, 0};
    Float2 uv{0, 0};
    // The record's own coordinates of the hit (barycentrics of triangles).
    float u = 0.0f, v = 0.0f;
    // Material and object-layer slots of the scene: the record's index plus its instance's base.
    uint32_t materialSlot = 0;
    uint32_t objectLayerSlot = 0;
    // The geometric normal points along the ray.
    bool backface = false;
    // The shutter time of the ray.
    float time = 0.0f;

    bool isHit() const { return where.isHit(); }
};

class DeviceScene
{
public:
    explicit DeviceScene(const SceneTextures& textures);

    bool isEmpty() const { return arrays.nodeCount == 0; }
    SceneHit closestHit(const TraversalRay& ray) const;
    // hits[i] = closestHit(rays[i]) for each of `count` rays, which are walked together where
    // they run alike (a group's camera rays: WideTraversal::closestHits).
    void closestHits(const TraversalRay* rays, unsigned count, SceneHit* hits) const;
    // Which primitive of which instance the ray meets first, and where, without its surface.
    TraversalHit nearest(const TraversalRay& ray) const { return isEmpty() ? TraversalHit{} : walk.closestHit(ray); }
    bool occluded(const TraversalRay& ray) const;

    // UV set 0, 1 or 2 of a hit; the extra sets of triangles that carry them, else (0, 0).
    Float2 uvSet(const SceneHit& hit, int set) const;
    // False when no triangle carries extra sets: uvSet then gives (0, 0) for sets 1 and 2.
    bool hasExtraUvSets() const { return extraUvs != nullptr; }
    // The world position that the hit's surface point has at another shutter time.
    Float3 positionAt(const SceneHit& hit, float time) const;
    // The hit's position in its mesh's own space (the world position outside instances).
    Float3 objectPosition(const SceneHit& hit) const;
    // The shader's material and object-layer entries of a slot; the slot itself without a table.
    uint32_t materialEntry(uint32_t slot) const;
    uint32_t objectLayerEntry(uint32_t slot) const;
    // The number of a slot's distinct material or object-layer program (from 1); slot + 1
    // without a table.
    uint32_t materialId(uint32_t slot) const;
    uint32_t objectLayerId(uint32_t slot) const;
    // The world transform at a shutter time of the instance whose record starts at that offset
    // of instance_mats; false when there is no such record.
    bool instanceTransformAt(uint32_t recordOffset, float time, instanceTransform::Sample& sample) const;
    // The render layer of an object-layer slot: its object layer program's layer id, 1 for a
    // slot without one.
    uint32_t renderLayerId(uint32_t slot) const;

private:
    // Asks for the first lines of a hit primitive's record ahead of its surface.
    void prefetchRecord(uint32_t reference) const;
    // The surface of the scene at the ray's hit `where`.
    SceneHit surfaceHit(const TraversalRay& ray, const TraversalHit& where) const;
    bool instanceAt(const SceneHit& hit, float time, instanceTransform::Header& header,
                    instanceTransform::Sample& sample) const;

    ReferenceTraversal::Arrays arrays;
    ReferenceTraversal traversal;
    WideTraversal walk;
    const Float2* extraUvs = nullptr;
    size_t extraUvCount = 0;
    const uint16_t* materialIndices = nullptr;
    size_t materialIndexCount = 0;
    const uint16_t* objectIndices = nullptr;
    size_t objectIndexCount = 0;
    const uint32_t* materialIds = nullptr;
    size_t materialIdCount = 0;
    const uint32_t* objectLayerIds = nullptr;
    size_t objectLayerIdCount = 0;
    // Shader program entries of eight 16-bit words.
    const ShaderNode* shaderNodes = nullptr;
    size_t shaderNodeCount = 0;
};

} // namespace cudaStandIn

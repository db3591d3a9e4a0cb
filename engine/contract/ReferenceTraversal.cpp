/*
 * Traces rays on the CPU through a two-child hierarchy with an explicit stack, one loop serving
 * both the closest and the any-hit query. The queries differ only in the callback they pass to
 * walk: closestHit lowers the shared tMax as it goes, anyHit stops at the first hit. Below an
 * instance root, boxes and primitives are met with a ray mapped into that instance's space, and
 * every distance stays comparable because the mapping preserves t. An instance whose record does
 * not fit its array is skipped, and the walk continues elsewhere.
 */
#include "contract/ReferenceTraversal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "contract/BvhNode.h"
#include "contract/GeoMath.h"
#include "contract/InstanceTransform.h"

namespace referenceTraversalDetail
{
constexpr int stackSize = 256;
// The slab distances widen by this share on both sides: a primitive's own hit distance, found by
// another sequence of roundings, may lie a few ulps beyond its (possibly flat) box's slab.
constexpr float slabMargin = 1e-5f;
} // namespace referenceTraversalDetail

using namespace referenceTraversalDetail;

// Clips [tMin, tMax] against one axis after another. A zero direction component arrives as an
// infinite inverse, so a ray parallel to a slab and outside it gets two infinities of the same
// sign and misses. entry is written only on success.
bool ReferenceTraversal::hitsBox(const Aabb& box, const Float3& origin, const Float3& inverseDirection, float tMin,
                                 float tMax, float& entry)
{
    float nearT = tMin, farT = tMax;
    for (unsigned axis = 0; axis < 3; ++axis)
    {
        float t0 = (box.min[axis] - origin[axis]) * inverseDirection[axis];
        float t1 = (box.max[axis] - origin[axis]) * inverseDirection[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        // 0 × inf on a slab the ray runs inside of: the axis does not limit the ray.
        if (std::isnan(t0) || std::isnan(t1))
            continue;
        // fabs makes the widening go outward for negative distances too. A flat box met at t = 5
        // spans about 4.99995 to 5.00005.
        t0 -= std::fabs(t0) * slabMargin;
        t1 += std::fabs(t1) * slabMargin;
        nearT = std::max(nearT, t0);
        farT = std::min(farT, t1);
        // Equality passes, so a box that begins exactly at tMax is still walked and can yield a
        // tied hit with a smaller reference.
        if (nearT > farT)
            return false;
    }
    entry = nearT;
    return true;
}

bool ReferenceTraversal::instanceAt(uint32_t recordOffset, float time, instanceTransform::Header& header,
                                    instanceTransform::Sample& sample) const
{
    using namespace instanceTransform;
    const size_t offset = recordOffset;
    if (!arrays.instanceTransforms || offset >= arrays.instanceTransformCount)
        return false;
    const Float4* record = arrays.instanceTransforms + offset;
    header = readHeader(record);
    const size_t samples = size_t(header.lastSample) + 1;
    // Compared by subtraction, which cannot wrap because offset was found to be below the count
    // above.
    if (recordFloat4s(samples) > arrays.instanceTransformCount - offset)
        return false;
    sample = readSample(record, 0);
    if (samples > 1)
    {
        std::vector<Matrix> matrices;
        readMatrices(arrays.instanceTransforms, arrays.instanceTransformCount, offset, matrices);
        sample = sampleOf(matrixAtTime(matrices, time));
    }
    return true;
}

bool ReferenceTraversal::instanceRay(uint32_t recordOffset, bool interpolate, const TraversalRay& ray,
                                     TraversalRay& local) const
{
    using namespace instanceTransform;
    Header header;
    Sample sample;
    // Without interpolation the first sample holds at every time.
    if (!instanceAt(recordOffset, interpolate ? ray.time : 0.0f, header, sample))
        return false;
    // With several samples instanceAt returns one rebuilt from a matrix, so the stored first
    // sample is read again here.
    if (!interpolate && header.lastSample > 0)
        sample = readSample(arrays.instanceTransforms + recordOffset, 0);
    local = rayInto(sample, ray);
    return true;
}

TraversalRay ReferenceTraversal::rayInto(const instanceTransform::Sample& sample, const TraversalRay& ray)
{
    using namespace instanceTransform;
    Matrix inverse;
    for (unsigned row = 0; row < 3; ++row)
        inverse.m[row] = {sample.inverse[3 * row], sample.inverse[3 * row + 1], sample.inverse[3 * row + 2], 0.0f};
    TraversalRay local = ray;
    local.origin = transformVector(inverse, geomath::add(ray.origin, sample.minusTranslation));
    // The direction is deliberately left unnormalised. Under an instance scaled by 2 a unit
    // direction becomes 0.5 long, so t = 4 still names the same point in both spaces, and one tMax
    // serves the whole walk.
    local.direction = transformVector(inverse, ray.direction);
    return local;
}

// onPrimitive returns true to end the walk. tMax is taken by reference, so when the callback
// lowers it, later box tests use the shorter range.
template <typename OnPrimitive>
void ReferenceTraversal::walk(const TraversalRay& ray, float& tMax, OnPrimitive onPrimitive) const
{
    if (arrays.nodeCount == 0)
        return;
    struct Entry
    {
        int32_t reference;
        // The node index of the instance root above, or -1 in the world.
        int64_t instanceRoot;
    };
    Entry stack[stackSize];
    int depth = 0;
    stack[depth++] = {0, -1};
    // The ray of the instance last entered, kept while its subtree is walked.
    int64_t localRoot = -1;
    TraversalRay local = ray;
    uint32_t localInstance = 0xFFFFFFFFu;
    auto rayIn = [&](int64_t instanceRoot) -> const TraversalRay* {
        if (instanceRoot < 0)
            return &ray;
        if (instanceRoot != localRoot)
        {
            const Bvh::VNode& root = arrays.nodes[size_t(instanceRoot)];
            // On failure local is untouched and localRoot keeps its value, so the cached pair
            // still matches.
            if (!instanceRay(uint32_t(root.instanceSlot), root.instanceFlag == 1, ray, local))
                return nullptr;
            localRoot = instanceRoot;
            localInstance = uint32_t(root.instanceSlot);
        }
        return &local;
    };
    while (depth > 0)
    {
        const Entry top = stack[--depth];
        if (top.reference < 0)
        {
            const TraversalRay* current = rayIn(top.instanceRoot);
            if (!current)
                continue;
            const uint32_t instance = top.instanceRoot < 0 ? 0xFFFFFFFFu : localInstance;
            // A negative reference is the complement of a leaf's first position: ~2 starts at
            // references[2]. The leaf runs to its end marker, or to the end of the array.
            for (size_t i = size_t(~top.reference); i < arrays.referenceCount && arrays.references[i] != Bvh::emptyChild;
                 ++i)
                if (onPrimitive(arrays.references[i], *current, instance))
                    return;
            continue;
        }
        // Inner references hold four times the node index, so 8 leads to node 2.
        const size_t index = size_t(top.reference) / 4;
        if (index >= arrays.nodeCount)
            continue;
        const Bvh::VNode& node = arrays.nodes[index];
        int64_t instanceRoot = top.instanceRoot;
        // Only a node reached in world space can open an instance; deeper slots are ignored. The
        // root's own child boxes are already tested with the mapped ray.
        if (instanceRoot < 0 && node.instanceSlot >= 0)
            instanceRoot = int64_t(index);
        const TraversalRay* current = rayIn(instanceRoot);
        if (!current)
            continue;
        const Float3 inverse = {1.0f / current->direction.x, 1.0f / current->direction.y, 1.0f / current->direction.z};
        float entries[2];
        bool hits[2];
        for (int c = 0; c < 2; ++c)
        {
            const Aabb box = Bvh::childBox(node, c);
            // The box must be checked first: an empty child reads as -1, whose complement is 0,
            // and would otherwise be walked as the leaf at position 0.
            hits[c] = !Bvh::isUnusableBox(box) && hitsBox(box, current->origin, inverse, current->tMin, tMax, entries[c]);
        }
        // The nearer child is visited first, so the far one is often cut by the closer hit.
        const int first = hits[0] && hits[1] && entries[1] < entries[0] ? 1 : 0;
        // The last entry pushed is popped first, so the nearer child goes on last. Entries 3 and 1
        // give first = 1: child 0 is pushed, then child 1.
        for (int c : {1 - first, first})
            if (hits[c] && depth < stackSize)
                stack[depth++] = {node.child[c], instanceRoot};
    }
}

bool ReferenceTraversal::intersect(uint32_t primitive, const TraversalRay& ray, uint32_t instance, float tMax,
                                   float& t) const
{
    if (!arrays.displacement.isPresent())
        return primitiveRecord::intersect(arrays.primitives, primitive, ray, tMax, t);
    // Displaced triangles find their heights through their instance's material slots.
    uint32_t materialBase = 0;
    // In the world, or with an offset beyond the records, the material base stays 0.
    if (instance != 0xFFFFFFFFu && instance < arrays.instanceTransformCount)
        materialBase = uint32_t(instanceTransform::readHeader(arrays.instanceTransforms + instance).materialBase);
    return primitiveRecord::intersect(arrays.primitives, primitive, ray, tMax, t, &arrays.displacement, materialBase);
}

TraversalHit ReferenceTraversal::closestHit(const TraversalRay& ray) const
{
    TraversalHit best;
    float tMax = ray.tMax;
    walk(ray, tMax, [&](uint32_t primitive, const TraversalRay& current, uint32_t instance) {
        float t;
        // t is read only after a successful intersect. A tie accepted by take changes the
        // primitive or instance but leaves tMax as it was.
        if (intersect(primitive, current, instance, tMax, t) && best.take(t, primitive, instance))
            tMax = t;
        return false;
    });
    return best;
}

bool ReferenceTraversal::anyHit(const TraversalRay& ray) const
{
    float tMax = ray.tMax;
    bool found = false;
    walk(ray, tMax, [&](uint32_t primitive, const TraversalRay& current, uint32_t instance) {
        float t;
        // tMax is never lowered here, since the first true result ends the walk.
        found = intersect(primitive, current, instance, tMax, t);
        return found;
    });
    return found;
}

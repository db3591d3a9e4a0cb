#include "cuda/standin/kernels/WideTraversal.h"

#include <emmintrin.h>
#include <cfloat>

#include "contract/BvhNode.h"

namespace cudaStandIn {

namespace wideTraversalDetail {

// Four binary levels of pending children fit where the binary walk keeps one.
constexpr int stackSize = 1024;
// The reference walk's slab margin: the same boxes pass, so the same hits come back.
constexpr float slabMargin = 1e-5f;

inline __m128 load(const float* lanes) { return _mm_load_ps(lanes); }

// The lanes of the box test: the first child whose entry is nearest first, ties in lane order.
inline int nearestFirst(unsigned hits, const float entries[4], int order[4])
{
    int count = 0;
    for (unsigned bits = hits; bits != 0; bits &= bits - 1)
    {
        const int lane = __builtin_ctz(bits);
        int at = count++;
        for (; at > 0 && entries[lane] < entries[order[at - 1]]; --at)
            order[at] = order[at - 1];
        order[at] = lane;
    }
    return count;
}

} // namespace wideTraversalDetail

using namespace wideTraversalDetail;

// A ray of one space in every lane: origin, direction and reciprocal direction by axis.
struct WideTraversal::RayLanes
{
    const TraversalRay& ray;
    __m128 origin[3], direction[3], inverse[3];
    __m128 tMin, signBit = _mm_set1_ps(-0.0f), margin = _mm_set1_ps(slabMargin);

    explicit RayLanes(const TraversalRay& ray) : ray(ray), tMin(_mm_set1_ps(ray.tMin))
    {
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            origin[axis] = _mm_set1_ps(ray.origin[axis]);
            direction[axis] = _mm_set1_ps(ray.direction[axis]);
            inverse[axis] = _mm_set1_ps(1.0f / ray.direction[axis]);
        }
    }

    // ReferenceTraversal::hitsBox in four lanes, rounding for rounding. A slab distance 0 × inf
    // (the ray runs in the slab's plane) turns both of its lanes into NaNs by the unordered mask,
    // and max(NaN, near) keeps near as std::max(near, NaN) does, so the axis does not limit the
    // span. Bit c is set when lane c's box is met within [tMin, tMax], entering at entries[c].
    unsigned boxesMet(const WideBvh::Node& node, float tMax, float entries[4]) const
    {
        __m128 nearT = tMin, farT = _mm_set1_ps(tMax);
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            const __m128 t0 = _mm_mul_ps(_mm_sub_ps(load(node.lower[axis]), origin[axis]), inverse[axis]);
            const __m128 t1 = _mm_mul_ps(_mm_sub_ps(load(node.upper[axis]), origin[axis]), inverse[axis]);
            const __m128 unordered = _mm_cmpunord_ps(t0, t1);
            __m128 entry = _mm_or_ps(_mm_min_ps(t1, t0), unordered);
            __m128 exit = _mm_or_ps(_mm_max_ps(t0, t1), unordered);
            entry = _mm_sub_ps(entry, _mm_mul_ps(_mm_andnot_ps(signBit, entry), margin));
            exit = _mm_add_ps(exit, _mm_mul_ps(_mm_andnot_ps(signBit, exit), margin));
            nearT = _mm_max_ps(entry, nearT);
            farT = _mm_min_ps(exit, farT);
        }
        const unsigned met = unsigned(_mm_movemask_ps(_mm_cmple_ps(nearT, farT))) & node.lanes;
        if (met != 0)
            _mm_storeu_ps(entries, nearT);
        return met;
    }

    // primitiveRecord::intersectTriangle in four lanes with its roundings in its order (each dot
    // product as (x + y) + z); bit c is set when lane c's triangle is met within [tMin, tMax].
    unsigned trianglesMet(const WideBvh::TrianglePack& pack, float tMax, float hits[4]) const
    {
        const __m128 e1x = load(pack.edge1[0]), e1y = load(pack.edge1[1]), e1z = load(pack.edge1[2]);
        const __m128 e2x = load(pack.edge2[0]), e2y = load(pack.edge2[1]), e2z = load(pack.edge2[2]);
        const __m128 &dx = direction[0], &dy = direction[1], &dz = direction[2];
        const __m128 px = _mm_sub_ps(_mm_mul_ps(dy, e2z), _mm_mul_ps(dz, e2y));
        const __m128 py = _mm_sub_ps(_mm_mul_ps(dz, e2x), _mm_mul_ps(dx, e2z));
        const __m128 pz = _mm_sub_ps(_mm_mul_ps(dx, e2y), _mm_mul_ps(dy, e2x));
        const __m128 det = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e1x, px), _mm_mul_ps(e1y, py)), _mm_mul_ps(e1z, pz));
        // Neither zero nor infinite nor NaN.
        __m128 met = _mm_and_ps(_mm_cmpneq_ps(det, _mm_setzero_ps()),
                                _mm_cmplt_ps(_mm_andnot_ps(signBit, det), _mm_set1_ps(INFINITY)));
        if (_mm_movemask_ps(met) == 0)
            return 0;
        const __m128 inverseDet = _mm_div_ps(_mm_set1_ps(1.0f), det);
        const __m128 sx = _mm_sub_ps(origin[0], load(pack.a[0])), sy = _mm_sub_ps(origin[1], load(pack.a[1])),
                     sz = _mm_sub_ps(origin[2], load(pack.a[2]));
        const __m128 u = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, px), _mm_mul_ps(sy, py)), _mm_mul_ps(sz, pz)), inverseDet);
        const __m128 qx = _mm_sub_ps(_mm_mul_ps(sy, e1z), _mm_mul_ps(sz, e1y));
        const __m128 qy = _mm_sub_ps(_mm_mul_ps(sz, e1x), _mm_mul_ps(sx, e1z));
        const __m128 qz = _mm_sub_ps(_mm_mul_ps(sx, e1y), _mm_mul_ps(sy, e1x));
        const __m128 v = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, qx), _mm_mul_ps(dy, qy)), _mm_mul_ps(dz, qz)), inverseDet);
        const __m128 t = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(e2x, qx), _mm_mul_ps(e2y, qy)), _mm_mul_ps(e2z, qz)), inverseDet);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        // The scalar test's rejections, each false for a NaN as there.
        const __m128 outside = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(u, zero), _mm_cmpgt_ps(u, one)),
                                         _mm_or_ps(_mm_cmplt_ps(v, zero), _mm_cmpgt_ps(_mm_add_ps(u, v), one)));
        met = _mm_andnot_ps(outside, met);
        met = _mm_and_ps(met, _mm_and_ps(_mm_cmpge_ps(t, tMin), _mm_cmple_ps(t, _mm_set1_ps(tMax))));
        const unsigned bits = unsigned(_mm_movemask_ps(met));
        if (bits != 0)
            _mm_storeu_ps(hits, t);
        return bits;
    }
};

// The farther children waiting to be walked; a walk of one space pops no deeper than where it
// started.
struct WideTraversal::Stack
{
    Pending entries[stackSize];
    int depth = 0;
};

WideTraversal::WideTraversal(const ReferenceTraversal::Arrays& arrays, const WideBvh::Generations& generations)
    : arrays(arrays), generations(generations), reference(arrays), binary(arrays)
{
}

const WideBvh* WideTraversal::currentLayout() const
{
    if (!looked)
    {
        looked = true;
        // The displaced march's steps follow the span up to the nearest hit so far, so only the
        // binary walk's order gives the reference walk's hits.
        if (arrays.nodeCount > 0 && !arrays.displacement.isPresent())
        {
            layout = WideBvh::shared(arrays, generations);
            if (!generations.known())
                checked.assign((layout->nodeCount() + layout->leafCount() + 63) / 64, 0);
        }
    }
    return layout.get();
}

void WideTraversal::dropStale() const
{
    if (renewed)
    {
        // Out of date twice in one block: the arrays changed under it; the binary walk reads them.
        layout.reset();
        return;
    }
    renewed = true;
    layout = WideBvh::shared(arrays, generations, layout.get());
    checked.assign((layout->nodeCount() + layout->leafCount() + 63) / 64, 0);
}

inline bool WideTraversal::usable(size_t mark, bool isLeaf, uint32_t index) const
{
    uint64_t& word = checked[mark / 64];
    const uint64_t bit = uint64_t(1) << (mark % 64);
    if ((word & bit) != 0)
        return true;
    if (!(isLeaf ? layout->leafMatches(index, arrays) : layout->nodeMatches(index, arrays)))
        return false;
    word |= bit;
    return true;
}

template <bool inInstance, bool checking, typename Visitor>
WideTraversal::Outcome WideTraversal::walkFrom(Pending current, const TraversalRay& traced, uint32_t instance,
                                               Stack& stack, float& tMax, Visitor& visitor) const
{
    // Held in registers over the whole walk of this space.
    const RayLanes lanes(traced);
    const WideBvh& wide = *layout;
    const int floor = stack.depth;
    for (;;)
    {
        if (current.reference < 0)
        {
            const uint32_t index = uint32_t(~current.reference);
            if (checking && !usable(wide.nodeCount() + index, true, index))
                return Outcome::Stale;
            if (visitor.leaf(wide.leaf(index), lanes, instance, tMax))
                return Outcome::Ended;
        }
        else
        {
            const uint32_t index = uint32_t(current.reference);
            if (checking && !usable(index, false, index))
                return Outcome::Stale;
            const WideBvh::Node& node = wide.node(index);
            if (!inInstance && node.instanceSlot >= 0)
            {
                // An instance root: its subtree is walked with the ray in the mesh's space, on the
                // same stack, and the world walk goes on where that walk falls back to it.
                TraversalRay local;
                if (reference.instanceRay(uint32_t(node.instanceSlot), node.instanceFlag == 1, traced, local))
                {
                    const Outcome outcome = walkFrom<true, checking>(current, local, uint32_t(node.instanceSlot), stack, tMax, visitor);
                    if (outcome != Outcome::Finished)
                        return outcome;
                }
            }
            else
            {
                float entries[4];
                unsigned hits = lanes.boxesMet(node, tMax, entries);
                // The nodes to enter are fetched while the triangles here are met and the
                // children ordered: the walk waits on their loads far more than on its tests.
                for (unsigned rest = hits & ~unsigned(node.singleTriangles); rest != 0; rest &= rest - 1)
                    if (const int32_t child = node.child[__builtin_ctz(rest)]; child >= 0)
                    {
                        const char* bytes = reinterpret_cast<const char*>(&wide.node(uint32_t(child)));
                        _mm_prefetch(bytes, _MM_HINT_T0);
                        _mm_prefetch(bytes + 64, _MM_HINT_T0);
                    }
                if (const unsigned singles = hits & node.singleTriangles; singles != 0)
                {
                    if (visitor.triangles(wide.pack(uint32_t(node.pack)), singles, lanes, instance, tMax))
                        return Outcome::Ended;
                    // What is left to enter, of the boxes that still begin within the nearest hit.
                    hits &= ~singles;
                    for (unsigned rest = hits; rest != 0; rest &= rest - 1)
                        if (entries[__builtin_ctz(rest)] > tMax)
                            hits &= ~(1u << __builtin_ctz(rest));
                }
                if (hits != 0)
                {
                    int order[4];
                    const int count = nearestFirst(hits, entries, order);
                    // The nearest goes on at once; the others wait, nearer ones on top.
                    for (int i = count - 1; i > 0; --i)
                        if (stack.depth < stackSize)
                            stack.entries[stack.depth++] = {node.child[order[i]], entries[order[i]]};
                    current = {node.child[order[0]], entries[order[0]]};
                    continue;
                }
            }
        }
        // A box that the ray now enters beyond its nearest hit so far would fail the box test
        // the walk made when it stacked it: nothing in it can be nearer.
        do
        {
            if (stack.depth == floor)
                return Outcome::Finished;
            current = stack.entries[--stack.depth];
        } while (current.entry > tMax);
    }
}

template <typename Visitor>
WideTraversal::Outcome WideTraversal::walk(const TraversalRay& ray, float& tMax, Visitor& visitor) const
{
    Stack stack;
    // The layout of known generations is what the arrays hold: its nodes and leaves need no check.
    if (generations.known())
        return walkFrom<false, false>({0, -FLT_MAX}, ray, 0xFFFFFFFFu, stack, tMax, visitor);
    return walkFrom<false, true>({0, -FLT_MAX}, ray, 0xFFFFFFFFu, stack, tMax, visitor);
}

// What the closest-hit walk does with the primitives it meets: it keeps the best hit and cuts the
// ray's window to it.
struct WideTraversal::ClosestVisitor
{
    const WideBvh& wide;
    const ReferenceTraversal& reference;
    TraversalHit best;

    // The triangles of the lanes in `mask`.
    bool triangles(const WideBvh::TrianglePack& pack, unsigned mask, const RayLanes& lanes, uint32_t instance,
                   float& tMax)
    {
        float hits[4];
        for (unsigned met = lanes.trianglesMet(pack, tMax, hits) & mask; met != 0; met &= met - 1)
        {
            const int lane = __builtin_ctz(met);
            if (best.take(hits[lane], pack.primitive[lane], instance))
                tMax = hits[lane];
        }
        return false;
    }
    bool leaf(const WideBvh::Leaf& leaf, const RayLanes& lanes, uint32_t instance, float& tMax)
    {
        for (uint32_t p = 0; p < WideBvh::packCount(leaf); ++p)
            triangles(wide.pack(leaf.firstPack + p), WideBvh::packLanes(leaf, p), lanes, instance, tMax);
        for (uint32_t i = 0; i < leaf.otherCount; ++i)
        {
            const uint32_t primitive = wide.other(leaf.firstOther + i);
            float t;
            if (reference.intersect(primitive, lanes.ray, instance, tMax, t) && best.take(t, primitive, instance))
                tMax = t;
        }
        return false;
    }
};

// The any-hit walk ends at the first primitive it meets.
struct WideTraversal::AnyVisitor
{
    const WideBvh& wide;
    const ReferenceTraversal& reference;

    bool triangles(const WideBvh::TrianglePack& pack, unsigned mask, const RayLanes& lanes, uint32_t, float& tMax)
    {
        float hits[4];
        return (lanes.trianglesMet(pack, tMax, hits) & mask) != 0;
    }
    bool leaf(const WideBvh::Leaf& leaf, const RayLanes& lanes, uint32_t instance, float& tMax)
    {
        for (uint32_t p = 0; p < WideBvh::packCount(leaf); ++p)
            if (triangles(wide.pack(leaf.firstPack + p), WideBvh::packLanes(leaf, p), lanes, instance, tMax))
                return true;
        float t;
        for (uint32_t i = 0; i < leaf.otherCount; ++i)
            if (reference.intersect(wide.other(leaf.firstOther + i), lanes.ray, instance, tMax, t))
                return true;
        return false;
    }
};

TraversalHit WideTraversal::closestHit(const TraversalRay& ray) const
{
    while (const WideBvh* wide = currentLayout())
    {
        ClosestVisitor visitor{*wide, reference, {}};
        float tMax = ray.tMax;
        if (walk(ray, tMax, visitor) != Outcome::Stale)
            return visitor.best;
        dropStale();
    }
    return binary.closestHit(ray);
}

bool WideTraversal::anyHit(const TraversalRay& ray) const
{
    while (const WideBvh* wide = currentLayout())
    {
        AnyVisitor visitor{*wide, reference};
        float tMax = ray.tMax;
        const Outcome outcome = walk(ray, tMax, visitor);
        if (outcome != Outcome::Stale)
            return outcome == Outcome::Ended;
        dropStale();
    }
    return binary.anyHit(ray);
}

} // namespace cudaStandIn

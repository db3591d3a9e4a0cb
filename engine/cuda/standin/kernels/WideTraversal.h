#pragma once
// The kernels' walk of a compiled hierarchy through its wide layout (WideBvh): the eight child
// boxes of a node met at once in AVX lanes (four at a time in SSE lanes where the processor has no
// AVX) with the reference walk's slab test, to the bit, the children met walked nearest first,
// and a leaf's static triangles met eight at a time with the scalar test's roundings. Hits are the
// reference walk's: every box the walk skips encloses the boxes it tests instead, and of hits at
// the same distance the same one wins (TraversalHit).
//
// One object serves one block on one thread. Given the arrays' write generations, it walks the
// layout made for those generations as it is. Without them, the first time it uses a node or leaf
// of the layout it checks it against the arrays, so a layout left over from an earlier upload to
// the same memory is never walked; such a layout is made again. Hierarchies with displaced
// triangles, whose march depends on the order of the walk, keep the binary walk of SimdTraversal.

#include <cstdint>
#include <memory>
#include <vector>

#include "cuda/standin/kernels/SimdTraversal.h"
#include "cuda/standin/kernels/WideBvh.h"

namespace cudaStandIn {

class WideTraversal
{
public:
    // The SIMD width of the tests: the widest this processor runs, or SSE's four lanes (which
    // answer alike: it is there for the machines without AVX and their tests).
    enum class Lanes { Fastest, Sse };

    explicit WideTraversal(const ReferenceTraversal::Arrays& arrays, const WideBvh::Generations& generations = {},
                           Lanes lanes = Lanes::Fastest);

    TraversalHit closestHit(const TraversalRay& ray) const;
    bool anyHit(const TraversalRay& ray) const;

private:
    enum class Outcome { Finished, Ended, Stale };
    struct Pending
    {
        int32_t reference;
        float entry;
    };
    struct Stack;
    template <bool avx>
    struct RayLanes;
    struct ClosestVisitor;
    struct AnyVisitor;
    // Walks on from `current` with the ray in one space (the world, or the mesh space of the
    // instance whose root lies at or above it) until the stack falls back to its depth at the
    // start, handing the visitor the leaves and the one-triangle leaves of the boxes it enters.
    template <bool avx, bool inInstance, bool checking, typename Visitor>
    Outcome walkFrom(Pending current, const TraversalRay& traced, uint32_t instance, Stack& stack, float& tMax,
                     Visitor& visitor) const;
    template <bool checking, typename Visitor>
    Outcome walkWithAvx(Pending root, const TraversalRay& ray, Stack& stack, float& tMax, Visitor& visitor) const;
    template <typename Visitor>
    Outcome walk(const TraversalRay& ray, float& tMax, Visitor& visitor) const;
    // Whether node or leaf i may be used: checked against the arrays at its first use.
    bool usable(size_t mark, bool isLeaf, uint32_t index) const;
    // The layout to walk, made on the first ray; null when the binary walk answers.
    const WideBvh* currentLayout() const;
    // Called when the walk met a part of the layout that the arrays no longer hold.
    void dropStale() const;

    ReferenceTraversal::Arrays arrays;
    WideBvh::Generations generations;
    ReferenceTraversal reference;
    SimdTraversal binary;
    bool avx;
    mutable std::shared_ptr<const WideBvh> layout;
    mutable bool looked = false, renewed = false;
    // One bit per node, then per leaf: checked against the arrays.
    mutable std::vector<uint64_t> checked;
};

} // namespace cudaStandIn

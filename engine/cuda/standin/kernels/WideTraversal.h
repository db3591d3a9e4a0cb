#pragma once
// The kernels' walk of a compiled hierarchy through its wide layout (WideBvh): the eight child
// boxes of a node met at once in AVX lanes (four at a time in SSE lanes where the processor has no
// AVX) with the reference walk's slab test, to the bit, or where the ray allows with that test
// widened by its margin (fewer steps, and no box of the reference's left out), the children met
// walked nearest first,
// and a leaf's static triangles met eight at a time with the scalar test's roundings. Hits are the
// reference walk's: every box the walk skips encloses the boxes it tests instead, and of hits at
// the same distance the same one wins (TraversalHit).
//
// One object serves one block on one thread. It walks the layout the driver made of these very
// arrays and handed to the launch (BlockContext::wideHierarchy); without one (or with one made of
// other arrays), and for hierarchies with displaced triangles, whose march depends on the order
// of the walk, it walks the binary hierarchy with SimdTraversal.

#include <cstdint>

#include "cuda/standin/kernels/SimdTraversal.h"
#include "cuda/standin/WideBvh.h"

namespace cudaStandIn {

class WideTraversal
{
public:
    // The SIMD width of the tests: the widest this processor runs (with fused multiply-adds in
    // the box test where it has them), AVX's eight lanes without them, or SSE's four lanes (which
    // answer alike: they are there for the machines without FMA or AVX and their tests).
    enum class Lanes { Fastest, Avx, Sse };
    // The instruction sets the walk's tests are compiled for, as chosen for the lanes asked for
    // and the processor (public only because the walk's templates, defined outside the class,
    // name it in their parameter lists).
    enum class Isa { Sse, Avx, Fma };

    // The layout is the caller's, and must outlive the walk.
    WideTraversal(const ReferenceTraversal::Arrays& arrays, const WideBvh* layout, Lanes lanes = Lanes::Fastest);

    TraversalHit closestHit(const TraversalRay& ray) const;
    // hits[i] = closestHit(rays[i]) for each of `count` rays, to the bit. Rays that run alike (a
    // tile's camera rays, which start at one point in directions of one octant) walk the layout
    // eight at a time: each node of the world is met once for the rays that enter it, its boxes
    // tested for them all at once; a subtree that only one of them enters, and an instance's
    // subtree (in the mesh's space of each ray), is walked by each ray alone.
    void closestHits(const TraversalRay* rays, unsigned count, TraversalHit* hits) const;
    bool anyHit(const TraversalRay& ray) const;
    // Whether the walk goes through the layout (else through the binary hierarchy).
    bool walksLayout() const { return layout != nullptr; }

private:
    enum class Outcome { Finished, Ended };
    struct Pending
    {
        int32_t reference;
        float entry;
    };
    struct Stack;
    template <Isa isa>
    struct RayLanes;
    struct ClosestVisitor;
    struct AnyVisitor;
    struct PacketRays;
    struct PacketPending;
    // The walk of up to eight rays together; false (with nothing answered) for rays the fused box
    // test does not hold for, or whose directions lie in different octants.
    template <bool fetchAhead>
    bool walkPacket(const TraversalRay* rays, unsigned count, TraversalHit* hits) const;
    // A subtree of the world that one ray of a packet walks alone, out of the packet walk's line.
    template <bool fetchAhead, typename Visitor>
    Outcome walkWorldAlone(Pending current, const TraversalRay& ray, Stack& stack, float& tMax,
                           Visitor& visitor) const;
    // Walks on from `current` with the ray in one space (the world, or the mesh space of the
    // instance whose root lies at or above it) until the stack falls back to its depth at the
    // start, handing the visitor the leaves and the one-triangle leaves of the boxes it enters;
    // asking for the nodes and packs it enters next ahead of their use when `fetchAhead`. Only
    // with `instanceRoots` does it look for instance roots among the nodes it enters (a walk in an
    // instance's space meets none, nor does the world walk of a layout that holds none).
    template <Isa isa, bool instanceRoots, bool fetchAhead, typename Visitor>
    Outcome walkFrom(Pending current, const TraversalRay& traced, uint32_t instance, Stack& stack, float& tMax,
                     Visitor& visitor) const;
    // walkFrom in an instance's space, out of the world walk's line: inlined, its loop would take
    // the registers the world walk keeps its ray in.
    template <Isa isa, bool fetchAhead, typename Visitor>
    Outcome walkInstance(Pending current, const TraversalRay& local, uint32_t instance, Stack& stack, float& tMax,
                         Visitor& visitor) const;
    template <bool fetchAhead, typename Visitor>
    Outcome walkInstanceWithAvx(Pending current, const TraversalRay& local, uint32_t instance, Stack& stack,
                                float& tMax, Visitor& visitor) const;
    template <bool fetchAhead, typename Visitor>
    Outcome walkInstanceWithFma(Pending current, const TraversalRay& local, uint32_t instance, Stack& stack,
                                float& tMax, Visitor& visitor) const;
    template <bool fetchAhead, typename Visitor>
    Outcome walkInstanceWithSse(Pending current, const TraversalRay& local, uint32_t instance, Stack& stack,
                                float& tMax, Visitor& visitor) const;
    // The walk of the world that gives the visitor's answer, with each instruction set's tests.
    template <Isa isa, bool fetchAhead, typename Visitor>
    typename Visitor::Answer walkWorld(const TraversalRay& ray) const;
    template <bool fetchAhead, typename Visitor>
    typename Visitor::Answer walkWithAvx(const TraversalRay& ray) const;
    template <bool fetchAhead, typename Visitor>
    typename Visitor::Answer walkWithFma(const TraversalRay& ray) const;
    template <bool fetchAhead, typename Visitor>
    typename Visitor::Answer walkWithSse(const TraversalRay& ray) const;
    template <typename Visitor>
    typename Visitor::Answer walk(const TraversalRay& ray) const;

    ReferenceTraversal::Arrays arrays;
    ReferenceTraversal reference;
    SimdTraversal binary;
    Isa isa;
    // Null when the binary walk answers.
    const WideBvh* layout;
    // Whether the layout outgrows the caches, so that the walk asks for what it enters next
    // (decided once, so that the walk of each node need not).
    bool fetchAhead;
};

} // namespace cudaStandIn

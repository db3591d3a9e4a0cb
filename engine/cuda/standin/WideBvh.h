#pragma once
// The compiled hierarchy laid out again for the CPU walk: nodes of up to eight children whose boxes
// lie in SIMD lanes (all minimum x, then all minimum y, ...; one AVX register or two SSE ones per
// row), stored depth first, and static triangles eight to a pack in the same lane order. A node
// takes the children of its binary node and opens the largest of them that encloses its own
// children, until it has eight; an instance root stays a child of its own, since its subtree is
// walked in the mesh's space (one whose subtree holds no more static triangles than a pack's lanes,
// and nothing else, is a leaf of them: Leaf::ofInstance). The triangles of a node's leaves of static triangles follow one
// another in a run of places of the node's own, so that the walk meets those of the boxes it
// enters in the same pass, without a visit to each leaf and without the empty lanes a pack per
// leaf would leave; leaves of other primitives keep places of their own. A run starts where the
// one before ended, in the same pack, where it spans no more packs from there than it would alone.
// A child whose whole subtree holds static triangles only, no more than a pack's lanes, is one
// such leaf of them all: the ray tests them together instead of walking the nodes below.
//
// The driver makes the layout when a launch finds the hierarchy's arrays bound with contents it
// has not laid out yet (HierarchyLayouts) and hands it to the launch's blocks (BlockContext);
// the kernels only walk it (WideTraversal).

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "contract/ReferenceTraversal.h"
#include "cuda/standin/KernelApi.h"

namespace cudaStandIn {

// The data textures a scene's hierarchy is read from, as a launch found them (each may be null).
struct HierarchyViews
{
    const TextureView* nodes = nullptr;               // bvh_tex
    const TextureView* references = nullptr;          // bvh_id_tex
    const TextureView* primitives = nullptr;          // tri_primitive_tex
    const TextureView* instances = nullptr;           // instance_mats
    const TextureView* displacementHeights = nullptr; // tri_displacement_tex
    const TextureView* displacementIndex = nullptr;   // tri_displacement_index
};

// The arrays the views hold, as the kernels walk them and the driver lays them out: no nodes
// when the references or primitives are missing.
ReferenceTraversal::Arrays hierarchyArrays(const HierarchyViews& views);

// The storage of the arrays the walk reads. A large one lies on transparent huge pages: a ray
// reaches nodes and packs all over it, and with small pages most of those visits miss the
// address translation cache as well as the data caches.
template <typename T>
struct WalkedArrayAllocator
{
    using value_type = T;
    static constexpr std::size_t hugePage = std::size_t(2) << 20;
    // Past this the arrays outgrow the caches, and their translations those of small pages.
    static constexpr std::size_t hugeFrom = std::size_t(4) << 20;

    WalkedArrayAllocator() = default;
    template <typename U>
    WalkedArrayAllocator(const WalkedArrayAllocator<U>&)
    {
    }

    T* allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < hugeFrom)
            return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
        void* memory = std::aligned_alloc(hugePage, roundedUp(bytes));
        if (memory == nullptr)
            throw std::bad_alloc();
        madvise(memory, roundedUp(bytes), MADV_HUGEPAGE);
        return static_cast<T*>(memory);
    }
    // Elements are made without a value: the layout's builder writes every one it makes, on the
    // threads that fill the array, which so are the first to touch its pages (a large array's
    // fresh huge pages are zeroed where they are first touched).
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
    void deallocate(T* memory, std::size_t count)
    {
        if (count * sizeof(T) < hugeFrom)
            ::operator delete(memory, std::align_val_t(alignof(T)));
        else
            std::free(memory);
    }
    template <typename U>
    bool operator==(const WalkedArrayAllocator<U>&) const
    {
        return true;
    }
    template <typename U>
    bool operator!=(const WalkedArrayAllocator<U>&) const
    {
        return false;
    }

private:
    static std::size_t roundedUp(std::size_t bytes) { return (bytes + hugePage - 1) / hugePage * hugePage; }
};

template <typename T>
using WalkedArray = std::vector<T, WalkedArrayAllocator<T>>;

class WideBvh
{
public:
    static constexpr int width = 8;
    // The lanes of a full node or pack.
    static constexpr unsigned allLanes = (1u << width) - 1u;

    struct alignas(64) Node
    {
        // [axis][lane]; a lane without a child holds an empty box (lower bounds FLT_MAX, upper
        // ones -FLT_MAX, which the walk's fused test never enters), and `lanes` leaves it out.
        float lower[3][width];
        float upper[3][width];
        // 0 or more: a node's place, its index times nodeStep (nodeAt); negative: the bitwise
        // inverse of a leaf index (~0 for a leaf held inline, which has no leaf record: the walk
        // meets its triangles in the run).
        int32_t child[width];
        // An instance root's transform record and interpolation flag, as its binary node has them;
        // -1 elsewhere (and inside instances).
        int32_t instanceSlot;
        int32_t instanceFlag;
        // Bit c set when lane c holds a child.
        uint16_t lanes;
        // Bit c set when child c is a leaf of static triangles only, whose leafCount[c] triangles
        // lie in the node's run of places from place leafFirst[c] on (place p: lane p % 8 of pack
        // `pack` + p / 8; the run may start past lane 0, after the triangles of another node).
        uint16_t inlineLeaves;
        int32_t pack;
        uint8_t leafFirst[width];
        uint8_t leafCount[width];
    };
    static_assert(sizeof(Node) == 256, "a node fills four cache lines");
    // The places of a node's run of packs.
    static constexpr unsigned runPlaces = 64;

    // Eight static triangles in lanes: the record's Pa, A and B, each [axis][lane]. A lane without
    // a triangle has zero edges, which no ray meets.
    struct alignas(32) TrianglePack
    {
        float a[3][width];
        float edge1[3][width];
        float edge2[3][width];
        uint32_t primitive[width];
    };

    // A scene of many small instances holds a leaf for each: the record takes four words, the
    // lane and the flags in the bits the counts leave (mostPacks, mostOthers).
    struct Leaf
    {
        // Static triangles, in packs from lane firstLane of pack firstPack on (the last pack may
        // be partly empty): in the run of the first node that holds the leaf inline, or in packs
        // of the leaf's own.
        uint32_t firstPack : 29;
        uint32_t firstLane : 3;
        uint32_t triangleCount = 0;
        // References met by the reference walk's test (every kind but static triangles); an
        // instance's leaf holds none, and firstOther is its root's transform record.
        uint32_t firstOther = 0;
        uint32_t otherCount : 30;
        // An instance's whole subtree, where it holds static triangles only, no more than a pack's
        // lanes: the triangles in the mesh's space. The world's node holds it in the lane of the
        // instance's box, and the walk meets its triangles with the ray in the mesh's space,
        // without a wide node of its own (a scene of many small meshes would otherwise take a
        // node of four cache lines for each).
        uint32_t ofInstance : 1;
        // Whether the instance's transform is interpolated over the shutter (its root's flag is 1).
        uint32_t interpolates : 1;

        Leaf() : firstPack(0), firstLane(0), otherCount(0), ofInstance(0), interpolates(0) {}
        // An instance's leaf's transform record; -1 for another leaf.
        int32_t instanceSlot() const { return ofInstance != 0 ? int32_t(firstOther) : -1; }
    };
    static_assert(sizeof(Leaf) == 16, "a leaf takes four words");
    // Past these the leaves' fields would not hold a pack's index or a count of other references:
    // the layout is left without nodes, and the kernels walk the binary hierarchy.
    static constexpr size_t mostPacks = size_t(1) << 29;
    static constexpr size_t mostOthers = size_t(1) << 30;

    // The layout of a hierarchy; an empty one (no nodes) when the arrays hold none, or when it
    // would hold more than mostNodes, mostPacks or mostOthers.
    // Made on as many threads as the process may use where the hierarchy is large.
    explicit WideBvh(const ReferenceTraversal::Arrays& arrays);
    // Made on up to `threads` threads: the same layout, byte for byte, at every count.
    WideBvh(const ReferenceTraversal::Arrays& arrays, unsigned threads);
    // The threads the first constructor makes a layout of these arrays on: one where the hierarchy
    // is small, else as many as the process may use, and no more than `most`.
    static unsigned threadsFor(const ReferenceTraversal::Arrays& arrays, unsigned most = UINT_MAX);
    // The layout old gives arrays whose nodes differ from old's only in their boxes (the same
    // child references, instance words and usable children, as after instances moved): old's
    // nodes, leaves and packs, with every lane's box read again from the arrays. Null when the
    // shapes differ, or when a node old opened no longer encloses its children.
    // The shape is compared on up to `threads` threads (threadsFor).
    static std::shared_ptr<const WideBvh> refitted(const WideBvh& old, const ReferenceTraversal::Arrays& arrays,
                                                   unsigned threads = UINT_MAX);

    // Whether the layout was made of the arrays at these places and of these sizes.
    bool madeFrom(const ReferenceTraversal::Arrays& arrays) const
    {
        return arrays.nodes == source.nodes && arrays.nodeCount == source.nodeCount &&
               arrays.references == source.references && arrays.referenceCount == source.referenceCount &&
               arrays.primitives == source.primitives && arrays.primitiveCount == source.primitiveCount;
    }

    // Without nodes when the arrays hold none (or more than mostNodes would make of them); else
    // the walk starts at node 0.
    bool isEmpty() const { return nodes.empty(); }

    const Node& node(uint32_t index) const { return nodes[index]; }
    // A child node's place counts units of eight bytes, a node's size over nodeStep: the walk's
    // next address is one scaled addition from it, without a shift before (x86 addresses scale
    // an index by at most 8). It limits a layout to 2^26 nodes.
    static constexpr int32_t nodeStep = int32_t(sizeof(Node) / 8);
    static constexpr size_t mostNodes = size_t(INT32_MAX) / size_t(nodeStep) + 1;
    const Node& nodeAt(int32_t place) const
    {
        const char* first = reinterpret_cast<const char*>(nodes.data());
        return *reinterpret_cast<const Node*>(first + size_t(uint32_t(place)) * 8);
    }
    const Leaf& leaf(uint32_t index) const { return leaves[index]; }
    const TrianglePack& pack(uint32_t index) const { return (*packs)[index]; }
    static uint32_t packCount(const Leaf& leaf) { return (leaf.firstLane + leaf.triangleCount + width - 1) / width; }
    // The lanes of a leaf's p-th pack that hold its triangles.
    static unsigned packLanes(const Leaf& leaf, uint32_t p)
    {
        const uint32_t first = p == 0 ? leaf.firstLane : 0, end = leaf.firstLane + leaf.triangleCount - p * width;
        return (end >= uint32_t(width) ? allLanes : (1u << end) - 1u) & ~((1u << first) - 1u);
    }
    uint32_t other(uint32_t index) const { return others[index]; }
    size_t nodeCount() const { return nodes.size(); }
    size_t leafCount() const { return leaves.size(); }
    size_t packsHeld() const { return packs->size(); }
    // The memory the layout holds.
    size_t bytes() const;
    // Whether the nodes and packs are few enough to stay in the processor's caches over a launch,
    // where the walk gains nothing by asking for them ahead.
    bool fitsInCache() const { return walkedBytes <= cachedBytes; }
    // Whether any node is an instance root or any leaf an instance's (whose subtree the walk meets
    // in the mesh's space).
    bool holdsInstanceRoots() const { return instanceRoots; }

private:
    class Builder;
    // An empty layout, which a builder of one subtree fills.
    WideBvh() = default;
    // At most this many binary nodes make one wide node: its own and those it opened (each opening
    // adds one child to the two of the first).
    static constexpr int maxSources = width - 1;
    // The binary nodes a wide node was made of (-1 past the last): a refit checks that each one
    // opened into its parent's lanes still fits inside them.
    using Sources = std::array<int32_t, maxSources>;
    // A hash of what the layout's shape follows: every binary node's child references, instance
    // words and which of its child boxes are usable; worked out on up to `threads` threads.
    static uint64_t shapeOf(const ReferenceTraversal::Arrays& arrays, unsigned threads);
    static bool stillOpenable(const Sources& made, int opened, const ReferenceTraversal::Arrays& arrays);
    // Drops the records of the leaves that every node holds inline: only the others are walked.
    void keepWalkedLeaves();
    // Turns the child node indices into places (nodeAt).
    void placeChildNodes();
    // Per node and lane: where the lane's box is read (binary node index times 2 plus the child
    // slot), -1 for an empty lane.
    using LaneSources = std::array<int32_t, width>;
    // Both of a wide node's source lists as a refit needs them, in twelve bytes where the lists
    // take sixty: the binary node it was made of, then four bits for each node it opened (which
    // earlier source's child slot references it, times 2 plus the slot) and for each lane (which
    // source's child slot holds its box); 15 for none. A refit's arrays have the same child
    // references (the shape says so), so the opened nodes come out of them again.
    struct NodeSources
    {
        // -1: a node whose lists could not be written so, which no refit keeps.
        int32_t first = -1;
        uint32_t opened = ~0u;
        uint32_t lanes = ~0u;
    };
    static constexpr uint32_t noSource = 15;
    static NodeSources encodeSources(const Sources& opened, const LaneSources& lanes,
                                     const ReferenceTraversal::Arrays& arrays);
    // False when the arrays do not give the lists back.
    static bool decodeSources(const NodeSources& kept, const ReferenceTraversal::Arrays& arrays, Sources& opened,
                              LaneSources& lanes);

    static constexpr size_t cachedBytes = size_t(4) << 20;
    // Below this many binary nodes the threads would take longer to start than the costs they
    // work out.
    static constexpr size_t parallelFrom = size_t(1) << 16;

    ReferenceTraversal::Arrays source;
    size_t walkedBytes = 0;
    bool instanceRoots = false;
    WalkedArray<Node> nodes;
    std::vector<NodeSources> nodeSources;
    uint64_t shape = 0;
    std::vector<Leaf> leaves;
    // Shared by a layout and the layouts refitted from it: the packs hold mesh-space triangles,
    // which a refit never changes.
    std::shared_ptr<WalkedArray<TrianglePack>> packs = std::make_shared<WalkedArray<TrianglePack>>();
    std::vector<uint32_t> others;
};

} // namespace cudaStandIn

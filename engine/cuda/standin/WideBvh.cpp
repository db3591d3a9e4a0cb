#include "cuda/standin/WideBvh.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "base/UsableCpus.h"
#include "contract/BvhNode.h"
#include "geometry/DeferredRelease.h"

namespace cudaStandIn {

namespace wideBvhDetail {

// How the walk meets a binary node: in the world, as an instance root seen from the world (its
// child boxes and its subtree in the mesh's space), or inside an instance, where instance words
// mean nothing (the walks enter one level of instances).
enum class Space : uint64_t { World = 0, InstanceRoot = 1, Instance = 2 };

// Far deeper than any hierarchy the walks finish (their stacks hold 256 binary levels); it only
// keeps a malformed chain from exhausting the builder's own stack.
constexpr int maxDepth = 2048;

// One child of a node being made: its box in the node's space, its binary reference, and where
// the box is read (the binary parent's index times 2 plus the child slot).
struct Item
{
    Aabb box;
    int32_t reference;
    int32_t source;
};

// The children of one binary node the walks would visit: two at most.
struct Children
{
    Item items[2];
    size_t count = 0;

    void push_back(const Item& item) { items[count++] = item; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const Item& operator[](size_t i) const { return items[i]; }
};

// Runs work on the calling thread and on up to count - 1 more. Work takes its items from a
// counter it shares, so the calling thread finishes them alone where no thread can be started.
// What a thread throws (memory the layout cannot get) is thrown again on the calling thread once
// all have finished, as the launch that asked for the layout expects.
template <typename Work>
void onThreads(size_t count, const Work& work)
{
    std::mutex failedGuard;
    std::exception_ptr failed;
    const auto guarded = [&] {
        try
        {
            work();
        }
        catch (...)
        {
            const std::lock_guard<std::mutex> hold(failedGuard);
            if (!failed)
                failed = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    try
    {
        workers.reserve(count);
        for (size_t t = 1; t < count; ++t)
            workers.emplace_back(guarded);
    }
    catch (const std::exception&)
    {
    }
    guarded();
    for (std::thread& worker : workers)
        worker.join();
    if (failed)
        std::rethrow_exception(failed);
}

// Runs part(begin, end) over consecutive ranges of count items, on up to `threads` threads.
template <typename Part>
void inRanges(size_t count, size_t threads, const Part& part)
{
    constexpr size_t range = size_t(1) << 16;
    std::atomic<size_t> next{0};
    onThreads(std::min(threads, (count + range - 1) / range), [&] {
        for (size_t begin = next.fetch_add(range); begin < count; begin = next.fetch_add(range))
            part(begin, std::min(count, begin + range));
    });
}

// The whole pages of a vector's room past its elements, in pieces for threads to fault in ahead of
// the thread that fills it (nothing is written: where the system cannot, the writes fault the
// pages in themselves).
template <typename T, typename Allocator>
void addRoomOf(const std::vector<T, Allocator>& values, std::vector<std::pair<uintptr_t, uintptr_t>>& pieces)
{
    constexpr uintptr_t piece = uintptr_t(2) << 20;
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(values.data() + values.size()) + page - 1) / page * page;
    const uintptr_t end = uintptr_t(values.data() + values.capacity()) / page * page;
    for (uintptr_t at = begin; at < end; at += piece)
        pieces.emplace_back(at, std::min(end, at + piece));
}

// count values made from one, on up to `threads` threads: the tables of a large hierarchy span
// hundreds of megabytes of fresh pages, whose first touch takes one thread longer than the work
// the threads then do on them.
template <typename T>
class FilledArray
{
    static_assert(std::is_trivially_destructible<T>::value, "the values are let go without being destroyed");

public:
    FilledArray() = default;
    template <typename Value>
    FilledArray(size_t count, const Value& value, size_t threads)
        : values(static_cast<T*>(::operator new(std::max<size_t>(count, 1) * sizeof(T))))
    {
        T* first = values.get();
        inRanges(count, threads, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                ::new (static_cast<void*>(first + i)) T(value);
        });
    }
    bool isMade() const { return values != nullptr; }
    T& operator[](size_t i) { return values[i]; }
    const T& operator[](size_t i) const { return values[i]; }

private:
    struct Release
    {
        void operator()(T* memory) const { ::operator delete(memory); }
    };
    std::unique_ptr<T[], Release> values;
};

// A value per binary node for each space it is walked in, made for a space when first asked.
template <typename T>
class PerNode
{
public:
    PerNode(size_t nodeCount, T unknown) : nodeCount(nodeCount), unknown(unknown) {}
    // Makes a space's values on up to `threads` threads, ahead of threads that will ask for them.
    void prepare(Space space, size_t threads)
    {
        FilledArray<T>& values = bySpace[size_t(space)];
        if (!values.isMade())
            values = FilledArray<T>(nodeCount, unknown, threads);
    }
    T& at(size_t node, Space space)
    {
        prepare(space, 1);
        return bySpace[size_t(space)][node];
    }

private:
    size_t nodeCount;
    T unknown;
    FilledArray<T> bySpace[3];
};

float halfArea(const Aabb& box)
{
    const float dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
    return dx * dy + dy * dz + dz * dx;
}

// A node's box may be left untested once its children's boxes lie inside it: a box inside another
// is entered no earlier and left no later by every ray (the slab distances and their margins are
// monotonic), so the walk accepts a child only where it would have accepted the node. A NaN
// bound encloses nothing.
bool encloses(const Aabb& outer, const Aabb& inner)
{
    for (unsigned axis = 0; axis < 3; ++axis)
        if (!(inner.min[axis] >= outer.min[axis] && inner.max[axis] <= outer.max[axis]))
            return false;
    return true;
}

bool packsTriangle(const ReferenceTraversal::Arrays& arrays, uint32_t reference)
{
    return (reference & 7u) == STATIC_TRIANGLE &&
           primitiveRecord::fits(arrays.primitiveCount, arrays.primitives, reference);
}

// The corners of a static triangle record as a pack holds them: Pa, A and B, by axis.
void cornersOf(const ReferenceTraversal::Arrays& arrays, uint32_t reference, float corners[3][3])
{
    const Float4* record = arrays.primitives + (reference >> 3);
    for (unsigned row = 0; row < 3; ++row)
    {
        corners[row][0] = record[row].x;
        corners[row][1] = record[row].y;
        corners[row][2] = record[row].z;
    }
}

// A 64-bit hash of byte runs whose length is a multiple of 8: each word is spread over the state
// by multiplications with odd constants and rotations, so a change anywhere changes the value
// but for a chance of one in 2^64.
class ContentHash
{
public:
    void add(const void* bytes, size_t count)
    {
        const unsigned char* at = static_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i + 8 <= count; i += 8)
        {
            uint64_t word;
            std::memcpy(&word, at + i, sizeof word);
            state = rotate(state ^ (word * 0x9E3779B97F4A7C15ull), 29) * 0xBF58476D1CE4E5B9ull;
        }
    }
    uint64_t value() const
    {
        uint64_t h = state ^ (state >> 31);
        h *= 0x94D049BB133111EBull;
        return h ^ (h >> 29);
    }

private:
    static uint64_t rotate(uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }
    uint64_t state = 0x243F6A8885A308D3ull;
};

WideBvh::TrianglePack emptyPack()
{
    WideBvh::TrianglePack pack{};
    std::fill(std::begin(pack.primitive), std::end(pack.primitive), Bvh::emptyChild);
    return pack;
}

} // namespace wideBvhDetail

using namespace wideBvhDetail;

class WideBvh::Builder
{
public:
    Builder(const ReferenceTraversal::Arrays& arrays, WideBvh& layout, unsigned threads)
        : arrays(arrays), layout(layout), threads(threads), ownTables(std::make_unique<Tables>(arrays.nodeCount)),
          madeNodes(ownTables->madeNodes), costs(ownTables->costs), subtreeTriangles(ownTables->subtreeTriangles),
          flattenedLeaves(ownTables->flattenedLeaves)
    {
    }
    // A builder of one subtree into a layout of its own, reading and writing the tables of the
    // whole hierarchy's builder (for its own nodes only: the hierarchy is a tree).
    Builder(const Builder& whole, WideBvh& part)
        : arrays(whole.arrays), layout(part), threads(1), madeNodes(whole.madeNodes), costs(whole.costs),
          subtreeTriangles(whole.subtreeTriangles), flattenedLeaves(whole.flattenedLeaves),
          leavesUnique(whole.leavesUnique)
    {
    }

    // The wide nodes of the binary node and all below it, in depth-first order from the node's
    // own; the places of their triangles are chosen afterwards by placeAll.
    int32_t node(size_t binaryIndex, Space space, int depth);
    // Writes the wide nodes from the root on. On threads where the hierarchy is a tree whose
    // leaves have one parent each: the subtrees below the top levels are made each into a layout
    // of its own, the top levels then take their places in the one-thread order (the nodes,
    // leaves and references before each are known by then) and the subtrees are copied to them.
    // So the nodes and leaves are the one-thread layout's, byte for byte.
    void writeNodes(Space rootSpace);
    // Gives the leaves' triangles their places, in the order the nodes asked for them.
    void placeAll();
    // Works out ahead, on up to `threads` threads, the costs node(0, rootSpace, 0) would work out
    // first of all, so that it finds them known. Each thread takes whole subtrees below the top
    // levels: their costs and flattened counts depend only on their own nodes and on the counts
    // their ancestors asked for first, so the layout is the one a single thread makes. Done on
    // one thread where a node has two parents (instances of one mesh), whose subtree two threads
    // would share.
    void workOutCosts(Space rootSpace);
    // Writes every leaf's triangles to the places node() gave them.
    void fillPacks();
    // Hands the tables and lists the layout was made with to a thread that frees them: a large
    // hierarchy's take a thread tens of milliseconds to give back, which the launch that asked for
    // the layout would wait for. Nothing may be asked of the builder afterwards.
    void releaseWorkingMemory();

private:
    bool isNode(int32_t reference) const { return reference >= 0 && size_t(reference) / 4 < arrays.nodeCount; }
    const Bvh::VNode& binary(int32_t reference) const { return arrays.nodes[size_t(reference) / 4]; }
    // The space a child node of a node in `space` is walked in.
    Space childSpace(const Bvh::VNode& child, Space space) const
    {
        if (space != Space::World)
            return Space::Instance;
        return child.instanceSlot >= 0 ? Space::InstanceRoot : Space::World;
    }
    // The children the walks would visit: usable boxes leading to a node inside the array or to a leaf.
    void addChildren(size_t parentIndex, Children& items) const;
    // Whether a node child of a node whose children stand in `space` may be opened: its box
    // encloses its children's, and it is no instance root seen from the world.
    bool openable(const Item& item, Space space) const;

    // Which binary nodes become wide nodes. A ray pays for the visit of every wide node whose box
    // it enters, so a layout costs about the summed half areas of its wide nodes' boxes (the same
    // leaves and boxes are met whichever nodes hold them). For a node child, forest[k] is the least
    // such cost of its subtree as at most k lanes of its parent (k = 1 to 8): the child in one
    // lane as a wide node of its own (`own`), or, where it may be opened, its children's subtrees
    // sharing the k lanes. Worked out once per binary node and space, bottom up.
    struct Costs
    {
        float own = 0.0f;
        float forest[width + 1] = {};
        bool opens = false;
        bool known = false;
    };
    const Costs& costsOf(const Item& item, Space space);
    // The levels above the subtrees workOutCosts hands to its threads: up to 2^splitDepth of them.
    static constexpr int splitDepth = 7;
    struct Subtree
    {
        Item item;
        Space space;
    };
    // Asks, in the order costsOf would, whether the top levels' node children flatten, and lists
    // the subtrees below them whose costs are still to be worked out.
    void collectSubtrees(const Item& item, Space space, int depth, std::vector<Subtree>& subtrees);
    // Whether every node has one parent at most and the root none, whether any is an instance
    // root, and whether every leaf is the child of one node only.
    bool isTree(bool& anyInstance, bool* uniqueLeaves = nullptr) const;
    // The wide depth whose nodes writeNodes makes on the threads.
    static constexpr int partDepth = 3;
    // A subtree writeNodes hands to a thread: its root as node() meets it, the layout it is made
    // in, and where its nodes, leaves, others and reference runs start in the whole layout.
    struct Part
    {
        size_t binary;
        Space space;
        int depth;
        std::unique_ptr<WideBvh> made;
        std::unique_ptr<Builder> builder;
        size_t firstNode = 0, firstLeaf = 0, firstOther = 0, firstRun = 0;
    };
    std::vector<Part> parts;
    // The nodes and leaves node() makes above the parts.
    size_t topNodes = 0, topLeaves = 0;
    // By the binary index of a part's root: the part.
    std::unordered_map<size_t, size_t> partOf;
    // Lists, in the order node() would meet them, the node children at partDepth below.
    void collectParts(size_t binaryIndex, Space space, int depth);
    // Takes a part made on a thread into the whole layout at the places of its nodes; returns
    // the index of its root.
    int32_t spliceIn(Part& part);
    // Copies a spliced part's nodes, leaves, others and reference runs to their places.
    void copyIn(const Part& part);
    // Room for every part's nodes, leaves, others, reference runs and requests.
    void reserveForParts();
    // The least cost of a node's children (`children`, in `space`) in at most k lanes, and the
    // lanes the first child gets for it (0 when they do not fit).
    float childrenCost(const Children& children, Space space, int k, int* firstLanes = nullptr);
    // A child's least costs in 0 .. width lanes.
    void forestsOf(const Item& item, Space space, float forests[width + 1]);
    // The least cost of count children whose forests are given, in at most k lanes.
    static float sharedLanes(size_t count, const float (*forests)[width + 1], int k, int* firstLanes = nullptr);
    // The lanes of the wide node of a binary node walked in `space`, and the binary nodes it is
    // made of (its own first, then those opened).
    std::vector<Item> lanesOf(size_t binaryIndex, Space space, Sources& opened);
    // The lanes of a wide node: the children of the binary node, opened where the costs say so,
    // into at most k lanes.
    void addLanes(const Children& children, Space space, int k, std::vector<Item>& lanes, Sources& made,
                  int& sourceCount);
    // The leaf's record, its triangles not yet placed in packs.
    int32_t leaf(int32_t reference);
    // A node child whose subtree holds static triangles only, no more than a pack's lanes, is met
    // as one leaf of them all: the ray that enters its box tests them in one pack instead of
    // visiting the node below first. Every triangle the reference walk would test in the subtree
    // is tested, a few more too, and the nearest hit stays the nearest.
    static constexpr int flattenedLimit = width;
    bool flattens(const Item& item, Space space);
    // An instance root seen from the world whose subtree would flatten in the mesh's space is met
    // as a leaf of its triangles that carries the instance's words (Leaf::ofInstance): its
    // flattened leaf is kept under the root's InstanceRoot space.
    bool flattensInstance(const Item& item, Space space);
    // Whether the child is met as a leaf of either kind.
    bool isLeafLane(const Item& item, Space space)
    {
        return item.reference < 0 || flattens(item, space) || flattensInstance(item, space);
    }
    int subtreeCount(int32_t reference, Space space, int depth);
    int32_t flattenedLeaf(int32_t reference, Space space);
    void addSubtreeRanges(int32_t reference, std::vector<std::pair<uint32_t, uint32_t>>& ranges) const;
    // Marks the node's leaves of static triangles that its own run of packs holds (as many as
    // fit, in lane order) and asks for the places of the run and of the node's other leaves:
    // placeAll gives them in the order asked, as a pack's lanes fill in that order.
    void askPlaces(Node& wide, int32_t index);
    // The node's run, then every leaf of the node's other lanes, as askPlaces asked for them: a
    // node index, or the bitwise inverse of a leaf index.
    std::vector<int32_t> requests;
    void placeRun(Node& wide);
    void placeAlone(uint32_t leafIndex);
    // Writes a leaf's triangles to consecutive places from `place` of the run at `firstPack`.
    void writeTriangles(uint32_t leafIndex, uint32_t firstPack, uint32_t place);
    // Where a leaf's triangles go (a place counts the lanes of all packs before it); the packs
    // are filled once the node's have all been made, on the threads, each place by one of them.
    // A leaf placed twice reads the arrays again: the same values its first places hold.
    struct Placement
    {
        uint32_t leaf;
        size_t place;
    };
    std::vector<Placement> placements;
    // The packs the placements span.
    size_t packTotal = 0;
    void fill(const Placement& placement);
    // Where the next `triangles` go: on in the last pack where it has empty lanes and they span
    // no more packs from there than from a pack of their own (the walk tests a node's run pack by
    // pack), else in a new pack.
    void nextPlace(uint32_t triangles, uint32_t& pack, uint32_t& place) const;

    const ReferenceTraversal::Arrays& arrays;
    WideBvh& layout;
    unsigned threads;
    static constexpr int8_t unknownCount = -2;
    struct Tables
    {
        explicit Tables(size_t nodeCount)
            : madeNodes(nodeCount, -1), costs(nodeCount, Costs()), subtreeTriangles(nodeCount, unknownCount),
              flattenedLeaves(nodeCount, -1)
        {
        }
        PerNode<int32_t> madeNodes;
        PerNode<Costs> costs;
        PerNode<int8_t> subtreeTriangles;
        PerNode<int32_t> flattenedLeaves;
    };
    std::unique_ptr<Tables> ownTables;
    // By binary node and space: the wide node made of it, and its costs.
    PerNode<int32_t>& madeNodes;
    PerNode<Costs>& costs;
    // By binary node and space: the static triangles of its subtree when few enough to be met as
    // one leaf (flattenedLimit), else -1 (unknownCount before it is worked out); and the leaves
    // made of such subtrees.
    PerNode<int8_t>& subtreeTriangles;
    PerNode<int32_t>& flattenedLeaves;
    // Leaves already made, by their first reference (-1 for none yet), and those that start past
    // the references; not kept where each leaf has one parent.
    std::vector<int32_t> leafAt;
    std::unordered_map<uint32_t, int32_t> madeLeaves;
    int32_t* madeLeaf(uint32_t first);
    // What workOutCosts found (on threads only): whether every node has one parent at most, any
    // is an instance root, and every leaf has one parent.
    bool tree = false, anyInstance = false, leavesUnique = false;
    // By leaf: whether its triangles have their place (firstPack, firstLane) yet.
    std::vector<bool> placed;
    // By leaf: the runs of its references in the compiled index array (where each starts, how
    // many), one for a leaf of the hierarchy, one per leaf of a flattened subtree: leaf l's are
    // sourceRuns[sourceFirst[l] .. sourceFirst[l + 1]).
    std::vector<std::pair<uint32_t, uint32_t>> sourceRuns;
    std::vector<uint32_t> sourceFirst{0};
    // The lanes of the last pack that hold a triangle.
    uint32_t lastPackLanes = width;
};

void WideBvh::Builder::addChildren(size_t parentIndex, Children& items) const
{
    const Bvh::VNode& parent = arrays.nodes[parentIndex];
    for (int c = 0; c < 2; ++c)
    {
        const Aabb box = Bvh::childBox(parent, c);
        if (!Bvh::isUnusableBox(box) && (parent.child[c] < 0 || isNode(parent.child[c])))
            items.push_back({box, parent.child[c], int32_t(2 * parentIndex + size_t(c))});
    }
}

bool WideBvh::Builder::openable(const Item& item, Space space) const
{
    if (item.reference < 0)
        return false;
    const Bvh::VNode& child = binary(item.reference);
    if (childSpace(child, space) == Space::InstanceRoot)
        return false;
    for (int c = 0; c < 2; ++c)
    {
        const Aabb box = Bvh::childBox(child, c);
        if (!Bvh::isUnusableBox(box) && !encloses(item.box, box))
            return false;
    }
    return true;
}

void WideBvh::Builder::forestsOf(const Item& item, Space space, float forests[width + 1])
{
    // A leaf costs nothing more in one lane than anywhere else.
    if (isLeafLane(item, space))
    {
        std::fill(forests, forests + width + 1, 0.0f);
        return;
    }
    const Costs& costs = costsOf(item, space);
    std::copy(std::begin(costs.forest), std::end(costs.forest), forests);
}

float WideBvh::Builder::sharedLanes(size_t count, const float (*forests)[width + 1], int k, int* firstLanes)
{
    if (firstLanes != nullptr)
        *firstLanes = 0;
    if (count == 0)
        return 0.0f;
    if (count == 1)
    {
        if (firstLanes != nullptr)
            *firstLanes = k;
        return forests[0][k];
    }
    float best = FLT_MAX;
    for (int a = 1; a < k; ++a)
    {
        const float cost = forests[0][a] + forests[1][k - a];
        if (cost < best)
        {
            best = cost;
            if (firstLanes != nullptr)
                *firstLanes = a;
        }
    }
    return best;
}

float WideBvh::Builder::childrenCost(const Children& children, Space space, int k, int* firstLanes)
{
    float forests[2][width + 1];
    for (size_t c = 0; c < children.size(); ++c)
        forestsOf(children[c], space, forests[c]);
    return sharedLanes(children.size(), forests, k, firstLanes);
}

const WideBvh::Builder::Costs& WideBvh::Builder::costsOf(const Item& item, Space space)
{
    const size_t index = size_t(item.reference) / 4;
    if (const Costs& known = costs.at(index, space); known.known)
        return known;
    const Bvh::VNode& node = binary(item.reference);
    const Space ownSpace = childSpace(node, space);
    const Space childrenSpace = ownSpace == Space::World ? Space::World : Space::Instance;
    Children children;
    addChildren(size_t(item.reference) / 4, children);
    Costs made;
    made.opens = openable(item, space);
    float forests[2][width + 1];
    for (size_t c = 0; c < children.size(); ++c)
        forestsOf(children[c], childrenSpace, forests[c]);
    float spread[width + 1];
    for (int k = 1; k <= width; ++k)
        spread[k] = sharedLanes(children.size(), forests, k);
    made.own = halfArea(item.box) + spread[width];
    made.forest[0] = FLT_MAX;
    for (int k = 1; k <= width; ++k)
        made.forest[k] = made.opens && k > 1 ? std::min(made.own, spread[k]) : made.own;
    made.known = true;
    Costs& stored = costs.at(index, space);
    stored = made;
    return stored;
}

bool WideBvh::Builder::isTree(bool& anyInstance, bool* uniqueLeaves) const
{
    // On the threads, a range of parents each: a child's mark is set by the first parent met, and
    // a second finds it set, whichever thread meets which first.
    using Mark = std::atomic<uint8_t>;
    FilledArray<Mark> hasParent(arrays.nodeCount, uint8_t(0), threads);
    const size_t leafMarks = uniqueLeaves != nullptr ? arrays.referenceCount : 0;
    FilledArray<Mark> leafHasParent(leafMarks, uint8_t(0), threads);
    std::atomic<bool> twoParents{false}, instance{false}, sharedLeaf{false};
    inRanges(arrays.nodeCount, threads, [&](size_t begin, size_t end) {
        bool instanceHere = false, sharedHere = false;
        for (size_t i = begin; i < end && !twoParents.load(std::memory_order_relaxed); ++i)
        {
            instanceHere = instanceHere || arrays.nodes[i].instanceSlot >= 0;
            Children children;
            addChildren(i, children);
            for (size_t c = 0; c < children.size(); ++c)
            {
                if (children[c].reference < 0)
                {
                    const uint32_t first = uint32_t(~children[c].reference);
                    // Leaves past the references are all alike: made once where they are shared.
                    if (uniqueLeaves != nullptr &&
                        (first >= leafMarks || leafHasParent[first].exchange(1, std::memory_order_relaxed) != 0))
                        sharedHere = true;
                    continue;
                }
                if (hasParent[size_t(children[c].reference) / 4].exchange(1, std::memory_order_relaxed) != 0)
                    twoParents = true;
            }
        }
        if (instanceHere)
            instance = true;
        if (sharedHere)
            sharedLeaf = true;
    });
    anyInstance = anyInstance || instance;
    if (uniqueLeaves != nullptr)
        *uniqueLeaves = !sharedLeaf;
    return !twoParents && hasParent[0].load() == 0;
}

void WideBvh::Builder::collectSubtrees(const Item& item, Space space, int depth, std::vector<Subtree>& subtrees)
{
    if (isLeafLane(item, space))
        return;
    if (depth == splitDepth)
    {
        subtrees.push_back({item, space});
        return;
    }
    const Space ownSpace = childSpace(binary(item.reference), space);
    const Space childrenSpace = ownSpace == Space::World ? Space::World : Space::Instance;
    Children children;
    addChildren(size_t(item.reference) / 4, children);
    for (size_t c = 0; c < children.size(); ++c)
        collectSubtrees(children[c], childrenSpace, depth + 1, subtrees);
}

void WideBvh::Builder::workOutCosts(Space rootSpace)
{
    if (threads <= 1)
        return;
    bool uniqueLeaves = false;
    tree = isTree(anyInstance, &uniqueLeaves);
    // Leaves shared by nodes a thread makes apart would be made twice.
    leavesUnique = tree && uniqueLeaves;
    if (!tree)
        return;
    // The threads write values of their own nodes only; the arrays of each space they reach are
    // made before they start.
    const Space itemSpace = rootSpace == Space::World ? Space::World : Space::Instance;
    for (const Space space : {itemSpace, anyInstance ? Space::Instance : itemSpace})
    {
        costs.prepare(space, threads);
        subtreeTriangles.prepare(space, threads);
    }
    Children rootChildren;
    addChildren(0, rootChildren);
    std::vector<Subtree> subtrees;
    for (size_t c = 0; c < rootChildren.size(); ++c)
        collectSubtrees(rootChildren[c], itemSpace, 1, subtrees);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < subtrees.size(); i = next++)
            costsOf(subtrees[i].item, subtrees[i].space);
    };
    onThreads(std::min<size_t>(threads, subtrees.size()), work);
}

void WideBvh::Builder::addLanes(const Children& children, Space space, int k, std::vector<Item>& lanes,
                                Sources& made, int& sourceCount)
{
    int firstLanes = 0;
    childrenCost(children, space, k, &firstLanes);
    for (size_t c = 0; c < children.size(); ++c)
    {
        const Item& item = children[c];
        const int share = c == 0 ? firstLanes : k - firstLanes;
        if (item.reference >= 0 && share > 1 && sourceCount < maxSources && !isLeafLane(item, space))
        {
            const Costs& cost = costsOf(item, space);
            Children grandchildren;
            addChildren(size_t(item.reference) / 4, grandchildren);
            if (cost.opens && childrenCost(grandchildren, space, share) < cost.own)
            {
                made[size_t(sourceCount++)] = item.reference / 4;
                addLanes(grandchildren, space, share, lanes, made, sourceCount);
                continue;
            }
        }
        lanes.push_back(item);
    }
}

int32_t WideBvh::Builder::node(size_t binaryIndex, Space space, int depth)
{
    if (!partOf.empty())
        if (const auto part = partOf.find(binaryIndex); part != partOf.end() && parts[part->second].space == space)
            return spliceIn(parts[part->second]);
    int32_t& made = madeNodes.at(binaryIndex, space);
    if (made >= 0)
        return made;
    const int32_t index = int32_t(layout.nodes.size());
    made = index;
    layout.nodes.emplace_back();
    layout.nodeSources.emplace_back();

    const Bvh::VNode& own = arrays.nodes[binaryIndex];
    const Space itemSpace = space == Space::World ? Space::World : Space::Instance;
    Sources opened;
    const std::vector<Item> items = lanesOf(binaryIndex, space, opened);

    Node wide{};
    for (int axis = 0; axis < 3; ++axis)
        for (int lane = 0; lane < width; ++lane)
        {
            wide.lower[axis][lane] = FLT_MAX;
            wide.upper[axis][lane] = -FLT_MAX;
        }
    wide.instanceSlot = space == Space::InstanceRoot ? own.instanceSlot : -1;
    wide.instanceFlag = space == Space::InstanceRoot ? own.instanceFlag : 0;
    LaneSources lanes;
    std::fill(lanes.begin(), lanes.end(), -1);
    for (size_t lane = 0; lane < items.size(); ++lane)
    {
        const Item& item = items[lane];
        lanes[lane] = item.source;
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            wide.lower[axis][lane] = item.box.min[axis];
            wide.upper[axis][lane] = item.box.max[axis];
        }
        wide.lanes = uint16_t(wide.lanes | (1u << lane));
        if (item.reference < 0)
            wide.child[lane] = ~leaf(item.reference);
        else if (flattens(item, itemSpace))
            wide.child[lane] = ~flattenedLeaf(item.reference, itemSpace);
        else if (flattensInstance(item, itemSpace))
            wide.child[lane] = ~flattenedLeaf(item.reference, Space::InstanceRoot);
        else if (depth < maxDepth)
            wide.child[lane] = node(size_t(item.reference) / 4, childSpace(binary(item.reference), itemSpace), depth + 1);
        else
            wide.lanes = uint16_t(wide.lanes & ~(1u << lane));
    }
    askPlaces(wide, index);
    layout.nodes[size_t(index)] = wide;
    layout.nodeSources[size_t(index)] = encodeSources(opened, lanes, arrays);
    return index;
}

void WideBvh::Builder::writeTriangles(uint32_t leafIndex, uint32_t firstPack, uint32_t place)
{
    const Leaf& leaf = layout.leaves[leafIndex];
    const uint32_t end = place + leaf.triangleCount;
    packTotal = std::max(packTotal, size_t(firstPack) + (end + width - 1) / width);
    placements.push_back({leafIndex, size_t(firstPack) * width + place});
    if (firstPack + (end + width - 1) / width == packTotal)
        lastPackLanes = (end - 1) % width + 1;
    if (!placed[leafIndex])
    {
        Leaf& made = layout.leaves[leafIndex];
        made.firstPack = firstPack + place / width;
        made.firstLane = place % width;
        placed[leafIndex] = true;
    }
}

void WideBvh::Builder::fill(const Placement& placement)
{
    size_t to = placement.place;
    // The leaf's ranges of references in the compiled index array, in order.
    for (uint32_t run = sourceFirst[placement.leaf]; run < sourceFirst[placement.leaf + 1]; ++run)
        for (size_t i = sourceRuns[run].first; i < size_t(sourceRuns[run].first) + sourceRuns[run].second; ++i)
        {
            const uint32_t primitive = arrays.references[i];
            if (!packsTriangle(arrays, primitive))
                continue;
            float corners[3][3];
            cornersOf(arrays, primitive, corners);
            TrianglePack& pack = (*layout.packs)[to / width];
            const size_t lane = to % width;
            ++to;
            for (unsigned axis = 0; axis < 3; ++axis)
            {
                pack.a[axis][lane] = corners[0][axis];
                pack.edge1[axis][lane] = corners[1][axis];
                pack.edge2[axis][lane] = corners[2][axis];
            }
            pack.primitive[lane] = primitive;
        }
}

void WideBvh::Builder::fillPacks()
{
    // Made at their full size at once: the walk keeps them for as long as the arrays are
    // rendered. The threads empty them, a run of packs each, then fill them: each place belongs
    // to one placement, so the threads write lanes of their own.
    layout.packs->resize(packTotal);
    constexpr size_t packChunk = 1 << 13;
    std::atomic<size_t> nextPack{0};
    onThreads(std::min<size_t>(threads, (packTotal + packChunk - 1) / packChunk), [&] {
        for (size_t first = nextPack.fetch_add(packChunk); first < packTotal; first = nextPack.fetch_add(packChunk))
            std::fill(layout.packs->begin() + std::ptrdiff_t(first),
                      layout.packs->begin() + std::ptrdiff_t(std::min(packTotal, first + packChunk)), emptyPack());
    });
    constexpr size_t chunk = 256;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t first = next.fetch_add(chunk); first < placements.size(); first = next.fetch_add(chunk))
            for (size_t i = first; i < std::min(placements.size(), first + chunk); ++i)
                fill(placements[i]);
    };
    onThreads(std::min<size_t>(threads, (placements.size() + chunk - 1) / chunk), work);
}

void WideBvh::Builder::releaseWorkingMemory()
{
    struct WorkingMemory
    {
        std::unique_ptr<Tables> tables;
        std::vector<int32_t> leafAt;
        std::vector<Placement> placements;
        std::vector<std::pair<uint32_t, uint32_t>> sourceRuns;
        std::vector<uint32_t> sourceFirst;
        std::vector<bool> placed;
    };
    DeferredRelease::hand(WorkingMemory{std::move(ownTables), std::move(leafAt), std::move(placements),
                                        std::move(sourceRuns), std::move(sourceFirst), std::move(placed)});
}

void WideBvh::Builder::nextPlace(uint32_t triangles, uint32_t& pack, uint32_t& place) const
{
    const uint32_t count = uint32_t(packTotal);
    const uint32_t packsAlone = (triangles + width - 1) / width;
    const bool open = count != 0 && lastPackLanes < uint32_t(width) && lastPackLanes + triangles <= packsAlone * width;
    pack = open ? count - 1 : count;
    place = open ? lastPackLanes : 0;
}

void WideBvh::Builder::askPlaces(Node& wide, int32_t index)
{
    // The leaves the run holds are those that fit from its first place on, in lane order; the
    // same fit from any first place nextPlace gives the run, which keeps the run within its places.
    uint32_t places = 0;
    for (int lane = 0; lane < width; ++lane)
    {
        if ((wide.lanes & (1u << lane)) == 0 || wide.child[lane] >= 0)
            continue;
        const Leaf& leaf = layout.leaves[uint32_t(~wide.child[lane])];
        // An instance's triangles lie in the mesh's space, which the node's run is not walked in.
        if (leaf.otherCount != 0 || leaf.triangleCount == 0 || leaf.ofInstance != 0 ||
            places + leaf.triangleCount > runPlaces)
            continue;
        // Places from the run's first; placeRun adds the first.
        wide.leafFirst[lane] = uint8_t(places);
        wide.leafCount[lane] = uint8_t(leaf.triangleCount);
        wide.inlineLeaves = uint16_t(wide.inlineLeaves | (1u << lane));
        places += leaf.triangleCount;
    }
    requests.push_back(index);
    for (int lane = 0; lane < width; ++lane)
    {
        if ((wide.lanes & (1u << lane)) == 0 || wide.child[lane] >= 0 || (wide.inlineLeaves & (1u << lane)) != 0)
            continue;
        if (layout.leaves[uint32_t(~wide.child[lane])].triangleCount != 0)
            requests.push_back(wide.child[lane]);
    }
}

void WideBvh::Builder::placeRun(Node& wide)
{
    uint32_t triangles = 0;
    for (int lane = 0; lane < width; ++lane)
        if ((wide.inlineLeaves & (1u << lane)) != 0)
            triangles += wide.leafCount[lane];
    if (triangles == 0)
        return;
    uint32_t run = 0, first = 0;
    nextPlace(triangles, run, first);
    for (int lane = 0; lane < width; ++lane)
    {
        if ((wide.inlineLeaves & (1u << lane)) == 0)
            continue;
        wide.leafFirst[lane] = uint8_t(wide.leafFirst[lane] + first);
        writeTriangles(uint32_t(~wide.child[lane]), run, wide.leafFirst[lane]);
    }
    wide.pack = int32_t(run);
}

void WideBvh::Builder::placeAlone(uint32_t leafIndex)
{
    if (placed[leafIndex])
        return;
    uint32_t run = 0, first = 0;
    nextPlace(layout.leaves[leafIndex].triangleCount, run, first);
    writeTriangles(leafIndex, run, first);
}

void WideBvh::Builder::placeAll()
{
    placements.reserve(layout.leaves.size());
    for (const int32_t request : requests)
    {
        if (request >= 0)
            placeRun(layout.nodes[size_t(request)]);
        else
            placeAlone(uint32_t(~request));
    }
    requests = {};
}

std::vector<Item> WideBvh::Builder::lanesOf(size_t binaryIndex, Space space, Sources& opened)
{
    opened.fill(-1);
    opened[0] = int32_t(binaryIndex);
    int sourceCount = 1;
    // The node's children stand in its binary node's space, and so do those of a node opened.
    const Space itemSpace = space == Space::World ? Space::World : Space::Instance;
    Children children;
    std::vector<Item> items;
    items.reserve(width);
    addChildren(binaryIndex, children);
    addLanes(children, itemSpace, width, items, opened, sourceCount);
    return items;
}

void WideBvh::Builder::collectParts(size_t binaryIndex, Space space, int depth)
{
    // The lanes node() gives the binary node, and the node children among them, as it meets them.
    const Space itemSpace = space == Space::World ? Space::World : Space::Instance;
    Sources opened;
    const std::vector<Item> items = lanesOf(binaryIndex, space, opened);
    ++topNodes;
    for (const Item& item : items)
    {
        if (isLeafLane(item, itemSpace))
        {
            ++topLeaves;
            continue;
        }
        const size_t child = size_t(item.reference) / 4;
        const Space ownSpace = childSpace(binary(item.reference), itemSpace);
        if (depth + 1 < partDepth)
            collectParts(child, ownSpace, depth + 1);
        else
        {
            partOf.emplace(child, parts.size());
            parts.push_back({child, ownSpace, depth + 1, nullptr, nullptr});
        }
    }
}

int32_t WideBvh::Builder::spliceIn(Part& part)
{
    const Builder& made = *part.builder;
    const WideBvh& own = *part.made;
    part.firstNode = layout.nodes.size();
    part.firstLeaf = layout.leaves.size();
    part.firstOther = layout.others.size();
    part.firstRun = sourceRuns.size();
    layout.nodes.resize(part.firstNode + own.nodes.size());
    layout.nodeSources.resize(part.firstNode + own.nodeSources.size());
    layout.leaves.resize(part.firstLeaf + own.leaves.size());
    layout.others.resize(part.firstOther + own.others.size());
    sourceRuns.resize(part.firstRun + made.sourceRuns.size());
    for (size_t l = 1; l < made.sourceFirst.size(); ++l)
        sourceFirst.push_back(uint32_t(part.firstRun) + made.sourceFirst[l]);
    placed.resize(placed.size() + own.leaves.size(), false);
    for (const int32_t request : made.requests)
        requests.push_back(request >= 0 ? request + int32_t(part.firstNode) : ~(~request + int32_t(part.firstLeaf)));
    return int32_t(part.firstNode);
}

void WideBvh::Builder::copyIn(const Part& part)
{
    const WideBvh& own = *part.made;
    for (size_t i = 0; i < own.nodes.size(); ++i)
    {
        Node wide = own.nodes[i];
        for (int lane = 0; lane < width; ++lane)
            if ((wide.lanes & (1u << lane)) != 0)
                wide.child[lane] = wide.child[lane] >= 0 ? wide.child[lane] + int32_t(part.firstNode)
                                                         : ~(~wide.child[lane] + int32_t(part.firstLeaf));
        layout.nodes[part.firstNode + i] = wide;
    }
    std::copy(own.nodeSources.begin(), own.nodeSources.end(),
              layout.nodeSources.begin() + std::ptrdiff_t(part.firstNode));
    for (size_t i = 0; i < own.leaves.size(); ++i)
    {
        Leaf leaf = own.leaves[i];
        if (leaf.ofInstance == 0)
            leaf.firstOther += uint32_t(part.firstOther);
        layout.leaves[part.firstLeaf + i] = leaf;
    }
    std::copy(own.others.begin(), own.others.end(), layout.others.begin() + std::ptrdiff_t(part.firstOther));
    std::copy(part.builder->sourceRuns.begin(), part.builder->sourceRuns.end(),
              sourceRuns.begin() + std::ptrdiff_t(part.firstRun));
}

void WideBvh::Builder::reserveForParts()
{
    // The walked nodes are made at their size at once, so that keeping them leaves no room over.
    // The top levels' leaves hold one run of references each, or a flattened subtree's (one a
    // triangle at most).
    size_t nodes = topNodes, leaves = topLeaves, others = 0, runs = topLeaves * flattenedLimit,
           asked = topNodes * (1 + width);
    for (const Part& part : parts)
    {
        nodes += part.made->nodes.size();
        leaves += part.made->leaves.size();
        others += part.made->others.size();
        runs += part.builder->sourceRuns.size();
        asked += part.builder->requests.size();
    }
    layout.nodes.reserve(nodes);
    layout.nodeSources.reserve(nodes);
    layout.leaves.reserve(leaves);
    layout.others.reserve(others);
    sourceRuns.reserve(runs);
    sourceFirst.reserve(leaves + 1);
    placed.reserve(leaves);
    requests.reserve(asked);
    placements.reserve(leaves);
    // This thread then takes the parts in, in order, and places their triangles: the room's fresh
    // pages are faulted in on the threads first (the nodes' are first written by copyIn's threads).
    std::vector<std::pair<uintptr_t, uintptr_t>> pieces;
    addRoomOf(layout.nodeSources, pieces);
    addRoomOf(layout.leaves, pieces);
    addRoomOf(layout.others, pieces);
    addRoomOf(sourceRuns, pieces);
    addRoomOf(sourceFirst, pieces);
    addRoomOf(requests, pieces);
    addRoomOf(placements, pieces);
    std::atomic<size_t> next{0};
    onThreads(std::min<size_t>(threads, pieces.size()), [&] {
        for (size_t i = next++; i < pieces.size(); i = next++)
            madvise(reinterpret_cast<void*>(pieces[i].first), pieces[i].second - pieces[i].first, MADV_POPULATE_WRITE);
    });
}

void WideBvh::Builder::writeNodes(Space rootSpace)
{
    if (threads > 1 && leavesUnique)
    {
        // The threads read and write values of their own nodes only; the arrays of every space
        // they reach are made before they start.
        const bool instanced = anyInstance || rootSpace != Space::World;
        for (const Space space : {Space::World, Space::InstanceRoot, Space::Instance})
        {
            if (space != Space::World && !instanced)
                continue;
            madeNodes.prepare(space, threads);
            costs.prepare(space, threads);
            subtreeTriangles.prepare(space, threads);
            flattenedLeaves.prepare(space, threads);
        }
        collectParts(0, rootSpace, 0);
    }
    if (parts.size() > 1)
    {
        std::atomic<size_t> next{0};
        onThreads(std::min<size_t>(threads, parts.size()), [&] {
            for (size_t i = next++; i < parts.size(); i = next++)
            {
                Part& part = parts[i];
                part.made.reset(new WideBvh());
                part.builder = std::make_unique<Builder>(*this, *part.made);
                part.builder->node(part.binary, part.space, part.depth);
            }
        });
    }
    else
    {
        parts.clear();
        partOf.clear();
    }
    if (!parts.empty())
        reserveForParts();
    node(0, rootSpace, 0);
    std::atomic<size_t> next{0};
    onThreads(std::min<size_t>(threads, parts.size()), [&] {
        for (size_t i = next++; i < parts.size(); i = next++)
        {
            copyIn(parts[i]);
            parts[i].made.reset();
            parts[i].builder.reset();
        }
    });
    parts.clear();
    partOf.clear();
    placeAll();
}

int32_t* WideBvh::Builder::madeLeaf(uint32_t first)
{
    if (first >= arrays.referenceCount)
        return &madeLeaves.emplace(first, -1).first->second;
    if (leafAt.empty())
        leafAt.assign(arrays.referenceCount, -1);
    return &leafAt[first];
}

int32_t WideBvh::Builder::leaf(int32_t reference)
{
    const uint32_t first = uint32_t(~reference);
    int32_t* known = leavesUnique ? nullptr : madeLeaf(first);
    if (known != nullptr && *known >= 0)
        return *known;
    Leaf made;
    made.firstOther = uint32_t(layout.others.size());
    uint32_t count = 0;
    for (size_t i = first; i < arrays.referenceCount && arrays.references[i] != Bvh::emptyChild; ++i)
    {
        const uint32_t primitive = arrays.references[i];
        ++count;
        if (packsTriangle(arrays, primitive))
            ++made.triangleCount;
        else
        {
            layout.others.push_back(primitive);
            ++made.otherCount;
        }
    }
    const int32_t index = int32_t(layout.leaves.size());
    layout.leaves.push_back(made);
    sourceRuns.emplace_back(first, count);
    sourceFirst.push_back(uint32_t(sourceRuns.size()));
    placed.push_back(false);
    if (known != nullptr)
        *known = index;
    return index;
}

int WideBvh::Builder::subtreeCount(int32_t reference, Space space, int depth)
{
    if (reference < 0)
    {
        int count = 0;
        for (size_t i = uint32_t(~reference); i < arrays.referenceCount && arrays.references[i] != Bvh::emptyChild; ++i)
            if (!packsTriangle(arrays, arrays.references[i]) || ++count > flattenedLimit)
                return -1;
        return count;
    }
    if (!isNode(reference) || depth > flattenedLimit)
        return -1;
    if (const int8_t known = subtreeTriangles.at(size_t(reference) / 4, space); known != unknownCount)
        return known;
    const Bvh::VNode& node = binary(reference);
    int count = space == Space::World && node.instanceSlot >= 0 ? -1 : 0;
    // Child 1 first: the hierarchy's nodes mostly lie with child 1 right after its parent, so a
    // count down that side reads the nodes in their order in memory, where child 0's would wait
    // for a far load at every level. A count stops at the first side that does not flatten.
    for (int c = 1; c >= 0 && count >= 0; --c)
    {
        const Aabb box = Bvh::childBox(node, c);
        if (Bvh::isUnusableBox(box))
            continue;
        const int below = subtreeCount(node.child[c], space, depth + 1);
        count = below < 0 || count + below > flattenedLimit ? -1 : count + below;
    }
    subtreeTriangles.at(size_t(reference) / 4, space) = int8_t(count);
    return count;
}

bool WideBvh::Builder::flattens(const Item& item, Space space)
{
    return item.reference >= 0 && isNode(item.reference) && subtreeCount(item.reference, space, 0) > 0;
}

bool WideBvh::Builder::flattensInstance(const Item& item, Space space)
{
    return space == Space::World && item.reference >= 0 && isNode(item.reference) &&
           binary(item.reference).instanceSlot >= 0 && subtreeCount(item.reference, Space::Instance, 0) > 0;
}

void WideBvh::Builder::addSubtreeRanges(int32_t reference, std::vector<std::pair<uint32_t, uint32_t>>& ranges) const
{
    if (reference < 0)
    {
        uint32_t count = 0;
        for (size_t i = uint32_t(~reference); i < arrays.referenceCount && arrays.references[i] != Bvh::emptyChild; ++i)
            ++count;
        ranges.emplace_back(uint32_t(~reference), count);
        return;
    }
    const Bvh::VNode& node = binary(reference);
    for (int c = 0; c < 2; ++c)
        if (!Bvh::isUnusableBox(Bvh::childBox(node, c)))
            addSubtreeRanges(node.child[c], ranges);
}

int32_t WideBvh::Builder::flattenedLeaf(int32_t reference, Space space)
{
    int32_t& flattened = flattenedLeaves.at(size_t(reference) / 4, space);
    if (flattened >= 0)
        return flattened;
    Leaf made;
    made.firstOther = uint32_t(layout.others.size());
    if (space == Space::InstanceRoot)
    {
        made.ofInstance = 1;
        made.firstOther = uint32_t(binary(reference).instanceSlot);
        made.interpolates = binary(reference).instanceFlag == 1 ? 1u : 0u;
    }
    made.triangleCount = uint32_t(subtreeCount(reference, space == Space::InstanceRoot ? Space::Instance : space, 0));
    addSubtreeRanges(reference, sourceRuns);
    sourceFirst.push_back(uint32_t(sourceRuns.size()));
    const int32_t index = int32_t(layout.leaves.size());
    layout.leaves.push_back(made);
    placed.push_back(false);
    flattenedLeaves.at(size_t(reference) / 4, space) = index;
    return index;
}

ReferenceTraversal::Arrays hierarchyArrays(const HierarchyViews& views)
{
    ReferenceTraversal::Arrays arrays;
    arrays.nodes = linearElements<dataTexture::bvhNodes>(views.nodes, arrays.nodeCount);
    arrays.references = linearElements<dataTexture::bvhIndices>(views.references, arrays.referenceCount);
    arrays.primitives = linearElements<dataTexture::primitives>(views.primitives, arrays.primitiveCount);
    arrays.instanceTransforms =
        linearElements<dataTexture::instanceMatrices>(views.instances, arrays.instanceTransformCount);
    // Height blocks fold into rows of a pitched buffer.
    const TextureView* heights = views.displacementHeights;
    const bool heightsBound =
        heights != nullptr && heights->data != nullptr && heights->kind != TextureView::Kind::Unbound;
    if (heightsBound && heights->kind == TextureView::Kind::Pitched2D &&
        holdsDeclaredTexels<dataTexture::displacementHeights>(*heights))
    {
        arrays.displacement.blockOffsets =
            linearElements<dataTexture::displacementIndex>(views.displacementIndex, arrays.displacement.slotCount);
        arrays.displacement.rows = heights->data;
        arrays.displacement.pitch = heights->pitch;
        arrays.displacement.rowElements = heights->width;
        arrays.displacement.count = heights->width * heights->height;
    }
    else if (heightsBound)
    {
        reportUndeclaredBinding(dataTexture::displacementHeights, *heights);
    }
    // A hierarchy without its references or primitives leads nowhere.
    if (arrays.references == nullptr || arrays.primitives == nullptr)
        arrays.nodeCount = 0;
    return arrays;
}

unsigned WideBvh::threadsFor(const ReferenceTraversal::Arrays& arrays, unsigned most)
{
    return std::max(1u, std::min(most, arrays.nodeCount < parallelFrom ? 1u : usableCpus::count()));
}

WideBvh::WideBvh(const ReferenceTraversal::Arrays& arrays) : WideBvh(arrays, threadsFor(arrays)) {}

WideBvh::WideBvh(const ReferenceTraversal::Arrays& arrays, unsigned threads) : source(arrays)
{
    if (arrays.nodeCount == 0 || arrays.nodes == nullptr)
        return;
    Builder builder(arrays, *this, threads);
    const Space rootSpace = arrays.nodes[0].instanceSlot >= 0 ? Space::InstanceRoot : Space::World;
    builder.workOutCosts(rootSpace);
    builder.writeNodes(rootSpace);
    builder.fillPacks();
    builder.releaseWorkingMemory();
    shape = shapeOf(arrays, threads);
    keepWalkedLeaves();
    placeChildNodes();
    // Kept for as long as the arrays are rendered: no room is left over from the growing.
    nodes.shrink_to_fit();
    nodeSources.shrink_to_fit();
    leaves.shrink_to_fit();
    packs->shrink_to_fit();
    others.shrink_to_fit();
    walkedBytes = nodes.size() * sizeof(Node) + packs->size() * sizeof(TrianglePack);
    for (const Node& node : nodes)
        instanceRoots = instanceRoots || node.instanceSlot >= 0;
    for (const Leaf& leaf : leaves)
        instanceRoots = instanceRoots || leaf.ofInstance != 0;
}

void WideBvh::keepWalkedLeaves()
{
    std::vector<int32_t> kept(leaves.size(), -1);
    std::vector<Leaf> walked;
    for (Node& node : nodes)
        for (int lane = 0; lane < width; ++lane)
        {
            int32_t& child = node.child[lane];
            if ((node.lanes & (1u << lane)) == 0 || child >= 0)
                continue;
            if ((node.inlineLeaves & (1u << lane)) != 0)
            {
                child = ~0;
                continue;
            }
            int32_t& index = kept[size_t(~child)];
            if (index < 0)
            {
                index = int32_t(walked.size());
                walked.push_back(leaves[size_t(~child)]);
            }
            child = ~index;
        }
    leaves = std::move(walked);
}

void WideBvh::placeChildNodes()
{
    // Beyond the places a child's word holds, or the packs and other references a leaf's fields
    // hold, the layout is left without nodes, and the kernels walk the binary hierarchy.
    if (nodes.size() > mostNodes || packs->size() > mostPacks || others.size() > mostOthers)
    {
        const ReferenceTraversal::Arrays madeOf = source;
        *this = WideBvh();
        source = madeOf;
        return;
    }
    for (Node& node : nodes)
        for (int lane = 0; lane < width; ++lane)
            if ((node.lanes & (1u << lane)) != 0 && node.child[lane] >= 0)
                node.child[lane] *= nodeStep;
}

size_t WideBvh::bytes() const
{
    return nodes.capacity() * sizeof(Node) + nodeSources.capacity() * sizeof(NodeSources) +
           leaves.capacity() * sizeof(Leaf) +
           packs->capacity() * sizeof(TrianglePack) + others.capacity() * sizeof(uint32_t);
}

uint64_t WideBvh::shapeOf(const ReferenceTraversal::Arrays& arrays, unsigned threads)
{
    // A hash per range of nodes, on the threads, and one of those in order: the same value at
    // every thread count.
    constexpr size_t range = size_t(1) << 15;
    std::vector<uint64_t> ranges((arrays.nodeCount + range - 1) / range);
    std::atomic<size_t> next{0};
    onThreads(std::min<size_t>(threads, ranges.size()), [&] {
        for (size_t r = next++; r < ranges.size(); r = next++)
        {
            ContentHash content;
            for (size_t i = r * range; i < std::min(arrays.nodeCount, (r + 1) * range); ++i)
            {
                const Bvh::VNode& node = arrays.nodes[i];
                const int32_t words[4] = {node.child[0], node.child[1], node.instanceSlot, node.instanceFlag};
                content.add(words, sizeof words);
                const uint64_t usable = (Bvh::isUnusableBox(Bvh::childBox(node, 0)) ? 1u : 0u) |
                                        (Bvh::isUnusableBox(Bvh::childBox(node, 1)) ? 2u : 0u);
                content.add(&usable, sizeof usable);
            }
            ranges[r] = content.value();
        }
    });
    ContentHash whole;
    whole.add(ranges.data(), ranges.size() * sizeof(uint64_t));
    return whole.value();
}

std::shared_ptr<const WideBvh> WideBvh::refitted(const WideBvh& old, const ReferenceTraversal::Arrays& arrays,
                                                 unsigned threads)
{
    if (old.isEmpty() || old.nodeSources.size() != old.nodes.size() || arrays.nodeCount != old.source.nodeCount ||
        shapeOf(arrays, threadsFor(arrays, threads)) != old.shape)
        return nullptr;
    auto made = std::make_shared<WideBvh>(old);
    made->source = arrays;
    for (size_t i = 0; i < made->nodes.size(); ++i)
    {
        Node& wide = made->nodes[i];
        Sources sources;
        LaneSources lanes;
        if (!decodeSources(made->nodeSources[i], arrays, sources, lanes))
            return nullptr;
        for (int lane = 0; lane < width; ++lane)
        {
            if ((wide.lanes & (1u << lane)) == 0 || lanes[size_t(lane)] < 0)
                continue;
            const Aabb box = Bvh::childBox(arrays.nodes[size_t(lanes[size_t(lane)]) / 2], lanes[size_t(lane)] % 2);
            for (unsigned axis = 0; axis < 3; ++axis)
            {
                wide.lower[axis][lane] = box.min[axis];
                wide.upper[axis][lane] = box.max[axis];
            }
        }
        // A node opened into its parent's lanes must still enclose its children, or leaving its
        // box untested would let rays in that it turns away.
        for (int k = 1; k < maxSources && sources[size_t(k)] >= 0; ++k)
            if (!stillOpenable(sources, k, arrays))
                return nullptr;
    }
    return made;
}

WideBvh::NodeSources WideBvh::encodeSources(const Sources& opened, const LaneSources& lanes,
                                            const ReferenceTraversal::Arrays& arrays)
{
    NodeSources kept;
    // Which source's child slot holds a lane's box: source k's slot s is 2k + s.
    const auto slotOf = [&](int32_t binaryParent, int slot) -> uint32_t {
        for (int k = 0; k < maxSources && opened[size_t(k)] >= 0; ++k)
            if (opened[size_t(k)] == binaryParent)
                return uint32_t(2 * k + slot);
        return noSource;
    };
    for (int k = 1; k < maxSources && opened[size_t(k)] >= 0; ++k)
    {
        uint32_t code = noSource;
        for (int p = 0; p < k && code == noSource; ++p)
            for (int c = 0; c < 2 && code == noSource; ++c)
            {
                const int32_t reference = arrays.nodes[size_t(opened[size_t(p)])].child[c];
                if (reference >= 0 && reference / 4 == opened[size_t(k)])
                    code = uint32_t(2 * p + c);
            }
        if (code == noSource)
            return NodeSources{};
        kept.opened = (kept.opened & ~(15u << (4 * (k - 1)))) | (code << (4 * (k - 1)));
    }
    for (int lane = 0; lane < width; ++lane)
    {
        const int32_t source = lanes[size_t(lane)];
        if (source < 0)
            continue;
        const uint32_t code = slotOf(source / 2, source % 2);
        if (code == noSource)
            return NodeSources{};
        kept.lanes = (kept.lanes & ~(15u << (4 * lane))) | (code << (4 * lane));
    }
    kept.first = opened[0];
    return kept;
}

bool WideBvh::decodeSources(const NodeSources& kept, const ReferenceTraversal::Arrays& arrays, Sources& opened,
                            LaneSources& lanes)
{
    if (kept.first < 0 || size_t(kept.first) >= arrays.nodeCount)
        return false;
    opened.fill(-1);
    opened[0] = kept.first;
    int count = 1;
    for (; count < maxSources; ++count)
    {
        const uint32_t code = (kept.opened >> (4 * (count - 1))) & 15u;
        if (code == noSource)
            break;
        const int p = int(code / 2);
        if (p >= count)
            return false;
        const int32_t reference = arrays.nodes[size_t(opened[size_t(p)])].child[code % 2];
        if (reference < 0 || size_t(reference / 4) >= arrays.nodeCount)
            return false;
        opened[size_t(count)] = reference / 4;
    }
    for (int lane = 0; lane < width; ++lane)
    {
        const uint32_t code = (kept.lanes >> (4 * lane)) & 15u;
        if (code == noSource)
        {
            lanes[size_t(lane)] = -1;
            continue;
        }
        if (int(code / 2) >= count)
            return false;
        lanes[size_t(lane)] = 2 * opened[code / 2] + int32_t(code % 2);
    }
    return true;
}

bool WideBvh::stillOpenable(const Sources& made, int opened, const ReferenceTraversal::Arrays& arrays)
{
    const int32_t reference = made[size_t(opened)] * 4;
    const Bvh::VNode& node = arrays.nodes[size_t(made[size_t(opened)])];
    for (int p = 0; p < opened; ++p)
    {
        const Bvh::VNode& parent = arrays.nodes[size_t(made[size_t(p)])];
        for (int c = 0; c < 2; ++c)
        {
            if (parent.child[c] != reference)
                continue;
            const Aabb outer = Bvh::childBox(parent, c);
            for (int g = 0; g < 2; ++g)
            {
                const Aabb inner = Bvh::childBox(node, g);
                if (!Bvh::isUnusableBox(inner) && !wideBvhDetail::encloses(outer, inner))
                    return false;
            }
            return true;
        }
    }
    return false;
}

} // namespace cudaStandIn

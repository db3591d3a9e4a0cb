#include "cuda/standin/kernels/WideBvh.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "contract/BvhNode.h"

namespace cudaStandIn {

namespace wideBvhDetail {

// How the walk meets a binary node: in the world, as an instance root seen from the world (its
// child boxes and its subtree in the mesh's space), or inside an instance, where instance words
// mean nothing (the walks enter one level of instances).
enum class Space : uint64_t { World = 0, InstanceRoot = 1, Instance = 2 };

// Far deeper than any hierarchy the walks finish (their stacks hold 256 binary levels); it only
// keeps a malformed chain from exhausting the builder's own stack.
constexpr int maxDepth = 2048;

// One child of a node being made: its box in the node's space and its binary reference.
struct Item
{
    Aabb box;
    int32_t reference;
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

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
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

struct CacheKey
{
    const void* nodes;
    size_t nodeCount;
    const void* references;
    size_t referenceCount;
    const void* primitives;
    size_t primitiveCount;
    WideBvh::Generations generations;

    bool sameMemory(const CacheKey& other) const
    {
        return nodes == other.nodes && nodeCount == other.nodeCount && references == other.references &&
               referenceCount == other.referenceCount && primitives == other.primitives &&
               primitiveCount == other.primitiveCount;
    }
    bool operator==(const CacheKey& other) const { return sameMemory(other) && generations == other.generations; }
};

CacheKey keyOf(const ReferenceTraversal::Arrays& arrays, const WideBvh::Generations& generations)
{
    return {arrays.nodes,      arrays.nodeCount,      arrays.references, arrays.referenceCount,
            arrays.primitives, arrays.primitiveCount, generations};
}

// The layouts of the hierarchies blocks read lately, newest first: the scene and the material
// previews of a device or two. Layouts of arrays long freed would stay until others push them
// out, so past the newest one the cache keeps no more than a budget of memory.
class LayoutCache
{
public:
    std::shared_ptr<const WideBvh> layoutFor(const CacheKey& key, const ReferenceTraversal::Arrays& arrays,
                                             const WideBvh* stale)
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == key)
            {
                std::pair<CacheKey, std::shared_ptr<const WideBvh>> entry = std::move(entries[i]);
                entries.erase(entries.begin() + std::ptrdiff_t(i));
                // Made again when a walk found it out of date; another block may have done so.
                if (entry.second.get() == stale)
                    entry.second = std::make_shared<const WideBvh>(arrays);
                entries.insert(entries.begin(), std::move(entry));
                return entries.front().second;
            }
        // The memory has been written since those layouts were made: nothing will ask for them.
        if (key.generations.known())
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&key](const auto& entry) {
                                             return entry.first.sameMemory(key) && entry.first.generations.known();
                                         }),
                          entries.end());
        entries.insert(entries.begin(), {key, std::make_shared<const WideBvh>(arrays)});
        size_t kept = 0;
        for (size_t i = 1; i < entries.size(); ++i)
        {
            kept += entries[i].second->bytes();
            if (i >= capacity || kept > olderBytes)
            {
                entries.erase(entries.begin() + std::ptrdiff_t(i), entries.end());
                break;
            }
        }
        return entries.front().second;
    }

private:
    static constexpr size_t capacity = 4;
    static constexpr size_t olderBytes = size_t(512) << 20;
    std::mutex lock;
    std::vector<std::pair<CacheKey, std::shared_ptr<const WideBvh>>> entries;
};

// Never destroyed: kernel blocks may still be running on the driver's workers while the process
// exits.
LayoutCache& layoutCache()
{
    static LayoutCache* cache = new LayoutCache;
    return *cache;
}

} // namespace wideBvhDetail

using namespace wideBvhDetail;

class WideBvh::Builder
{
public:
    Builder(const ReferenceTraversal::Arrays& arrays, WideBvh& layout) : arrays(arrays), layout(layout) {}

    int32_t node(size_t binaryIndex, Space space, int depth);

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
    void addChildren(const Bvh::VNode& parent, std::vector<Item>& items) const;
    // The child to open next (the largest that encloses its children), or -1.
    int openable(const std::vector<Item>& items, Space space) const;
    int32_t leaf(int32_t reference);
    // Copies the triangles of the node's one-triangle leaves into a pack of the node's own.
    void gatherSingleTriangles(Node& wide);

    const ReferenceTraversal::Arrays& arrays;
    WideBvh& layout;
    std::unordered_map<uint64_t, int32_t> madeNodes;
    std::unordered_map<uint32_t, int32_t> madeLeaves;
    // One-triangle leaves by index, with their triangle, until a parent's pack takes it.
    std::unordered_map<uint32_t, uint32_t> unplacedSingles;
};

void WideBvh::Builder::addChildren(const Bvh::VNode& parent, std::vector<Item>& items) const
{
    for (int c = 0; c < 2; ++c)
    {
        const Aabb box = Bvh::childBox(parent, c);
        if (!Bvh::isUnusableBox(box) && (parent.child[c] < 0 || isNode(parent.child[c])))
            items.push_back({box, parent.child[c]});
    }
}

int WideBvh::Builder::openable(const std::vector<Item>& items, Space space) const
{
    int best = -1;
    float bestArea = -1.0f;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].reference < 0)
            continue;
        const Bvh::VNode& child = binary(items[i].reference);
        if (childSpace(child, space) == Space::InstanceRoot)
            continue;
        bool inside = true;
        for (int c = 0; c < 2 && inside; ++c)
        {
            const Aabb box = Bvh::childBox(child, c);
            inside = Bvh::isUnusableBox(box) || encloses(items[i].box, box);
        }
        const float area = halfArea(items[i].box);
        if (inside && area > bestArea)
        {
            best = int(i);
            bestArea = area;
        }
    }
    return best;
}

int32_t WideBvh::Builder::node(size_t binaryIndex, Space space, int depth)
{
    const uint64_t key = uint64_t(binaryIndex) * 3u + uint64_t(space);
    if (const auto found = madeNodes.find(key); found != madeNodes.end())
        return found->second;
    const int32_t index = int32_t(layout.nodes.size());
    madeNodes.emplace(key, index);
    layout.nodes.emplace_back();
    layout.sources.emplace_back();

    const Bvh::VNode& own = arrays.nodes[binaryIndex];
    Sources made{};
    std::fill(std::begin(made.index), std::end(made.index), -1);
    made.index[0] = int32_t(binaryIndex);
    int sourceCount = 1;
    // The node's children stand in its binary node's space, and so do those of a node opened.
    const Space itemSpace = space == Space::World ? Space::World : Space::Instance;
    std::vector<Item> items;
    addChildren(own, items);
    while (items.size() < size_t(width) && sourceCount < maxSources)
    {
        const int open = openable(items, itemSpace);
        if (open < 0)
            break;
        const int32_t opened = items[size_t(open)].reference;
        items.erase(items.begin() + open);
        made.index[sourceCount++] = opened / 4;
        addChildren(binary(opened), items);
    }

    Node wide{};
    for (int axis = 0; axis < 3; ++axis)
        for (int lane = 0; lane < width; ++lane)
        {
            wide.lower[axis][lane] = FLT_MAX;
            wide.upper[axis][lane] = -FLT_MAX;
        }
    wide.instanceSlot = space == Space::InstanceRoot ? own.instanceSlot : -1;
    wide.instanceFlag = space == Space::InstanceRoot ? own.instanceFlag : 0;
    for (size_t lane = 0; lane < items.size(); ++lane)
    {
        const Item& item = items[lane];
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            wide.lower[axis][lane] = item.box.min[axis];
            wide.upper[axis][lane] = item.box.max[axis];
        }
        wide.lanes = uint16_t(wide.lanes | (1u << lane));
        if (item.reference < 0)
            wide.child[lane] = ~leaf(item.reference);
        else if (depth < maxDepth)
            wide.child[lane] = node(size_t(item.reference) / 4, childSpace(binary(item.reference), itemSpace), depth + 1);
        else
            wide.lanes = uint16_t(wide.lanes & ~(1u << lane));
    }
    gatherSingleTriangles(wide);
    for (unsigned singles = wide.singleTriangles; singles != 0; singles &= singles - 1)
    {
        const int lane = __builtin_ctz(singles);
        const Leaf& single = layout.leaves[size_t(~wide.child[lane])];
        made.singlePosition[lane] = single.sourceReference;
        made.singleReference[lane] = arrays.references[single.sourceReference];
    }
    hashOf(made, wide.singleTriangles, arrays, made.hash);
    layout.nodes[size_t(index)] = wide;
    layout.sources[size_t(index)] = made;
    return index;
}

void WideBvh::Builder::gatherSingleTriangles(Node& wide)
{
    TrianglePack gathered = emptyPack();
    const uint32_t packIndex = uint32_t(layout.packs.size());
    for (int lane = 0; lane < width; ++lane)
    {
        if ((wide.lanes & (1u << lane)) == 0 || wide.child[lane] >= 0)
            continue;
        Leaf& leaf = layout.leaves[size_t(~wide.child[lane])];
        if (leaf.triangleCount != 1 || leaf.otherCount != 0)
            continue;
        const auto placed = unplacedSingles.find(uint32_t(~wide.child[lane]));
        float corners[3][3];
        uint32_t primitive;
        if (placed != unplacedSingles.end())
        {
            // Its first parent: the leaf's triangle lives in this node's pack from now on.
            primitive = placed->second;
            cornersOf(arrays, primitive, corners);
            leaf.firstPack = packIndex;
            leaf.firstLane = uint32_t(lane);
            unplacedSingles.erase(placed);
        }
        else
        {
            const TrianglePack& own = layout.packs[leaf.firstPack];
            primitive = own.primitive[leaf.firstLane];
            for (int axis = 0; axis < 3; ++axis)
            {
                corners[0][axis] = own.a[axis][leaf.firstLane];
                corners[1][axis] = own.edge1[axis][leaf.firstLane];
                corners[2][axis] = own.edge2[axis][leaf.firstLane];
            }
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            gathered.a[axis][lane] = corners[0][axis];
            gathered.edge1[axis][lane] = corners[1][axis];
            gathered.edge2[axis][lane] = corners[2][axis];
        }
        gathered.primitive[lane] = primitive;
        wide.singleTriangles = uint16_t(wide.singleTriangles | (1u << lane));
    }
    if (wide.singleTriangles != 0)
    {
        wide.pack = int32_t(packIndex);
        layout.packs.push_back(gathered);
    }
}

int32_t WideBvh::Builder::leaf(int32_t reference)
{
    const uint32_t first = uint32_t(~reference);
    if (const auto found = madeLeaves.find(first); found != madeLeaves.end())
        return found->second;
    Leaf made;
    made.sourceReference = first;
    made.firstPack = uint32_t(layout.packs.size());
    made.firstOther = uint32_t(layout.others.size());
    size_t end = first;
    while (end < arrays.referenceCount && arrays.references[end] != Bvh::emptyChild)
        ++end;
    if (end == first + 1 && packsTriangle(arrays, arrays.references[first]))
    {
        made.sourceCount = made.triangleCount = 1;
        const int32_t index = int32_t(layout.leaves.size());
        layout.leaves.push_back(made);
        madeLeaves.emplace(first, index);
        unplacedSingles.emplace(uint32_t(index), arrays.references[first]);
        return index;
    }
    for (size_t i = first; i < end; ++i)
    {
        const uint32_t primitive = arrays.references[i];
        ++made.sourceCount;
        if (!packsTriangle(arrays, primitive))
        {
            layout.others.push_back(primitive);
            ++made.otherCount;
            continue;
        }
        const uint32_t lane = made.triangleCount++ % width;
        if (lane == 0)
            layout.packs.push_back(emptyPack());
        TrianglePack& pack = layout.packs.back();
        float corners[3][3];
        cornersOf(arrays, primitive, corners);
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            pack.a[axis][lane] = corners[0][axis];
            pack.edge1[axis][lane] = corners[1][axis];
            pack.edge2[axis][lane] = corners[2][axis];
        }
        pack.primitive[lane] = primitive;
    }
    const int32_t index = int32_t(layout.leaves.size());
    layout.leaves.push_back(made);
    madeLeaves.emplace(first, index);
    return index;
}

WideBvh::WideBvh(const ReferenceTraversal::Arrays& arrays)
{
    if (arrays.nodeCount == 0 || arrays.nodes == nullptr)
        return;
    Builder builder(arrays, *this);
    builder.node(0, arrays.nodes[0].instanceSlot >= 0 ? Space::InstanceRoot : Space::World, 0);
    // Kept for as long as the arrays are rendered: no room is left over from the growing.
    nodes.shrink_to_fit();
    sources.shrink_to_fit();
    leaves.shrink_to_fit();
    packs.shrink_to_fit();
    others.shrink_to_fit();
}

std::shared_ptr<const WideBvh> WideBvh::shared(const ReferenceTraversal::Arrays& arrays,
                                               const Generations& generations, const WideBvh* stale)
{
    // A worker takes block after block of the same launch: it keeps the layout it found last, so
    // that blocks do not queue for the cache's lock (a lock held by a worker the system has
    // paused stops them all). A layout kept here that has gone out of date has other generations,
    // or, where they are not known, is found so by the walk's checks, which then come with it as
    // `stale`.
    thread_local CacheKey lastKey{};
    thread_local std::shared_ptr<const WideBvh> last;
    const CacheKey key = keyOf(arrays, generations);
    if (stale == nullptr && last != nullptr && key == lastKey)
        return last;
    last = layoutCache().layoutFor(key, arrays, stale);
    lastKey = key;
    return last;
}

size_t WideBvh::bytes() const
{
    return nodes.capacity() * sizeof(Node) + sources.capacity() * sizeof(Sources) + leaves.capacity() * sizeof(Leaf) +
           packs.capacity() * sizeof(TrianglePack) + others.capacity() * sizeof(uint32_t);
}

bool WideBvh::hashOf(const Sources& made, unsigned singles, const ReferenceTraversal::Arrays& arrays, uint64_t& hash)
{
    ContentHash content;
    for (int i = 0; i < maxSources && made.index[i] >= 0; ++i)
        content.add(&arrays.nodes[size_t(made.index[i])], sizeof(Bvh::VNode));
    for (; singles != 0; singles &= singles - 1)
    {
        const int lane = __builtin_ctz(singles);
        const size_t position = made.singlePosition[lane], end = position + 1;
        // The same reference, and the leaf still ends after it.
        if (end > arrays.referenceCount || arrays.references[position] != made.singleReference[lane] ||
            (end < arrays.referenceCount && arrays.references[end] != Bvh::emptyChild))
            return false;
        content.add(arrays.primitives + (made.singleReference[lane] >> 3), 3 * sizeof(Float4));
    }
    hash = content.value();
    return true;
}

bool WideBvh::nodeMatches(uint32_t index, const ReferenceTraversal::Arrays& arrays) const
{
    const Sources& made = sources[index];
    uint64_t hash = 0;
    return hashOf(made, nodes[index].singleTriangles, arrays, hash) && hash == made.hash;
}

bool WideBvh::leafMatches(uint32_t index, const ReferenceTraversal::Arrays& arrays) const
{
    const Leaf& made = leaves[index];
    const size_t first = made.sourceReference, end = first + made.sourceCount;
    // The same references, ended where they ended.
    if (end > arrays.referenceCount || (end < arrays.referenceCount && arrays.references[end] != Bvh::emptyChild))
        return false;
    // The references come in the order the layout took them, each to a pack lane or to the
    // others as its kind and the primitive array's size (the same as at the making) decide.
    uint32_t triangle = 0, other = 0;
    for (size_t i = first; i < end; ++i)
    {
        const uint32_t primitive = arrays.references[i];
        const uint32_t place = made.firstLane + triangle;
        const TrianglePack* pack = triangle < made.triangleCount ? &packs[made.firstPack + place / width] : nullptr;
        const uint32_t lane = place % width;
        if (pack == nullptr || pack->primitive[lane] != primitive)
        {
            if (other >= made.otherCount || others[made.firstOther + other++] != primitive)
                return false;
            continue;
        }
        ++triangle;
        float corners[3][3];
        cornersOf(arrays, primitive, corners);
        for (unsigned axis = 0; axis < 3; ++axis)
            if (!sameBits(pack->a[axis][lane], corners[0][axis]) || !sameBits(pack->edge1[axis][lane], corners[1][axis]) ||
                !sameBits(pack->edge2[axis][lane], corners[2][axis]))
                return false;
    }
    return triangle == made.triangleCount && other == made.otherCount;
}

} // namespace cudaStandIn

#include "geometry/bvh/PackedHierarchy.h"

#include <cstring>

namespace Bvh
{
namespace packedHierarchyDetail
{
constexpr int planeCount = 12;
// Mask bit past the planes': the node's instance words are not the mesh default (-1, 0).
constexpr uint16_t instanceWordsBit = uint16_t(1u << planeCount);

void putWord(std::vector<uint8_t>& out, uint64_t value)
{
    while (value >= 0x80)
    {
        out.push_back(uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

uint64_t takeWord(const uint8_t*& at)
{
    uint64_t value = 0;
    for (int shift = 0;; shift += 7)
    {
        const uint8_t byte = *at++;
        value |= uint64_t(byte & 0x7F) << shift;
        if (byte < 0x80)
            return value;
    }
}

uint64_t zigzag(int64_t value) { return (uint64_t(value) << 1) ^ uint64_t(value >> 63); }
int64_t unzigzag(uint64_t value) { return int64_t(value >> 1) ^ -int64_t(value & 1); }

void putRaw(std::vector<uint8_t>& out, const void* bytes, size_t size)
{
    const auto* first = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), first, first + size);
}

template <typename T>
T takeRaw(const uint8_t*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// The twelve planes of a node's two child boxes, in the node's order, and of the box its parent
// gives it, twice (each child's planes are compared with the same six).
const float* planesOf(const VNode& node) { return &node.childBounds[0][0].x; }

bool samePlane(const float* a, const float* b) { return std::memcmp(a, b, sizeof(float)) == 0; }

// A child reference: a node's as its distance from the referring node's place, a leaf's as the
// distance of its first position from the last leaf's before; the low bit tells them apart.
struct ChildWords
{
    int64_t lastLeaf = 0;

    uint64_t pack(int32_t child, size_t node)
    {
        if (child >= 0)
            return zigzag(int64_t(child) - int64_t(node) * 4) << 1;
        const int64_t first = int64_t(~child);
        const uint64_t word = (zigzag(first - lastLeaf) << 1) | 1u;
        lastLeaf = first;
        return word;
    }
    int32_t unpack(uint64_t word, size_t node)
    {
        if ((word & 1u) == 0)
            return int32_t(unzigzag(word >> 1) + int64_t(node) * 4);
        lastLeaf += unzigzag(word >> 1);
        return ~int32_t(lastLeaf);
    }
};

// A child the walk enters: a node reference whose box is usable.
bool entered(const VNode& node, int slot, size_t nodeCount)
{
    return node.child[slot] >= 0 && size_t(node.child[slot]) / 4 < nodeCount && !isUnusableBox(childBox(node, slot));
}

struct Pending
{
    size_t index;
    float planes[6]; // the box its parent's slot gives it
    bool hasParent;
};
} // namespace packedHierarchyDetail

using namespace packedHierarchyDetail;

PackedHierarchy::PackedHierarchy(const std::vector<VNode>& from, const std::vector<uint32_t>& referencesFrom)
    : nodes(from.size()), references(referencesFrom.size())
{
    packNodes(from);
    packReferences(referencesFrom);
}

void PackedHierarchy::packNodes(const std::vector<VNode>& from)
{
    if (from.empty())
        return;
    std::vector<bool> reached(from.size(), false);
    std::vector<Pending> pending{Pending{0, {}, false}};
    reached[0] = true;
    size_t reachedCount = 1;
    ChildWords children;
    nodeBytes.reserve(from.size() * 24);
    while (!pending.empty())
    {
        const Pending at = pending.back();
        pending.pop_back();
        const VNode& node = from[at.index];
        const float* planes = planesOf(node);
        uint16_t mask = 0;
        for (int p = 0; at.hasParent && p < planeCount; ++p)
            if (samePlane(planes + p, at.planes + p % 6))
                mask = uint16_t(mask | (1u << p));
        if (node.instanceSlot != -1 || node.instanceFlag != 0)
            mask = uint16_t(mask | instanceWordsBit);
        putRaw(nodeBytes, &mask, sizeof mask);
        for (int p = 0; p < planeCount; ++p)
            if ((mask & (1u << p)) == 0)
                putRaw(nodeBytes, planes + p, sizeof(float));
        for (int slot = 0; slot < 2; ++slot)
            putWord(nodeBytes, children.pack(node.child[slot], at.index));
        if (mask & instanceWordsBit)
        {
            putWord(nodeBytes, zigzag(node.instanceSlot));
            putWord(nodeBytes, zigzag(node.instanceFlag));
        }
        // Child 1 is walked first (pushed last): the builders place it right after its node, so
        // the nodes are met, and written back, mostly in the order of their places.
        for (int slot = 0; slot < 2; ++slot)
        {
            if (!entered(node, slot, from.size()))
                continue;
            const size_t child = size_t(node.child[slot]) / 4;
            if (reached[child])
            {
                // Not one tree: kept as it is.
                nodeBytes = {};
                rawNodes = from;
                return;
            }
            reached[child] = true;
            ++reachedCount;
            Pending next{child, {}, true};
            std::memcpy(next.planes, planes + 6 * slot, sizeof next.planes);
            pending.push_back(next);
        }
    }
    if (reachedCount != from.size())
    {
        nodeBytes = {};
        rawNodes = from;
        return;
    }
    nodeBytes.shrink_to_fit();
}

void PackedHierarchy::packReferences(const std::vector<uint32_t>& from)
{
    // 0 closes a leaf; others are one more than the difference from the reference before.
    referenceBytes.reserve(from.size() * 2);
    int64_t last = 0;
    for (const uint32_t reference : from)
    {
        if (reference == emptyChild)
        {
            referenceBytes.push_back(0);
            continue;
        }
        putWord(referenceBytes, zigzag(int64_t(reference) - last) + 1);
        last = int64_t(reference);
    }
    referenceBytes.shrink_to_fit();
}

std::vector<VNode> PackedHierarchy::unpackNodes() const
{
    if (!rawNodes.empty() || nodes == 0)
        return rawNodes;
    std::vector<VNode> out(nodes);
    std::vector<Pending> pending{Pending{0, {}, false}};
    const uint8_t* at = nodeBytes.data();
    ChildWords children;
    while (!pending.empty())
    {
        const Pending from = pending.back();
        pending.pop_back();
        VNode& node = out[from.index];
        float* planes = &node.childBounds[0][0].x;
        const uint16_t mask = takeRaw<uint16_t>(at);
        for (int p = 0; p < planeCount; ++p)
            planes[p] = (mask & (1u << p)) ? from.planes[p % 6] : takeRaw<float>(at);
        for (int slot = 0; slot < 2; ++slot)
            node.child[slot] = children.unpack(takeWord(at), from.index);
        if (mask & instanceWordsBit)
        {
            node.instanceSlot = int32_t(unzigzag(takeWord(at)));
            node.instanceFlag = int32_t(unzigzag(takeWord(at)));
        }
        for (int slot = 0; slot < 2; ++slot)
        {
            if (!entered(node, slot, nodes))
                continue;
            Pending next{size_t(node.child[slot]) / 4, {}, true};
            std::memcpy(next.planes, planes + 6 * slot, sizeof next.planes);
            pending.push_back(next);
        }
    }
    return out;
}

std::vector<uint32_t> PackedHierarchy::unpackReferences() const
{
    std::vector<uint32_t> out(references);
    const uint8_t* at = referenceBytes.data();
    int64_t last = 0;
    for (uint32_t& reference : out)
    {
        const uint64_t word = takeWord(at);
        if (word == 0)
        {
            reference = emptyChild;
            continue;
        }
        last += unzigzag(word - 1);
        reference = uint32_t(last);
    }
    return out;
}
} // namespace Bvh

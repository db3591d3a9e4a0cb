/*
 * Builds a two-child box hierarchy by sorting elements along a Morton curve and cutting the sorted
 * list where code bits change. The sort fills builder.indices and a parallel array of codes, which
 * the level loop searches to make nodes. Ranges it stops cutting go to a midpoint builder that
 * reorders indices within them and closes leaves. Both append nodes after their parents, so a last
 * backward pass can set the child boxes. A child value is four times a node's index, or the
 * complement of a leaf's first position.
 */
#include "geometry/bvh/MortonBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace MortonBuilder
{
constexpr int codeBits = 21;
// Three axes of 21 bits fill bits 0 to 62; level l looks at bit 62 - l.
constexpr int lastLevel = 62;

struct MortonRun
{
    uint64_t code;
    // Number of the run in input order, which finds its elements through runStarts after sorting.
    uint32_t run;
    uint32_t spare;
};

struct MortonRange
{
    // Node k whose child 0 this range becomes, or ~k for its child 1; rootParent when no node is
    // above it.
    int32_t parent;
    uint32_t first, end;
};

// floor(value) as an unsigned 64-bit integer; NaN and negative values give 0.
uint64_t saturatedFloor(float value)
{
    const float floored = std::floor(value);
    if (!(floored > 0.0f))
        return 0;
    // Converting a float beyond the integer's range is undefined, so anything from 1.8e19, just
    // under 2^64, saturates, infinity included.
    return floored < 1.8e19f ? uint64_t(floored) : UINT64_MAX;
}

uint64_t spreadBits(uint64_t q)
{
    // Bit i moves to bit 3i, leaving room for two other axes: 5 (bits 0 and 2) becomes 65 (bits 0
    // and 6).
    uint64_t spread = 0;
    for (int i = 0; i < codeBits; ++i)
        spread |= ((q >> i) & 1u) << (3 * i);
    return spread;
}

uint64_t codeOf(const Aabb& box, const Aabb& bounds)
{
    uint64_t code = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float extent = bounds.max[axis] - bounds.min[axis];
        // A flat axis would divide by zero below; its code bits stay 0 and the other axes decide
        // the order.
        if (extent == 0.0f)
            continue;
        const float centre = (box.min[axis] + box.max[axis]) * 0.5f - bounds.min[axis];
        // With x bounds 0 to 8, a centre at 3 gives 3 * 262144 = 786432, bits 19 and 18, which
        // land at code bits 57 and 54.
        const uint64_t q = saturatedFloor(centre * (float(1u << codeBits) / extent));
        code |= spreadBits(q & ((1u << codeBits) - 1)) << axis;
    }
    return code;
}

class MortonBuild
{
public:
    MortonBuild(Bvh::Builder& builder, const Aabb* boxes, size_t count) : builder(builder), boxes(boxes), count(count) {}

    void run()
    {
        sortByCode();
        splitByLevels();
        refit();
    }

private:
    void sortByCode()
    {
        // Neighbouring inputs with equal codes are sorted as one run. Codes 5, 5, 2, 5 give three
        // runs with starts 0, 2, 3 and the closing 4. Input order holds within a run, but not
        // between separate runs of equal code.
        std::vector<uint64_t> inputCodes(count);
        std::vector<MortonRun> runs;
        std::vector<uint32_t> runStarts;
        for (size_t i = 0; i < count; ++i)
        {
            inputCodes[i] = codeOf(boxes[i], builder.bounds);
            if (i == 0 || inputCodes[i] != inputCodes[i - 1])
            {
                runs.push_back({inputCodes[i], uint32_t(runs.size()), 0});
                runStarts.push_back(uint32_t(i));
            }
        }
        // The closing entry gives the last run an end, since each run ends where the next one
        // starts.
        runStarts.push_back(uint32_t(count));
        std::sort(runs.begin(), runs.end(), [](const MortonRun& a, const MortonRun& b) { return a.code < b.code; });
        builder.indices.reserve(count);
        codes.reserve(count);
        for (const MortonRun& run : runs)
            for (uint32_t i = runStarts[run.run]; i < runStarts[run.run + 1]; ++i)
            {
                builder.indices.push_back(i);
                codes.push_back(run.code);
            }
    }

    void splitByLevels()
    {
        std::vector<MortonRange> level{{Bvh::rootParent, 0, uint32_t(count)}}, next;
        for (int l = 0; l <= lastLevel && !level.empty(); ++l)
        {
            next.clear();
            for (const MortonRange& range : level)
            {
                // With minLeafSize 4, a range of 4 stops here while one of 5 is still cut by code.
                // Everything left at level 62 stops too, so the shift below stays between 63 and
                // 2.
                if (range.first + uint32_t(std::max(builder.minLeafSize, 0)) >= range.end || l + 1 > lastLevel)
                {
                    writeParent(range.parent, buildMidpointSubtree(range.first, range.end, l % 3, (l + 1) % 3));
                    continue;
                }
                const uint64_t prefixMask = ~uint64_t(0) << (63 - l);
                // Codes in a range agree above bit 62 - l. At level 1 with bit 62 set, the key is
                // 2^62 + 2^61, and the search finds the first code that also has bit 61.
                const uint64_t key = (uint64_t(1) << (lastLevel - l)) | (codes[range.first] & prefixMask);
                const uint32_t split = uint32_t(std::lower_bound(codes.begin() + range.first, codes.begin() + range.end, key)
                                                - codes.begin());
                // All codes share this bit, so the range moves down a level without a one-child
                // node.
                if (split == range.first || split == range.end)
                {
                    next.push_back(range);
                    continue;
                }
                const int32_t k = appendNode();
                next.push_back({k, range.first, split});
                next.push_back({~k, split, range.end});
                writeParent(range.parent, k * 4);
            }
            level.swap(next);
        }
    }

    // May reallocate the nodes, so callers keep indices, not references.
    int32_t appendNode()
    {
        builder.nodes.emplace_back();
        return int32_t(builder.nodes.size() - 1);
    }

    void writeParent(int32_t parent, int32_t value)
    {
        if (parent == Bvh::rootParent || parent == ~Bvh::rootParent)
            return;
        if (parent >= 0)
            builder.nodes[size_t(parent)].child[0] = value;
        else
            builder.nodes[size_t(~parent)].child[1] = value;
    }

    float centreOf(uint32_t position, int axis) const
    {
        const Aabb& box = boxes[builder.indices[position]];
        return (box.min[axis] + box.max[axis]) * 0.5f;
    }

    // Reorders [first, end) so that centres below the middle of their extent on axis come first;
    // returns the split position, or first when the axis cannot split the range.
    uint32_t midpointPartition(uint32_t first, uint32_t end, int axis)
    {
        float low = centreOf(first, axis), high = low;
        for (uint32_t i = first + 1; i < end; ++i)
        {
            low = std::min(low, centreOf(i, axis));
            high = std::max(high, centreOf(i, axis));
        }
        if (!(low < high))
            return first;
        const float middle = (low + high) * 0.5f;
        // The test takes the element, not its position, because positions change during the
        // partition.
        const auto split = std::partition(builder.indices.begin() + first, builder.indices.begin() + end,
                                          [&](uint32_t element) {
                                              const Aabb& box = boxes[element];
                                              return (box.min[axis] + box.max[axis]) * 0.5f < middle;
                                          });
        const uint32_t position = uint32_t(split - builder.indices.begin());
        // If low + high overflows to infinity, every centre counts as below the middle; returning
        // first reports that as no split.
        return position == end ? first : position;
    }

    // Depth-first numbering as a recursive builder would give it, on an explicit stack so that
    // deep subtrees cannot exhaust the call stack.
    int32_t buildMidpointSubtree(uint32_t first, uint32_t end, int axis, int stopAxis)
    {
        struct Task
        {
            uint32_t first, end;
            int axis, stopAxis;
            int32_t parent;
        };
        int32_t rootValue = 0;
        std::vector<Task> tasks{{first, end, axis, stopAxis, Bvh::rootParent}};
        while (!tasks.empty())
        {
            // Copied because the pushes below may reallocate the stack.
            const Task task = tasks.back();
            tasks.pop_back();
            const int32_t value = midpointStep(task.first, task.end, task.axis, task.stopAxis, [&](uint32_t split, int used) {
                const int32_t k = appendNode();
                // Child 1 is pushed first so that child 0 is popped next and its whole subtree
                // numbered before child 1's.
                tasks.push_back({split, task.end, (used + 1) % 3, used, ~k});
                tasks.push_back({task.first, split, (used + 1) % 3, used, k});
                return k * 4;
            });
            if (task.parent == Bvh::rootParent)
                rootValue = value;
            else
                writeParent(task.parent, value);
        }
        return rootValue;
    }

    template <typename MakeNode>
    int32_t midpointStep(uint32_t first, uint32_t end, int axis, int stopAxis, MakeNode makeNode)
    {
        if (end - first <= uint32_t(std::max(builder.maxLeafSize, 0)))
            return makeLeaf(first, end);
        // The stop axis is tried too: starting at 1 with stop 0 tries 1, 2, 0.
        for (int a = axis;; a = (a + 1) % 3)
        {
            const uint32_t split = midpointPartition(first, end, a);
            if (split != first)
                return makeNode(split, a);
            if (a == stopAxis)
                break;
        }
        // No axis tried separates the centres. Instance mode halves the range by position, [4, 9)
        // at 6; other modes accept a leaf above maxLeafSize.
        if (builder.mode == Bvh::Builder::INSTANCE_MODE)
            return makeNode((first + end) / 2, stopAxis);
        return makeLeaf(first, end);
    }

    // A leaf's last index is stored complemented, and its set top bit ends the leaf. Elements 4, 7
    // at positions 5 and 6 become 4, ~7, with reference ~5. An empty range marks nothing.
    int32_t makeLeaf(uint32_t first, uint32_t end)
    {
        if (end > first)
            builder.indices[end - 1] = ~builder.indices[end - 1];
        return ~int32_t(first);
    }

    Aabb leafBox(int32_t reference) const
    {
        Aabb box;
        for (size_t i = size_t(~reference); i < builder.indices.size(); ++i)
        {
            const uint32_t entry = builder.indices[i];
            const bool last = int32_t(entry) < 0;
            Bvh::growBox(box, boxes[last ? ~entry : entry]);
            if (last)
                break;
        }
        return box;
    }

    void refit()
    {
        // Children have higher indices than their parent, so going backwards finds both boxes of a
        // child node already set.
        for (size_t n = builder.nodes.size(); n-- > 0;)
        {
            Bvh::VNode& node = builder.nodes[n];
            for (int c = 0; c < 2; ++c)
            {
                const int32_t reference = node.child[c];
                Aabb box;
                if (reference >= 0)
                {
                    const Bvh::VNode& child = builder.nodes[size_t(reference / 4)];
                    box = Bvh::childBox(child, 0);
                    Bvh::growBox(box, Bvh::childBox(child, 1));
                }
                else
                    box = leafBox(reference);
                Bvh::setChildBox(node, c, box);
            }
        }
    }

    Bvh::Builder& builder;
    const Aabb* boxes;
    size_t count;
    // Matches builder.indices as first sorted. Midpoint partitions move indices but not codes, so
    // a range handed to them must not be searched by code again.
    std::vector<uint64_t> codes;
};

void run(Bvh::Builder& builder, const Aabb* boxes, size_t count)
{
    MortonBuild(builder, boxes, count).run();
}
} // namespace MortonBuilder

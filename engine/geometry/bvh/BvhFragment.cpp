#include "geometry/bvh/BvhFragment.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "geometry/bvh/BuildWorkers.h"
#include "geometry/bvh/BvhBuilder.h"

namespace Bvh
{
void Fragment::defer(int32_t node, int side, int32_t part)
{
    if (deferred.size() <= size_t(node))
        deferred.resize(size_t(node) + 1, {-1, -1});
    deferred[size_t(node)][size_t(side)] = part;
}

int32_t Fragment::deferredAt(size_t node, int side) const
{
    return node < deferred.size() ? deferred[node][size_t(side)] : -1;
}

namespace fragmentLayout
{
enum class Kind
{
    topNode,
    topLeaf,
    part
};

struct Pending
{
    Kind kind;
    size_t id;
    // The laid-out node and side whose reference this entry gives, or -1 for the root.
    int64_t parent;
    int side;
};

// Top entries laid out between two looks at the cancel byte; each part is a look of its own.
constexpr size_t cancelBatch = 4096;
// The pieces of the arrays' fresh pages that the workers fault in one at a time, and the bytes of
// parts placed that the workers copy together.
constexpr size_t faultPieceBytes = size_t(2) << 20;
constexpr size_t groupBytes = size_t(16) << 20;

// A part's place in the laid-out arrays, for the workers to copy it there.
struct Placed
{
    size_t id;
    size_t nodeBase;
    size_t indexBase;
};

int32_t rebased(int32_t value, size_t nodeBase, size_t indexBase)
{
    return value >= 0 ? int32_t(size_t(value) + 4 * nodeBase) : ~int32_t(size_t(~value) + indexBase);
}

class Layout
{
public:
    Layout(const Fragment& top, std::vector<Fragment>& parts, bool meshFormat, const Cancelable& cancel,
           BuildWorkers* workers, std::vector<VNode>& nodes, std::vector<uint32_t>& indices)
        : top(top), parts(parts), meshFormat(meshFormat), cancel(cancel), workers(workers), nodes(nodes),
          indices(indices)
    {
    }

    void run(bool rootSlotZeroFirst)
    {
        size_t nodeCount = top.nodes.size(), indexCount = top.indices.size();
        for (const Fragment& part : parts)
        {
            nodeCount += part.nodes.size();
            indexCount += part.indices.size();
        }
        nodes.reserve(nodeCount);
        indices.reserve(indexCount);
        walk(rootSlotZeroFirst);
        if (workers != nullptr)
            copyPlacedParts();
    }

private:
    void walk(bool rootSlotZeroFirst)
    {
        if (top.rootPart >= 0)
        {
            takePart(size_t(top.rootPart));
            return;
        }
        if (top.rootValue >= 0)
            stack.push_back({Kind::topNode, size_t(top.rootValue) / 4, -1, 0});
        else
            stack.push_back({Kind::topLeaf, size_t(~top.rootValue), -1, 0});
        bool atRoot = true;
        for (size_t step = 0; !stack.empty(); ++step)
        {
            const Pending entry = stack.back();
            if ((entry.kind == Kind::part || step % cancelBatch == 0) && cancel.isCanceled())
                return;
            stack.pop_back();
            int32_t value = 0;
            switch (entry.kind)
            {
            case Kind::topNode:
                value = int32_t(nodes.size()) * 4;
                nodes.push_back(top.nodes[entry.id]);
                pushChildren(entry.id, size_t(value / 4), atRoot && rootSlotZeroFirst);
                break;
            case Kind::topLeaf:
                value = ~int32_t(indices.size());
                copyLeaf(entry.id);
                break;
            case Kind::part:
                value = takePart(entry.id);
                break;
            }
            atRoot = false;
            if (entry.parent >= 0)
                nodes[size_t(entry.parent)].child[entry.side] = value;
        }
    }

    // With workers a part only takes its place here; they copy the parts placed so far once
    // they add up to a group, and the rest at the end.
    int32_t takePart(size_t id) { return workers != nullptr ? placePart(id) : appendPart(id); }

    int32_t placePart(size_t id)
    {
        const Fragment& part = parts[id];
        const size_t nodeBase = nodes.size(), indexBase = indices.size();
        faultInAhead(nodeBase + part.nodes.size(), indexBase + part.indices.size());
        nodes.resize(nodeBase + part.nodes.size());
        indices.resize(indexBase + part.indices.size());
        placed.push_back({id, nodeBase, indexBase});
        placedBytes += part.nodes.size() * sizeof(VNode) + part.indices.size() * sizeof(uint32_t);
        const int32_t value = rebased(part.rootValue, nodeBase, indexBase);
        if (placedBytes >= groupBytes)
            copyPlacedParts();
        return value;
    }

    // Each worker writes the places of the parts it takes, as appendPart would have, and lets the
    // part go; a cancelled layout copies no more.
    void copyPlacedParts()
    {
        workers->run(placed.size(), [this](size_t i) {
            if (cancel.isCanceled())
                return;
            const Placed& place = placed[i];
            Fragment& part = parts[place.id];
            VNode* to = nodes.data() + place.nodeBase;
            for (const VNode& node : part.nodes)
                *to++ = rebasedNode(node, place.nodeBase, place.indexBase);
            std::copy(part.indices.begin(), part.indices.end(), indices.begin() + std::ptrdiff_t(place.indexBase));
            part = Fragment();
        });
        placed.clear();
        placedBytes = 0;
    }

    // The arrays' fresh pages up to the given sizes, and a group further, are faulted in by the
    // workers at once, before this thread writes them: faulting in hundreds of megabytes takes
    // one thread longer than writing them. Only a group ahead, so that the parts not yet copied
    // and their places are never held together much longer than a group. Nothing is written;
    // where the system cannot, the writes fault the pages in themselves.
    void faultInAhead(size_t nodeEnd, size_t indexEnd)
    {
        std::vector<std::pair<uintptr_t, uintptr_t>> pieces;
        addPieces(pieces, nodes, nodesFaulted, nodeEnd);
        addPieces(pieces, indices, indicesFaulted, indexEnd);
        if (!pieces.empty())
            workers->run(pieces.size(), [&](size_t i) {
                madvise(reinterpret_cast<void*>(pieces[i].first), pieces[i].second - pieces[i].first,
                        MADV_POPULATE_WRITE);
            });
    }

    // The whole pages of array's room from faulted on, up to end elements and a group further
    // within its capacity, when end lies past faulted; faulted moves on to the new end.
    template <typename T>
    static void addPieces(std::vector<std::pair<uintptr_t, uintptr_t>>& pieces, std::vector<T>& array,
                          size_t& faulted, size_t end)
    {
        if (end <= faulted)
            return;
        const size_t upTo = std::min(array.capacity(), end + groupBytes / sizeof(T));
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        const uintptr_t begin = (uintptr_t(array.data() + faulted) + page - 1) / page * page;
        const uintptr_t last = uintptr_t(array.data() + upTo) / page * page;
        for (uintptr_t at = begin; at < last; at += faultPieceBytes)
            pieces.emplace_back(at, std::min<uintptr_t>(last, at + faultPieceBytes));
        faulted = upTo;
    }

    // A one-thread build pushes slot 0, then slot 1, and takes the last pushed first.
    void pushChildren(size_t node, size_t laidOut, bool slotZeroFirst)
    {
        const int order[2] = {slotZeroFirst ? 1 : 0, slotZeroFirst ? 0 : 1};
        for (int side : order)
        {
            const int32_t part = top.deferredAt(node, side);
            if (part >= 0)
            {
                stack.push_back({Kind::part, size_t(part), int64_t(laidOut), side});
                continue;
            }
            const VNode& source = top.nodes[node];
            if (isEmpty(source, side))
                continue;
            const int32_t value = source.child[side];
            if (value >= 0)
                stack.push_back({Kind::topNode, size_t(value) / 4, int64_t(laidOut), side});
            else
                stack.push_back({Kind::topLeaf, size_t(~value), int64_t(laidOut), side});
        }
    }

    // Mesh hierarchies mark a child without references by its box; instance hierarchies have
    // none, and there a point box still names its leaf.
    bool isEmpty(const VNode& node, int side) const { return meshFormat && isUnusableBox(childBox(node, side)); }

    void copyLeaf(size_t first)
    {
        for (size_t i = first; i < top.indices.size(); ++i)
        {
            const uint32_t entry = top.indices[i];
            indices.push_back(entry);
            if (meshFormat ? entry == emptyChild : int32_t(entry) < 0)
                break;
        }
    }

    // A part's node with its children's references moved to the part's place.
    VNode rebasedNode(VNode node, size_t nodeBase, size_t indexBase) const
    {
        for (int side = 0; side < 2; ++side)
            if (!isEmpty(node, side))
                node.child[side] = rebased(node.child[side], nodeBase, indexBase);
        return node;
    }

    int32_t appendPart(size_t id)
    {
        const Fragment& part = parts[id];
        const size_t nodeBase = nodes.size(), indexBase = indices.size();
        for (const VNode& node : part.nodes)
            nodes.push_back(rebasedNode(node, nodeBase, indexBase));
        indices.insert(indices.end(), part.indices.begin(), part.indices.end());
        const int32_t value = rebased(part.rootValue, nodeBase, indexBase);
        parts[id] = Fragment();
        return value;
    }

    const Fragment& top;
    std::vector<Fragment>& parts;
    bool meshFormat;
    const Cancelable& cancel;
    BuildWorkers* workers;
    std::vector<VNode>& nodes;
    std::vector<uint32_t>& indices;
    std::vector<Pending> stack;
    // Parts placed and not yet copied, and their bytes; how far each array's pages are faulted in.
    std::vector<Placed> placed;
    size_t placedBytes = 0;
    size_t nodesFaulted = 0;
    size_t indicesFaulted = 0;
};
} // namespace fragmentLayout

void layOut(const Fragment& top, std::vector<Fragment>& parts, bool rootSlotZeroFirst, bool meshFormat,
            const Cancelable& cancel, std::vector<VNode>& nodes, std::vector<uint32_t>& indices, BuildWorkers* workers)
{
    fragmentLayout::Layout(top, parts, meshFormat, cancel, workers, nodes, indices).run(rootSlotZeroFirst);
}
} // namespace Bvh

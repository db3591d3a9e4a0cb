#include "geometry/bvh/BvhFragment.h"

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

int32_t rebased(int32_t value, size_t nodeBase, size_t indexBase)
{
    return value >= 0 ? int32_t(size_t(value) + 4 * nodeBase) : ~int32_t(size_t(~value) + indexBase);
}

class Layout
{
public:
    Layout(const Fragment& top, std::vector<Fragment>& parts, bool meshFormat, const Cancelable& cancel,
           std::vector<VNode>& nodes, std::vector<uint32_t>& indices)
        : top(top), parts(parts), meshFormat(meshFormat), cancel(cancel), nodes(nodes), indices(indices)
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
        if (top.rootPart >= 0)
        {
            appendPart(size_t(top.rootPart));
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
                value = appendPart(entry.id);
                break;
            }
            atRoot = false;
            if (entry.parent >= 0)
                nodes[size_t(entry.parent)].child[entry.side] = value;
        }
    }

private:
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

    int32_t appendPart(size_t id)
    {
        const Fragment& part = parts[id];
        const size_t nodeBase = nodes.size(), indexBase = indices.size();
        for (VNode node : part.nodes)
        {
            for (int side = 0; side < 2; ++side)
                if (!isEmpty(node, side))
                    node.child[side] = rebased(node.child[side], nodeBase, indexBase);
            nodes.push_back(node);
        }
        indices.insert(indices.end(), part.indices.begin(), part.indices.end());
        const int32_t value = rebased(part.rootValue, nodeBase, indexBase);
        parts[id] = Fragment();
        return value;
    }

    const Fragment& top;
    std::vector<Fragment>& parts;
    bool meshFormat;
    const Cancelable& cancel;
    std::vector<VNode>& nodes;
    std::vector<uint32_t>& indices;
    std::vector<Pending> stack;
};
} // namespace fragmentLayout

void layOut(const Fragment& top, std::vector<Fragment>& parts, bool rootSlotZeroFirst, bool meshFormat,
            const Cancelable& cancel, std::vector<VNode>& nodes, std::vector<uint32_t>& indices)
{
    fragmentLayout::Layout(top, parts, meshFormat, cancel, nodes, indices).run(rootSlotZeroFirst);
}
} // namespace Bvh

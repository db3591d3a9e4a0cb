#include "geometry/BvhValidator.h"

#include <algorithm>
#include <set>

#include "geometry/BvhBuilder.h"
#include "geometry/GeoPrimitive.h"
#include "geometry/PrimitiveIntersection.h"

namespace BvhValidator
{
std::string at(size_t node, int child)
{
    return "node " + std::to_string(node) + " child " + std::to_string(child) + ": ";
}

bool encloses(const Aabb& outer, const Aabb& inner)
{
    for (unsigned axis = 0; axis < 3; ++axis)
        if (inner.min[axis] < outer.min[axis] || inner.max[axis] > outer.max[axis])
            return false;
    return true;
}

bool meets(const Aabb& a, const Aabb& b)
{
    for (unsigned axis = 0; axis < 3; ++axis)
        if (a.min[axis] > b.max[axis] || b.min[axis] > a.max[axis])
            return false;
    return true;
}

// Walks the tree from node 0 and calls onLeaf(node, child, leaf position) for every leaf; checks
// node references, order and single visits. Returns the first fault.
// parents, when given, receives for every reached node the slot that named it.
template <typename OnLeaf>
std::string walkTree(const Bvh::VNode* nodes, size_t nodeCount, size_t indexCount, OnLeaf onLeaf,
                     std::vector<std::pair<int64_t, int>>* parents = nullptr)
{
    if (nodeCount == 0)
        return "no root node";
    std::vector<bool> reached(nodeCount, false);
    std::vector<size_t> pending{0};
    reached[0] = true;
    while (!pending.empty())
    {
        const size_t index = pending.back();
        pending.pop_back();
        for (int c = 0; c < 2; ++c)
        {
            const Bvh::VNode& node = nodes[index];
            if (Bvh::isUnusableBox(Bvh::childBox(node, c)))
                continue;
            const int32_t reference = node.child[c];
            if (reference >= 0)
            {
                const size_t child = size_t(reference) / 4;
                if (reference % 4 != 0 || child >= nodeCount)
                    return at(index, c) + "reference " + std::to_string(reference) + " outside the node array";
                if (child <= index)
                    return at(index, c) + "child node " + std::to_string(child) + " does not follow its parent";
                if (reached[child])
                    return at(index, c) + "node " + std::to_string(child) + " reached twice";
                reached[child] = true;
                if (parents)
                    (*parents)[child] = {int64_t(index), c};
                pending.push_back(child);
                continue;
            }
            const size_t position = size_t(~reference);
            if (position >= indexCount)
                return at(index, c) + "leaf position " + std::to_string(position) + " outside the index array";
            const std::string fault = onLeaf(index, c, position);
            if (!fault.empty())
                return fault;
        }
    }
    for (size_t i = 0; i < nodeCount; ++i)
        if (!reached[i])
            return "node " + std::to_string(i) + " is never reached";
    return "";
}

std::string checkInstanceHierarchy(const std::vector<Bvh::VNode>& nodes, const std::vector<uint32_t>& indices,
                                   const Aabb* boxes, size_t count, bool oneElementPerLeaf)
{
    std::vector<int> seen(count, 0);
    // The elements below every child, gathered from the leaves up through the parents.
    std::vector<Aabb> below(nodes.size());
    std::vector<std::pair<size_t, int>> leafChildren;
    std::vector<Aabb> leafUnions;
    std::string fault = walkTree(nodes.data(), nodes.size(), indices.size(), [&](size_t node, int c, size_t position) {
        Aabb elements;
        for (size_t i = position;; ++i)
        {
            if (i >= indices.size())
                return at(node, c) + "leaf at " + std::to_string(position) + " has no inverted last entry";
            const bool last = int32_t(indices[i]) < 0;
            const uint32_t element = last ? ~indices[i] : indices[i];
            if (element >= count)
                return at(node, c) + "element " + std::to_string(element) + " is no input";
            if (oneElementPerLeaf && !last)
                return at(node, c) + "leaf at " + std::to_string(position) + " holds more than one element";
            ++seen[element];
            Bvh::growBox(elements, boxes[element]);
            if (last)
                break;
        }
        if (!encloses(Bvh::childBox(nodes[node], c), elements))
            return at(node, c) + "box does not enclose its leaf's elements";
        leafChildren.push_back({node, c});
        leafUnions.push_back(elements);
        return std::string();
    });
    if (!fault.empty())
        return fault;
    for (size_t i = 0; i < count; ++i)
        if (seen[i] != 1)
            return "element " + std::to_string(i) + " occurs " + std::to_string(seen[i]) + " times";
    // Union of the elements below each node, children after parents, so a reverse pass suffices.
    for (size_t i = 0; i < leafChildren.size(); ++i)
        Bvh::growBox(below[leafChildren[i].first], leafUnions[i]);
    for (size_t n = nodes.size(); n-- > 0;)
        for (int c = 0; c < 2; ++c)
        {
            const int32_t reference = nodes[n].child[c];
            if (reference < 0 || Bvh::isUnusableBox(Bvh::childBox(nodes[n], c)))
                continue;
            const Aabb& inner = below[size_t(reference) / 4];
            if (!inner.isEmpty() && !encloses(Bvh::childBox(nodes[n], c), inner))
                return at(n, c) + "box does not enclose the elements below it";
            Bvh::growBox(below[n], inner);
        }
    return "";
}

// The distinct records, sorted by position, must follow one another without gap or overlap.
std::string checkTiling(const MeshArrays& mesh, const std::set<uint32_t>& referenced, size_t primitiveCount)
{
    if (referenced.size() != primitiveCount)
        return std::to_string(referenced.size()) + " primitives referenced instead of " + std::to_string(primitiveCount);
    size_t expectedStart = 0;
    std::vector<uint32_t> byPosition(referenced.begin(), referenced.end());
    std::sort(byPosition.begin(), byPosition.end(), [](uint32_t a, uint32_t b) { return (a >> 3) < (b >> 3); });
    for (size_t i = 0; i < byPosition.size(); ++i)
    {
        const uint32_t reference = byPosition[i];
        const size_t index = reference >> 3;
        const size_t start = index - primitiveRecord::prefixFloat4s(mesh.primitives, mesh.primitiveCount, reference);
        if (start != expectedStart)
            return "record of reference " + std::to_string(reference) + " starts at float4 " + std::to_string(start)
                   + " instead of " + std::to_string(expectedStart);
        const size_t next = i + 1 < byPosition.size()
                                ? (byPosition[i + 1] >> 3)
                                      - primitiveRecord::prefixFloat4s(mesh.primitives, mesh.primitiveCount, byPosition[i + 1])
                                : mesh.primitiveCount;
        const size_t length = next - index;
        const uint32_t kind = reference & 7u;
        const bool triangle = kind == STATIC_TRIANGLE || kind == MOVING_TRIANGLE;
        if (next < index || !(length == primitiveRecord::minimumFloat4s(reference) || (triangle && length == 9)))
            return "record of reference " + std::to_string(reference) + " spans " + std::to_string(next - index)
                   + " float4";
        expectedStart = next;
    }
    return "";
}

std::string checkMeshHierarchy(const MeshArrays& mesh, size_t primitiveCount, const PrimitiveBounds& bounds)
{
    std::set<uint32_t> referenced;
    std::set<size_t> leaves;
    // The child slot that names each node, to test a primitive against every box above it.
    std::vector<std::pair<int64_t, int>> parentOf(mesh.nodeCount, {-1, 0});
    const std::string fault = walkTree(mesh.nodes, mesh.nodeCount, mesh.referenceCount, [&](size_t node, int c, size_t position) {
        if (!leaves.insert(position).second)
            return at(node, c) + "leaf at " + std::to_string(position) + " reached twice";
        for (size_t i = position;; ++i)
        {
            if (i >= mesh.referenceCount)
                return at(node, c) + "leaf at " + std::to_string(position) + " does not end in 0xFFFFFFFF";
            const uint32_t reference = mesh.references[i];
            if (reference == Bvh::emptyChild)
                break;
            if (!primitiveRecord::fits(mesh.primitiveCount, mesh.primitives, reference))
                return at(node, c) + "reference " + std::to_string(reference) + " names no whole record";
            referenced.insert(reference);
            Aabb primitive;
            const uint32_t kind = reference & 7u;
            bool known = kind == STATIC_TRIANGLE || kind == MOVING_TRIANGLE;
            if (known)
                primitive = primitiveRecord::triangleBounds(mesh.primitives, reference);
            else if (bounds)
                known = bounds(reference, primitive);
            if (!known)
                continue;
            // Bounded by the node count: the walk has already refused cycles.
            int64_t above = int64_t(node);
            int side = c;
            for (size_t steps = 0; above >= 0 && steps <= mesh.nodeCount; ++steps)
            {
                if (!meets(Bvh::childBox(mesh.nodes[size_t(above)], side), primitive))
                    return at(size_t(above), side) + "box misses primitive " + std::to_string(reference);
                const auto parent = parentOf[size_t(above)];
                above = parent.first;
                side = parent.second;
            }
        }
        return std::string();
    }, &parentOf);
    if (!fault.empty())
        return fault;
    return checkTiling(mesh, referenced, primitiveCount);
}
} // namespace BvhValidator

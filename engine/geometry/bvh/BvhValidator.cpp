/*
 * Checks finished hierarchies and scene tables and reports the first fault found as text; an empty
 * string means that no check failed. One tree walk validates node references and hands every leaf
 * to a callback, which the instance check and the mesh check each supply to test entries and
 * boxes. The mesh check then tests that the primitive records fill their array and that each
 * triangle is covered by the leaves naming it. The scene check splits the combined arrays into a
 * top level and single meshes, undoes their offsets and feeds them to those same two checks. The
 * ray check runs the mesh check first, then compares traversal with testing every primitive.
 */
#include "geometry/bvh/BvhValidator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "contract/InstanceTransform.h"
#include "contract/PrimitiveIntersection.h"
#include "geometry/bvh/BvhBuilder.h"
#include "geometry/primitives/GeoPrimitive.h"

namespace BvhValidator
{
std::string at(size_t node, int child)
{
    return "node " + std::to_string(node) + " child " + std::to_string(child) + ": ";
}

// The comparison is exact and equal faces count as enclosed, so a box that rounding made smaller
// than its contents by one step is reported.
bool encloses(const Aabb& outer, const Aabb& inner)
{
    for (unsigned axis = 0; axis < 3; ++axis)
        if (inner.min[axis] < outer.min[axis] || inner.max[axis] > outer.max[axis])
            return false;
    return true;
}

// Boxes that only share a face still meet: [0, 1] and [1, 2] on an axis pass, because only a
// strict gap separates them.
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
    // Without this return, marking node 0 as reached below would write into an empty vector.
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
            // A child with an unusable box names nothing, so its reference is not even
            // range-checked.
            if (Bvh::isUnusableBox(Bvh::childBox(node, c)))
                continue;
            const int32_t reference = node.child[c];
            if (reference >= 0)
            {
                // A node reference is the node's index times 4: 12 names node 3, while 13 leaves a
                // remainder and is refused.
                const size_t child = size_t(reference) / 4;
                if (reference % 4 != 0 || child >= nodeCount)
                    return at(index, c) + "reference " + std::to_string(reference) + " outside the node array";
                // Requiring children to follow their parents rules out cycles, and it lets
                // checkInstanceHierarchy gather its unions in one reverse pass over the array.
                if (child <= index)
                    return at(index, c) + "child node " + std::to_string(child) + " does not follow its parent";
                // A second parent would overwrite the slot kept in parents and send the whole
                // subtree through onLeaf again.
                if (reached[child])
                    return at(index, c) + "node " + std::to_string(child) + " reached twice";
                // Marked when named rather than when popped, so a second reference is caught even
                // while the node still waits in pending.
                reached[child] = true;
                // Stored before the child is visited, so inside onLeaf the chain of slots from the
                // leaf's node up to the root is already complete.
                if (parents)
                    (*parents)[child] = {int64_t(index), c};
                pending.push_back(child);
                continue;
            }
            // Leaf references are inverted positions: -1 gives position 0 and -6 gives position 5.
            // Only the first entry is checked here; the callback has to bound the rest of the
            // leaf.
            const size_t position = size_t(~reference);
            if (position >= indexCount)
                return at(index, c) + "leaf position " + std::to_string(position) + " outside the index array";
            const std::string fault = onLeaf(index, c, position);
            if (!fault.empty())
                return fault;
        }
    }
    // The walk alone can't notice nodes that no slot names, so the array is also required to hold
    // no leftovers.
    for (size_t i = 0; i < nodeCount; ++i)
        if (!reached[i])
            return "node " + std::to_string(i) + " is never reached";
    return "";
}

// Walks the leaves first, counting elements and testing each leaf's box, then carries the leaf
// unions up to test the inner boxes. Boxes must enclose whole elements here, unlike in mesh
// hierarchies, because an element occurs exactly once.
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
            // Guards the read below as well as reporting the fault: a leaf without an inverted
            // entry would otherwise run off the array.
            if (i >= indices.size())
                return at(node, c) + "leaf at " + std::to_string(position) + " has no inverted last entry";
            // The inverted entry is itself an element as well as the end mark: 0xFFFFFFFB is
            // element 4 and closes the leaf.
            const bool last = int32_t(indices[i]) < 0;
            const uint32_t element = last ? ~indices[i] : indices[i];
            if (element >= count)
                return at(node, c) + "element " + std::to_string(element) + " is no input";
            if (oneElementPerLeaf && !last)
                return at(node, c) + "leaf at " + std::to_string(position) + " holds more than one element";
            // Counted only after the range check above, since element indexes seen and boxes.
            ++seen[element];
            Bvh::growBox(elements, boxes[element]);
            if (last)
                break;
        }
        if (!encloses(Bvh::childBox(nodes[node], c), elements))
            return at(node, c) + "box does not enclose its leaf's elements";
        // Kept for the pass after the walk; leafChildren and leafUnions grow together, so the same
        // index names a slot and the union of its elements.
        leafChildren.push_back({node, c});
        leafUnions.push_back(elements);
        // An explicit std::string, because all returns of a lambda without a declared return type
        // must deduce the same type and the fault returns are strings.
        return std::string();
    });
    if (!fault.empty())
        return fault;
    // One count covers both faults: 0 is an element left out, 2 or more an element in several
    // leaves or in leaves that overlap.
    for (size_t i = 0; i < count; ++i)
        if (seen[i] != 1)
            return "element " + std::to_string(i) + " occurs " + std::to_string(seen[i]) + " times";
    // Union of the elements below each node, children after parents, so a reverse pass suffices.
    for (size_t i = 0; i < leafChildren.size(); ++i)
        Bvh::growBox(below[leafChildren[i].first], leafUnions[i]);
    // The decrement sits in the condition, so the unsigned counter handles node 0 and then stops
    // instead of wrapping into another round.
    for (size_t n = nodes.size(); n-- > 0;)
        for (int c = 0; c < 2; ++c)
        {
            const int32_t reference = nodes[n].child[c];
            // Leaf children were added to below just before this pass, and a child with an
            // unusable box holds no elements.
            if (reference < 0 || Bvh::isUnusableBox(Bvh::childBox(nodes[n], c)))
                continue;
            // Already final, because the walk made sure that the child's index is greater than n.
            const Aabb& inner = below[size_t(reference) / 4];
            // A child node whose own slots are both unused has nothing below it and puts no demand
            // on the box.
            if (!inner.isEmpty() && !encloses(Bvh::childBox(nodes[n], c), inner))
                return at(n, c) + "box does not enclose the elements below it";
            Bvh::growBox(below[n], inner);
        }
    return "";
}

// The distinct records, sorted by position, must follow one another without gap or overlap.
std::string checkTiling(const MeshArrays& mesh, const std::set<uint32_t>& referenced, size_t primitiveCount)
{
    // The set holds each reference once, so a primitive that several leaves name counts as one
    // record.
    if (referenced.size() != primitiveCount)
        return std::to_string(referenced.size()) + " primitives referenced instead of " + std::to_string(primitiveCount);
    size_t expectedStart = 0;
    std::vector<uint32_t> byPosition(referenced.begin(), referenced.end());
    std::sort(byPosition.begin(), byPosition.end(), [](uint32_t a, uint32_t b) { return (a >> 3) < (b >> 3); });
    for (size_t i = 0; i < byPosition.size(); ++i)
    {
        const uint32_t reference = byPosition[i];
        // A reference holds the record's float4 index above three bits of kind: 42 is index 5 with
        // kind 2. The record may begin before that index, by the prefix subtracted on the next
        // line.
        const size_t index = reference >> 3;
        const size_t start = index - primitiveRecord::prefixFloat4s(mesh.primitives, mesh.primitiveCount, reference);
        // For the first record this demands a start at 0. For later ones both sides come from the
        // same expression, so a gap or an overlap between records shows up in the length test
        // below.
        if (start != expectedStart)
            return "record of reference " + std::to_string(reference) + " starts at float4 " + std::to_string(start)
                   + " instead of " + std::to_string(expectedStart);
        // The record ends where the next one's prefix starts, or at the end of the array for the
        // last one, which is how trailing float4s are noticed.
        const size_t next = i + 1 < byPosition.size()
                                ? (byPosition[i + 1] >> 3)
                                      - primitiveRecord::prefixFloat4s(mesh.primitives, mesh.primitiveCount, byPosition[i + 1])
                                : mesh.primitiveCount;
        // Measured from the index, without the prefix. The subtraction is unsigned and wraps when
        // next lies before index, which the condition below tests for separately.
        const size_t length = next - index;
        const uint32_t kind = reference & 7u;
        const bool triangle = kind == STATIC_TRIANGLE || kind == MOVING_TRIANGLE;
        // A triangle may have either of the two lengths triangleFloat4s gives for it; the other
        // kinds must match their minimum length exactly.
        const bool fullLength =
            triangle ? length == primitiveRecord::triangleFloat4s(mesh.primitives, reference, false) ||
                           length == primitiveRecord::triangleFloat4s(mesh.primitives, reference, true)
                     : length == primitiveRecord::minimumFloat4s(reference);
        if (next < index || !fullLength)
            return "record of reference " + std::to_string(reference) + " spans " + std::to_string(next - index)
                   + " float4";
        expectedStart = next;
    }
    return "";
}

namespace coverage
{
using Polygon = std::vector<Float3>;

// The part of a convex polygon on one side of the plane coordinate[axis] = position.
Polygon clip(const Polygon& polygon, unsigned axis, float position, bool keepBelow)
{
    // Goes round the edges, keeping vertices on the wanted side and adding a point where an edge
    // changes sides. With position 1, keepBelow and an edge from 0 to 4, da is 1, db is -3, t is
    // 0.25 and the crossing lies at 1. An empty polygon stays empty.
    Polygon out;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Float3& a = polygon[i];
        const Float3& b = polygon[(i + 1) % n];
        const float da = keepBelow ? position - a[axis] : a[axis] - position;
        const float db = keepBelow ? position - b[axis] : b[axis] - position;
        if (da >= 0.0f)
            out.push_back(a);
        // Exactly one of the two distances is negative here, so da - db can't be zero in the
        // division.
        if ((da < 0.0f) != (db < 0.0f))
        {
            const float t = da / (da - db);
            Float3 crossing{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
            // Set outright, because the interpolated value may be rounded off the plane; the
            // pieces on both sides then share exactly the same coordinate.
            crossing[axis] = position;
            out.push_back(crossing);
        }
    }
    return out;
}

// A piece thinner than the tolerance on average (an edge or corner the clip grazed, or a sliver
// of rounding) is no part of the primitive that a ray could miss.
bool isNegligible(const Polygon& polygon, float tolerance)
{
    // Clipping can leave a point or an edge, which has no area for a ray to hit.
    if (polygon.size() < 3)
        return true;
    // The cross products of successive vertices sum to twice the area vector of a flat polygon,
    // wherever the origin lies. Repeated vertices, which clip can produce on the plane, add
    // nothing to it.
    Float3 twiceArea{0, 0, 0};
    Aabb box;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const Float3& a = polygon[i];
        const Float3& b = polygon[(i + 1) % polygon.size()];
        twiceArea = {twiceArea.x + a.y * b.z - a.z * b.y, twiceArea.y + a.z * b.x - a.x * b.z,
                     twiceArea.z + a.x * b.y - a.y * b.x};
        box.grow(a);
    }
    const float area = 0.5f * std::sqrt(twiceArea.x * twiceArea.x + twiceArea.y * twiceArea.y + twiceArea.z * twiceArea.z);
    const float longest = std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
    // Compares the mean width with the tolerance without dividing by longest, which may be zero.
    // With tolerance 0.01, a strip 10 long and 0.005 wide has area 0.05, below 0.1, and is
    // dropped.
    return area <= tolerance * longest;
}

// The pieces of the polygon outside the box, each convex.
void subtract(const Polygon& polygon, const Aabb& box, float tolerance, std::vector<Polygon>& out)
{
    // Peels off what lies below and above the box on one axis at a time. What is left after the
    // third axis lies inside the box and is discarded, so out receives only the outside pieces.
    Polygon rest = polygon;
    for (unsigned axis = 0; axis < 3 && !rest.empty(); ++axis)
    {
        Polygon below = clip(rest, axis, box.min[axis], true);
        Polygon above = clip(rest, axis, box.max[axis], false);
        if (!isNegligible(below, tolerance))
            out.push_back(std::move(below));
        if (!isNegligible(above, tolerance))
            out.push_back(std::move(above));
        // Narrowing rest to the slab before the next axis keeps the pieces from overlapping, so no
        // part of the polygon is put out twice.
        rest = clip(clip(rest, axis, box.min[axis], false), axis, box.max[axis], true);
    }
}

// Some point of the triangle that no region holds, or false when the regions cover it.
bool uncoveredPoint(const primitiveRecord::Triangle& triangle, const std::vector<Aabb>& regions, float tolerance,
                    Float3& point)
{
    // Starts with the whole triangle and takes each region away from whatever the earlier ones
    // left, so several leaves can cover it jointly although none does alone.
    std::vector<Polygon> pieces{
        {triangle.a,
         {triangle.a.x + triangle.edge1.x, triangle.a.y + triangle.edge1.y, triangle.a.z + triangle.edge1.z},
         {triangle.a.x + triangle.edge2.x, triangle.a.y + triangle.edge2.y, triangle.a.z + triangle.edge2.z}}};
    for (const Aabb& region : regions)
    {
        Aabb widened = region;
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            // Widening the region keeps hairline gaps between neighbouring leaves, caused by
            // rounding, from counting as uncovered.
            widened.min[axis] -= tolerance;
            widened.max[axis] += tolerance;
        }
        std::vector<Polygon> outside;
        for (const Polygon& piece : pieces)
            subtract(piece, widened, tolerance, outside);
        pieces.swap(outside);
        if (pieces.empty())
            return false;
    }
    if (pieces.empty())
        return false;
    // Any remaining piece will do for the message. The mean of its vertices lies inside it because
    // the pieces are convex.
    const Polygon& piece = pieces.front();
    point = {0, 0, 0};
    for (const Float3& p : piece)
        point = {point.x + p.x / float(piece.size()), point.y + p.y / float(piece.size()),
                 point.z + p.z / float(piece.size())};
    return true;
}

// The region of space through which a ray reaches a leaf: the boxes on its path, intersected.
Aabb leafRegion(const MeshArrays& mesh, const std::vector<std::pair<int64_t, int>>& parentOf, size_t node, int side)
{
    // A ray gets to a leaf only through all the boxes above it, so a leaf box reaching outside an
    // ancestor's box covers nothing there.
    Aabb region = Bvh::childBox(mesh.nodes[node], side);
    int64_t above = parentOf[node].first;
    side = parentOf[node].second;
    // The entry for the root holds -1 and ends the climb; the step limit bounds it by the node
    // count whatever parentOf holds.
    for (size_t steps = 0; above >= 0 && steps <= mesh.nodeCount; ++steps)
    {
        region = intersect(region, Bvh::childBox(mesh.nodes[size_t(above)], side));
        const auto parent = parentOf[size_t(above)];
        above = parent.first;
        side = parent.second;
    }
    return region;
}

// Relative to the size and place of the whole hierarchy: what rounding of the builders' clips,
// and the traversal's own widening of the boxes, leave unexplained.
float toleranceOf(const MeshArrays& mesh)
{
    // Takes the largest absolute coordinate or extent of the root's boxes. A box from -200 to 200
    // has extent 400 and gives a tolerance of 0.004. It reads node 0, so the walk must have
    // refused an empty array before.
    float scale = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        const Aabb box = Bvh::childBox(mesh.nodes[0], c);
        if (Bvh::isUnusableBox(box))
            continue;
        for (unsigned axis = 0; axis < 3; ++axis)
            scale = std::max({scale, std::fabs(box.min[axis]), std::fabs(box.max[axis]), box.max[axis] - box.min[axis]});
    }
    return 1e-5f * scale;
}

std::string pointText(const Float3& p)
{
    return "(" + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + ")";
}

// Every point of every triangle lies in the region of one of the leaves that reference it; a
// moving triangle is checked at five times from shutter open to close.
std::string checkCoverage(const MeshArrays& mesh, const std::map<uint32_t, std::vector<Aabb>>& regions)
{
    // The map holds triangles only, each with one region for every leaf entry that names it; other
    // kinds never get an entry in checkMeshHierarchy.
    const float tolerance = toleranceOf(mesh);
    for (const auto& [reference, leaves] : regions)
        for (float time : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        {
            Float3 point;
            if (uncoveredPoint(primitiveRecord::triangleAt(mesh.primitives, reference, time), leaves, tolerance, point))
                return "primitive " + std::to_string(reference) + " near " + pointText(point)
                       + " lies outside the boxes of every leaf that references it";
            // Time makes no difference to a static triangle, so its first pass is enough.
            if ((reference & 7u) != MOVING_TRIANGLE)
                break;
        }
    return "";
}
} // namespace coverage

// The order matters: the walk proves that references can be read, and the tiling and coverage
// checks then read records through them. A primitive may sit in several leaves, so during the walk
// each box above it only has to meet it; the coverage check decides whether the leaves together
// lose any of it. primitiveCount is the number of distinct records expected.
std::string checkMeshHierarchy(const MeshArrays& mesh, size_t primitiveCount, const PrimitiveBounds& bounds)
{
    std::set<uint32_t> referenced;
    std::map<uint32_t, std::vector<Aabb>> regions;
    std::set<size_t> leaves;
    // The child slot that names each node, to test a primitive against every box above it.
    std::vector<std::pair<int64_t, int>> parentOf(mesh.nodeCount, {-1, 0});
    std::string fault = walkTree(mesh.nodes, mesh.nodeCount, mesh.referenceCount, [&](size_t node, int c, size_t position) {
        // Repeated primitives are legal here, so counting them couldn't reveal two slots sharing
        // one leaf; the start positions do.
        if (!leaves.insert(position).second)
            return at(node, c) + "leaf at " + std::to_string(position) + " reached twice";
        for (size_t i = position;; ++i)
        {
            // Protects the read below when the end mark is absent.
            if (i >= mesh.referenceCount)
                return at(node, c) + "leaf at " + std::to_string(position) + " does not end in 0xFFFFFFFF";
            const uint32_t reference = mesh.references[i];
            if (reference == Bvh::emptyChild)
                break;
            // Must come before triangleBounds and triangleAt, which read the record the reference
            // names.
            if (!primitiveRecord::fits(mesh.primitiveCount, mesh.primitives, reference))
                return at(node, c) + "reference " + std::to_string(reference) + " names no whole record";
            referenced.insert(reference);
            Aabb primitive;
            const uint32_t kind = reference & 7u;
            bool known = kind == STATIC_TRIANGLE || kind == MOVING_TRIANGLE;
            if (known)
            {
                primitive = primitiveRecord::triangleBounds(mesh.primitives, reference);
                // The walk fills parentOf before it visits a node, so the path up to the root can
                // already be followed here.
                regions[reference].push_back(coverage::leafRegion(mesh, parentOf, node, c));
            }
            else if (bounds)
                known = bounds(reference, primitive);
            // Without bounds for its kind a primitive skips the box test, but it is already in
            // referenced and still counts in the tiling.
            if (!known)
                continue;
            // Bounded by the node count: the walk has already refused cycles.
            int64_t above = int64_t(node);
            int side = c;
            for (size_t steps = 0; above >= 0 && steps <= mesh.nodeCount; ++steps)
            {
                // above and side move together: side is always the slot of node above through
                // which the path to this leaf runs.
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
    fault = checkTiling(mesh, referenced, primitiveCount);
    if (!fault.empty())
        return fault;
    return coverage::checkCoverage(mesh, regions);
}
// Fires seeded random rays and demands that the traversal find the same closest hit as a loop over
// all primitives. The hierarchy is checked first, so the traversal runs only on arrays whose
// references are in range.
std::string checkMeshRays(const MeshArrays& mesh, size_t primitiveCount, size_t rayCount,
                          const PrimitiveBounds& bounds, uint32_t seed)
{
    const std::string fault = checkMeshHierarchy(mesh, primitiveCount, bounds);
    if (!fault.empty())
        return fault;
    // A set, so a primitive named by several leaves is tested once per ray; the leaf end mark is
    // not a primitive and is taken out.
    std::set<uint32_t> distinct(mesh.references, mesh.references + mesh.referenceCount);
    distinct.erase(Bvh::emptyChild);
    const std::vector<uint32_t> references(distinct.begin(), distinct.end());
    // Nothing to aim at, and the modulo further down would divide by zero.
    if (references.empty())
        return "";
    Aabb all;
    for (int c = 0; c < 2; ++c)
        if (!Bvh::isUnusableBox(Bvh::childBox(mesh.nodes[0], c)))
            Bvh::growBox(all, Bvh::childBox(mesh.nodes[0], c));
    // Twice the longest side exceeds the box's diagonal, at most about 1.73 times that side, so a
    // ray aimed at a point in the box starts outside it. The small floor keeps the distance above
    // zero for a box shrunk to a point.
    const float reach = 2.0f * std::max({all.max.x - all.min.x, all.max.y - all.min.y, all.max.z - all.min.z, 1e-6f});
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    const ReferenceTraversal traversal(mesh);
    for (size_t i = 0; i < rayCount; ++i)
    {
        // Aimed at a random primitive, so that many rays hit: a point of a triangle, a point of
        // another primitive's box, or a point of the whole box when that is not known.
        TraversalRay ray;
        ray.time = unit(random);
        const uint32_t aim = references[size_t(random() % references.size())];
        // The fallback target is drawn for every ray, even when one of the branches below replaces
        // it.
        Float3 target{all.min.x + unit(random) * (all.max.x - all.min.x), all.min.y + unit(random) * (all.max.y - all.min.y),
                      all.min.z + unit(random) * (all.max.z - all.min.z)};
        Aabb box;
        if ((aim & 7u) != STATIC_TRIANGLE && (aim & 7u) != MOVING_TRIANGLE)
        {
            if (bounds && bounds(aim, box))
                target = {box.min.x + unit(random) * (box.max.x - box.min.x), box.min.y + unit(random) * (box.max.y - box.min.y),
                          box.min.z + unit(random) * (box.max.z - box.min.z)};
        }
        else
        {
            const primitiveRecord::Triangle triangle = primitiveRecord::triangleAt(mesh.primitives, aim, ray.time);
            float u = unit(random), v = unit(random);
            // Folds the other half of the unit square back into the triangle: u = 0.8, v = 0.7
            // becomes 0.2 and 0.3. This keeps the points evenly spread, without drawing again.
            if (u + v > 1.0f)
                u = 1.0f - u, v = 1.0f - v;
            target = {triangle.a.x + u * triangle.edge1.x + v * triangle.edge2.x,
                      triangle.a.y + u * triangle.edge1.y + v * triangle.edge2.y,
                      triangle.a.z + u * triangle.edge1.z + v * triangle.edge2.z};
        }
        // Three independent normal values give a direction with no preferred axis, which three
        // uniform ones would not.
        Float3 direction{normal(random), normal(random), normal(random)};
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        // Written as a negation so that NaN is skipped too. A skipped ray is not replaced.
        if (!(length > 0.0f))
            continue;
        ray.direction = {direction.x / length, direction.y / length, direction.z / length};
        ray.origin = {target.x - reach * ray.direction.x, target.y - reach * ray.direction.y,
                      target.z - reach * ray.direction.z};

        TraversalHit expected;
        for (uint32_t reference : references)
        {
            float t;
            // Each primitive is tested over the ray's full length, and improves alone decides
            // between hits, so the outcome doesn't hang on shortening the ray along the way.
            if (primitiveRecord::intersect(mesh.primitives, reference, ray, ray.tMax, t) && expected.improves(t, reference))
            {
                expected.t = t;
                expected.primitive = reference;
            }
        }
        const TraversalHit found = traversal.closestHit(ray);
        // Distances must be equal to the last bit, and they are compared only when something is
        // hit.
        if (found.primitive != expected.primitive || (expected.isHit() && found.t != expected.t))
            return "ray " + std::to_string(i) + ": the hierarchy hits " + std::to_string(found.primitive) + " at "
                   + std::to_string(found.t) + ", every primitive tested hits " + std::to_string(expected.primitive)
                   + " at " + std::to_string(expected.t);
    }
    return "";
}
} // namespace BvhValidator

namespace BvhValidator
{
namespace sceneCheck
{
// An absent array becomes an empty one, so the checks need just one test for both.
template <typename T>
std::vector<T> elementsOf(const VersionedRef<RefVector<T>>& ref)
{
    return ref.ref ? std::vector<T>(ref.ref->begin(), ref.ref->end()) : std::vector<T>();
}

struct MeshRange
{
    // The offsets as stored, kept so that unrebased can undo them and the UV offset can be
    // compared with the instance records.
    GraphOffsetT offset;
    // Ranges in the combined arrays.
    size_t nodeBegin = 0, nodeEnd = 0, refBegin = 0, refEnd = 0, primitiveBegin = 0, primitiveEnd = 0;
};

// Which mesh a rebased child reference lies in, or -1.
int meshOf(const std::vector<MeshRange>& meshes, int32_t child)
{
    for (size_t m = 0; m < meshes.size(); ++m)
    {
        const MeshRange& mesh = meshes[m];
        // An empty reference range still claims its first position, so a leaf naming it finds its
        // mesh: with refBegin and refEnd both 10, child -11 (position 10) matches. Where ranges
        // share a position, the first mesh wins.
        if (child >= 0 ? size_t(child) / 4 >= mesh.nodeBegin && size_t(child) / 4 < mesh.nodeEnd
                       : size_t(~child) >= mesh.refBegin && size_t(~child) < std::max(mesh.refEnd, mesh.refBegin + 1))
            return int(m);
    }
    return -1;
}

int32_t unrebased(int32_t child, const GraphOffsetT& offset)
{
    // Undoes the shift in unsigned arithmetic, where wrapping is defined. With nodeOffset 8, child
    // 44 becomes 12, local node 3. Inverted positions move the other way: position 5 shifted by
    // 100 is stored as -106, and adding 100 gives -6, which is position 5 again.
    if (child >= 0)
        return int32_t(uint32_t(child) - 4 * offset.nodeOffset);
    return int32_t(uint32_t(child) + offset.primitiveRefOffset);
}

// Absolute up to magnitude 1 and relative above it: 1000 and 1000.5 pass, 0 and 0.5 do not.
bool nearly(float a, float b) { return std::fabs(a - b) <= 1e-3f * std::max(1.0f, std::max(std::fabs(a), std::fabs(b))); }

std::string checkRecords(const std::vector<Float4>& transforms, std::vector<size_t>& starts,
                         std::vector<std::vector<instanceTransform::Matrix>>& matrices)
{
    using namespace instanceTransform;
    // Records lie end to end without a table of starts, so each one's sample count gives the place
    // of the next. starts and matrices grow together, and an index into them is what the callers
    // use as the instance number.
    size_t offset = 0;
    while (offset < transforms.size())
    {
        std::vector<Matrix> samples;
        if (!readMatrices(transforms.data(), transforms.size(), offset, samples))
            return "transform record at " + std::to_string(offset) + " runs past the array";
        for (size_t s = 0; s < samples.size(); ++s)
        {
            const Sample stored = readSample(transforms.data() + offset, s);
            const Sample expected = sampleOf(samples[s]);
            // The translation has to match exactly, while the inverse below is allowed some
            // rounding.
            for (unsigned axis = 0; axis < 3; ++axis)
                if (stored.minusTranslation[axis] != expected.minusTranslation[axis])
                    return "transform record at " + std::to_string(offset) + ": -t does not fit the matrix";
            for (int i = 0; i < 9; ++i)
                if (!nearly(stored.inverse[i], expected.inverse[i]))
                    return "transform record at " + std::to_string(offset) + ": inverse does not fit the matrix";
        }
        starts.push_back(offset);
        matrices.push_back(samples);
        offset += recordFloat4s(samples.size());
    }
    return "";
}

std::string checkMeshRanges(const GeometryData& scene, size_t instanceCount, std::vector<MeshRange>& meshes)
{
    const std::vector<GraphOffsetT> offsets = elementsOf(scene.meshOffsets);
    const size_t nodeCount = scene.bvhNodes.ref ? scene.bvhNodes.ref->size() : 0;
    const size_t refCount = scene.primitiveRefs.ref ? scene.primitiveRefs.ref->size() : 0;
    const size_t primitiveCount = scene.primitiveData.ref ? scene.primitiveData.ref->size() : 0;
    if (offsets.empty())
        return "no mesh offsets";
    for (size_t m = 0; m < offsets.size(); ++m)
    {
        MeshRange range;
        range.offset = offsets[m];
        const bool last = m + 1 == offsets.size();
        // A mesh's node 0 is not in its own range: it is stored once per instance as an instance
        // root. With nodeOffset 8, the range starts at 9 with the mesh's local node 1.
        range.nodeBegin = size_t(offsets[m].nodeOffset) + 1;
        range.nodeEnd = last ? nodeCount : size_t(offsets[m + 1].nodeOffset) + 1;
        range.refBegin = offsets[m].primitiveRefOffset;
        range.refEnd = last ? refCount : offsets[m + 1].primitiveRefOffset;
        range.primitiveBegin = offsets[m].primitiveDataOffset;
        range.primitiveEnd = last ? primitiveCount : offsets[m + 1].primitiveDataOffset;
        // Strictly increasing, so a repeated geometry id is refused as well.
        if (m > 0 && offsets[m].geometryId <= offsets[m - 1].geometryId)
            return "mesh offsets not ordered by geometry id";
        // These bounds are what allows checkSceneGeometry to slice the combined arrays with
        // iterators without further tests.
        if (range.nodeEnd < range.nodeBegin || range.refEnd < range.refBegin || range.primitiveEnd < range.primitiveBegin
            || range.nodeEnd > nodeCount || range.refEnd > refCount || range.primitiveEnd > primitiveCount)
            return "mesh " + std::to_string(m) + ": offsets out of order or past the arrays";
        meshes.push_back(range);
    }
    // The instance roots sit directly before the first mesh's nodes. At least one more node must
    // come before them, and the subtraction that gives top would otherwise yield zero or wrap.
    if (meshes.front().nodeBegin <= instanceCount)
        return "no room for the top level before the instance roots";
    return "";
}
} // namespace sceneCheck

// Takes the scene apart in the order its data depends on: transform records, mesh ranges, instance
// roots, top level, then each mesh. Each stage uses indices the previous ones have proved to be in
// range.
std::string checkSceneGeometry(const GeometryData& scene)
{
    using namespace sceneCheck;
    const std::vector<Bvh::VNode> nodes = elementsOf(scene.bvhNodes);
    const std::vector<uint32_t> references = elementsOf(scene.primitiveRefs);
    const std::vector<Float4> primitives = elementsOf(scene.primitiveData);
    if (scene.instanceCount == 0)
        return nodes.size() == 1 && references.empty() && primitives.empty() ? "" : "an empty scene is one default node";
    // Without transforms the arrays are one plain mesh hierarchy with nothing to rebase, and the
    // scene's own counters give the number of records expected.
    if (!scene.instanceTransforms.ref)
    {
        const MeshArrays mesh{nodes.data(), nodes.size(), references.data(), references.size(), primitives.data(),
                              primitives.size(), nullptr, 0, {}};
        return checkMeshHierarchy(mesh, size_t(scene.triangleCount) + scene.displacedTriangleCount
                                            + scene.hairSegmentCount);
    }

    std::vector<size_t> starts;
    std::vector<std::vector<instanceTransform::Matrix>> matrices;
    std::string fault = checkRecords(elementsOf(scene.instanceTransforms), starts, matrices);
    if (!fault.empty())
        return fault;
    const size_t instanceCount = starts.size();
    if (instanceCount != scene.instanceCount)
        return "instance count " + std::to_string(scene.instanceCount) + " but " + std::to_string(instanceCount)
               + " transform records";
    std::vector<MeshRange> meshes;
    fault = checkMeshRanges(scene, instanceCount, meshes);
    if (!fault.empty())
        return fault;
    // Number of top-level nodes. With 2 instances and the first mesh node at 5, nodes 0 to 2 are
    // the top level and 3 and 4 the instance roots.
    const size_t top = meshes.front().nodeBegin - instanceCount;

    // Instance roots: which record and which mesh each names; the mesh's node 0, rebased back.
    std::vector<int> instanceOfRoot(instanceCount, -1), meshOfInstance(instanceCount, -1);
    std::vector<Aabb> instanceBoxes(instanceCount);
    std::vector<const Bvh::VNode*> meshRoot(meshes.size(), nullptr);
    for (size_t a = 0; a < instanceCount; ++a)
    {
        const Bvh::VNode& root = nodes[top + a];
        const std::string here = "instance root " + std::to_string(top + a) + ": ";
        // The slot is the record's start in the transform array, not an instance number, so it is
        // looked up among the starts. Roots may come in another order than the records.
        const auto record = std::find(starts.begin(), starts.end(), size_t(uint32_t(root.instanceSlot)));
        if (root.instanceSlot < 0 || record == starts.end())
            return here + "slot " + std::to_string(root.instanceSlot) + " is no transform record";
        const size_t instance = size_t(record - starts.begin());
        // With as many roots as records, refusing repeats makes the pairing one to one.
        if (meshOfInstance[instance] >= 0)
            return here + "transform record named twice";
        if (root.instanceFlag != (matrices[instance].size() > 1 ? 1 : 0))
            return here + "instance flag does not fit the sample count";
        int mesh = -1;
        Aabb meshBox;
        for (int c = 0; c < 2; ++c)
        {
            if (Bvh::isUnusableBox(Bvh::childBox(root, c)))
                continue;
            const int childMesh = meshOf(meshes, root.child[c]);
            // Both children must lead into the same mesh, since one offset set has to undo them
            // both.
            if (childMesh < 0 || (mesh >= 0 && childMesh != mesh))
                return here + "child " + std::to_string(c) + " outside its mesh";
            mesh = childMesh;
            Bvh::growBox(meshBox, Bvh::childBox(root, c));
        }
        if (mesh < 0)
            return here + "no child";
        // Only the bytes before instanceSlot are compared, because the instance words differ by
        // design. Equal bytes mean that any one of the roots can serve as the mesh's node 0 later.
        if (meshRoot[size_t(mesh)] && std::memcmp(meshRoot[size_t(mesh)], &root, offsetof(Bvh::VNode, instanceSlot)) != 0)
            return here + "differs from another root of the same mesh";
        meshRoot[size_t(mesh)] = &root;
        meshOfInstance[instance] = mesh;
        const instanceTransform::Header header =
            instanceTransform::readHeader(scene.instanceTransforms.ref->data() + starts[instance]);
        if (header.uvOffset != meshes[size_t(mesh)].offset.uvOffset)
            return here + "UV offset is not its mesh's";
        if (header.materialBase < 0 || header.objectLayerBase < 0
            || (scene.materialCount > 0 && header.materialBase >= scene.materialCount))
            return here + "material base " + std::to_string(header.materialBase) + " or object-layer base "
                   + std::to_string(header.objectLayerBase) + " outside the scene's slots";
        instanceOfRoot[a] = int(instance);
        // The three bits of corner choose max or min per axis: corner 5 takes max x, min y, max z.
        // Growing over all samples gives a box that holds the mesh box at every sampled transform.
        for (const instanceTransform::Matrix& m : matrices[instance])
            for (int corner = 0; corner < 8; ++corner)
                instanceBoxes[instance].grow(instanceTransform::transformPoint(
                    m, {corner & 1 ? meshBox.max.x : meshBox.min.x, corner & 2 ? meshBox.max.y : meshBox.min.y,
                        corner & 4 ? meshBox.max.z : meshBox.min.z}));
    }

    // The top level in the builder's own form: leaves name positions of an index array.
    std::vector<Bvh::VNode> topNodes(nodes.begin(), nodes.begin() + long(top));
    for (size_t i = 0; i < top; ++i)
        for (int c = 0; c < 2; ++c)
        {
            Bvh::VNode& node = topNodes[i];
            // Top-level nodes must hold the neutral values, since these words mean something only
            // in an instance root.
            if (node.instanceSlot != -1 || node.instanceFlag != 0)
                return "top-level node " + std::to_string(i) + " carries instance words";
            if (Bvh::isUnusableBox(Bvh::childBox(node, c)))
                continue;
            const int32_t child = node.child[c];
            // In the combined form a top-level leaf is a node reference to an instance root, so no
            // inverted reference may occur here.
            if (child < 0)
                return at(i, c) + "top-level child is not rebased";
            if (size_t(child) / 4 >= top)
            {
                if (size_t(child) / 4 >= top + instanceCount)
                    return at(i, c) + "top-level child past the instance roots";
                // With top 3, child 16 names node 4, which is root 1 and becomes leaf position 1,
                // stored as -2.
                node.child[c] = ~int32_t(size_t(child) / 4 - top);
            }
        }
    std::vector<uint32_t> indices(instanceCount);
    // Each entry is inverted and thereby closes its own one-element leaf: instance 2 is written as
    // 0xFFFFFFFD.
    for (size_t a = 0; a < instanceCount; ++a)
        indices[a] = ~uint32_t(instanceOfRoot[a]);
    fault = checkInstanceHierarchy(topNodes, indices, instanceBoxes.data(), instanceCount, true);
    if (!fault.empty())
        return "top level: " + fault;

    // Every mesh, rebased back, is a sound mesh hierarchy of its own.
    for (size_t m = 0; m < meshes.size(); ++m)
    {
        const MeshRange& range = meshes[m];
        // The root copied below exists only if some instance names the mesh.
        if (!meshRoot[m])
            return "mesh " + std::to_string(m) + " has no instance";
        // Puts the shared root back at index 0, so the nodes after it regain the local indices
        // their references expect.
        std::vector<Bvh::VNode> meshNodes{*meshRoot[m]};
        meshNodes.insert(meshNodes.end(), nodes.begin() + long(range.nodeBegin), nodes.begin() + long(range.nodeEnd));
        meshNodes[0].instanceSlot = -1;
        meshNodes[0].instanceFlag = 0;
        // Unused children are shifted too, which does no harm because the walk skips them by their
        // box.
        for (Bvh::VNode& node : meshNodes)
            for (int32_t& child : node.child)
                child = unrebased(child, range.offset);
        std::vector<uint32_t> meshReferences;
        // The float4 index sits above three kind bits, so the offset is taken off times 8: with
        // offset 10, 123 (index 15, kind 3) becomes 43 (index 5, kind 3). End marks stay as they
        // are.
        for (size_t r = range.refBegin; r < range.refEnd; ++r)
            meshReferences.push_back(references[r] == Bvh::emptyChild
                                         ? references[r]
                                         : references[r] - 8 * range.offset.primitiveDataOffset);
        const MeshArrays mesh{meshNodes.data(), meshNodes.size(), meshReferences.data(), meshReferences.size(),
                              primitives.data() + range.primitiveBegin, range.primitiveEnd - range.primitiveBegin, nullptr, 0, {}};
        // The records must tile the mesh's slice; their number is what the references name.
        std::set<uint32_t> distinct(meshReferences.begin(), meshReferences.end());
        distinct.erase(Bvh::emptyChild);
        // No bounds are passed, so primitives other than triangles get the record checks but no
        // box test.
        fault = checkMeshHierarchy(mesh, distinct.size());
        if (!fault.empty())
            return "mesh " + std::to_string(m) + ": " + fault;
    }
    return "";
}

// The cdf array holds n instance values, then m + 1 start words, then the data those words point
// into. With n = 3 and m = 2, the starts are entries 3 to 5 and the data begins at 6.
std::string checkEmitterTables(const EmitterData& emitters, const GeometryData& scene)
{
    using namespace sceneCheck;
    const std::vector<float> cdf = elementsOf(emitters.cdf);
    const std::vector<Float2> records = elementsOf(emitters.emitters);
    const size_t n = size_t(std::max(emitters.emitterCount, 0)), m = size_t(std::max(emitters.emitterMeshCount, 0));
    if (cdf.size() < n + m + 1)
        return "the distribution is shorter than its start table";
    // Integers are stored in float slots; copying the bytes reads them without converting the
    // value or breaking the aliasing rules.
    auto word = [](float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    };
    if (word(cdf[n + m]) != cdf.size())
        return "the start table does not end with the array's length";
    // Entry k + 1 exists even for the last mesh, since the table has one extra end word. Equal
    // neighbours pass and mean a mesh without entries.
    for (size_t k = 0; k < m; ++k)
        if (word(cdf[n + k]) < n + m + 1 || word(cdf[n + k]) > word(cdf[n + k + 1]))
            return "mesh start " + std::to_string(k) + " out of order";
    // The range test is negated so that NaN fails it; equal neighbours are allowed.
    for (size_t i = 0; i < n; ++i)
        if (!(cdf[i] >= 0.0f && cdf[i] <= 1.0f) || (i > 0 && cdf[i] < cdf[i - 1]))
            return "instance distribution entry " + std::to_string(i) + " out of order";
    if (records.size() < n)
        return "fewer instance records than instances";
    std::vector<size_t> starts;
    std::vector<std::vector<instanceTransform::Matrix>> matrices;
    const std::string fault = checkRecords(elementsOf(scene.instanceTransforms), starts, matrices);
    if (!fault.empty())
        return fault;
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t slot = word(records[i].y);
        // A record with both words zero is accepted as naming nothing.
        if (slot == 0 && word(records[i].x) == 0)
            continue;
        if (std::find(starts.begin(), starts.end(), size_t(word(records[i].x))) == starts.end())
            return "instance record " + std::to_string(i) + " names no transform record";
        // y must index a start word but not the closing one: with n = 3 and m = 2, only 3 and 4
        // pass.
        if (slot < n || slot >= n + m)
            return "instance record " + std::to_string(i) + " names no mesh start";
    }
    return "";
}
} // namespace BvhValidator

// The wide layout's walk against the reference walk where the two could part: hits at the same
// distance (shared edges, coincident instances, coplanar meshes), a child box that pokes out of
// its parent's (the layout must not skip the parent's test), and arrays rewritten in place after
// a layout was made from them (the driver's layouts must not answer from what they held before).
#include "cuda/standin/kernels/WideTraversal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "geometry/bvh/BvhBuilder.h"
#include "geometry/primitives/CompiledTriangle.h"
#include "geometry/primitives/PrimitiveTestSupport.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "cuda/standin/HierarchyLayouts.h"
#include "cuda/standin/kernels/KernelTestSupport.h"

namespace wideTraversalTest {

using namespace sceneTest;

TraversalRay wideRay(Float3 origin, Float3 direction)
{
    TraversalRay ray;
    ray.origin = origin;
    ray.direction = direction;
    return ray;
}

bool sameHit(const TraversalHit& a, const TraversalHit& b)
{
    return a.primitive == b.primitive && a.instance == b.instance && std::memcmp(&a.t, &b.t, sizeof a.t) == 0;
}

// Every ray's closest hit (primitive, instance, distance to the bit) and any-hit answer as the
// reference walk gives them, walked through the layout (one made of the arrays now when none is
// given) with the widest tests this processor runs, with AVX's without fused steps and with
// SSE's; the number of rays that differ, with the first few reported.
int wideDisagreements(const ReferenceTraversal::Arrays& arrays, const std::vector<TraversalRay>& rays,
                      const cudaStandIn::WideBvh* layout = nullptr)
{
    using Lanes = cudaStandIn::WideTraversal::Lanes;
    const ReferenceTraversal reference(arrays);
    const cudaStandIn::WideBvh own(arrays);
    int differing = 0;
    for (const Lanes lanes : {Lanes::Fastest, Lanes::Avx, Lanes::Sse})
    {
        const cudaStandIn::WideTraversal walk(arrays, layout == nullptr ? &own : layout, lanes);
        EXPECT_TRUE(walk.walksLayout());
        for (const TraversalRay& ray : rays)
        {
            const TraversalHit expected = reference.closestHit(ray), found = walk.closestHit(ray);
            if ((!sameHit(found, expected) || walk.anyHit(ray) != reference.anyHit(ray)) && ++differing <= 3)
                ADD_FAILURE() << (lanes == Lanes::Sse ? "SSE lanes: " : lanes == Lanes::Avx ? "AVX lanes: " : "") << "ray from (" << ray.origin.x << ", "
                              << ray.origin.y << ", " << ray.origin.z << ") along (" << ray.direction.x << ", "
                              << ray.direction.y << ", " << ray.direction.z << "): primitive " << found.primitive
                              << " instance " << found.instance << " at " << found.t
                              << " where the reference has " << expected.primitive << " instance "
                              << expected.instance << " at " << expected.t;
        }
    }
    return differing;
}

// Rays straight down through a grid's corners, edge midpoints and cell centres in [0, w] × [0, h]:
// a corner or an edge is shared by several triangles, all met at the same distance.
std::vector<TraversalRay> raysThroughGrid(int w, int h)
{
    std::vector<TraversalRay> rays;
    for (int y = 0; y <= 2 * h; ++y)
        for (int x = 0; x <= 2 * w; ++x)
        {
            rays.push_back(wideRay({0.5f * float(x), 0.5f * float(y), 5.0f}, {0, 0, -1}));
            rays.push_back(wideRay({0.5f * float(x) - 2.0f, 0.5f * float(y) + 1.0f, 4.0f}, {0.4f, -0.2f, -0.8f}));
        }
    return rays;
}

// A compiled scene's arrays copied into buffers of this test's own, which it may rewrite.
// A mesh of the given corners compiled as a scene, with the arrays the walks read.
struct CompiledMesh
{
    const RefPtr<MeshSceneGraphNode> mesh;
    const kernelTest::CompiledScene compiled;
    const ReferenceTraversal::Arrays arrays;

    CompiledMesh(const std::vector<Vec3f>& vertices, const std::vector<int>& indices)
        : mesh(meshNode(MeshAttributes(vertices, indices))), compiled(mesh.get()), arrays(sceneArrays(compiled.data))
    {
    }
};

struct OwnArrays
{
    std::vector<Bvh::VNode> nodes;
    std::vector<uint32_t> references;
    std::vector<Float4> primitives;
    std::vector<Float4> instances;

    explicit OwnArrays(const ReferenceTraversal::Arrays& from)
        : nodes(from.nodes, from.nodes + from.nodeCount),
          references(from.references, from.references + from.referenceCount),
          primitives(from.primitives, from.primitives + from.primitiveCount),
          instances(from.instanceTransforms, from.instanceTransforms + from.instanceTransformCount)
    {
    }
    ReferenceTraversal::Arrays arrays() const
    {
        return {nodes.data(),      nodes.size(),      references.data(), references.size(),
                primitives.data(), primitives.size(), instances.empty() ? nullptr : instances.data(),
                instances.size(),  {}};
    }
    // Same sizes, another scene's bytes: as an upload of the same size writes its buffers.
    void overwriteWith(const OwnArrays& other)
    {
        ASSERT_EQ(nodes.size(), other.nodes.size());
        ASSERT_EQ(references.size(), other.references.size());
        ASSERT_EQ(primitives.size(), other.primitives.size());
        ASSERT_EQ(instances.size(), other.instances.size());
        std::copy(other.nodes.begin(), other.nodes.end(), nodes.begin());
        std::copy(other.references.begin(), other.references.end(), references.begin());
        std::copy(other.primitives.begin(), other.primitives.end(), primitives.begin());
        std::copy(other.instances.begin(), other.instances.end(), instances.begin());
    }
};

// One grid placed four times: twice at the same place (every hit there is met in both
// instances at the same distance), once a cell over (its corners fall on the others' edge
// midpoints) and once turned by `turned`'s matrices; a second grid lies in the same plane
// untransformed, so different primitives tie as well.
RefPtr<GroupSceneGraphNode> tieScene(const std::vector<Matrix>& turned)
{
    const MeshAttributes cells = grid(6, 4), plain = grid(3, 3, 1.0f, 0.5f);
    RefPtr<MeshSceneGraphNode> cellsNode = meshNode(cells), plainNode = meshNode(plain, 1);
    RefPtr<TransformSceneGraphNode> first = transformNode(cellsNode.get(), {translation(0, 0, 0)});
    RefPtr<TransformSceneGraphNode> same = transformNode(cellsNode.get(), {translation(0, 0, 0)});
    RefPtr<TransformSceneGraphNode> over = transformNode(cellsNode.get(), {translation(0.5f, 0.5f, 0)});
    RefPtr<TransformSceneGraphNode> turnedNode = transformNode(cellsNode.get(), turned);
    return groupNode({first.get(), same.get(), over.get(), turnedNode.get(), plainNode.get()});
}

} // namespace wideTraversalTest

using namespace wideTraversalTest;

TEST(WideTraversal, BreaksTiesAsTheReferenceWalkDoesAcrossInstancesAndSharedEdges)
{
    RefPtr<GroupSceneGraphNode> root = tieScene({rotationZ(0.3f, 1.0f, 0.0f, 0.0f)});
    const kernelTest::CompiledScene compiled(root.get());
    ASSERT_TRUE(compiled.scene->done);
    const ReferenceTraversal::Arrays arrays = sceneArrays(compiled.data);
    ASSERT_GT(arrays.instanceTransformCount, 0u);

    std::vector<TraversalRay> rays = raysThroughGrid(7, 5);
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i)
        rays.push_back(meshTest::randomRay(random, compiled.data.bounds));
    EXPECT_EQ(wideDisagreements(arrays, rays), 0);

    // The rays do meet instances at ties: a hit inside the twice-placed grid is met in both.
    const ReferenceTraversal reference(arrays);
    int instancedHits = 0;
    for (const TraversalRay& ray : rays)
        instancedHits += reference.closestHit(ray).instance != 0xFFFFFFFFu ? 1 : 0;
    EXPECT_GT(instancedHits, 100);
}

TEST(WideTraversal, AnswersAsTheReferenceWalkForRaysAlongTheAxesAndInTheBoxesPlanes)
{
    // A bumpy surface of slanted, long and thin triangles (spatial splits cut them, and leaves
    // hold several) next to an axis-aligned box: directions with zero components of either sign
    // (an inverse of +inf or -inf, slab distances of 0 x inf where the ray lies in a slab's
    // plane), and origins on the planes of the hierarchy's own boxes, where the wide walk's
    // choice of entering and leaving slab must give the reference walk's spans to the bit. Rays
    // of no zero component from those planes, with windows from below, at and above 0, take the
    // widened box test where it starts at 0 or more, and the reference's below.
    std::vector<Vec3f> vertices;
    std::vector<int> indices;
    const int side = 24;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            vertices.push_back({float(x) * 0.5f, float(y) * 0.125f, 0.3f * std::sin(float(x) * 0.9f + float(y) * 0.4f)});
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    const int corner = int(vertices.size());
    for (int i = 0; i < 8; ++i)
        vertices.push_back({4.0f + float(i & 1), 1.0f + float((i >> 1) & 1), -1.0f + float(i >> 2)});
    for (const int face : {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7,
                           1, 7, 3})
        indices.push_back(corner + face);
    const CompiledMesh compiledMesh(vertices, indices);
    ASSERT_TRUE(compiledMesh.compiled.scene->done);
    const ReferenceTraversal::Arrays& arrays = compiledMesh.arrays;

    std::vector<TraversalRay> rays;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Aabb& bounds = compiledMesh.compiled.data.bounds;
    auto inside = [&] {
        return Float3{bounds.min.x + unit(random) * (bounds.max.x - bounds.min.x),
                      bounds.min.y + unit(random) * (bounds.max.y - bounds.min.y),
                      bounds.min.z + unit(random) * (bounds.max.z - bounds.min.z)};
    };
    const float zeros[] = {0.0f, -0.0f};
    for (int i = 0; i < 3000; ++i)
    {
        // Directions with one or two components zero, of either sign.
        Float3 direction{unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f};
        const int axis = i % 3;
        direction[axis] = zeros[(i / 3) % 2];
        if (i % 4 == 0)
            direction[(axis + 1) % 3] = zeros[(i / 7) % 2];
        Float3 origin = inside();
        // Every other ray starts on a plane of a box of the hierarchy.
        if (i % 2 == 0)
        {
            const Bvh::VNode& node = arrays.nodes[size_t(i / 2) % arrays.nodeCount];
            const Aabb box = Bvh::childBox(node, (i / 5) % 2);
            if (!Bvh::isUnusableBox(box))
                origin[(i / 11) % 3] = (i / 13) % 2 == 0 ? box.min[(i / 11) % 3] : box.max[(i / 11) % 3];
        }
        rays.push_back(wideRay(origin, direction));
    }
    const float windowStarts[] = {-0.5f, 0.0f, 1e-4f, 0.25f};
    for (int i = 0; i < 2000; ++i)
    {
        const Float3 direction{unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f};
        const Bvh::VNode& node = arrays.nodes[size_t(i) % arrays.nodeCount];
        const Aabb box = Bvh::childBox(node, i % 2);
        Float3 origin = inside();
        if (!Bvh::isUnusableBox(box))
            origin[(i / 3) % 3] = (i / 7) % 2 == 0 ? box.min[(i / 3) % 3] : box.max[(i / 3) % 3];
        TraversalRay ray = wideRay(origin, direction);
        ray.tMin = windowStarts[(i / 2) % 4];
        rays.push_back(ray);
    }
    EXPECT_EQ(wideDisagreements(arrays, rays), 0);

    // The rays do meet the surface and the box, also along the axes.
    const ReferenceTraversal reference(arrays);
    int hits = 0;
    for (const TraversalRay& ray : rays)
        hits += reference.closestHit(ray).isHit() ? 1 : 0;
    EXPECT_GT(hits, 500);
}

TEST(WideTraversal, TestsAParentBoxThatDoesNotEncloseItsChildren)
{
    // The root's child 0 is a node whose own box covers x in [0, 1], while its child box (and
    // triangle) lie at x in [2, 3]: the reference walk never enters that node for a ray at
    // x = 2.5, so the wide walk must not skip the node's box test either.
    RefVector<Float4> primitives;
    RefVector<Float2> uvs;
    CompiledTriangle outside(primitiveTest::flatTriangle({2, 0, 0}, {3, 0, 0}, {2, 1, 0}));
    outside.emit(primitives, uvs);
    CompiledTriangle inside(primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    inside.emit(primitives, uvs);
    const std::vector<uint32_t> references{outside.reference(), Bvh::emptyChild, inside.reference(), Bvh::emptyChild};
    std::vector<Bvh::VNode> nodes(2);
    Bvh::setChildBox(nodes[0], 0, meshTest::makeBox({0, 0, 0}, {1, 1, 0}));
    nodes[0].child[0] = 4;
    Bvh::setChildBox(nodes[0], 1, meshTest::makeBox({0, 0, 0}, {1, 1, 0}));
    nodes[0].child[1] = ~2;
    Bvh::setChildBox(nodes[1], 0, meshTest::makeBox({2, 0, 0}, {3, 1, 0}));
    nodes[1].child[0] = ~0;
    nodes[1].child[1] = int32_t(Bvh::emptyChild);
    const ReferenceTraversal::Arrays arrays{nodes.data(), nodes.size(), references.data(), references.size(),
                                            primitives.data(), primitives.size(), nullptr, 0, {}};
    // Slanted: a ray along an axis outside a slab meets it at inf - inf, which limits nothing.
    const std::vector<TraversalRay> rays{wideRay({2.15f, 0.15f, 1}, {0.1f, 0.1f, -1}),
                                         wideRay({0.15f, 0.15f, 1}, {0.1f, 0.1f, -1})};
    EXPECT_EQ(wideDisagreements(arrays, rays), 0);
    const cudaStandIn::WideBvh layout(arrays);
    EXPECT_FALSE(cudaStandIn::WideTraversal(arrays, &layout).closestHit(rays[0]).isHit());
    EXPECT_TRUE(cudaStandIn::WideTraversal(arrays, &layout).closestHit(rays[1]).isHit());
}

TEST(WideTraversal, RaysFromFarOffAndNearlyAlongTheAxesMeetNoLaneWithoutAChild)
{
    // Three patches far apart: the root holds them in three lanes, the other five empty (their
    // boxes from FLT_MAX to -FLT_MAX), which the fused box test must never meet, even for the
    // rays at the ends of its range: an inverse of 2^64 (a direction component of 2^-64), origins
    // far off, also at -FLT_MAX and FLT_MAX where the direction along that axis is large, and
    // inverses as small as 2^-100. A met empty lane would send the walk to its child slot.
    std::vector<Vec3f> vertices;
    std::vector<int> indices;
    const float corners[3][2] = {{0.0f, 0.0f}, {40.0f, -25.0f}, {-30.0f, 60.0f}};
    for (const auto& at : corners)
    {
        const int first = int(vertices.size());
        for (int y = 0; y <= 2; ++y)
            for (int x = 0; x <= 2; ++x)
                vertices.push_back({at[0] + float(x), at[1] + float(y), 0.1f * float((x + y) % 2)});
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                const int a = first + y * 3 + x, b = a + 1, c = a + 3, d = c + 1;
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
    }
    const CompiledMesh compiledMesh(vertices, indices);
    ASSERT_TRUE(compiledMesh.compiled.scene->done);
    const ReferenceTraversal::Arrays& arrays = compiledMesh.arrays;
    const cudaStandIn::WideBvh layout(arrays);
    ASSERT_FALSE(layout.isEmpty());
    ASSERT_EQ(__builtin_popcount(layout.node(0).lanes), 3);

    const float tiny = 5.421010862427522e-20f, huge = 1.073741824e9f; // 2^-64, 2^30
    const Float3 directions[] = {{tiny, tiny, -1},           {-tiny, tiny, -1},     {0.3f, -tiny, -1},
                                 {8.6736174e-19f, 0.5f, -0.7f}, {1e-10f, 1e-10f, -1e-10f}, {1e10f, 1e10f, -1e10f},
                                 {1.2676506e30f, 0.2f, -1.2676506e30f}};
    std::vector<TraversalRay> rays;
    for (const auto& at : corners)
        for (const Float3& direction : directions)
            for (const float back : {1.0f, 1e6f, 1e20f})
                for (const float offset : {0.5f, 1.25f, 3.0f})
                {
                    const Float3 target{at[0] + offset, at[1] + 0.75f, 0.05f};
                    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                                   direction.z * direction.z);
                    const float distance = back / length;
                    rays.push_back(wideRay({target.x - distance * direction.x, target.y - distance * direction.y,
                                            target.z - distance * direction.z},
                                           direction));
                }
    for (const float side : {1.0f, -1.0f})
        for (const float y : {0.5f, 26.0f, 61.5f})
        {
            rays.push_back(wideRay({-side * FLT_MAX, y, 0.05f}, {side * huge, tiny, -tiny}));
            rays.push_back(wideRay({1.5f, -side * FLT_MAX, 0.05f}, {tiny, side * huge, tiny}));
        }
    EXPECT_EQ(wideDisagreements(arrays, rays, &layout), 0);
    const ReferenceTraversal reference(arrays);
    int hits = 0;
    for (const TraversalRay& ray : rays)
        hits += reference.closestHit(ray).isHit() ? 1 : 0;
    EXPECT_GT(hits, 100);
}

// A hierarchy of leaves of the given sizes side by side, leaf k at x in [k, k + 1]: its triangles
// stacked at heights 0.01 apart, so that a ray down meets them all and only the top one answers.
// The binary nodes pair the leaves (then the pairs, ...) in order.
struct StackedLeaves
{
    RefVector<Float4> primitives;
    std::vector<uint32_t> references;
    std::vector<Bvh::VNode> nodes;

    explicit StackedLeaves(const std::vector<int>& sizes)
    {
        RefVector<Float2> uvs;
        std::vector<std::pair<int32_t, Aabb>> level;
        for (size_t k = 0; k < sizes.size(); ++k)
        {
            const int32_t first = int32_t(references.size());
            const float x = float(k);
            for (int j = 0; j < sizes[k]; ++j)
            {
                const float z = 0.01f * float(j);
                CompiledTriangle triangle(primitiveTest::flatTriangle({x, 0, z}, {x + 1, 0, z}, {x, 1, z}));
                triangle.emit(primitives, uvs);
                references.push_back(triangle.reference());
            }
            references.push_back(Bvh::emptyChild);
            level.push_back({~first, meshTest::makeBox({x, 0, 0}, {x + 1, 1, 0.01f * float(sizes[k] - 1)})});
        }
        // Node 0 is the root: the levels are made bottom up, then their order reversed.
        std::vector<std::array<std::pair<int32_t, Aabb>, 2>> made;
        while (level.size() > 1)
        {
            std::vector<std::pair<int32_t, Aabb>> above;
            for (size_t i = 0; i < level.size(); i += 2)
            {
                if (i + 1 == level.size())
                {
                    above.push_back(level[i]);
                    continue;
                }
                made.push_back({level[i], level[i + 1]});
                Aabb box = level[i].second;
                box.grow(level[i + 1].second.min);
                box.grow(level[i + 1].second.max);
                above.push_back({int32_t(made.size() - 1) * 4, box});
            }
            level = above;
        }
        const int32_t last = int32_t(made.size()) - 1;
        auto renumbered = [last](int32_t reference) { return reference < 0 ? reference : (last - reference / 4) * 4; };
        nodes.resize(made.size());
        for (size_t i = 0; i < made.size(); ++i)
        {
            Bvh::VNode& node = nodes[size_t(last) - i];
            for (int c = 0; c < 2; ++c)
            {
                Bvh::setChildBox(node, c, made[i][size_t(c)].second);
                node.child[c] = renumbered(made[i][size_t(c)].first);
            }
        }
    }
    ReferenceTraversal::Arrays arrays() const
    {
        return {nodes.data(),      nodes.size(), references.data(), references.size(),
                primitives.data(), primitives.size(), nullptr, 0, {}};
    }
};

TEST(WideTraversal, AnswersAsTheReferenceWalkWhereLeavesShareAndCrossPacks)
{
    // A node's leaves follow on in the packs where the last node's ended: a run may start past a
    // pack's first lane, a leaf may cross from one pack into the next, and one that no longer fits
    // the rest of a run (64 places) gets places of its own.
    const std::vector<std::vector<int>> cases{
        {3, 3, 3, 3, 3, 3, 3, 3},
        {5, 7, 60, 2},
        {64, 1, 63},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        {9, 30, 30, 9, 2, 40, 1, 1, 1, 33},
    };
    for (const std::vector<int>& sizes : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(sizes));
        const StackedLeaves leaves(sizes);
        const ReferenceTraversal::Arrays arrays = leaves.arrays();
        std::vector<TraversalRay> rays;
        for (size_t k = 0; k < sizes.size(); ++k)
        {
            rays.push_back(wideRay({float(k) + 0.25f, 0.25f, 5}, {0, 0, -1}));
            rays.push_back(wideRay({float(k) + 0.1f, 0.5f, -5}, {0.01f, 0, 1}));
            // Slanted across the leaves, meeting some from above and others not at all.
            rays.push_back(wideRay({float(k) - 0.6f, 0.3f, 0.3f}, {0.9f, 0.05f, -0.05f}));
        }
        std::mt19937 random(3);
        const Aabb bounds = meshTest::makeBox({-1, -1, -1}, {float(sizes.size()) + 1, 2, 1});
        for (int i = 0; i < 300; ++i)
            rays.push_back(meshTest::randomRay(random, bounds));
        EXPECT_EQ(wideDisagreements(arrays, rays), 0);

        // A ray down answers with the top triangle of its leaf.
        const cudaStandIn::WideBvh layout(arrays);
        uint32_t first = 0;
        for (size_t k = 0; k < sizes.size(); ++k)
        {
            const TraversalHit hit = cudaStandIn::WideTraversal(arrays, &layout).closestHit(rays[3 * k]);
            EXPECT_EQ(hit.primitive, leaves.references[first + uint32_t(sizes[k]) - 1]) << "leaf " << k;
            first += uint32_t(sizes[k]) + 1;
        }
    }
}

TEST(WideTraversal, AnswersAsTheReferenceWalkWhereARayEntersOneOfANodesBoxesNoneOrAll)
{
    // Eight patches apart along x, small ones (inlined leaves) and large ones (nodes), every
    // patch's heights alternating between -0.2 and 0.2 so that its box spans both; the last is the
    // one before it mirrored across y = 0, the two boxes touching there. The root's eight boxes
    // (patches, or parts of one) are entered one at a time by rays down onto them, none by rays
    // down between them or up, two (at the same distance, meeting triangles of both there) by
    // rays down onto the mirrored patches' shared edge, and all eight by rays along the row.
    std::vector<Vec3f> vertices;
    std::vector<int> indices;
    const auto patch = [&](float x0, int cells, float cell, float side) {
        const int first = int(vertices.size());
        for (int y = 0; y <= cells; ++y)
            for (int x = 0; x <= cells; ++x)
                vertices.push_back({x0 + cell * float(x), side * cell * float(y), (x + y) % 2 == 0 ? 0.2f : -0.2f});
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
            {
                const int a = first + y * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
    };
    for (int i = 0; i < 7; ++i)
        patch(3.0f * float(i), i % 2 == 0 ? 2 : 4, i % 2 == 0 ? 1.0f : 0.5f, 1.0f);
    patch(18.0f, 2, 1.0f, -1.0f);
    const CompiledMesh compiledMesh(vertices, indices);
    ASSERT_TRUE(compiledMesh.compiled.scene->done);
    const ReferenceTraversal::Arrays& arrays = compiledMesh.arrays;
    const cudaStandIn::WideBvh layout(arrays);
    const cudaStandIn::WideBvh::Node& root = layout.node(0);
    ASSERT_EQ(root.lanes, cudaStandIn::WideBvh::allLanes);
    ASSERT_NE(root.inlineLeaves, 0u);
    ASSERT_NE(root.lanes & ~root.inlineLeaves, 0u);
    std::vector<Aabb> boxes;
    for (int c = 0; c < cudaStandIn::WideBvh::width; ++c)
        boxes.push_back(meshTest::makeBox({root.lower[0][c], root.lower[1][c], root.lower[2][c]},
                                          {root.upper[0][c], root.upper[1][c], root.upper[2][c]}));

    // Each case's rays, and how many of the root's boxes each enters (by the reference's test).
    struct Case
    {
        std::vector<TraversalRay> rays;
        int boxesEntered;
        bool hits;
    };
    std::vector<Case> cases(4);
    const auto down = [](float x, float y) { return wideRay({x, y, 2}, {0.01f, 0.02f, -1}); };
    for (const Aabb& box : boxes)
        for (const float f : {0.1f, 0.3f, 0.9f})
            for (const float g : {0.25f, 0.5f, 0.75f})
                cases[0].rays.push_back(
                    down(box.min.x + f * (box.max.x - box.min.x), box.min.y + g * (box.max.y - box.min.y)));
    cases[0].boxesEntered = 1, cases[0].hits = true;
    for (const float x : {5.5f, 8.5f, 11.5f, 14.5f, 17.5f, 21.0f})
        cases[1].rays.push_back(down(x, 1));
    cases[1].rays.push_back(wideRay({1, 1, 2}, {0.01f, 0.02f, 1}));
    cases[1].boxesEntered = 0, cases[1].hits = false;
    for (const float u : {0.0f, 0.5f, 1.0f, 1.25f, 1.9f})
        cases[2].rays.push_back(wideRay({18.0f + u, 0, 2}, {0.0001f, 0, -1})); // along the edge: the AVX tests
    cases[2].boxesEntered = 2, cases[2].hits = true;
    // Across y = 0 at x = 19, inside the mirrored patches' boxes, and above 0 in the others'.
    for (const float z : {-0.15f, 0.0f, 0.19f})
    {
        cases[3].rays.push_back(wideRay({-1, 0.02f, z}, {1, -0.001f, 0.0001f}));
        cases[3].rays.push_back(wideRay({21, -0.002f, z + 0.0022f}, {-1, 0.001f, -0.0001f}));
    }
    cases[3].boxesEntered = 8, cases[3].hits = true;

    const ReferenceTraversal reference(arrays);
    std::vector<TraversalRay> rays;
    for (size_t k = 0; k < cases.size(); ++k)
        for (const TraversalRay& ray : cases[k].rays)
        {
            const Float3 inverse{1.0f / ray.direction.x, 1.0f / ray.direction.y, 1.0f / ray.direction.z};
            int entered = 0;
            float entry;
            for (const Aabb& box : boxes)
                entered += ReferenceTraversal::hitsBox(box, ray.origin, inverse, ray.tMin, ray.tMax, entry) ? 1 : 0;
            EXPECT_EQ(entered, cases[k].boxesEntered) << "case " << k << ", ray " << rays.size();
            EXPECT_EQ(reference.closestHit(ray).isHit(), cases[k].hits) << "case " << k << ", ray " << rays.size();
            rays.push_back(ray);
        }
    std::mt19937 random(5);
    for (int i = 0; i < 400; ++i)
        rays.push_back(meshTest::randomRay(random, compiledMesh.compiled.data.bounds));
    EXPECT_EQ(wideDisagreements(arrays, rays, &layout), 0);
}

namespace wideTraversalTest {

// The layout made on four threads is the one of one thread: the same nodes, leaves and packs,
// byte for byte.
void expectOneLayout(const ReferenceTraversal::Arrays& arrays)
{
    const cudaStandIn::WideBvh single(arrays, 1), threaded(arrays, 4);
    ASSERT_GT(single.nodeCount(), 100u);
    ASSERT_EQ(threaded.nodeCount(), single.nodeCount());
    ASSERT_EQ(threaded.leafCount(), single.leafCount());
    ASSERT_EQ(threaded.packsHeld(), single.packsHeld());
    for (uint32_t i = 0; i < single.nodeCount(); ++i)
        ASSERT_EQ(std::memcmp(&threaded.node(i), &single.node(i), sizeof(cudaStandIn::WideBvh::Node)), 0) << "node " << i;
    for (uint32_t i = 0; i < single.leafCount(); ++i)
        ASSERT_EQ(std::memcmp(&threaded.leaf(i), &single.leaf(i), sizeof(cudaStandIn::WideBvh::Leaf)), 0) << "leaf " << i;
    for (uint32_t i = 0; i < single.packsHeld(); ++i)
        ASSERT_EQ(std::memcmp(&threaded.pack(i), &single.pack(i), sizeof(cudaStandIn::WideBvh::TrianglePack)), 0) << "pack " << i;
}

} // namespace wideTraversalTest

TEST(WideTraversal, TheLayoutMadeOnFourThreadsIsTheOneOfOneThreadByteForByte)
{
    // Grids deep enough that the threads take many subtrees each: in the world, placed once
    // (its subtree walked in the mesh's space) beside an unplaced one, and placed twice (the
    // two instances share their mesh's nodes).
    const MeshAttributes wide = grid(64, 48), narrow = grid(40, 30, 2.0f, 1.0f);
    RefPtr<MeshSceneGraphNode> wideNode = meshNode(wide), narrowNode = meshNode(narrow, 1);
    RefPtr<TransformSceneGraphNode> placed = transformNode(wideNode.get(), {translation(0.5f, 0.25f, 1.0f)});
    RefPtr<TransformSceneGraphNode> again = transformNode(wideNode.get(), {rotationZ(0.3f, 1.0f, 0.0f, 0.0f)});
    RefPtr<GroupSceneGraphNode> once = groupNode({placed.get(), narrowNode.get()});
    RefPtr<GroupSceneGraphNode> twice = groupNode({placed.get(), again.get()});
    for (SceneGraphNode* root : std::initializer_list<SceneGraphNode*>{wideNode.get(), once.get(), twice.get()})
    {
        const kernelTest::CompiledScene compiled(root);
        ASSERT_TRUE(compiled.scene->done);
        expectOneLayout(sceneArrays(compiled.data));
    }
    // Leaves of unequal sizes, many more than a run holds among them: runs that start past a
    // pack's first lane and leaves in packs of their own, in subtrees the threads make apart.
    std::vector<int> sizes;
    for (int k = 0; k < 1500; ++k)
        sizes.push_back(std::vector<int>{9, 30, 1, 64, 5, 2, 40, 3, 17}[size_t(k % 9)]);
    const StackedLeaves stacked(sizes);
    expectOneLayout(stacked.arrays());
    EXPECT_GT(cudaStandIn::WideBvh(stacked.arrays(), 1).leafCount(), 0u) << "leaves in packs of their own";
}

TEST(WideTraversal, AHierarchyOfManyNodesIsLaidOutAsOnOneThreadAndRefittedOnlyToItsOwnShape)
{
    // Far more binary nodes than the threads take in one range, so that they share out the
    // hierarchy's tables, its check for nodes of two parents and its shape's hash.
    std::vector<int> sizes;
    for (int k = 0; k < 150000; ++k)
        sizes.push_back(std::vector<int>{1, 3, 2, 1, 4}[size_t(k % 5)]);
    StackedLeaves stacked(sizes);
    ASSERT_GT(stacked.nodes.size(), size_t(2) << 16);
    expectOneLayout(stacked.arrays());

    // A large subtree given a second parent among the last nodes, far from its first: the one of
    // one thread shares it, and so must the threads, each range seeing the others' marks.
    std::vector<Bvh::VNode> shared = stacked.nodes;
    ASSERT_GE(shared[1].child[1], 0);
    shared.back().child[1] = shared[1].child[1];
    ReferenceTraversal::Arrays sharing = stacked.arrays();
    sharing.nodes = shared.data();
    expectOneLayout(sharing);

    // The shape's hash covers every range: a word changed in any of them, where the walk reads
    // nothing of it (a world node's instance flag), leaves no layout to refit.
    const cudaStandIn::WideBvh layout(stacked.arrays(), 4);
    EXPECT_NE(cudaStandIn::WideBvh::refitted(layout, stacked.arrays()), nullptr);
    for (const size_t changed : {size_t(3), stacked.nodes.size() / 2, stacked.nodes.size() - 3})
    {
        stacked.nodes[changed].instanceFlag ^= 1;
        EXPECT_EQ(cudaStandIn::WideBvh::refitted(layout, stacked.arrays()), nullptr) << "node " << changed;
        stacked.nodes[changed].instanceFlag ^= 1;
    }
}

TEST(WideTraversal, AnswersFromWhatTheArraysHoldAfterTheyAreRewrittenInPlace)
{
    // Two scenes of the same sizes: an instanced grid, then the same grid moved and turned. The
    // driver's layout of the first must not answer for the second once its bytes fill the same
    // buffers, nor for a triangle shrunk in place (which leaves every box as it was): the writes
    // give the buffers new generations, as the driver's copies do, and where the generations are
    // not known a layout is made for each launch.
    auto compile = [](const Matrix& placement) {
        const MeshAttributes cells = grid(5, 4);
        RefPtr<MeshSceneGraphNode> mesh = meshNode(cells);
        RefPtr<TransformSceneGraphNode> a = transformNode(mesh.get(), {placement});
        RefPtr<TransformSceneGraphNode> b = transformNode(mesh.get(), {translation(0, 0, -2)});
        RefPtr<GroupSceneGraphNode> root = groupNode({a.get(), b.get()});
        const kernelTest::CompiledScene compiled(root.get());
        EXPECT_TRUE(compiled.scene->done);
        return OwnArrays(sceneArrays(compiled.data));
    };
    OwnArrays buffers = compile(translation(0, 0, 0));
    const OwnArrays moved = compile(rotationZ(0.7f, 2.0f, -1.0f, 0.5f));
    const ReferenceTraversal::Arrays arrays = buffers.arrays();
    const std::vector<TraversalRay> rays = raysThroughGrid(6, 5);
    // How many rays the reference walk now answers otherwise than before.
    std::vector<TraversalHit> answers;
    auto changedAnswers = [&] {
        int changed = 0;
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const TraversalHit hit = ReferenceTraversal(arrays).closestHit(rays[i]);
            if (i < answers.size())
                changed += sameHit(hit, answers[i]) ? 0 : 1;
            else
                answers.push_back(hit);
            answers[i] = hit;
        }
        return changed;
    };
    cudaStandIn::HierarchyLayouts layouts;
    uint64_t lastGeneration = 0;
    auto rewritten = [&] {
        lastGeneration += 3;
        return cudaStandIn::HierarchyGenerations{lastGeneration - 2, lastGeneration - 1, lastGeneration};
    };
    auto unknownGenerations = [&] { return layouts.layoutFor(arrays, {}); };
    cudaStandIn::HierarchyGenerations uploaded = rewritten();
    changedAnswers();
    const std::shared_ptr<const cudaStandIn::WideBvh> first = layouts.layoutFor(arrays, uploaded);
    ASSERT_EQ(wideDisagreements(arrays, rays, first.get()), 0);
    EXPECT_EQ(layouts.layoutFor(arrays, uploaded), first) << "kept while the memory keeps its generations";
    EXPECT_NE(unknownGenerations(), first);
    EXPECT_EQ(layouts.keptCount(), 1u);
    // The layout of other buffers is not walked, even where it was made of the same bytes.
    const OwnArrays copy = buffers;
    EXPECT_FALSE(cudaStandIn::WideTraversal(copy.arrays(), first.get()).walksLayout());

    buffers.overwriteWith(moved);
    uploaded = rewritten();
    EXPECT_GT(changedAnswers(), 10);
    const std::shared_ptr<const cudaStandIn::WideBvh> second = layouts.layoutFor(arrays, uploaded);
    EXPECT_NE(second, first);
    EXPECT_EQ(wideDisagreements(arrays, rays, second.get()), 0);
    EXPECT_EQ(wideDisagreements(arrays, rays, unknownGenerations().get()), 0);
    EXPECT_EQ(layouts.keptCount(), 1u) << "the layout of what the memory held before is dropped";
    // Only the primitives written: the nodes' and references' generations stay.
    uploaded.primitives = ++lastGeneration;

    // The static triangle records start with a corner and two edges: halving the edges of every
    // one shrinks it about its first corner.
    for (uint32_t reference : buffers.references)
        if (reference != Bvh::emptyChild && (reference & 7u) == STATIC_TRIANGLE)
            for (size_t edge : {1, 2})
            {
                Float4& e = buffers.primitives[(reference >> 3) + edge];
                e = {e.x * 0.5f, e.y * 0.5f, e.z * 0.5f, e.w};
            }
    EXPECT_GT(changedAnswers(), 10);
    const std::shared_ptr<const cudaStandIn::WideBvh> third = layouts.layoutFor(arrays, uploaded);
    EXPECT_NE(third, second);
    EXPECT_EQ(wideDisagreements(arrays, rays, third.get()), 0);
    EXPECT_EQ(wideDisagreements(arrays, rays, unknownGenerations().get()), 0);
}

TEST(WideTraversal, ALayoutOfMovedInstancesIsRefittedAndAnswersAsTheReferenceWalk)
{
    // Six instances of one grid; then the compile of the same tree with two of them moved, taken
    // over from the first compile as the render data compiler does: the same node count, child
    // references and primitives, other boxes and transform records. Written into the same buffers
    // with new node generations only, the first layout is refitted rather than made again, and
    // the walk answers as the reference walk does for the moved scene.
    const MeshAttributes cells = grid(5, 4);
    RefPtr<MeshSceneGraphNode> mesh = meshNode(cells);
    std::vector<RefPtr<TransformSceneGraphNode>> placed;
    for (int i = 0; i < 6; ++i)
        placed.push_back(transformNode(mesh.get(), {translation(float(i % 3) * 6.0f, float(i / 3) * 5.0f, 0)}));
    auto rootOf = [](const std::vector<RefPtr<TransformSceneGraphNode>>& children) {
        std::vector<SceneGraphNode*> raw;
        for (const auto& child : children)
            raw.push_back(child.get());
        return groupNode(raw);
    };
    kernelTest::CompiledScene first(rootOf(placed).get());
    ASSERT_TRUE(first.scene->done);
    OwnArrays buffers(sceneArrays(first.data));

    placed[1] = transformNode(mesh.get(), {rotationZ(0.7f, 2.0f, -1.0f, 0.5f)});
    placed[4] = transformNode(mesh.get(), {translation(3.0f, 1.0f, -2.0f)});
    SceneGeometry moved(rootOf(placed).get(), 16, 4);
    moved.compile(1, nullptr, nullptr, first.scene.get());
    ASSERT_TRUE(moved.done);
    ASSERT_TRUE(moved.movedOnly);
    GeometryData movedData;
    moved.toGeometryData(movedData);
    const OwnArrays movedBuffers(sceneArrays(movedData));

    const ReferenceTraversal::Arrays arrays = buffers.arrays();
    const std::vector<TraversalRay> rays = raysThroughGrid(14, 11);
    cudaStandIn::HierarchyLayouts layouts;
    const cudaStandIn::HierarchyGenerations before{1, 2, 3};
    const std::shared_ptr<const cudaStandIn::WideBvh> old = layouts.layoutFor(arrays, before);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(wideDisagreements(arrays, rays, old.get()), 0);

    std::vector<TraversalHit> answers;
    for (const TraversalRay& ray : rays)
        answers.push_back(ReferenceTraversal(arrays).closestHit(ray));
    buffers.overwriteWith(movedBuffers);
    int changed = 0;
    for (size_t i = 0; i < rays.size(); ++i)
        changed += sameHit(ReferenceTraversal(arrays).closestHit(rays[i]), answers[i]) ? 0 : 1;
    EXPECT_GT(changed, 10);
    const std::shared_ptr<const cudaStandIn::WideBvh> refitted =
        layouts.layoutFor(arrays, {4, before.references, before.primitives});
    ASSERT_NE(refitted, nullptr);
    EXPECT_NE(refitted, old);
    EXPECT_EQ(&refitted->pack(0), &old->pack(0)) << "refitted from the kept layout: the packs are shared";
    EXPECT_EQ(wideDisagreements(arrays, rays, refitted.get()), 0);
    EXPECT_EQ(layouts.keptCount(), 1u) << "the layout of what the nodes held before is dropped";

    // The next move's nodes in memory of their own, beside the same references and primitives (as
    // the host's arrays are mapped in place): refitted again, and the layout before let go.
    const std::vector<Bvh::VNode> nodesElsewhere = buffers.nodes;
    ReferenceTraversal::Arrays movedAgain = arrays;
    movedAgain.nodes = nodesElsewhere.data();
    const std::shared_ptr<const cudaStandIn::WideBvh> again =
        layouts.layoutFor(movedAgain, {5, before.references, before.primitives});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(&again->pack(0), &old->pack(0)) << "refitted";
    EXPECT_EQ(wideDisagreements(movedAgain, rays, again.get()), 0);
    EXPECT_EQ(layouts.keptCount(), 1u) << "the layout of the nodes no longer walked is dropped";

    // Another shape (one instance less) is never taken for a refit.
    placed.pop_back();
    kernelTest::CompiledScene fewer(rootOf(placed).get());
    ASSERT_TRUE(fewer.scene->done);
    const OwnArrays fewerBuffers(sceneArrays(fewer.data));
    EXPECT_EQ(cudaStandIn::WideBvh::refitted(*old, fewerBuffers.arrays()), nullptr);
}

namespace wideTraversalTest {

// Each ray's closest hit walked in packets of `size` (the last may be smaller) against the
// reference walk's, to the bit; the number that differ, the first few reported.
int packetDisagreements(const ReferenceTraversal::Arrays& arrays, const std::vector<TraversalRay>& rays, unsigned size)
{
    const ReferenceTraversal reference(arrays);
    const cudaStandIn::WideBvh layout(arrays);
    const cudaStandIn::WideTraversal walk(arrays, &layout);
    EXPECT_TRUE(walk.walksLayout());
    std::vector<TraversalHit> found(rays.size());
    for (size_t first = 0; first < rays.size(); first += size)
        walk.closestHits(&rays[first], unsigned(std::min<size_t>(size, rays.size() - first)), &found[first]);
    int differing = 0;
    for (size_t i = 0; i < rays.size(); ++i)
    {
        const TraversalHit expected = reference.closestHit(rays[i]);
        if (!sameHit(found[i], expected) && ++differing <= 3)
            ADD_FAILURE() << "packet of " << size << ", lane " << i % size << ": primitive " << found[i].primitive
                          << " at " << found[i].t << " where the reference has " << expected.primitive << " at "
                          << expected.t;
    }
    return differing;
}

// Rays from `eye` through the pixels of a columns x rows view about `forward`, in tiles of 4 x 2
// pixels one after another, as the path kernel's camera stage traces them.
std::vector<TraversalRay> cameraTiles(Float3 eye, Float3 forward, Float3 right, Float3 up, int columns, int rows)
{
    std::vector<TraversalRay> rays;
    for (int tileY = 0; tileY < rows; tileY += 2)
        for (int tileX = 0; tileX < columns; tileX += 4)
            for (int y = tileY; y < tileY + 2; ++y)
                for (int x = tileX; x < tileX + 4; ++x)
                {
                    const float sx = 2.0f * (float(x) + 0.5f) / float(columns) - 1.0f;
                    const float sy = 1.0f - 2.0f * (float(y) + 0.5f) / float(rows);
                    const Float3 direction{forward.x + sx * right.x + sy * up.x, forward.y + sx * right.y + sy * up.y,
                                           forward.z + sx * right.z + sy * up.z};
                    rays.push_back(wideRay(eye, direction));
                }
    return rays;
}

} // namespace wideTraversalTest

TEST(WideTraversal, RaysWalkedInPacketsMeetWhatEachMeetsAlone)
{
    // A bumpy field of slanted triangles, whose hills hide one another from the camera, beside a
    // flat grid whose corners several triangles share (hits at the same distance).
    std::vector<Vec3f> vertices;
    std::vector<int> indices;
    const int side = 40;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            vertices.push_back(
                {float(x) * 0.5f, float(y) * 0.5f, 1.5f * std::sin(float(x) * 0.7f) * std::cos(float(y) * 0.45f)});
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    const MeshAttributes flat = grid(12, 10, 24.0f, 0.0f);
    const int flatFirst = int(vertices.size());
    const auto flatVertices = flat.attributes.find(A_VERTICES)->getFloat3Array();
    const auto flatCorners = flat.attributes.find(A_POLY_VERTEX_INDICES)->getIntArray();
    vertices.insert(vertices.end(), flatVertices->begin(), flatVertices->end());
    for (auto corner = flatCorners->begin(); corner != flatCorners->end(); ++corner)
        indices.push_back(flatFirst + *corner);
    const CompiledMesh compiledMesh(vertices, indices);
    ASSERT_TRUE(compiledMesh.compiled.scene->done);
    const ReferenceTraversal::Arrays& arrays = compiledMesh.arrays;
    const ReferenceTraversal reference(arrays);

    // Tiles of a view wider than the meshes: packets whose lanes all hit, some of whose lanes
    // meet nothing, and tiles where the hills part the rays between subtrees.
    const std::vector<TraversalRay> camera =
        cameraTiles({10, -9, 9}, {0.55f, 1, -0.6f}, {1.1f, -0.25f, 0}, {0, 0.3f, 0.5f}, 96, 40);
    // Down through the flat grid's corners and edge midpoints, eight neighbours a packet.
    std::vector<TraversalRay> ties;
    for (int y = 0; y <= 20; ++y)
        for (int x = 0; x < 24; ++x)
            ties.push_back(
                wideRay({24.0f + 0.5f * float(x) - 1.25f, 0.5f * float(y) - 0.625f, 5}, {0.25f, 0.125f, -1}));
    // From one point in directions spread over an octant: the rays part at the root.
    std::vector<TraversalRay> diverging;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(0.02f, 3.0f);
    for (int i = 0; i < 400; ++i)
        diverging.push_back(wideRay({1, 1, 6}, {spread(random), spread(random), -1}));
    // Camera rays whose windows end at, just before and well before their hit, or start late:
    // lanes that end their walks early, and hits that fall on a lane's very limit.
    std::vector<TraversalRay> windows = camera;
    for (size_t i = 0; i < windows.size(); ++i)
    {
        const TraversalHit alone = reference.closestHit(windows[i]);
        if (!alone.isHit())
            continue;
        switch (i % 5)
        {
        case 0: windows[i].tMax = alone.t; break;
        case 1: windows[i].tMax = std::nextafter(alone.t, 0.0f); break;
        case 2: windows[i].tMax = 0.4f * alone.t; break;
        case 3: windows[i].tMin = 0.98f * alone.t; break;
        default: break;
        }
    }
    // Packets the walk cannot take together: a lane in another octant, a window from below 0.
    std::vector<TraversalRay> mixed = camera;
    for (size_t i = 0; i < mixed.size(); i += 8)
    {
        mixed[i].direction.x = -mixed[i].direction.x;
        if (i + 3 < mixed.size())
            mixed[i + 3].tMin = -1.0f;
    }
    const struct
    {
        const char* name;
        const std::vector<TraversalRay>& rays;
    } cases[] = {{"camera tiles", camera}, {"ties", ties}, {"diverging", diverging}, {"windows", windows},
                 {"mixed", mixed}};
    for (const auto& packets : cases)
        for (const unsigned size : {8u, 5u, 2u})
        {
            SCOPED_TRACE(packets.name);
            EXPECT_EQ(packetDisagreements(arrays, packets.rays, size), 0);
        }

    // The packets do see hills hide hills, miss, and meet the flat grid at its corners.
    int hits = 0, flatHits = 0;
    for (const TraversalRay& ray : camera)
        hits += reference.closestHit(ray).isHit() ? 1 : 0;
    for (const TraversalRay& ray : ties)
        flatHits += reference.closestHit(ray).isHit() ? 1 : 0;
    EXPECT_GT(hits, int(camera.size()) / 3);
    EXPECT_LT(hits, int(camera.size()) * 9 / 10);
    EXPECT_GT(flatHits, int(ties.size()) * 3 / 4);
}

TEST(WideTraversal, RaysWalkedInPacketsMeetTheTrianglesOfTheirOwnLeavesInSharedPacks)
{
    // Leaves of one node whose triangles share and cross packs, and leaves too large for a run,
    // in packs of their own: the rays of a packet enter different leaves, and each meets only
    // the triangles of the leaves it entered.
    for (const std::vector<int>& sizes : std::vector<std::vector<int>>{{9, 30, 30, 9, 2, 40, 1, 1, 1, 33}, {64, 1, 63}})
    {
        SCOPED_TRACE(::testing::PrintToString(sizes));
        const StackedLeaves leaves(sizes);
        std::vector<TraversalRay> rays;
        for (int shift = 0; shift < 8; ++shift)
            for (int lane = 0; lane < 8; ++lane)
            {
                const int k = (lane + shift * (lane % 3)) % int(sizes.size());
                rays.push_back(wideRay({float(k) + 0.3f, 0.2f + 0.05f * float(shift), 5}, {0.02f, 0.01f, -1}));
            }
        EXPECT_EQ(packetDisagreements(leaves.arrays(), rays, 8), 0);
        EXPECT_EQ(packetDisagreements(leaves.arrays(), rays, 3), 0);
    }
}

TEST(WideTraversal, RaysWalkedInPacketsMeetWhatEachMeetsAloneAmongInstances)
{
    // The tie scene with its turned grid moving over the shutter. The packets walk the world's
    // nodes together and each ray the instances' subtrees alone.
    RefPtr<GroupSceneGraphNode> root =
        tieScene({rotationZ(0.3f, 1.0f, 0.0f, 0.0f), rotationZ(0.5f, 1.0f, 0.0f, 0.0f)});
    const kernelTest::CompiledScene compiled(root.get());
    ASSERT_TRUE(compiled.scene->done);
    const ReferenceTraversal::Arrays arrays = sceneArrays(compiled.data);
    ASSERT_TRUE(cudaStandIn::WideBvh(arrays).holdsInstanceRoots());

    std::vector<TraversalRay> rays = cameraTiles({3, -4, 5}, {0, 0.9f, -1}, {0.9f, 0, 0}, {0, 0.6f, 0.5f}, 64, 32);
    for (size_t i = 0; i < rays.size(); ++i)
        rays[i].time = float(i % 7) / 6.0f;
    std::vector<TraversalRay> ties;
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x < 16; ++x)
            ties.push_back(wideRay({0.5f * float(x) - 1.25f, 0.5f * float(y) - 0.625f, 5}, {0.25f, 0.125f, -1}));
    rays.insert(rays.end(), ties.begin(), ties.end());
    EXPECT_EQ(packetDisagreements(arrays, rays, 8), 0);
    EXPECT_EQ(packetDisagreements(arrays, rays, 3), 0);

    const ReferenceTraversal reference(arrays);
    int instancedHits = 0;
    for (const TraversalRay& ray : rays)
        instancedHits += reference.closestHit(ray).instance != 0xFFFFFFFFu ? 1 : 0;
    EXPECT_GT(instancedHits, 200);
}

namespace wideTraversalTest {

// Small meshes, each placed once in a row of spots: a triangle of its own, two triangles (one
// mesh placed again and again), a pack's eight, and twelve (more than a pack holds), every fifth
// turning over the shutter and every third a little raised; with one kind, triangles alone.
struct SmallMeshes
{
    std::vector<RefPtr<MeshSceneGraphNode>> meshes;

    explicit SmallMeshes(int count, int kinds = 4)
    {
        const RefPtr<MeshSceneGraphNode> pair = meshNode(grid(1, 1)), eight = meshNode(grid(2, 2)),
                                         twelve = meshNode(grid(3, 2));
        for (int i = 0; i < count; ++i)
            switch (i % kinds)
            {
            case 0:
                meshes.push_back(meshNode(MeshAttributes({{0, 0, 0}, {1, 0, 0.2f * float(i % 7)}, {0, 1, 0}}, {0, 1, 2})));
                break;
            case 1: meshes.push_back(pair); break;
            case 2: meshes.push_back(eight); break;
            default: meshes.push_back(twelve); break;
            }
    }
    RefPtr<GroupSceneGraphNode> placed(float turn) const
    {
        std::vector<RefPtr<TransformSceneGraphNode>> kept;
        std::vector<SceneGraphNode*> children;
        for (size_t i = 0; i < meshes.size(); ++i)
        {
            const float x = 3.5f * float(i % 24), y = 3.5f * float(i / 24), z = 0.25f * float(i % 3);
            std::vector<Matrix> placement{translation(x, y, z)};
            if (i % 5 == 0)
                placement.push_back(rotationZ(turn, x + 0.5f, y, z));
            kept.push_back(transformNode(meshes[i].get(), placement));
            children.push_back(kept.back().get());
        }
        return groupNode(children);
    }
};

} // namespace wideTraversalTest

TEST(WideTraversal, InstancesOfAPacksTrianglesOrFewerAreLeavesOfTheWorldsNodesAndAnswerAsTheReferenceWalk)
{
    const int count = 480;
    const SmallMeshes meshes(count);
    const kernelTest::CompiledScene compiled(meshes.placed(0.6f).get());
    ASSERT_TRUE(compiled.scene->done);
    const ReferenceTraversal::Arrays arrays = sceneArrays(compiled.data);
    ASSERT_GT(arrays.instanceTransformCount, 0u);
    const cudaStandIn::WideBvh layout(arrays);
    ASSERT_TRUE(layout.holdsInstanceRoots());
    // Every instance of eight triangles or fewer is a leaf, and takes no wide node of its own:
    // those of the world and of the twelve-triangle meshes are fewer than the instances.
    size_t instanceLeaves = 0;
    for (uint32_t i = 0; i < layout.leafCount(); ++i)
        instanceLeaves += layout.leaf(i).ofInstance;
    EXPECT_EQ(instanceLeaves, size_t(count) * 3 / 4);
    EXPECT_LT(layout.nodeCount(), size_t(count) / 2);
    expectOneLayout(arrays);

    // Rays down through the spots and across them, at times over the shutter, and camera tiles
    // over the rows for the packets' walk.
    const ReferenceTraversal reference(arrays);
    std::vector<TraversalRay> rays;
    // By mesh kind: the rays down through a spot that meet its instance.
    std::vector<int> metKinds(4, 0);
    for (int i = 0; i < count; ++i)
        for (const Float3 offset : {Float3{0.3f, 0.3f, 0}, Float3{0.9f, 0.6f, 0}, Float3{2.2f, 1.1f, 0}})
        {
            const Float3 spot{3.5f * float(i % 24) + offset.x, 3.5f * float(i / 24) + offset.y, 4.0f};
            rays.push_back(wideRay(spot, {0.05f, -0.03f, -1}));
            rays.back().time = float(i % 4) / 3.0f;
            metKinds[size_t(i % 4)] += reference.closestHit(rays.back()).instance != 0xFFFFFFFFu ? 1 : 0;
        }
    EXPECT_GT(*std::min_element(metKinds.begin(), metKinds.end()), 20);
    std::mt19937 random(17);
    for (int i = 0; i < 1500; ++i)
    {
        rays.push_back(meshTest::randomRay(random, compiled.data.bounds));
        rays.back().time = float(i % 5) / 4.0f;
    }
    EXPECT_EQ(wideDisagreements(arrays, rays), 0);
    std::vector<TraversalRay> camera = cameraTiles({40, -12, 14}, {0, 1, -0.8f}, {1.2f, 0, 0}, {0, 0.5f, 0.6f}, 96, 48);
    for (size_t i = 0; i < camera.size(); ++i)
        camera[i].time = float(i % 3) / 2.0f;
    EXPECT_EQ(packetDisagreements(arrays, camera, 8), 0);
    EXPECT_EQ(packetDisagreements(arrays, camera, 3), 0);

    // Turned otherwise over the shutter, compiled as moved instances of the same tree, the layout
    // refits and answers as the reference.
    OwnArrays buffers(arrays);
    const ReferenceTraversal::Arrays own = buffers.arrays();
    cudaStandIn::HierarchyLayouts layouts;
    const std::shared_ptr<const cudaStandIn::WideBvh> old = layouts.layoutFor(own, {1, 2, 3});
    ASSERT_NE(old, nullptr);
    SceneGeometry turned(meshes.placed(-0.9f).get(), 16, 4);
    turned.compile(1, nullptr, nullptr, compiled.scene.get());
    ASSERT_TRUE(turned.done);
    ASSERT_TRUE(turned.movedOnly);
    GeometryData turnedData;
    turned.toGeometryData(turnedData);
    buffers.overwriteWith(OwnArrays(sceneArrays(turnedData)));
    const std::shared_ptr<const cudaStandIn::WideBvh> refitted = layouts.layoutFor(own, {4, 2, 3});
    ASSERT_NE(refitted, nullptr);
    EXPECT_EQ(&refitted->pack(0), &old->pack(0)) << "refitted: the packs are shared";
    EXPECT_EQ(wideDisagreements(own, rays, refitted.get()), 0);
}

TEST(WideTraversal, AnInstanceOfOneTriangleTakesAPacksLaneAndALeafOfFourWordsBesideTheWorldsNodes)
{
    const int count = 480;
    const SmallMeshes meshes(count, 1);
    const kernelTest::CompiledScene compiled(meshes.placed(0.6f).get());
    ASSERT_TRUE(compiled.scene->done);
    const ReferenceTraversal::Arrays arrays = sceneArrays(compiled.data);
    const cudaStandIn::WideBvh layout(arrays);
    ASSERT_EQ(layout.leafCount(), size_t(count));
    // A lane of a pack shared with other instances (40 bytes), the leaf's record (16) and the
    // nodes' share of the refit's sources (12 bytes a node, a few bytes an instance): a scene of
    // many such objects keeps these for each.
    const size_t besideNodes = layout.bytes() - layout.nodeCount() * sizeof(cudaStandIn::WideBvh::Node);
    EXPECT_LE(besideNodes, size_t(count) * 62);

    // The leaves' transform words, among them those of the instances turning over the shutter,
    // take the rays where the reference's do.
    std::vector<TraversalRay> rays;
    for (int i = 0; i < count; ++i)
    {
        rays.push_back(wideRay({3.5f * float(i % 24) + 0.3f, 3.5f * float(i / 24) + 0.3f, 4.0f}, {0.05f, -0.03f, -1}));
        rays.back().time = float(i % 4) / 3.0f;
    }
    std::mt19937 random(5);
    for (int i = 0; i < 600; ++i)
    {
        rays.push_back(meshTest::randomRay(random, compiled.data.bounds));
        rays.back().time = float(i % 5) / 4.0f;
    }
    EXPECT_EQ(wideDisagreements(arrays, rays), 0);

    // Beside a mesh of moving triangles, references of another kind that the threads' parts of
    // the layout list before the instances' leaves, the leaves made on four threads carry their
    // instances' records as those made on one do.
    MeshAttributes movingGrid = grid(16, 8, -40.0f, 0.0f);
    movingGrid.setSpeeds(std::vector<Vec3f>(17 * 9, Vec3f{0, 0, 2}));
    const RefPtr<MeshSceneGraphNode> moving = meshNode(movingGrid, 0, 0, 0.0f, 0.5f);
    const RefPtr<GroupSceneGraphNode> instances = meshes.placed(0.6f);
    const RefPtr<GroupSceneGraphNode> beside = groupNode({moving.get(), instances.get()});
    const kernelTest::CompiledScene withOthers(beside.get());
    ASSERT_TRUE(withOthers.scene->done);
    const ReferenceTraversal::Arrays mixed = sceneArrays(withOthers.data);
    expectOneLayout(mixed);
    for (int i = 0; i < 600; ++i)
    {
        rays.push_back(meshTest::randomRay(random, withOthers.data.bounds));
        rays.back().time = float(i % 5) / 4.0f;
    }
    EXPECT_EQ(wideDisagreements(mixed, rays), 0);
}

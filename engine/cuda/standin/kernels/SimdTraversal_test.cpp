// The kernels' walks (the binary SIMD walk and the wide layout's walk) against the geometry
// layer's reference walk over the same compiled arrays: every ray family that meets the slab test's corner cases (rays in a box's plane, axis
// directions with zero and negative-zero components, windows cut at both ends, a ray without a
// direction) gets the same closest hit to the bit and the same any-hit answer, and boxes the
// reference leaves out (empty, a point) are left out while NaN and flat boxes are entered.
#include "cuda/standin/kernels/SimdTraversal.h"

#include <gtest/gtest.h>

#include "cuda/standin/kernels/WideTraversal.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/bvh/BvhBuilder.h"
#include "geometry/primitives/CompiledTriangle.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "geometry/primitives/PrimitiveTestSupport.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "cuda/standin/kernels/KernelTestSupport.h"

namespace simdTraversalTest {

using namespace sceneTest;

TraversalRay rayOf(Float3 origin, Float3 direction, float time = 0.0f, float tMin = 0.0f,
                   float tMax = std::numeric_limits<float>::max())
{
    TraversalRay ray;
    ray.origin = origin;
    ray.direction = direction;
    ray.time = time;
    ray.tMin = tMin;
    ray.tMax = tMax;
    return ray;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Rays that start on the planes of the hierarchy's boxes and run along the axes, with +0 and -0
// in the components they do not run along: every slab distance 0 × inf and ±inf meets the test.
std::vector<TraversalRay> raysInBoxPlanes(const ReferenceTraversal::Arrays& arrays, float time)
{
    const float zero = 0.0f, negativeZero = -0.0f;
    const Float3 directions[] = {{1, zero, zero},   {-1, negativeZero, zero}, {zero, 1, negativeZero},
                                 {zero, -1, zero},  {negativeZero, zero, 1},  {zero, zero, -1},
                                 {0.6f, 0.8f, zero}, {negativeZero, -0.6f, 0.8f}};
    std::vector<TraversalRay> rays;
    for (size_t n = 0; n < arrays.nodeCount; n += 1 + arrays.nodeCount / 40)
        for (int child = 0; child < 2; ++child)
        {
            const Aabb box = Bvh::childBox(arrays.nodes[n], child);
            if (Bvh::isUnusableBox(box))
                continue;
            const Float3 corners[] = {box.min, box.max, {box.min.x, box.max.y, box.min.z},
                                      {0.5f * (box.min.x + box.max.x), box.min.y, 0.5f * (box.min.z + box.max.z)}};
            for (const Float3& origin : corners)
                for (const Float3& direction : directions)
                {
                    // From the plane itself, and from far back along the axis into it.
                    rays.push_back(rayOf(origin, direction, time));
                    rays.push_back(rayOf({origin.x - 50 * direction.x, origin.y - 50 * direction.y,
                                          origin.z - 50 * direction.z},
                                         direction, time));
                }
        }
    return rays;
}

std::string describe(const TraversalRay& ray)
{
    return "origin (" + std::to_string(ray.origin.x) + ", " + std::to_string(ray.origin.y) + ", " +
           std::to_string(ray.origin.z) + ") direction (" + std::to_string(ray.direction.x) + ", " +
           std::to_string(ray.direction.y) + ", " + std::to_string(ray.direction.z) + ") time " +
           std::to_string(ray.time) + " window [" + std::to_string(ray.tMin) + ", " + std::to_string(ray.tMax) + "]";
}

// Counts the rays whose answers differ; reports the first few.
template <typename Walk>
int disagreements(const ReferenceTraversal::Arrays& arrays, const std::vector<TraversalRay>& rays, int& hits)
{
    const ReferenceTraversal reference(arrays);
    const Walk walk(arrays);
    int differing = 0;
    hits = 0;
    for (const TraversalRay& ray : rays)
    {
        const TraversalHit expected = reference.closestHit(ray), found = walk.closestHit(ray);
        const bool anyExpected = reference.anyHit(ray), anyFound = walk.anyHit(ray);
        hits += expected.isHit() ? 1 : 0;
        const bool same = found.primitive == expected.primitive && found.instance == expected.instance &&
                          sameBits(found.t, expected.t) && anyFound == anyExpected;
        if (!same && ++differing <= 3)
            ADD_FAILURE() << describe(ray) << ": primitive " << found.primitive << " instance " << found.instance
                          << " at " << found.t << " any " << anyFound << " where the reference has "
                          << expected.primitive << " instance " << expected.instance << " at " << expected.t
                          << " any " << anyExpected;
    }
    return differing;
}

template <typename Walk>
class KernelWalk : public ::testing::Test
{
};
// The wide walk over a layout of its own, as the driver makes one for a launch, with the widest
// tests this processor runs, with the eight-lane ones without fused multiply-adds, or with the
// four-lane ones that processors without AVX run.
template <cudaStandIn::WideTraversal::Lanes lanes>
struct WideWalk
{
    explicit WideWalk(const ReferenceTraversal::Arrays& arrays) : layout(arrays), walk(arrays, &layout, lanes) {}
    TraversalHit closestHit(const TraversalRay& ray) const { return walk.closestHit(ray); }
    bool anyHit(const TraversalRay& ray) const { return walk.anyHit(ray); }

    const cudaStandIn::WideBvh layout;
    const cudaStandIn::WideTraversal walk;
};
using Walks = ::testing::Types<cudaStandIn::SimdTraversal, WideWalk<cudaStandIn::WideTraversal::Lanes::Fastest>,
                               WideWalk<cudaStandIn::WideTraversal::Lanes::Avx>,
                               WideWalk<cudaStandIn::WideTraversal::Lanes::Sse>>;

} // namespace simdTraversalTest

using namespace simdTraversalTest;

TYPED_TEST_SUITE(KernelWalk, Walks);

TYPED_TEST(KernelWalk, AnswersEveryRayAsTheReferenceWalkDoes)
{
    // Flat grids (boxes without thickness), a moving and a turning instance, a hairy tent.
    MeshAttributes moving = grid(4, 3);
    moving.setSpeeds(std::vector<Vec3f>(20, Vec3f{0, 0, 0.5f}));
    const MeshAttributes flat = grid(5, 5, -2.0f, -2.0f);
    RefPtr<MeshSceneGraphNode> movingNode = meshNode(moving, 0, 0, 0.0f, 1.0f), flatNode = meshNode(flat, 1);
    RefPtr<TransformSceneGraphNode> still = transformNode(flatNode.get(), {translation(0, 0, -1)});
    RefPtr<TransformSceneGraphNode> raised = transformNode(flatNode.get(), {translation(0.5f, 0.5f, 1)});
    // It turns about x as well by shutter close: the instance's y and z mix.
    RefPtr<TransformSceneGraphNode> turning =
        transformNode(movingNode.get(), {rotationZ(0.0f, 0, 0, 0.25f), rotationZ(0.5f, 0, 0, 0.25f) * rotationX(0.4f)});
    RefPtr<GroupSceneGraphNode> root = groupNode({still.get(), raised.get(), turning.get(), flatNode.get()});
    const kernelTest::CompiledScene compiled(root.get());
    ASSERT_TRUE(compiled.scene->done);
    const ReferenceTraversal::Arrays arrays = sceneArrays(compiled.data);
    ASSERT_GT(arrays.nodeCount, 8u);

    std::mt19937 random(71);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Family
    {
        const char* name;
        std::vector<TraversalRay> rays;
    };
    std::vector<Family> families(4);
    families[0].name = "random rays at random times";
    families[1].name = "random rays in windows cut at both ends";
    // Random rays start twice the scene's extent away from a point inside it: windows of that
    // scale cut the hits off at either end or keep them.
    const Aabb& bounds = compiled.data.bounds;
    const float extent =
        std::max({bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y, bounds.max.z - bounds.min.z});
    for (int i = 0; i < 3000; ++i)
    {
        TraversalRay ray = meshTest::randomRay(random, bounds);
        ray.time = unit(random);
        families[0].rays.push_back(ray);
        ray.tMin = 3.0f * extent * unit(random);
        ray.tMax = ray.tMin + 2.0f * extent * unit(random);
        families[1].rays.push_back(ray);
    }
    families[2].name = "axis rays in and onto the planes of the boxes";
    for (float time : {0.0f, 0.5f})
        for (const TraversalRay& ray : raysInBoxPlanes(arrays, time))
            families[2].rays.push_back(ray);
    families[3].name = "rays without a direction or with a denormal one";
    families[3].rays = {rayOf({0.5f, 0.5f, 0.0f}, {0, 0, 0}), rayOf({0.5f, 0.5f, 5.0f}, {1e-40f, -1e-40f, -1}),
                        rayOf({0.0f, 0.0f, -1.0f}, {-0.0f, 1e-39f, 0.0f})};

    for (const Family& family : families)
    {
        SCOPED_TRACE(family.name);
        int hits = 0;
        EXPECT_EQ(disagreements<TypeParam>(arrays, family.rays, hits), 0);
        if (family.rays.size() > 100)
        {
            EXPECT_GT(hits, int(family.rays.size() / 20)) << "the family meets the scene";
        }
    }
}

TYPED_TEST(KernelWalk, LeavesOutTheBoxesTheReferenceLeavesOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RefVector<Float4> primitives;
    RefVector<Float2> uvs;
    CompiledTriangle compiledTriangle(primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    compiledTriangle.emit(primitives, uvs);
    const uint32_t triangle = compiledTriangle.reference();
    const std::vector<uint32_t> references{triangle, Bvh::emptyChild};
    struct Case
    {
        const char* box;
        Aabb bounds;
        bool entered;
    };
    const Case cases[] = {
        {"the triangle's flat box", meshTest::makeBox({0, 0, 0}, {1, 1, 0}), true},
        {"a box with a NaN corner", meshTest::makeBox({nan, 0, 0}, {1, 1, 0}), true},
        {"an empty box", Aabb{}, false},
        {"a box turned inside out along y", meshTest::makeBox({0, 1, 0}, {1, 0, 0}), false},
        {"a point", meshTest::makeBox({0.25f, 0.25f, 0}, {0.25f, 0.25f, 0}), false},
    };
    const TraversalRay down = rayOf({0.25f, 0.25f, 5}, {0, 0, -1});
    for (const Case& c : cases)
        for (int slot : {0, 1})
        {
            SCOPED_TRACE(std::string(c.box) + " as child " + std::to_string(slot));
            Bvh::VNode root;
            Bvh::setChildBox(root, slot, c.bounds);
            root.child[slot] = ~0;
            root.child[1 - slot] = int32_t(Bvh::emptyChild);
            const ReferenceTraversal::Arrays arrays{&root, 1, references.data(), references.size(), primitives.data(),
                                                    primitives.size(), nullptr, 0, {}};
            const TraversalHit hit = TypeParam(arrays).closestHit(down);
            EXPECT_EQ(hit.isHit(), c.entered);
            EXPECT_EQ(TypeParam(arrays).anyHit(down), c.entered);
            EXPECT_EQ(ReferenceTraversal(arrays).closestHit(down).primitive, hit.primitive);
            if (c.entered)
            {
                EXPECT_EQ(hit.t, 5.0f);
            }
        }
}

TYPED_TEST(KernelWalk, MeetsTrianglesOnTheirEdgesAndCornersAsTheReferenceWalkDoes)
{
    // The triangle test in SSE lanes against the scalar one of the reference walk: rays through
    // corners and edges (u, v and u + v exactly 0 or 1), in and along the triangle's plane (a
    // zero determinant), from behind, at windows that end exactly at the hit, for a triangle of
    // large coordinates (an infinite determinant) and for ones without area.
    struct Shape
    {
        const char* name;
        Float3 a, b, c;
        // Whether any ray meets it: no determinant of the last two is finite and not 0.
        bool met;
    };
    const Shape shapes[] = {
        {"a right triangle", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
        {"a tilted triangle", {-0.3f, 0.2f, 0.1f}, {0.7f, -0.4f, 0.9f}, {0.2f, 0.8f, -0.5f}, true},
        {"a triangle of large coordinates", {-3e19f, -3e19f, 0}, {3e19f, -3e19f, 1e19f}, {0, 3e19f, -1e19f}, false},
        {"a triangle folded into a line", {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, false},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        // The static triangle record as it starts: the first corner and the two edges from it (the
        // compile drops triangles without area, so the record is written here).
        const Float3 edge1 = geomath::sub(shape.b, shape.a), edge2 = geomath::sub(shape.c, shape.a);
        const std::vector<Float4> primitives{{shape.a.x, shape.a.y, shape.a.z, 0}, {edge1.x, edge1.y, edge1.z, 0},
                                             {edge2.x, edge2.y, edge2.z, 0}, {}, {}, {}, {}};
        const uint32_t triangle = STATIC_TRIANGLE;
        const std::vector<uint32_t> references{triangle, Bvh::emptyChild};
        Bvh::VNode root;
        Bvh::setChildBox(root, 0, primitiveRecord::triangleBounds(primitives.data(), triangle));
        root.child[0] = ~0;
        root.child[1] = int32_t(Bvh::emptyChild);
        const ReferenceTraversal::Arrays arrays{&root, 1, references.data(), references.size(), primitives.data(),
                                                primitives.size(), nullptr, 0, {}};

        const Float3 corners[] = {shape.a, shape.b, shape.c};
        std::vector<Float3> targets(std::begin(corners), std::end(corners));
        for (int i = 0; i < 3; ++i)
        {
            const Float3 &p = corners[i], &q = corners[(i + 1) % 3];
            targets.push_back({0.5f * (p.x + q.x), 0.5f * (p.y + q.y), 0.5f * (p.z + q.z)});
        }
        targets.push_back({(shape.a.x + shape.b.x + shape.c.x) / 3, (shape.a.y + shape.b.y + shape.c.y) / 3,
                           (shape.a.z + shape.b.z + shape.c.z) / 3});
        std::vector<TraversalRay> rays;
        const Float3 approaches[] = {{0, 0, -1}, {0, 0, 1}, {0.3f, -0.2f, -1}, {1, 0, 0}, {0, -1, 0}, {1, 1, 0}};
        for (const Float3& target : targets)
            for (const Float3& d : approaches)
            {
                const Float3 origin{target.x - 4 * d.x, target.y - 4 * d.y, target.z - 4 * d.z};
                rays.push_back(rayOf(origin, d));
                // A window that ends where the ray meets the plane, and one that starts there.
                rays.push_back(rayOf(origin, d, 0.0f, 0.0f, 4.0f));
                rays.push_back(rayOf(origin, d, 0.0f, 4.0f));
                rays.push_back(rayOf(target, d));
            }
        rays.push_back(rayOf({0.2f, 0.2f, 1}, {nan, 0, -1}));
        rays.push_back(rayOf({0.2f, 0.2f, 1}, {0, 0, -1}, 0.0f, nan));
        int hits = 0;
        EXPECT_EQ(disagreements<TypeParam>(arrays, rays, hits), 0);
        EXPECT_EQ(hits > int(rays.size() / 10), shape.met) << hits << " of " << rays.size() << " rays meet it";
    }
}

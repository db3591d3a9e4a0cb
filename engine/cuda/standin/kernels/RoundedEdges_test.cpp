// Rounded edges bent by a kernel through a bound scene: the normal of a cube's face and of a floor
// beside a wall turns towards the face across the edge within the radius only, by the share of
// the way from the radius to the edge.
#include "cuda/standin/kernels/RoundedEdges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contract/GeoMath.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/standin/kernels/Bsdf.h"
#include "cuda/standin/kernels/KernelTestSupport.h"
#include "geometry/scene/MeshAttributesTestSupport.h"

namespace cudaStandIn {
namespace roundedEdgesTest {

using sceneTest::Vec3f;

// A kernel that rounds the edges at scene hits; it borrows the material preview entry.
constexpr const char* roundingEntry = "do_matpreview";

struct RoundingRay
{
    Float3 origin, direction;
    float radius;
};

void roundAtHits(BlockContext& block, void* const* arguments)
{
    const auto [in, out] = kernelTest::blockRecords<RoundingRay, Float3>(block, arguments);
    if (in == nullptr || out == nullptr)
        return;
    const DeviceScene scene(SceneTextures::of(block));
    const SceneHit sceneHit = scene.closestHit({in->origin, in->direction});
    if (!sceneHit.isHit())
        return;
    const shading::SurfaceHit hit =
        shading::SurfaceHit::of(scene, sceneHit, in->direction, shading::Wavelengths::sample(0.5f));
    *out = RoundedEdges(scene, nullptr).bend(hit, in->radius, hit.geometricNormal);
}

// Quads as two triangles each.
sceneTest::MeshAttributes quads(const std::vector<Vec3f>& vertices, const std::vector<int>& corners)
{
    std::vector<int> triangles;
    for (size_t q = 0; q + 3 < corners.size(); q += 4)
        triangles.insert(triangles.end(), {corners[q], corners[q + 1], corners[q + 2], corners[q], corners[q + 2], corners[q + 3]});
    return sceneTest::MeshAttributes(vertices, triangles);
}

// The cube [-1, 1]³ with its faces pointing out, and beside it (x ≥ 2) a floor at z = -1 that
// meets a wall at x = 3 facing back towards it.
sceneTest::MeshAttributes cubeAndCorner()
{
    std::vector<Vec3f> vertices;
    for (float z : {-1.0f, 1.0f})
        for (const Vec3f& xy : {Vec3f{-1, -1, 0}, Vec3f{1, -1, 0}, Vec3f{1, 1, 0}, Vec3f{-1, 1, 0}})
            vertices.push_back({xy.x, xy.y, z});
    const int floor = int(vertices.size());
    vertices.insert(vertices.end(), {{2, -1, -1}, {3, -1, -1}, {3, 1, -1}, {2, 1, -1}, {3, -1, 1}, {3, 1, 1}});
    return quads(vertices, {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 3, 7, 6, 2, 0, 4, 7, 3, 1, 2, 6, 5,
                            floor, floor + 1, floor + 2, floor + 3, floor + 1, floor + 4, floor + 5, floor + 2});
}

class RoundedEdgesTest : public cudaTest::DriverTest
{
};

TEST_F(RoundedEdgesTest, NormalsTurnTowardsTheFaceAcrossAnEdgeOnlyWithinTheRadius)
{
    using namespace sceneTest;
    RefPtr<MeshSceneGraphNode> mesh = meshNode(cubeAndCorner());
    RefPtr<GroupSceneGraphNode> root = groupNode({mesh.get()});
    const kernelTest::CompiledScene compiled(root.get());
    ASSERT_TRUE(compiled.scene->done);

    const float quarter = 0.25f * shading::pi;
    struct Case
    {
        Float3 origin, direction;
        float radius;
        // The turn from the face's normal towards each of two directions.
        Float3 face, towardsA, towardsB;
        float turnA, turnB;
    };
    const Float3 up{0, 0, 1}, east{1, 0, 0}, north{0, 1, 0}, west{-1, 0, 0};
    // Each edge of the cube is a right angle: on the edge the normal turns half of it, π/4.
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, -1}, 0.2f, up, east, north, 0, 0},                  // the middle of a face
        {{0.7f, 0, 5}, {0, 0, -1}, 0.2f, up, east, north, 0, 0},               // beyond the radius
        {{0.85f, 0, 5}, {0, 0, -1}, 0.2f, up, east, north, 0.25f * quarter, 0}, // 0.15 from the edge
        {{0.95f, 0, 5}, {0, 0, -1}, 0.2f, up, east, north, 0.75f * quarter, 0},
        {{0.95f, 0, 5}, {0, 0, -1}, 0.0f, up, east, north, 0, 0},              // no radius, no rounding
        {{0.95f, 0, 5}, {0, 0, -1}, 0.04f, up, east, north, 0, 0},
        {{0.9f, 0.95f, 5}, {0, 0, -1}, 0.2f, up, east, north, 0.5f * quarter, 0.75f * quarter}, // a corner
        // Seen from inside, the face keeps facing the viewer and rounds the same way.
        {{0.95f, 0, 0}, {0, 0, 1}, 0.2f, {0, 0, -1}, west, north, 0.75f * quarter, 0},
        // A concave edge: the floor turns away from the wall, towards the wall's normal.
        {{2.9f, 0, 5}, {0, 0, -1}, 0.2f, up, west, north, 0.5f * quarter, 0},
        {{2.5f, 0, 5}, {0, 0, -1}, 0.2f, up, west, north, 0, 0},
    };
    std::vector<RoundingRay> rays;
    for (const Case& c : cases)
        rays.push_back({c.origin, c.direction, c.radius});

    const kernelTest::BorrowedEntry kernel({roundingEntry, {8, 8}, {1, 1, 1}, 0, roundAtHits});
    ASSERT_TRUE(kernel.registered);
    kernelTest::KernelHarness harness;
    ASSERT_TRUE(harness.isReady());
    ASSERT_TRUE(harness.bindGeometry(compiled.data));
    const DeviceMemory in = harness.upload(rays);
    const DeviceMemory out = harness.upload(nullptr, rays.size() * sizeof(Float3));
    std::uint64_t inAddress = in.ptr, outAddress = out.ptr;
    ASSERT_TRUE(harness.launch(roundingEntry, std::uint32_t(rays.size()), 1, 1, 1, 0, {&inAddress, &outAddress}));
    const std::vector<Float3> normals = harness.download<Float3>(out, rays.size());
    ASSERT_EQ(normals.size(), rays.size());
    for (size_t i = 0; i < normals.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "case " << i << " at " << c.origin.x << ", " << c.origin.y);
        // Each edge adds its turn; their sum is normalised.
        using namespace geomath;
        auto turned = [&](const Float3& towards, float turn) {
            return sub(add(scale(c.face, std::cos(turn)), scale(towards, std::sin(turn))), c.face);
        };
        const Float3 expected = normalize(add(c.face, add(turned(c.towardsA, c.turnA), turned(c.towardsB, c.turnB))));
        EXPECT_NEAR(normals[i].x, expected.x, 2e-3f);
        EXPECT_NEAR(normals[i].y, expected.y, 2e-3f);
        EXPECT_NEAR(normals[i].z, expected.z, 2e-3f);
    }
}

} // namespace roundedEdgesTest
} // namespace cudaStandIn

// Every per-vertex attribute of a mesh as the kernels meet it, through every reordering of the
// compile: polygons of 3 to 6 corners triangulated in zig-zag order in both windings, and each
// triangle turned so that a longest edge lies opposite its first vertex (all three turns). The
// normals, the three UV sets and the speeds are affine functions of the vertex position, so at
// any point of a flat polygon the interpolated value is that function of the point itself: a
// value that stayed with the wrong corner shows wherever a ray meets the polygon.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contract/GeoMath.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/KernelTestSupport.h"
#include "cuda/standin/kernels/ShadingInterface.h"
#include "geometry/scene/MeshAttributesTestSupport.h"

namespace cudaStandIn {
namespace vertexAttributeTests {

using namespace shading;
using Vec3f = Zizuza::Vec3<float>;

// The attributes at a mesh-space point of the z = 0 plane.
Vec3f normalAt(float x, float y) { return {0.05f * x - 0.1f, 0.08f * y + 0.02f * x - 0.3f, 1.0f}; }
Vec3f uvAt(int set, float x, float y)
{
    switch (set)
    {
    case 0: return {0.1f * x + 0.3f * y, 0.2f * y - 0.05f * x + 0.5f, 0.0f};
    case 1: return {0.7f - 0.04f * x, 0.15f * x + 0.1f * y, 0.0f};
    default: return {0.25f * y - 0.5f, 0.9f - 0.06f * x - 0.02f * y, 0.0f};
    }
}
// Speeds move the corners along z only, so the closing polygon stays flat above the same points.
Vec3f speedAt(float x, float y) { return {0.0f, 0.0f, 0.2f + 0.03f * x + 0.05f * y}; }

struct Polygon
{
    const char* what;
    std::vector<Vec3f> corners;
};

// In the z = 0 plane, each in its own stretch of x. One scalene triangle starts at each of its
// corners, so that its longest edge comes opposite each slot of the compiled triangle.
std::vector<Polygon> polygons()
{
    std::vector<Polygon> list = {
        {"triangle, longest edge from corner 0", {{0, 0, 0}, {3, 0, 0}, {1, 1, 0}}},
        {"triangle, longest edge from corner 2", {{3, 0, 0}, {1, 1, 0}, {0, 0, 0}}},
        {"triangle, longest edge from corner 1", {{1, 1, 0}, {0, 0, 0}, {3, 0, 0}}},
        {"right triangle", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}},
        {"quad", {{0, 0, 0}, {2, 0, 0}, {2.5f, 1.5f, 0}, {0, 1, 0}}},
        {"pentagon", {{0, 0, 0}, {2, -0.5f, 0}, {3, 1, 0}, {1.5f, 2.5f, 0}, {-0.5f, 1.5f, 0}}},
        {"hexagon", {{0, 0, 0}, {1, -1, 0}, {2.5f, -0.5f, 0}, {3, 1, 0}, {1.5f, 2, 0}, {0, 1.5f, 0}}},
    };
    for (size_t p = 0; p < list.size(); ++p)
        for (Vec3f& corner : list[p].corners)
            corner.x += 5.0f * float(p);
    return list;
}

// One mesh of every polygon, each corner its own vertex with its own normal and UVs.
sceneTest::MeshAttributes meshOf(const std::vector<Polygon>& list, int winding, bool moving)
{
    std::vector<Vec3f> vertices, normals, uvs[3], speeds;
    std::vector<int> perPoly, indices;
    for (const Polygon& polygon : list)
    {
        perPoly.push_back(int(polygon.corners.size()));
        for (const Vec3f& c : polygon.corners)
        {
            indices.push_back(int(vertices.size()));
            vertices.push_back(c);
            normals.push_back(normalAt(c.x, c.y));
            for (int set = 0; set < 3; ++set)
                uvs[set].push_back(uvAt(set, c.x, c.y));
            speeds.push_back(speedAt(c.x, c.y));
        }
    }
    sceneTest::MeshAttributes mesh;
    AttributeContainer& a = mesh.attributes;
    const auto float3s = [&](AttributeId id, const std::vector<Vec3f>& values) {
        a.valueById(id).setFloat3Array(ConstRefArray<Vec3f>::copyOf(values.data(), values.size()));
    };
    const auto ints = [&](AttributeId id, const std::vector<int>& values) {
        a.valueById(id).setIntArray(ConstRefArray<int>::copyOf(values.data(), values.size()));
    };
    float3s(A_VERTICES, vertices);
    ints(A_VERTICES_PER_POLY, perPoly);
    ints(A_POLY_VERTEX_INDICES, indices);
    float3s(A_NORMALS, normals);
    ints(A_POLY_NORMAL_INDICES, indices);
    float3s(A_UVWS, uvs[0]);
    ints(A_POLY_UVW_INDICES, indices);
    float3s(A_UVWS_2, uvs[1]);
    ints(A_POLY_UVW_INDICES_2, indices);
    float3s(A_UVWS_3, uvs[2]);
    ints(A_POLY_UVW_INDICES_3, indices);
    a.valueById(A_WINDING_ORDER).setInt(winding);
    if (moving)
        mesh.setSpeeds(speeds);
    return mesh;
}

// A kernel that turns scene hits into shading hits; it borrows an entry of the PMC kernels.
constexpr const char* hitEntry = "do_cumsum_pmc_scan_blocks";

struct AttributeRay
{
    Float3 origin, direction;
    float time;
};

struct AttributeHit
{
    Float3 position, shadingNormal, uvw[3];
    std::uint32_t met;
};

void shadeAttributeHits(BlockContext& block, void* const* arguments)
{
    const auto [in, out] = kernelTest::blockRecords<AttributeRay, AttributeHit>(block, arguments);
    if (in == nullptr || out == nullptr)
        return;
    TraversalRay ray;
    ray.origin = in->origin;
    ray.direction = in->direction;
    ray.time = in->time;
    SurfaceHit hit;
    if (!kernelTest::shadingHitOf(block, ray, hit))
        return;
    *out = {hit.position, hit.shadingNormal, {hit.uvw[0], hit.uvw[1], hit.uvw[2]}, 1u};
}

class VertexAttributeTest : public cudaTest::DriverTest
{
};

TEST_F(VertexAttributeTest, EveryAttributeStaysWithItsCornerThroughEveryReorderingOfTheCompile)
{
    const kernelTest::BorrowedEntry kernel({hitEntry, {8, 8}, {1, 1, 1}, 0, shadeAttributeHits});
    ASSERT_TRUE(kernel.registered);
    const std::vector<Polygon> list = polygons();
    for (bool moving : {false, true})
        for (int winding : {1, 2})
        {
            SCOPED_TRACE(std::string(moving ? "moving" : "static") + ", winding " + std::to_string(winding));
            const sceneTest::MeshAttributes mesh = meshOf(list, winding, moving);
            RefPtr<MeshSceneGraphNode> node = sceneTest::meshNode(mesh, 0, 0, 0.0f, moving ? 1.0f : 0.0f);
            RefPtr<GroupSceneGraphNode> root = sceneTest::groupNode({node.get()});
            const kernelTest::CompiledScene compiled(root.get());
            ASSERT_TRUE(compiled.scene->done);
            kernelTest::KernelHarness harness;
            ASSERT_TRUE(harness.isReady());
            ASSERT_TRUE(harness.bindGeometry(compiled.data));
            const std::uint16_t materialEntries[] = {0};
            ASSERT_TRUE(harness.bindData("matindex_tex", materialEntries, sizeof(materialEntries)));

            // Straight down onto points near every corner and onto the centre of every polygon,
            // at shutter open, half way and close.
            struct Probe
            {
                const Polygon* polygon;
                float x, y, time;
            };
            std::vector<Probe> probes;
            std::vector<AttributeRay> rays;
            for (const Polygon& polygon : list)
            {
                Vec3f centre{0, 0, 0};
                for (const Vec3f& c : polygon.corners)
                    centre = {centre.x + c.x / float(polygon.corners.size()), centre.y + c.y / float(polygon.corners.size()), 0};
                std::vector<Vec3f> points{centre};
                for (const Vec3f& c : polygon.corners)
                    points.push_back({0.8f * c.x + 0.2f * centre.x, 0.8f * c.y + 0.2f * centre.y, 0});
                for (float time : moving ? std::vector<float>{0.0f, 0.5f, 1.0f} : std::vector<float>{0.0f})
                    for (const Vec3f& p : points)
                    {
                        probes.push_back({&polygon, p.x, p.y, time});
                        rays.push_back({{p.x, p.y, 5.0f}, {0, 0, -1}, time});
                    }
            }
            const DeviceMemory in = harness.upload(rays);
            const DeviceMemory out = harness.upload(nullptr, rays.size() * sizeof(AttributeHit));
            std::uint64_t inAddress = in.ptr, outAddress = out.ptr;
            ASSERT_TRUE(harness.launch(hitEntry, std::uint32_t(rays.size()), 1, 1, 1, 0, {&inAddress, &outAddress}));
            const std::vector<AttributeHit> hits = harness.download<AttributeHit>(out, rays.size());
            ASSERT_EQ(hits.size(), rays.size());
            for (size_t i = 0; i < hits.size(); ++i)
            {
                const Probe& p = probes[i];
                const AttributeHit& hit = hits[i];
                SCOPED_TRACE(testing::Message() << p.polygon->what << " at (" << p.x << ", " << p.y << "), time " << p.time);
                ASSERT_EQ(hit.met, 1u);
                EXPECT_NEAR(hit.position.z, p.time * speedAt(p.x, p.y).z, 1e-4f) << "speeds";
                // The moving record keeps its normals against the geometric normal of the
                // moment; at shutter open that is the stored one.
                if (p.time == 0.0f)
                {
                    const Float3 expected = geomath::normalize(normalAt(p.x, p.y));
                    for (int axis = 0; axis < 3; ++axis)
                        EXPECT_NEAR(hit.shadingNormal[axis], expected[axis], 3e-3f) << "normal, axis " << axis;
                }
                for (int set = 0; set < 3; ++set)
                {
                    const Vec3f expected = uvAt(set, p.x, p.y);
                    EXPECT_NEAR(hit.uvw[set].x, expected.x, 1e-4f) << "UV set " << set + 1;
                    EXPECT_NEAR(hit.uvw[set].y, expected.y, 1e-4f) << "UV set " << set + 1;
                }
            }
        }
}

} // namespace vertexAttributeTests
} // namespace cudaStandIn

// The scene as the kernels read it from bound data textures: rays traced by a kernel through a
// compiled scene of instances (one moving), moving triangles and hair agree with a brute-force
// test of every primitive of every instance, and come back with world-space surfaces.
#include "cuda/standin/kernels/DeviceScene.h"

#include "contract/GeoMath.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/standin/kernels/KernelTestSupport.h"
#include "geometry/primitives/DisplacementDataCache.h"
#include "geometry/primitives/DisplacementTriangle.h"
#include "geometry/primitives/PrimitiveTestSupport.h"
#include "geometry/scene/InstanceListInfo.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "geometry/scene/TriangleMesh.h"

#include <map>
#include <random>
#include <set>

namespace deviceSceneTest {

using namespace sceneTest;
using namespace geomath;

// Uploaded as raw bytes and read by the kernel with the same layout, so host and kernel must share
// this one definition.
struct RayIn
{
    Float3 origin, direction;
    float time;
};

// `instance` is the offset of the instance's transform record, not its position in the instance
// list. On a miss `primitive` is 0xFFFFFFFF.
struct HitOut
{
    uint32_t primitive, instance;
    float t;
    Float3 position, normal;
    uint32_t materialSlot;
};

// The kernel under test's only caller: one ray per block through the scene of the textures.
void traceScene(cudaStandIn::BlockContext& block, void* const* arguments)
{
    const auto rays = cudaStandIn::argument<CUdeviceptr>(arguments, 0);
    const auto hits = cudaStandIn::argument<CUdeviceptr>(arguments, 1);
    // The block's x index picks the ray and the result slot, so the launch needs as many blocks
    // along x as there are rays, and no two blocks write the same element.
    const RayIn* in = block.deviceArray<RayIn>(rays + block.blockIdx.x * sizeof(RayIn), 1);
    HitOut* out = block.deviceArray<HitOut>(hits + block.blockIdx.x * sizeof(HitOut), 1);
    if (in == nullptr || out == nullptr)
        return;
    const cudaStandIn::DeviceScene scene(cudaStandIn::SceneTextures::of(block));
    TraversalRay ray;
    ray.origin = in->origin;
    ray.direction = in->direction;
    ray.time = in->time;
    const cudaStandIn::SceneHit hit = scene.closestHit(ray);
    *out = {hit.where.primitive, hit.where.instance, hit.where.t, hit.position, hit.geometricNormal, hit.materialSlot};
}

// A module offers only the entries of its table: the tracing kernel borrows an entry of the PMC
// kernels for one test.
constexpr const char* traceEntry = "do_trace_paths";

// Four triangles join the edges of a unit square to an apex at height 0.7, with six strands of
// four hair points among them. Strand 2 ends at (0.6, 0.7, 0.95), above the apex, so rays can meet
// hair that the tent does not hide.
MeshAttributes hairyTent()
{
    MeshAttributes mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.7f}},
                        {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}, {0, 1, 0, 1});
    std::vector<Vec3f> points;
    std::vector<int> perStrand;
    std::vector<float> thickness;
    for (int s = 0; s < 6; ++s)
    {
        perStrand.push_back(4);
        for (int p = 0; p < 4; ++p)
            points.push_back({0.15f * float(s) + 0.1f * float(p), 0.1f + 0.2f * float(p), 0.2f + 0.25f * float(p)});
    }
    // One thickness is given for all 24 hair points.
    thickness.push_back(0.04f);
    // The local vectors end with this function, so the attributes need copies of their contents.
    mesh.attributes.valueById(A_VERTICES_PER_HAIR).setIntArray(ConstRefArray<int>::copyOf(perStrand.data(), perStrand.size()));
    mesh.attributes.valueById(A_HAIR_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(points.data(), points.size()));
    mesh.attributes.valueById(A_HAIR_THICKNESS).setFloatArray(ConstRefArray<float>::copyOf(thickness.data(), thickness.size()));
    return mesh;
}

} // namespace deviceSceneTest

using namespace deviceSceneTest;

class DeviceSceneTest : public cudaTest::DriverTest
{
};

// Two of the three instances share the grid mesh, so a right primitive with a wrong instance is
// possible; the test therefore compares both, along with distance, position, normal and material
// slot.
TEST_F(DeviceSceneTest, KernelRaysThroughTheBoundSceneMeetWhatBruteForceMeets)
{
    MeshAttributes moving = grid(3, 2);
    // One speed for each vertex: a 3 by 2 grid has 4 × 3 = 12. The speeds are what make its
    // triangles the moving kind counted at the end.
    moving.setSpeeds(std::vector<Vec3f>(12, Vec3f{0, 0, 0.5f}));
    const MeshAttributes tent = hairyTent();
    RefPtr<MeshSceneGraphNode> gridNode = meshNode(moving, 0, 0, 0.0f, 1.0f), tentNode = meshNode(tent, 2, 1);
    RefPtr<TransformSceneGraphNode> still = transformNode(gridNode.get(), {translation(0, 0, -1)});
    // Two matrices make this instance move, turning from 0 to 0.4 radians, so its hits depend on
    // the ray's time twice: through the transform and through the moving triangles.
    RefPtr<TransformSceneGraphNode> turning = transformNode(gridNode.get(), {rotationZ(0.0f, 0, 0, 1), rotationZ(0.4f, 0, 0, 1)});
    // Turned about x as well: a turn about z alone leaves the inverse's y/z elements 0.
    RefPtr<TransformSceneGraphNode> placed =
        transformNode(tentNode.get(), {rotationZ(0.7f, 1.0f, 0.5f, 0.3f) * rotationX(0.9f)});
    RefPtr<GroupSceneGraphNode> root = groupNode({still.get(), turning.get(), placed.get()});
    const kernelTest::CompiledScene compiled(root.get());
    ASSERT_TRUE(compiled.scene->done);
    const GeometryData& data = compiled.data;
    ASSERT_EQ(compiled.scene->instances.instances.size(), 3u);

    // The module offers the kernels registered when it loads.
    const kernelTest::BorrowedEntry kernel({traceEntry, {8, 8}, {1, 1, 1}, 0, traceScene});
    ASSERT_TRUE(kernel.registered);
    kernelTest::KernelHarness harness;
    ASSERT_TRUE(harness.isReady());
    ASSERT_TRUE(harness.bindGeometry(data));

    // The fixed seed repeats the same rays on every run, which keeps the hit counts checked at the
    // end stable.
    std::mt19937 random(29);
    std::vector<RayIn> rays;
    for (int i = 0; i < 600; ++i)
    {
        const TraversalRay ray = meshTest::randomRay(random, data.bounds);
        rays.push_back({ray.origin, ray.direction, ray.time});
    }
    const DeviceMemory rayMemory = harness.upload(rays), hitMemory = harness.upload(nullptr, rays.size() * sizeof(HitOut));
    // The launch takes the address of each argument, so the device pointers need variables of
    // their own; the kernel reads them back by index, rays first and hits second.
    CUdeviceptr rayAddress = rayMemory.ptr, hitAddress = hitMemory.ptr;
    ASSERT_TRUE(harness.launch(traceEntry, uint32_t(rays.size()), 1, 1, 1, 0, {&rayAddress, &hitAddress}));
    const std::vector<HitOut> hits = harness.download<HitOut>(hitMemory, rays.size());
    ASSERT_EQ(hits.size(), rays.size());

    std::map<uint32_t, int> hitKinds;
    std::set<uint32_t> hitInstances;
    for (size_t i = 0; i < rays.size(); ++i)
    {
        SCOPED_TRACE(i);
        TraversalRay ray;
        ray.origin = rays[i].origin;
        ray.direction = rays[i].direction;
        ray.time = rays[i].time;
        const kernelTest::ExpectedHit expected = kernelTest::bruteForce(compiled.scene->instances, ray);
        // Covers misses too, where both sides must hold the no-hit reference. It is fatal because
        // the later comparisons make sense only for the same primitive.
        ASSERT_EQ(hits[i].primitive, expected.hit.primitive);
        if (!expected.hit.isHit())
            continue;
        // Compared exactly, without a tolerance: the walk has to reach the very same float as the
        // brute-force test, not merely a close one.
        EXPECT_EQ(hits[i].t, expected.hit.t);
        EXPECT_EQ(hits[i].instance, expected.instance->transformRecordOffset);
        ++hitKinds[expected.hit.primitive & 7u];
        hitInstances.insert(hits[i].instance);
        const Float3 point = add(ray.origin, scale(ray.direction, expected.hit.t));
        EXPECT_LT(length(sub(hits[i].position, point)), 1e-5f);
        // Kinds 0 and 3 are static and moving triangles, whose normal and material can be worked
        // out from the record. For other kinds only the unit length of the normal is checked.
        const uint32_t kind = expected.meshReference & 7u;
        if (kind == 0 || kind == 3)
        {
            EXPECT_LT(length(sub(hits[i].normal, kernelTest::worldTriangleNormal(expected, ray.time))), 1e-4f);
            // The slot is the record's own index plus the instance's base: index 1 under base 2
            // would be slot 3.
            EXPECT_EQ(hits[i].materialSlot,
                      kernelTest::recordMaterial(expected) + expected.instance->materialBase);
        }
        else
        {
            EXPECT_NEAR(length(hits[i].normal), 1.0f, 1e-5f);
        }
    }
    // Without these counts the test could pass on rays that miss everything or meet only one kind
    // of primitive or one instance.
    EXPECT_GT(hitKinds[0], 10) << "static triangles";
    EXPECT_GT(hitKinds[3], 10) << "moving triangles";
    EXPECT_GT(hitKinds[2], 3) << "hair";
    EXPECT_EQ(hitInstances.size(), 3u);
}

// No geometry is bound before the launch, so the node count is 0 and the kernel must report a miss
// without walking the hierarchy.
TEST_F(DeviceSceneTest, UnboundTexturesAreAnEmptyScene)
{
    const kernelTest::BorrowedEntry kernel({traceEntry, {8, 8}, {1, 1, 1}, 0, traceScene});
    ASSERT_TRUE(kernel.registered);
    kernelTest::KernelHarness harness;
    ASSERT_TRUE(harness.isReady());
    const std::vector<RayIn> rays = {{{0, 0, 5}, {0, 0, -1}, 0.0f}};
    const DeviceMemory rayMemory = harness.upload(rays), hitMemory = harness.upload(nullptr, sizeof(HitOut));
    CUdeviceptr rayAddress = rayMemory.ptr, hitAddress = hitMemory.ptr;
    ASSERT_TRUE(harness.launch(traceEntry, 1, 1, 1, 1, 0, {&rayAddress, &hitAddress}));
    EXPECT_EQ(harness.download<HitOut>(hitMemory, 1).at(0).primitive, 0xFFFFFFFFu);
}

TEST_F(DeviceSceneTest, DisplacedTrianglesMeetRaysAtTheHeightsOfTheirTexture)
{
    // One displaced unit triangle of constant height 0.5 and amount 2, under a one-node hierarchy.
    const std::vector<float> pixels(4 * 4, 0.5f);
    DisplacementMaterialData material;
    material.enabled = 1;
    material.amount = 2.0f;
    material.levelOfDetail = 2;
    // The 16 floats are handed over as 64 raw bytes; the type set below tells how to read them.
    material.pixels = ConstRefArray<unsigned char>::copyOf(reinterpret_cast<const unsigned char*>(pixels.data()),
                                                           pixels.size() * sizeof(float));
    material.width = material.height = 4;
    material.type = HDR_MONO;
    DisplacementDataCache cache;
    // The triangle's material is slot 1.
    DisplacementMaterialData unused;
    cache.update({unused, material}, 1, nullptr);
    DisplacementData tables;
    cache.copyTo(tables);
    SourceTriangle source = primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    source.displacement = &material;
    // Must match the material's place in the list given to the cache, or the triangle would take
    // the heights of the other, unused entry.
    source.materialIndex = 1;
    DisplacementTriangle triangle(source, cache);
    RefVector<Float4> primitives;
    RefVector<Float2> uvs;
    triangle.emit(primitives, uvs);
    Aabb box, empty;
    triangle.bounds(box);
    Bvh::VNode root;
    root.childBounds[0][0] = box.min;
    root.childBounds[0][1] = box.max;
    root.childBounds[1][0] = empty.min;
    root.childBounds[1][1] = empty.max;
    // A leaf child is the complement of its first index in the reference list. ~0 starts at the
    // triangle and ends at the 0xFFFFFFFF after it; ~1 starts on that end mark and so holds
    // nothing.
    root.child[0] = ~0;
    root.child[1] = ~1;
    const std::vector<uint32_t> references = {triangle.reference(), 0xFFFFFFFFu};

    const kernelTest::BorrowedEntry kernel({traceEntry, {8, 8}, {1, 1, 1}, 0, traceScene});
    ASSERT_TRUE(kernel.registered);
    kernelTest::KernelHarness harness;
    ASSERT_TRUE(harness.isReady());
    // No instance textures are bound, so the triangle is hit outside any instance and its
    // position, normal and material slot come straight from the record.
    ASSERT_TRUE(harness.bindData("bvh_tex", &root, sizeof root));
    ASSERT_TRUE(harness.bindData("bvh_id_tex", references.data(), references.size() * 4));
    ASSERT_TRUE(harness.bindData("tri_primitive_tex", primitives.data(), primitives.size() * sizeof(Float4)));
    // Straight down at (0.2, 0.3), which lies inside the triangle because 0.2 + 0.3 is below 1.
    const std::vector<RayIn> rays = {{{0.2f, 0.3f, 5}, {0, 0, -1}, 0.0f}};
    const DeviceMemory rayMemory = harness.upload(rays), hitMemory = harness.upload(nullptr, sizeof(HitOut));
    CUdeviceptr rayAddress = rayMemory.ptr, hitAddress = hitMemory.ptr;
    ASSERT_TRUE(harness.launch(traceEntry, 1, 1, 1, 1, 0, {&rayAddress, &hitAddress}));
    const float shellTop = harness.download<HitOut>(hitMemory, 1).at(0).position.z;
    EXPECT_GT(shellTop, 1.01f) << "without heights the shell's top";

    ASSERT_TRUE(harness.bindData("tri_displacement_index", tables.index));
    ASSERT_TRUE(harness.bindRows("tri_displacement_tex", tables.heights.ref->data(), tables.heights.ref->size() * 2));
    // The kernel builds its scene anew from the bound textures in each block, so the new bindings
    // take effect with the same arguments and the hit is overwritten in place.
    ASSERT_TRUE(harness.launch(traceEntry, 1, 1, 1, 1, 0, {&rayAddress, &hitAddress}));
    const HitOut hit = harness.download<HitOut>(hitMemory, 1).at(0);
    EXPECT_NEAR(hit.position.z, 1.0f, 2e-4f);
    // A constant height leaves the displaced surface flat, so its normal still points along z.
    EXPECT_NEAR(hit.normal.z, 1.0f, 1e-3f);
    EXPECT_EQ(hit.materialSlot, 1u);
}

#include "contract/ReferenceTraversal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "contract/GeoMath.h"
#include "geometry/bvh/BvhBuilder.h"
#include "geometry/primitives/CompiledTriangle.h"
#include "geometry/primitives/DisplacementDataCache.h"
#include "geometry/primitives/DisplacementTriangle.h"
#include "geometry/primitives/HairPrimitive.h"
#include "geometry/primitives/PrimitiveTestSupport.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "image/ImageType.h"
#include "shaders/DisplacementMaterialData.h"

namespace referenceTraversalTest
{
const float quietNan = std::numeric_limits<float>::quiet_NaN();

// Primitives emitted one after another, as a mesh's arrays hold them.
struct Records
{
    RefVector<Float4> data;
    RefVector<Float2> uvs;

    uint32_t add(GeoPrimitive&& primitive)
    {
        primitive.emit(data, uvs);
        return primitive.reference();
    }
};

TraversalRay makeRay(Float3 origin, Float3 direction, float time = 0.0f)
{
    TraversalRay r;
    r.origin = origin;
    r.direction = direction;
    r.time = time;
    return r;
}

// Distance of the nearest hit, or -1 for none.
float hitDistance(const Records& records, uint32_t reference, const TraversalRay& r)
{
    float t = -1.0f;
    return primitiveRecord::intersect(records.data.data(), reference, r, r.tMax, t) ? t : -1.0f;
}

// A unit triangle displaced along +z by an 8 × 8 height image, with the height tables of the
// displacement cache as the kernels hold them.
struct DisplacedShell
{
    DisplacementMaterialData material;
    DisplacementDataCache cache;
    DisplacementData tables;
    DisplacementHeights heights;
    Records records;
    uint32_t shell = 0;

    DisplacedShell(const std::vector<float>& pixels, float amount, float shift)
        : material(meshTest::heightMaterial(pixels, 8, 3, amount, shift))
    {
        cache.update({material}, 1, nullptr);
        cache.copyTo(tables);
        heights.rows = reinterpret_cast<const unsigned char*>(tables.heights.ref->data());
        heights.count = tables.heights.ref->size();
        heights.rowElements = heights.count;
        heights.pitch = heights.count * 2;
        heights.blockOffsets = tables.index.ref->data();
        heights.slotCount = tables.index.ref->size();
        SourceTriangle source = primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        source.displacement = &material;
        shell = records.add(DisplacementTriangle(source, cache));
    }
    DisplacedShell(const DisplacedShell&) = delete;
    DisplacedShell& operator=(const DisplacedShell&) = delete;
};

} // namespace referenceTraversalTest

using namespace referenceTraversalTest;

TEST(PrimitiveIntersection, EachKindIsHitWhereItsGeometryLies)
{
    Records records;
    // A unit right triangle at z = 0; a moving copy that rises to z = 1 at shutter close.
    const uint32_t flat = records.add(CompiledTriangle(primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})));
    SourceTriangle rising = primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    for (int v = 0; v < 3; ++v)
        rising.endPositions[v] = {rising.positions[v].x, rising.positions[v].y, 1.0f};
    const uint32_t moving = records.add(CompiledTriangle(rising));
    // Hair along z from 0 to 2, radius 0.5 tapering to 0.25; a moving one shifted by 1 in x at close.
    const uint32_t hair = records.add(HairPrimitive(0.5f, 0.25f, {0, 0, 0}, {0, 0, 2}, {quietNan, quietNan, quietNan}, {quietNan, quietNan, quietNan},
                                                    {0, 0, -1}, {0, 0, 1}, {0, 0}, 0, 0));
    const uint32_t swaying = records.add(HairPrimitive(0.5f, 0.5f, {0, 0, 0}, {0, 0, 2}, {1, 0, 0}, {1, 0, 2},
                                                       {0, 0, -1}, {0, 0, 1}, {0, 0}, 0, 0));
    // A shell over the unit triangle displaced along +z by height 1.
    const DisplacementMaterialData material = meshTest::fullHeightMaterial(1.0f);
    DisplacementDataCache cache;
    cache.update({material}, 1, nullptr);
    SourceTriangle displaced = primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    displaced.displacement = &material;
    const uint32_t shell = records.add(DisplacementTriangle(displaced, cache));
    ASSERT_EQ(moving & 7u, uint32_t(MOVING_TRIANGLE));

    struct Case
    {
        const char* what;
        uint32_t reference;
        TraversalRay ray;
        float t;
    };
    const Case cases[] = {
        {"triangle from above", flat, makeRay({0.25f, 0.25f, 5}, {0, 0, -1}), 5.0f},
        {"triangle missed beside it", flat, makeRay({0.75f, 0.75f, 5}, {0, 0, -1}), -1.0f},
        {"triangle behind the origin", flat, makeRay({0.25f, 0.25f, -5}, {0, 0, -1}), -1.0f},
        {"moving triangle at open", moving, makeRay({0.25f, 0.25f, 5}, {0, 0, -1}, 0.0f), 5.0f},
        {"moving triangle half way", moving, makeRay({0.25f, 0.25f, 5}, {0, 0, -1}, 0.5f), 4.5f},
        {"moving triangle at close", moving, makeRay({0.25f, 0.25f, 5}, {0, 0, -1}, 1.0f), 4.0f},
        {"hair side at mid height", hair, makeRay({5, 0, 1}, {-1, 0, 0}), 5.0f - 0.375f},
        {"hair beyond its end plane", hair, makeRay({5, 0, 2.5f}, {-1, 0, 0}), -1.0f},
        {"hair passed by", hair, makeRay({5, 0.6f, 0.1f}, {-1, 0, 0}), -1.0f},
        {"hair along its axis from inside", hair, makeRay({0.1f, 0, 1}, {1, 0, 0}), 0.375f - 0.1f},
        {"moving hair at open", swaying, makeRay({5, 0, 1}, {-1, 0, 0}, 0.0f), 4.5f},
        {"moving hair half way", swaying, makeRay({5, 0, 1}, {-1, 0, 0}, 0.5f), 4.0f},
        {"moving hair at close", swaying, makeRay({5, 0, 1}, {-1, 0, 0}, 1.0f), 3.5f},
        {"shell top from above", shell, makeRay({0.2f, 0.2f, 5}, {0, 0, -1}), 4.0f},
        // The shell runs from just below the tips (z = 0.98995) to the tips.
        {"shell left from inside", shell, makeRay({0.2f, 0.2f, 0.995f}, {0, 0, 1}), 0.005f},
        {"shell side", shell, makeRay({-5, 0.2f, 0.995f}, {1, 0, 0}), 5.0f},
        {"shell passed below", shell, makeRay({-5, 0.2f, 0.5f}, {1, 0, 0}), -1.0f},
        {"shell missed", shell, makeRay({0.8f, 0.8f, 5}, {0, 0, -1}), -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const float t = hitDistance(records, c.reference, c.ray);
        if (c.t < 0.0f)
            EXPECT_EQ(t, -1.0f);
        else
            EXPECT_NEAR(t, c.t, 1e-4f);
    }
}

// A triangle without UVs keeps the short record; shading it must give, to the bit, what the full
// record of the same triangle (its UVs zero, its tangent the stored perpendicular) gives.
TEST(PrimitiveIntersection, ShortTriangleRecordsShadeAsTheirFullRecordWould)
{
    using namespace geomath;
    SourceTriangle source = primitiveTest::flatTriangle({0.1f, 0.2f, 0.3f}, {1.3f, 0.1f, 0.7f}, {0.2f, 1.1f, -0.4f});
    for (int v = 0; v < 3; ++v)
    {
        source.uv[v] = {0, 0};
        source.normals[v] = normalize(Float3{0.1f * float(v), 0.3f, 1.0f});
    }
    source.materialIndex = 6;
    source.objectLayerIndex = 3;
    Records records;
    const uint32_t reference = records.add(CompiledTriangle(source));
    ASSERT_EQ(records.data.size(), 4u);

    // The full record: the short one's words, the compile's tangent, zero UVs and no extra UVs.
    std::vector<Float4> full(records.data.begin(), records.data.end());
    full.resize(6);
    auto* bytes = reinterpret_cast<uint8_t*>(full.data());
    const uint32_t material = 6;
    std::memcpy(bytes + 12, &material, 4);
    const Float3 g = normalize(cross(Float3{full[1].x, full[1].y, full[1].z}, Float3{full[2].x, full[2].y, full[2].z}));
    recordImage::putHalf3(bytes, 62, normalize(cross(std::fabs(g.x) > 0.1f ? Float3{0, 1, 0} : Float3{1, 0, 0}, g)));
    recordImage::putInt(bytes, 92, -1);

    EXPECT_EQ(primitiveRecord::extraUvIndex(records.data.data(), reference), -1);
    EXPECT_EQ(primitiveRecord::extraUvIndex(full.data(), reference), -1);
    EXPECT_EQ(primitiveRecord::triangleMaterial(records.data.data(), reference), 6u);
    EXPECT_EQ(primitiveRecord::triangleFloat4s(records.data.data(), reference, false), 4u);
    EXPECT_EQ(primitiveRecord::triangleFloat4s(full.data(), reference, false), 6u);
    // Whether each form fits in arrays that end at it or just before.
    const struct
    {
        size_t size;
        const Float4* data;
        bool fits;
    } ends[] = {{3, records.data.data(), false}, {4, records.data.data(), true}, {5, records.data.data(), true},
                {5, full.data(), false}, {6, full.data(), true}};
    for (const auto& end : ends)
        EXPECT_EQ(primitiveRecord::fits(end.size, end.data, reference), end.fits)
            << (end.data == full.data() ? "full" : "short") << " record, array of " << end.size << " float4";
    const TraversalRay ray = makeRay({0.5f, 0.45f, 4}, normalize(Float3{0.05f, -0.02f, -1}));
    float t = 0.0f;
    ASSERT_TRUE(primitiveRecord::intersect(records.data.data(), reference, ray, ray.tMax, t));
    const primitiveRecord::SurfacePoint fromShort = primitiveRecord::surfaceAt(records.data.data(), reference, ray, t);
    const primitiveRecord::SurfacePoint fromFull = primitiveRecord::surfaceAt(full.data(), reference, ray, t);
    EXPECT_EQ(std::memcmp(&fromShort, &fromFull, sizeof fromShort), 0);
    EXPECT_EQ(fromShort.materialIndex, 6u);
    EXPECT_EQ(fromShort.objectLayerIndex, 3u);
    EXPECT_GT(std::fabs(fromShort.tangent.y) + std::fabs(fromShort.tangent.z), 0.0f);
}

TEST(ReferenceTraversal, AnEmptyChildIsNoChildNeverTheLeafAtZero)
{
    Records records;
    // Primitive A off to the side (never on the ray), primitive B right on the ray.
    const uint32_t a = records.add(CompiledTriangle(primitiveTest::flatTriangle({10, 10, 0}, {11, 10, 0}, {10, 11, 0})));
    const uint32_t b = records.add(CompiledTriangle(primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})));
    // B sits at leaf position 0 but no child names it: child 1 is the empty child.
    const std::vector<uint32_t> references{b, Bvh::emptyChild, a, Bvh::emptyChild};
    Bvh::VNode root;
    Bvh::setChildBox(root, 0, meshTest::makeBox({10, 10, 0}, {11, 11, 0}));
    root.child[0] = ~2;
    root.child[1] = int32_t(Bvh::emptyChild);
    const ReferenceTraversal::Arrays arrays{&root, 1, references.data(), references.size(), records.data.data(),
                                            records.data.size(), nullptr, 0, {}};
    const ReferenceTraversal traversal(arrays);
    const TraversalRay down = makeRay({0.25f, 0.25f, 5}, {0, 0, -1});
    EXPECT_FALSE(traversal.closestHit(down).isHit());
    EXPECT_FALSE(traversal.anyHit(down));

    // The same leaf named by a proper box is found.
    Bvh::setChildBox(root, 1, meshTest::makeBox({0, 0, 0}, {1, 1, 0}));
    const TraversalHit hit = traversal.closestHit(down);
    EXPECT_EQ(hit.primitive, b);
    EXPECT_FLOAT_EQ(hit.t, 5.0f);
    EXPECT_TRUE(traversal.anyHit(down));
    TraversalRay shortRay = down;
    shortRay.tMax = 4.0f;
    EXPECT_FALSE(traversal.anyHit(shortRay));
}

TEST(ReferenceTraversal, TheNearerOfTwoHitsWinsAndTiesGoToTheSmallerReference)
{
    Records records;
    const uint32_t far = records.add(CompiledTriangle(primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})));
    const uint32_t near = records.add(CompiledTriangle(primitiveTest::flatTriangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1})));
    const uint32_t twin = records.add(CompiledTriangle(primitiveTest::flatTriangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1})));
    const std::vector<uint32_t> references{twin, far, near, Bvh::emptyChild};
    Bvh::VNode root;
    Bvh::setChildBox(root, 0, meshTest::makeBox({0, 0, 0}, {1, 1, 1}));
    root.child[0] = ~0;
    const ReferenceTraversal traversal({&root, 1, references.data(), references.size(), records.data.data(),
                                        records.data.size(), nullptr, 0, {}});
    const TraversalHit hit = traversal.closestHit(makeRay({0.25f, 0.25f, 5}, {0, 0, -1}));
    EXPECT_EQ(hit.primitive, std::min(near, twin));
    EXPECT_FLOAT_EQ(hit.t, 4.0f);
    EXPECT_NE(hit.primitive, far);
}

TEST(PrimitiveIntersection, DisplacedTrianglesWithTheirHeightsAreMetOnTheDisplacedSurface)
{
    // Heights 0.25 on the left half of the image and 0.75 on the right, on the unit triangle
    // displaced along +z with amount 2; a shift of 0.1 lifts everything by 0.2.
    std::vector<float> pixels(8 * 8);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 8 < 4 ? 0.25f : 0.75f;
    struct Case
    {
        float shift;
        Float3 origin, direction;
        float z; // of the hit; NaN for none
    };
    const Case cases[] = {
        {0.0f, {0.2f, 0.2f, 5}, {0, 0, -1}, 0.5f},
        {0.0f, {0.7f, 0.1f, 5}, {0, 0, -1}, 1.5f},
        {0.1f, {0.2f, 0.2f, 5}, {0, 0, -1}, 0.7f},
        // Over the low half towards the high one: the step's wall at u = 0.5 stops it.
        {0.0f, {0.1f, 0.1f, 1.0f}, {1, 0, 0}, 1.0f},
        // Under the surface from the open side: nothing to meet.
        {0.0f, {5.0f, 0.1f, 0.8f}, {-1, 0, 0}, quietNan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.origin.x << ", " << c.origin.y << ", " << c.origin.z);
        const DisplacedShell displaced(pixels, 2.0f, c.shift * 2.0f);
        const Records& records = displaced.records;
        const uint32_t shell = displaced.shell;
        const DisplacementHeights& heights = displaced.heights;
        const TraversalRay ray = makeRay(c.origin, c.direction);
        float t;
        const bool hit = primitiveRecord::intersect(records.data.data(), shell, ray, FLT_MAX, t, &heights);
        ASSERT_EQ(hit, !std::isnan(c.z));
        if (!hit)
            continue;
        const Float3 point = geomath::add(ray.origin, geomath::scale(ray.direction, t));
        if (c.direction.z != 0.0f)
        {
            EXPECT_NEAR(point.z, c.z, 2e-4f);
            const primitiveRecord::SurfacePoint surface =
                primitiveRecord::surfaceAt(records.data.data(), shell, ray, t, &heights);
            EXPECT_NEAR(surface.geometricNormal.z, 1.0f, 1e-3f) << "a flat stretch of the heights";
            EXPECT_NEAR(surface.u, c.origin.x, 1e-4f);
            EXPECT_NEAR(surface.v, c.origin.y, 1e-4f);
            // Without the heights the shell's top is met first.
            float shellT;
            ASSERT_TRUE(primitiveRecord::intersect(records.data.data(), shell, ray, FLT_MAX, shellT));
            EXPECT_LT(shellT, t);
        }
        else
            EXPECT_NEAR(point.x, 0.5f, 0.07f) << "the wall lies within the texel around the step";
    }
}

TEST(PrimitiveIntersection, DisplacedTrianglesShadeWithTheNormalOfTheirDisplacedSurface)
{
    // Heights that rise linearly across the image's columns: between the first and the last
    // texel centre the surface is a plane of slope amount · (1/7) / (1/8) along x.
    std::vector<float> pixels(8 * 8);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = float(i % 8) / 7.0f;
    const struct
    {
        float amount;
        Float3 origin;
    } cases[] = {{0.5f, {0.3f, 0.2f, 5}}, {1.5f, {0.5f, 0.3f, 5}}, {0.25f, {0.6f, 0.1f, 5}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.amount);
        const DisplacedShell displaced(pixels, c.amount, 0.0f);
        const TraversalRay ray = makeRay(c.origin, {0, 0, -1});
        float t;
        ASSERT_TRUE(primitiveRecord::intersect(displaced.records.data.data(), displaced.shell, ray, FLT_MAX, t,
                                               &displaced.heights));
        const primitiveRecord::SurfacePoint surface =
            primitiveRecord::surfaceAt(displaced.records.data.data(), displaced.shell, ray, t, &displaced.heights);
        const float slope = c.amount * 8.0f / 7.0f;
        const Float3 expected = geomath::normalize(Float3{-slope, 0, 1});
        EXPECT_NEAR(surface.geometricNormal.x, expected.x, 2e-3f);
        EXPECT_NEAR(surface.geometricNormal.z, expected.z, 2e-3f);
        EXPECT_NEAR(surface.vertexNormal.x, expected.x, 2e-3f) << "shading follows the displaced surface";
        EXPECT_NEAR(surface.vertexNormal.y, expected.y, 2e-3f);
        EXPECT_NEAR(surface.vertexNormal.z, expected.z, 2e-3f);
        EXPECT_NEAR(geomath::dot(surface.tangent, surface.vertexNormal), 0.0f, 1e-4f);
    }
}

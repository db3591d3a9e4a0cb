/*
 * Checks the displaced triangle against hand-computed records, shells and validity cases. The
 * helpers build a small float height texture and a right unit triangle that points at its
 * material; a test puts the material into a cache, constructs the triangle and looks at the
 * emitted Float4 array or the boxes. The cache has to be updated before the triangle is built,
 * since the height block is looked up in the constructor.
 */
#include "geometry/primitives/DisplacementTriangle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/primitives/CompiledTriangle.h"
#include "geometry/primitives/DisplacementDataCache.h"
#include "geometry/primitives/PrimitiveTestSupport.h"
#include "image/ImageType.h"
#include "shaders/DisplacementMaterialData.h"

using namespace primitiveTest;

namespace displacementTriangleTest
{
// values must hold side * side floats, one per pixel, as the byte count comes from the vector and
// the dimensions from side.
DisplacementMaterialData floatTexture(const std::vector<float>& values, int32_t side, int32_t levelOfDetail)
{
    DisplacementMaterialData record;
    record.enabled = 1;
    record.amount = 1.0f;
    record.levelOfDetail = levelOfDetail;
    record.pixels = ConstRefArray<unsigned char>::copyOf(reinterpret_cast<const unsigned char*>(values.data()),
                                                         values.size() * sizeof(float));
    record.width = side;
    record.height = side;
    record.type = HDR_MONO;
    return record;
}

// Height 1 everywhere: every pyramid texel is (65533, 65533).
DisplacementMaterialData fullHeight(int32_t levelOfDetail)
{
    return floatTexture(std::vector<float>(4, 1.0f), 2, levelOfDetail);
}

// Stores the address of the material, so the record must outlive the construction of the triangle.
// The indices 4 and 6 differ so that a swap of the two would show in the record.
SourceTriangle displaced(const DisplacementMaterialData& material)
{
    SourceTriangle t = flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    t.materialIndex = 4;
    t.objectLayerIndex = 6;
    t.displacement = &material;
    return t;
}

// The same margin and clamp as in build, without the shift term, so a change to the margin there
// has to be made here too. Height 65533 gives 0.98995 for the low end and 1 for the high end.
float lowShell(uint16_t height) { return std::max(0.0f, float(height) / 65536.0f - 0.01f); }
float highShell(uint16_t height) { return std::min(1.0f, float(height) / 65536.0f + 0.01f); }
} // namespace displacementTriangleTest

using namespace displacementTriangleTest;

TEST(DisplacementTriangle, RecordOfSeventeenFloat4MatchesItsImage)
{
    const DisplacementMaterialData material = fullHeight(1);
    DisplacementDataCache cache;
    cache.update({material}, 1, nullptr);
    DisplacementTriangle triangle(displaced(material), cache);
    ASSERT_FALSE(triangle.isInvalid());
    EXPECT_EQ(triangle.kind(), DISPLACED_TRIANGLE);
    // Two elements already in the array make the expected index 2 and not 0, which shows that emit
    // counts from the current size.
    RefVector<Float4> primitives(std::vector<Float4>(2));
    RefVector<Float2> uvs;
    triangle.emit(primitives, uvs);
    EXPECT_EQ(triangle.index, 2);
    EXPECT_EQ(triangle.reference(), 2u * 8u + 1u);
    EXPECT_TRUE(uvs.empty());

    // The texture is at full height: the shell runs from just below the tips to the tips.
    const float minH = lowShell(65533), maxH = 1.0f;
    const float s = std::sqrt(0.5f);
    ExpectedRecord expected(17);
    // Five planes in the order bottom, top, three sides. The bottom normal is (0, 0, -1), so its
    // plane value is -minH; the slanted side has the normal (s, s, 0) and reaches s at the corner
    // (1, 0).
    expected.floats(0, {0, 0, -1, -minH, 0, 0, 1, 1, 0, -1, 0, 0, s, s, 0, s, -1, 0, 0, 0});
    // Transformed UVs as base and differences: u is 0, 1, 0 and v is 0, 0, 1, with an unused zero
    // after the u row.
    expected.floats(80, {0, 1, 0, 0, 0, 0, 1});
    expected.u32(108, 1);
    // With edges along x and y and a unit normal along z, the map into the triangle's frame is the
    // identity without translation.
    expected.floats(112, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    // The tips map to (1, 0, 1) and (0, 1, 1): a1 = b1 = c1 = a2 = b2 = c2 = 0. The texel size
    // of detail level 1 over this unit triangle is |(0.5, 0, 0), (0, 0.5, 0)| = sqrt(0.5).
    expected.floats(160, {0, 0, 0, 0, 0, 0, 0, s, 0, 0, 0, 0, 0, 0});
    expected.u32(216, 4);
    expected.u32(220, 6);
    expected.floats(224, {0, 1, 0, 0, 0, 0, 1, 0});
    expected.floats(256, {(minH + maxH) / 2, (maxH - minH) / 4, 0, 0});
    EXPECT_EQ(recordMismatch(bytesOf(primitives, 2), expected.bytes, {108, 216, 220}), "");

    Aabb box;
    triangle.bounds(box);
    EXPECT_FLOAT_EQ(box.min.z, minH);
    EXPECT_FLOAT_EQ(box.max.z, 1.0f);
    // d is the shell's thickness, about 0.01. The doubled areas are 1 each for bottom and top, 2d
    // for each of the two straight sides and 2 * sqrt(2) * d for the slanted one; half their sum
    // is about 1.034.
    const float d = 1.0f - minH;
    EXPECT_NEAR(triangle.area(), 0.5f * (2.0f + 4.0f * d + 2.0f * std::sqrt(2.0f) * d), 1e-5f);
}

TEST(DisplacementTriangle, PyramidLevelFollowsTheTriangleSizeInTheTexture)
{
    // Detail level 3 over a 16 x 16 float texture: sample (j, i) reads pixel (2j + 1, 2i + 1).
    // One sample far from the origin is at height 1, the rest at 0.5.
    std::vector<float> values(256, 0.5f);
    // Sample (5, 5) of the 8 x 8 samples, far from the texel at the origin that the small triangle
    // reads.
    values[(2 * 5 + 1) * 16 + 2 * 5 + 1] = 1.0f;
    const DisplacementMaterialData material = floatTexture(values, 16, 3);
    DisplacementDataCache cache;
    cache.update({material}, 1, nullptr);
    const uint16_t half = DisplacementDataCache::encodeHeight(0.5f);

    struct Case
    {
        const char* what;
        float uvScale;
        uint16_t low, high;
    };
    const Case cases[] = {
        // r2 = 5/9 * scale^2: level trunc(-0.5 log2 r2) clamped to 0..2.
        {"unit triangle reads level 0, which sees the peak", 1.0f, half, 65533},
        {"small triangle near the origin reads a level-2 texel without it", 0.1f, half, half},
    };
    for (const Case& c : cases)
    {
        SourceTriangle t = displaced(material);
        // Scaling the UVs alone changes the size in the texture and leaves the positions as they
        // are. At 0.1, r2 is 0.0056 and the level 3.7, clamped to 2; the centroid (0.033, 0.033)
        // then falls in texel (0, 0).
        for (Float2& uv : t.uv)
            uv = {uv.x * c.uvScale, uv.y * c.uvScale};
        DisplacementTriangle triangle(t, cache);
        ASSERT_FALSE(triangle.isInvalid()) << c.what;
        RefVector<Float4> primitives;
        RefVector<Float2> uvs;
        triangle.emit(primitives, uvs);
        const float minH = lowShell(c.low), maxH = highShell(c.high);
        // The array starts empty, so element 16 is byte 256 of the record, where build puts the
        // middle and the quarter extent of the shell.
        EXPECT_FLOAT_EQ(primitives[16].x, (minH + maxH) / 2) << c.what;
        EXPECT_FLOAT_EQ(primitives[16].y, (maxH - minH) / 4) << c.what;
    }
}

TEST(DisplacementTriangle, DegenerateShellsAndMappingsAreInvalid)
{
    const DisplacementMaterialData material = fullHeight(1);
    DisplacementMaterialData collinearUvs = material;
    // Maps the corners to (0,0), (1,1), (0,0), which makes the determinant in build zero while the
    // shell itself is sound.
    const float squash[6] = {1, 0, 0, 1, 0, 0}; // v' = u
    std::copy(squash, squash + 6, collinearUvs.uvTransform);
    DisplacementMaterialData noAmount = material;
    noAmount.amount = 0.0f;
    DisplacementDataCache cache;
    // The three records all go into the update, because a missing height block would make a
    // triangle invalid by itself and hide the cause under test.
    cache.update({material, collinearUvs, noAmount}, 1, nullptr);

    struct Case
    {
        const char* what;
        const DisplacementMaterialData* material;
        Float3 p1;
        Float3 normal;
        bool invalid;
    };
    // The cases stop at different checks. Equal corners fail the area test at the start of build,
    // zero amount the NaN test, and collinear UVs the determinant test. In-plane normals along the
    // first edge flatten the side over that edge, so writeFaces already fails.
    const Case cases[] = {
        {"proper", &material, {1, 0, 0}, {0, 0, 1}, false},
        {"collinear transformed UVs", &collinearUvs, {1, 0, 0}, {0, 0, 1}, true},
        {"degenerate positions", &material, {0, 0, 0}, {0, 0, 1}, true},
        {"zero amount", &noAmount, {1, 0, 0}, {0, 0, 1}, true},
        {"normals in the triangle's plane", &material, {1, 0, 0}, {1, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        SourceTriangle t = displaced(*c.material);
        t.positions[1] = c.p1;
        for (Float3& normal : t.normals)
            normal = c.normal;
        EXPECT_EQ(DisplacementTriangle(t, cache).isInvalid(), c.invalid) << c.what;
    }
}

TEST(DisplacementTriangle, TrianglesWithoutAHeightBlockCompileFlat)
{
    const DisplacementMaterialData cached = fullHeight(1);
    // Same settings as the cached record but built separately: equal content is not enough to find
    // a height block.
    DisplacementMaterialData notCached = fullHeight(1);
    DisplacementMaterialData disabled = cached;
    disabled.enabled = 0;
    DisplacementDataCache cache;
    cache.update({cached}, 1, nullptr);

    struct Case
    {
        const char* what;
        const DisplacementMaterialData* material;
        const DisplacementDataCache* cache;
        PrimitiveKind kind;
    };
    const Case cases[] = {
        {"block in the cache", &cached, &cache, DISPLACED_TRIANGLE},
        {"record the cache never saw", &notCached, &cache, STATIC_TRIANGLE},
        {"record not enabled", &disabled, &cache, STATIC_TRIANGLE},
        {"no record", nullptr, &cache, STATIC_TRIANGLE},
        {"no cache", &cached, nullptr, STATIC_TRIANGLE},
    };
    for (const Case& c : cases)
    {
        SourceTriangle t = flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        t.displacement = c.material;
        const auto primitive = makeTrianglePrimitive(t, c.cache);
        EXPECT_EQ(primitive->kind(), c.kind) << c.what;
        // The fallback must give a usable flat triangle, not an invalid displaced one.
        EXPECT_FALSE(primitive->isInvalid()) << c.what;
    }
}

TEST(DisplacementTriangle, SplitUsesTheSixShellVertices)
{
    const DisplacementMaterialData material = fullHeight(1);
    DisplacementDataCache cache;
    cache.update({material}, 1, nullptr);
    DisplacementTriangle triangle(displaced(material), cache);
    Aabb below, above;
    // The plane z = 0.995 cuts the shell's side edges between bottom and top.
    triangle.split(2, below, above, 0.995f);
    // The bottom lies at 0.98995 and the top at 1, so no vertex is on the plane. The boxes meet at
    // 0.995 just because the crossings of the side edges go into both.
    EXPECT_FLOAT_EQ(below.max.z, 0.995f);
    EXPECT_FLOAT_EQ(above.min.z, 0.995f);
    EXPECT_FLOAT_EQ(above.max.x, 1.0f);
    // The same boxes are passed again: split resets them, so the empty upper box shows that
    // nothing is left from the first call.
    triangle.split(2, below, above, 2.0f);
    EXPECT_TRUE(above.isEmpty());
    EXPECT_FLOAT_EQ(below.max.z, 1.0f);
}

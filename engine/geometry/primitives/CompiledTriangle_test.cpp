/*
 * Checks the emitted records of CompiledTriangle byte by byte against images written out by hand,
 * and its vertex order, validity, tangent, bounds and splits against worked cases. unitSource
 * gives the triangle that many tests start from and alter, unitRecord and shortUnitRecord give the
 * bytes expected of it, and Emitted runs emit and keeps the arrays. Emission uses up the held
 * record, so each triangle here is emitted once.
 */
#include "geometry/primitives/CompiledTriangle.h"

#include <gtest/gtest.h>

#include "base/HalfFloat.h"
#include "geometry/primitives/PrimitiveTestSupport.h"

using namespace primitiveTest;

namespace compiledTriangleTest
{
// The unit right triangle of flatTriangle, material 5, object layer 2: order (0, 1, 2), edges
// (1, 0, 0) and (0, 1, 0), tangent along +x; its UVs make it a full record.
ExpectedRecord unitRecord(int float4Count)
{
    ExpectedRecord r(float4Count);
    r.floats(0, {0, 0, 0});
    r.u32(12, 5);
    r.floats(16, {1, 0, 0});
    r.u32(28, 2);
    r.floats(32, {0, 1, 0});
    // Three normals of three halves fill bytes 44 to 61, so the tangent starts at 62 and the UVs
    // follow it at 68.
    for (int v = 0; v < 3; ++v)
        r.halves(44 + 6 * v, 0, 0, halfOne);
    r.halves(62, halfOne, 0, 0);
    r.floats(68, {0, 0, 1, 0, 0, 1});
    // The word at 92 is the index of the further UVs, -1 where there are none.
    r.u32(92, 0xffffffffu);
    return r;
}

// The same triangle without UVs: the short record, its material word marked.
ExpectedRecord shortUnitRecord(int float4Count)
{
    ExpectedRecord r(float4Count);
    r.floats(0, {0, 0, 0});
    r.u32(12, 5u | 0x80000000u);
    r.floats(16, {1, 0, 0});
    r.u32(28, 2);
    r.floats(32, {0, 1, 0});
    // The normals end at byte 61; bytes 62 and 63 close the fourth float4 and are among those that
    // buildRecord clears.
    for (int v = 0; v < 3; ++v)
        r.halves(44 + 6 * v, 0, 0, halfOne);
    return r;
}

SourceTriangle unitSource()
{
    SourceTriangle t = flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    t.materialIndex = 5;
    t.objectLayerIndex = 2;
    return t;
}

// The arrays after emitting one triangle behind the given number of earlier elements.
struct Emitted
{
    // The triangle is taken by non-const reference because emit consumes its record. The leading
    // elements shift the index and the UV index, so that a test can tell a real position from 0.
    explicit Emitted(CompiledTriangle& triangle, size_t leadingFloat4s = 0, size_t leadingUvs = 0)
    {
        primitives.resize(leadingFloat4s);
        uvs.resize(leadingUvs);
        triangle.emit(primitives, uvs);
    }

    RefVector<Float4> primitives;
    RefVector<Float2> uvs;
};
} // namespace compiledTriangleTest

using namespace compiledTriangleTest;

TEST(CompiledTriangle, StaticRecordsOfSixAndNineFloat4MatchTheirImages)
{
    CompiledTriangle plain(unitSource());
    ASSERT_FALSE(plain.isInvalid());
    EXPECT_EQ(plain.kind(), STATIC_TRIANGLE);
    const Emitted out(plain, 3);
    EXPECT_EQ(plain.index, 3);
    // The reference is eight times the index plus a part for the kind, which is 0 here and 3 in
    // the moving test.
    EXPECT_EQ(plain.reference(), 3u * 8u);
    EXPECT_EQ(bytesOf(out.primitives, 3), unitRecord(6).bytes);
    EXPECT_TRUE(out.uvs.empty());
    EXPECT_FLOAT_EQ(plain.area(), 0.5f);

    SourceTriangle withExtras = unitSource();
    // The extra vectors follow the 96 bytes of the full record: 96 + 36 = 132 bytes take nine
    // float4, the last twelve bytes being zero.
    withExtras.hasExtraVectors = 1;
    for (int v = 0; v < 3; ++v)
    {
        withExtras.extraVectorsA[v] = {float(v), 0, 0};
        withExtras.extraVectorsB[v] = {0, 0, -1};
    }
    CompiledTriangle extended(withExtras);
    ExpectedRecord expected = unitRecord(9);
    // The first set's x is the vertex number, so the halves for 0, 1 and 2 also show that the
    // vertices are in order.
    const uint16_t firstSet[3] = {0, halfOne, halfTwo};
    for (int v = 0; v < 3; ++v)
    {
        expected.halves(96 + 6 * v, firstSet[v], 0, 0);
        expected.halves(114 + 6 * v, 0, 0, halfMinusOne);
    }
    EXPECT_EQ(bytesOf(Emitted(extended).primitives), expected.bytes);
}

TEST(CompiledTriangle, StaticRecordsWithoutUvsTakeFourOrSevenFloat4)
{
    SourceTriangle bare = unitSource();
    // All UVs at zero is the condition for the short form; the constructor decides it, not the
    // emission.
    for (auto& uv : bare.uv)
        uv = {0, 0};
    CompiledTriangle plain(bare);
    EXPECT_EQ(bytesOf(Emitted(plain).primitives), shortUnitRecord(4).bytes);

    bare.hasExtraVectors = 1;
    for (int v = 0; v < 3; ++v)
    {
        bare.extraVectorsA[v] = {0, float(v), 0};
        bare.extraVectorsB[v] = {0, 0, 1};
    }
    CompiledTriangle extended(bare);
    ExpectedRecord expected = shortUnitRecord(7);
    const uint16_t secondSet[3] = {0, halfOne, halfTwo};
    for (int v = 0; v < 3; ++v)
    {
        // The short record is 64 bytes long, so the first set starts there and the second 18 bytes
        // later, at 82.
        expected.halves(64 + 6 * v, 0, secondSet[v], 0);
        expected.halves(82 + 6 * v, 0, 0, halfOne);
    }
    EXPECT_EQ(bytesOf(Emitted(extended).primitives), expected.bytes);

    // A second UV set alone keeps the full record, which names its extra UVs.
    SourceTriangle secondOnly = unitSource();
    for (auto& uv : secondOnly.uv)
        uv = {0, 0};
    // Equal values at all three vertices are enough, as presence and not variation decides the
    // form. UV set 1 is all zero here, so its determinant is 0 and the derivatives are written as
    // zeros.
    secondOnly.uv2[0] = secondOnly.uv2[1] = secondOnly.uv2[2] = {0.5f, 0.5f};
    CompiledTriangle named(secondOnly);
    const Emitted out(named);
    EXPECT_EQ(out.primitives.size(), 6u);
    EXPECT_EQ(out.uvs.size(), 10u);
}

TEST(CompiledTriangle, MovingRecordInterleavesOpenAndCloseValues)
{
    SourceTriangle moving = unitSource();
    for (int v = 0; v < 3; ++v)
    {
        // Each corner moves by 1 along x, and only the third rises, to z = 2. The edge from a to c
        // therefore changes from (0, 1, 0) to (0, 1, 2), while the edge to b stays the same.
        moving.endPositions[v] = {moving.positions[v].x + 1, moving.positions[v].y, 2.0f * float(v == 2)};
        moving.normals[v] = {0, 1, 1};
    }
    CompiledTriangle triangle(moving);
    EXPECT_EQ(triangle.kind(), MOVING_TRIANGLE);
    const Emitted out(triangle, 1);
    // Two float4 come before the index.
    EXPECT_EQ(triangle.index, 3);
    // 27 in all: index 3 times eight, plus 3 for a moving triangle.
    EXPECT_EQ(triangle.reference(), 3u * 8u + 3u);

    // End positions: a (1, 0, 0), b (2, 0, 0), c (1, 1, 2).
    ExpectedRecord expected(9);
    expected.floats(0, {0, 0, 1, 0});          // Pa.x Pa.y Ea.x Ea.y
    expected.floats(16, {0, 1, 0, 1});         // Pa.z A.x Ea.z (Eb-Ea).x
    expected.floats(32, {0, 0, 0, 0});         // A.y A.z (Eb-Ea).y (Eb-Ea).z
    expected.floats(48, {0, 1, 0, 1});         // B.x B.y (Ec-Ea).x (Ec-Ea).y
    expected.floats(64, {0, 0, 2, 0});         // B.z 0 (Ec-Ea).z 0
    // Motion values fill the slots where a static record has its material and layer, so here the
    // two stand side by side behind the 80 interleaved bytes.
    expected.u32(80, 5);
    expected.u32(84, 2);
    // Moving normals are stored minus the geometric normal (0, 0, 1).
    for (int v = 0; v < 3; ++v)
        expected.halves(88 + 6 * v, 0, halfOne, 0);
    expected.halves(106, halfOne, 0, 0);
    expected.floats(112, {0, 0, 1, 0, 0, 1});
    expected.u32(136, 0xffffffffu);
    EXPECT_EQ(bytesOf(out.primitives, 1), expected.bytes);

    Aabb box;
    triangle.bounds(box);
    // Both maxima come from shutter close, x from corner b and z from corner c, so a box of the
    // open positions alone would fail.
    EXPECT_EQ(box.max.x, 2.0f);
    EXPECT_EQ(box.max.z, 2.0f);

    // End positions equal to the start positions make a static triangle with raw normals.
    SourceTriangle still = unitSource();
    for (int v = 0; v < 3; ++v)
        still.endPositions[v] = still.positions[v];
    CompiledTriangle stillTriangle(still);
    EXPECT_EQ(stillTriangle.kind(), STATIC_TRIANGLE);
    EXPECT_EQ(bytesOf(Emitted(stillTriangle).primitives), unitRecord(6).bytes);
}

TEST(CompiledTriangle, SecondaryUvSetsAddTenFloat2WithDerivatives)
{
    SourceTriangle onlyThird = unitSource();
    // Only the third set is given, so the second one's places must come out as zeros and not be
    // left out.
    onlyThird.uv3[0] = {0.5f, 0.5f};
    onlyThird.uv3[1] = {0.7f, 0.5f};
    onlyThird.uv3[2] = {0.5f, 0.9f};
    CompiledTriangle triangle(onlyThird);
    // Four earlier UVs make the index word 4, the position of the first Float2 appended.
    const Emitted out(triangle, 0, 4);
    ExpectedRecord expected = unitRecord(6);
    expected.u32(92, 4);
    EXPECT_EQ(bytesOf(out.primitives), expected.bytes);

    // UV set 1 is (0,0), (1,0), (0,1): the derivatives are the set's own edge vectors.
    const std::vector<Float2> tail(out.uvs.begin() + 4, out.uvs.end());
    // The order is three UVs of the second set, three of the third, then a pair of derivatives for
    // each. The differences are written as subtractions so that they round as the code's do.
    const Float2 expectedTail[10] = {{0, 0},     {0, 0},     {0, 0},
                                     {0.5f, 0.5f}, {0.7f, 0.5f}, {0.5f, 0.9f},
                                     {0, 0},     {0, 0},     {0.7f - 0.5f, 0}, {0, 0.9f - 0.5f}};
    ASSERT_EQ(tail.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_FLOAT_EQ(tail[i].x, expectedTail[i].x) << i;
        EXPECT_FLOAT_EQ(tail[i].y, expectedTail[i].y) << i;
    }
}

// Fills the stack below the caller with a pattern, so that a record built on the stack next
// finds it wherever the record leaves a byte unwritten.
__attribute__((noinline)) void dirtyStack()
{
    // volatile keeps the writes to an array that nothing reads. Its size is far above that of a
    // record, whose image takes 16 * 11 = 176 bytes beside nine Float2.
    volatile uint8_t filler[4096];
    for (size_t i = 0; i < sizeof filler; ++i)
        filler[i] = uint8_t(0xA5 ^ i);
}

// A triangle emitted as it is made builds its record on the stack, uncleared; one emitted later
// built it cleared. Both give the same bytes in every form.
TEST(CompiledTriangle, RecordsEmittedAsMadeEqualTheOnesEmittedLater)
{
    struct Form
    {
        const char* what;
        bool uvs, extras, moving, secondUvs;
    };
    // Between them the forms give the short, full and moving lengths with and without extra
    // vectors. The second moving one has zero UVs as well, since motion rules out the short form
    // whatever the UVs are.
    const Form forms[] = {
        {"short", false, false, false, false},        {"short with extra vectors", false, true, false, false},
        {"full", true, false, false, false},          {"full with extra vectors", true, true, false, false},
        {"moving", true, false, true, false},         {"moving with extra vectors", false, true, true, false},
        {"full naming extra UVs", true, false, false, true},
    };
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.what);
        SourceTriangle source = unitSource();
        for (int v = 0; v < 3; ++v)
        {
            if (!form.uvs)
                source.uv[v] = {0, 0};
            if (form.moving)
                source.endPositions[v] = {source.positions[v].x + 1, source.positions[v].y, 0.5f};
            if (form.secondUvs)
                source.uv2[v] = {0.25f * float(v), 0.5f};
            // The extra vectors are filled in for every form, so one with the flag off must also
            // ignore them.
            source.extraVectorsA[v] = {0, float(v), 1};
            source.extraVectorsB[v] = {1, 0, float(v)};
        }
        source.hasExtraVectors = form.extras ? 1 : 0;
        CompiledTriangle later(source);
        const Emitted expected(later);
        RefVector<Float4> primitives;
        RefVector<Float2> uvs;
        // Has to come directly before the construction: another call in between could overwrite
        // the pattern where the record will lie.
        dirtyStack();
        const CompiledTriangle made(source, primitives, uvs);
        EXPECT_EQ(made.kind(), later.kind());
        EXPECT_EQ(bytesOf(primitives), bytesOf(expected.primitives));
        // Only the number of UVs is compared here; their values are checked in the test of the
        // secondary sets.
        EXPECT_EQ(uvs.size(), expected.uvs.size());
    }
}

TEST(CompiledTriangle, VertexOrderPutsALongestEdgeOppositeVertexAAndEachVertexTakesItsValues)
{
    struct Case
    {
        const char* what;
        Float3 p[3];
        int order[3];
    };
    // The squared lengths of edges 0-1, 0-2 and 1-2 are 4, 4, 8, then 2, 9, 5, then 9, 2, 5. The
    // ties are 1, 4.25, 4.25, where vertex 0 stays first, and 25, 25, 20, where vertex 2 comes
    // first.
    const Case cases[] = {
        {"edge 1-2 longest", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2}},
        {"edge 0-2 longest", {{0, 0, 0}, {1, 1, 0}, {3, 0, 0}}, {1, 2, 0}},
        {"edge 0-1 longest", {{0, 0, 0}, {3, 0, 0}, {1, 1, 0}}, {2, 0, 1}},
        {"0-2 ties 1-2: no strict maximum", {{0, 0, 0}, {1, 0, 0}, {0.5f, 2, 0}}, {0, 1, 2}},
        {"0-1 ties 0-2, 1-2 shorter", {{0, 0, 0}, {5, 0, 0}, {3, 4, 0}}, {2, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every vertex carries values of its own, so a slot that took another vertex's shows.
        SourceTriangle source = flatTriangle(c.p[0], c.p[1], c.p[2]);
        source.hasExtraVectors = 1;
        for (int v = 0; v < 3; ++v)
        {
            const float k = float(v + 1);
            source.normals[v] = {k, -k, 0.5f * k};
            // No vertex has both coordinates at 0, which keeps the full form; with the extra
            // vectors that makes the nine float4 asserted below.
            source.uv[v] = {0.25f * k, 2.0f - k};
            source.extraVectorsA[v] = {-k, 0, 2 * k};
            source.extraVectorsB[v] = {0, 3 * k, -0.5f};
        }
        CompiledTriangle triangle(source);
        ASSERT_FALSE(triangle.isInvalid());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(triangle.vertexOrder(i), c.order[i]);
        RefVector<Float4> primitives;
        RefVector<Float2> uvs;
        triangle.emit(primitives, uvs);
        ASSERT_EQ(primitives.size(), 9u);
        const std::vector<uint8_t> bytes = bytesOf(primitives);
        const auto half3At = [&](int offset) {
            uint16_t h[3];
            std::memcpy(h, &bytes[size_t(offset)], 6);
            return std::vector<uint16_t>{h[0], h[1], h[2]};
        };
        // Converts the source value to half as well, so the comparison is of exact bits and needs
        // no tolerance.
        const auto halvesOf = [](const Float3& v) {
            return std::vector<uint16_t>{half(v.x).bits(), half(v.y).bits(), half(v.z).bits()};
        };
        // Pa is the first float3 of the record; the edges run from it to Pb and Pc.
        const Float3& a = c.p[c.order[0]];
        EXPECT_EQ(primitives[0].x, a.x);
        EXPECT_EQ(primitives[0].y, a.y);
        // Exact equality holds because the record stores the result of this same float
        // subtraction.
        EXPECT_EQ(primitives[1].x, c.p[c.order[1]].x - a.x);
        EXPECT_EQ(primitives[2].x, c.p[c.order[2]].x - a.x);
        for (int slot = 0; slot < 3; ++slot)
        {
            SCOPED_TRACE(slot);
            const int v = c.order[slot];
            EXPECT_EQ(half3At(44 + 6 * slot), halvesOf(source.normals[v])) << "normal";
            float u, w;
            // The UVs are full floats of 8 bytes per vertex from byte 68, unlike the normals and
            // extra vectors, which take 6 bytes each.
            std::memcpy(&u, &bytes[size_t(68 + 8 * slot)], 4);
            std::memcpy(&w, &bytes[size_t(72 + 8 * slot)], 4);
            EXPECT_EQ(u, source.uv[v].x) << "uv";
            EXPECT_EQ(w, source.uv[v].y) << "uv";
            EXPECT_EQ(half3At(96 + 6 * slot), halvesOf(source.extraVectorsA[v])) << "first extra vector";
            EXPECT_EQ(half3At(114 + 6 * slot), halvesOf(source.extraVectorsB[v])) << "second extra vector";
        }
    }
}

TEST(CompiledTriangle, DegenerateOrNonFiniteTrianglesAreInvalid)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        Float3 p[3];
        bool invalid;
    };
    // The first two cases give parallel edges and a zero cross product. The tiny triangle's is
    // about 1e-35, still a normal float, so it passes: the test is for exactly zero and has no
    // tolerance.
    const Case cases[] = {
        {"two identical vertices", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, true},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, true},
        {"NaN coordinate", {{0, 0, 0}, {1, nan, 0}, {0, 1, 0}}, true},
        {"infinite coordinate", {{0, 0, 0}, {1, 0, 0}, {0, inf, 0}}, true},
        {"tiny but proper", {{0, 0, 0}, {1e-20f, 0, 0}, {0, 1e-15f, 0}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompiledTriangle(flatTriangle(c.p[0], c.p[1], c.p[2])).isInvalid(), c.invalid) << c.what;

    SourceTriangle badEnd = unitSource();
    for (int v = 0; v < 3; ++v)
        badEnd.endPositions[v] = badEnd.positions[v];
    // The NaN is in the second vertex on purpose: in the first vertex's x it would mean that no
    // end positions were given, and the triangle would be static and valid.
    badEnd.endPositions[1].y = nan;
    EXPECT_TRUE(CompiledTriangle(badEnd).isInvalid());
}

// The tangent points where u grows over the triangle, turned round when the UVs are mirrored
// (the record's form): each layout maps UVs affinely onto the unit right triangle, so the
// direction of growing u is known, and no two of its v differences are equal.
TEST(CompiledTriangle, TheTangentFollowsGrowingU)
{
    struct Case
    {
        const char* what;
        Float2 uv[3];
        Float3 tangent;
    };
    const float r = 0.70710678f;
    // In the first case the v differences b - c and a - c are 1 and 0, so the tangent is a - c =
    // (0, -1, 0), against growing u as the determinant is -1. In the last they are 0 and -1, which
    // leaves b - c = (1, -1, 0), normalized to (r, -r, 0).
    const Case cases[] = {
        {"u along y, mirrored", {{0, 0}, {0, 1}, {1, 0}}, {0, -1, 0}},
        {"u = x + y, v = y", {{0, 0}, {1, 0}, {1, 1}}, {1, 0, 0}},
        {"u = 2x, v = x + y", {{0, 0}, {2, 1}, {0, 1}}, {r, -r, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SourceTriangle source = unitSource();
        for (int v = 0; v < 3; ++v)
            source.uv[v] = c.uv[v];
        CompiledTriangle triangle(source);
        ASSERT_FALSE(triangle.isInvalid());
        const std::vector<uint8_t> bytes = bytesOf(Emitted(triangle).primitives);
        // Guards the read of the tangent in bytes 62 to 67; a short record would end at 64.
        ASSERT_GE(bytes.size(), 68u);
        uint16_t bits[3];
        std::memcpy(bits, &bytes[62], 6);
        half h[3];
        for (int i = 0; i < 3; ++i)
            h[i].setBits(bits[i]);
        // Halves near 0.7 are about 0.0005 apart, so the tolerance covers the rounding of the
        // stored tangent.
        EXPECT_NEAR(float(h[0]), c.tangent.x, 1e-3f);
        EXPECT_NEAR(float(h[1]), c.tangent.y, 1e-3f);
        EXPECT_NEAR(float(h[2]), c.tangent.z, 1e-3f);
    }
}

TEST(CompiledTriangle, CollinearUvsGiveTheFallbackTangent)
{
    struct Case
    {
        Float3 p[3];
        uint16_t tangent[3];
    };
    // Normal (0, 0, 1): |g.x| <= 0.1, axis (1, 0, 0), T = (1,0,0) x (0,0,1) = (0, -1, 0).
    // Normal (1, 0, 0): axis (0, 1, 0), T = (0,1,0) x (1,0,0) = (0, 0, -1).
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, halfMinusOne, 0}},
        {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, halfMinusOne}},
    };
    for (const Case& c : cases)
    {
        SourceTriangle t = flatTriangle(c.p[0], c.p[1], c.p[2]);
        // The UVs lie on the line u = v, so the determinant is (-2)(-1) - (-2)(-1) = 0, yet they
        // are not all zero, which keeps the full form and its tangent field.
        t.uv[0] = {0, 0};
        t.uv[1] = {1, 1};
        t.uv[2] = {2, 2};
        CompiledTriangle triangle(t);
        RefVector<Float4> primitives;
        RefVector<Float2> uvs;
        triangle.emit(primitives, uvs);
        const std::vector<uint8_t> bytes = bytesOf(primitives);
        ExpectedRecord tangent(1);
        tangent.halves(0, c.tangent[0], c.tangent[1], c.tangent[2]);
        // Compares just the six tangent bytes; being a comparison of bits, it also tells 0 from
        // -0.
        EXPECT_TRUE(std::equal(tangent.bytes.begin(), tangent.bytes.begin() + 6, bytes.begin() + 62));
    }
}

TEST(CompiledTriangle, SplitSendsPointsOnThePlaneAboveAndCrossingsToBoth)
{
    CompiledTriangle triangle(flatTriangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}));
    struct Case
    {
        const char* what;
        float position;
        bool belowEmpty, aboveEmpty;
        float belowMaxX, aboveMinX;
    };
    // At 0, vertices 0 and 2 lie on the plane and count as above, which leaves nothing below. At 3
    // the triangle ends at x = 2, before the plane. The zeros given for an empty box are
    // placeholders that the loop skips.
    const Case cases[] = {
        {"plane through vertex 0", 0.0f, true, false, 0, 0},
        {"plane crossing two edges", 1.0f, false, false, 1.0f, 1.0f},
        {"triangle wholly below", 3.0f, false, true, 2.0f, 0},
    };
    for (const Case& c : cases)
    {
        Aabb below, above;
        triangle.split(0, below, above, c.position);
        EXPECT_EQ(below.isEmpty(), c.belowEmpty) << c.what;
        EXPECT_EQ(above.isEmpty(), c.aboveEmpty) << c.what;
        if (!c.belowEmpty)
        {
            EXPECT_FLOAT_EQ(below.max.x, c.belowMaxX) << c.what;
        }
        if (!c.aboveEmpty)
        {
            EXPECT_FLOAT_EQ(above.min.x, c.aboveMinX) << c.what;
        }
    }
    // Crossing points on both sides: the box above the plane x = 1 reaches y = 1 on edge 1-2.
    Aabb below, above;
    // The plane cuts edge 1-2 at (1, 1, 0), the highest point above it, while the lower side keeps
    // vertex 2 at y = 2.
    triangle.split(0, below, above, 1.0f);
    EXPECT_FLOAT_EQ(above.max.y, 1.0f);
    EXPECT_FLOAT_EQ(below.max.y, 2.0f);

    // The clip box ends at x = 1.5 and y = 0.5, inside the triangle's extent of 2 on both axes.
    Aabb clip;
    clip.grow({-1, -1, -1});
    clip.grow({1.5f, 0.5f, 1});
    // The boxes still hold the result of the split, so the smaller limits below also show that
    // they are replaced and not merely grown.
    triangle.clippedSplit(clip, 0, below, above, 1.0f);
    EXPECT_FLOAT_EQ(below.max.y, 0.5f);
    EXPECT_FLOAT_EQ(above.max.x, 1.5f);
}

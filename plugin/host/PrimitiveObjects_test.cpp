/*
 * Builds primitives in a document, runs the passes and inspects the cached meshes: point and
 * polygon counts, extents, facing, UVW data and axis. cacheOf and params keep each case to a type
 * and a list of parameters, and the expected counts follow from the segment counts. One test uses
 * ordinary sizes, one uses values that must be clamped, and one turns a disc to each axis.
 */
#include <cmath>

#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

PolygonObject* cacheOf(HostSession& session, Int32 type, const BaseContainer& data)
{
    SceneBuilder b(session.newDocument());
    b.object(type, "P", data);
    // The passes build the cache, so GetCache comes after them.
    b.document()->ExecutePasses(nullptr, false, false, true, BUILDFLAGS_0);
    return static_cast<PolygonObject*>(b.objectNamed("P")->GetCache());
}

BaseContainer params(std::initializer_list<std::pair<Int32, GeData>> values)
{
    BaseContainer bc;
    for (const auto& v : values)
        bc.SetData(v.first, v.second);
    return bc;
}

// Every face of a closed primitive centred at the origin points away from the centre, and
// every polygon has its UVW coordinates.
TEST_F(HostTest, PrimitivesBuildTheirShapesFacingOut)
{
    struct Case
    {
        Int32 type;
        BaseContainer data;
        Int32 points, polygons;
        Vector64 rad;
        bool closed;
    };
    // The sphere's 48 segments around give 24 bands, hence 23 rings between two poles. The disc
    // has one centre and 36 rim points, or 2 * 36 points once it has a hole.
    const Case cases[] = {
        {Ocube, params({{PRIM_CUBE_LEN, Vector64(10, 20, 30)}}), 8, 6, Vector64(5, 10, 15), true},
        {Osphere, params({{PRIM_SPHERE_RAD, 0.02}, {PRIM_SPHERE_SUB, 48}}), 2 + 23 * 48, 48 * 24, Vector64(0.02, 0.02, 0.02), true},
        {Ocylinder, params({{PRIM_CYLINDER_RADIUS, 0.5}, {PRIM_CYLINDER_HEIGHT, 1.0}}), 2 + 2 * 36, 3 * 36, Vector64(0.5, 0.5, 0.5), true},
        {Oplane, params({{PRIM_PLANE_WIDTH, 1.0}, {PRIM_PLANE_HEIGHT, 2.0}, {PRIM_PLANE_SUBW, 1}, {PRIM_PLANE_SUBH, 3}}), 8, 3, Vector64(0.5, 0, 1), false},
        {Odisc, params({{PRIM_DISC_IRAD, 0.0}, {PRIM_DISC_ORAD, 0.5}}), 37, 36, Vector64(0.5, 0, 0.5), false},
        {Odisc, params({{PRIM_DISC_IRAD, 0.25}, {PRIM_DISC_ORAD, 0.5}}), 72, 36, Vector64(0.5, 0, 0.5), false},
    };
    for (const Case& c : cases)
    {
        PolygonObject* op = cacheOf(*session, c.type, c.data);
        ASSERT_NE(op, nullptr) << c.type;
        EXPECT_EQ(op->GetPointCount(), c.points) << c.type;
        EXPECT_EQ(op->GetPolygonCount(), c.polygons) << c.type;
        const Vector64 rad = op->GetRad();
        // The full radius is reached only if points fall on the axes. 36 and 48 segments are
        // multiples of 4, so they do; another count could give a smaller extent.
        EXPECT_NEAR((rad - c.rad).GetLength(), 0.0, 1e-9) << c.type;
        auto* uvw = static_cast<UVWTag*>(op->GetTag(Tuvw));
        ASSERT_NE(uvw, nullptr) << c.type;
        EXPECT_EQ(uvw->GetDataCount(), c.polygons) << c.type;
        for (Int32 i = 0; i < op->GetPolygonCount(); ++i)
        {
            const CPolygon& p = op->GetPolygonR()[i];
            const Vector64 n = CalcFaceNormal(op->GetPointR(), p);
            // Three corners are enough for quadrangles too, since their mean still lies on the
            // face. On a convex shape around the origin, an outward normal has a positive dot
            // product with any point of its face.
            const Vector64 centre = (op->GetPointR()[p.a] + op->GetPointR()[p.b] + op->GetPointR()[p.c]) / 3.0;
            if (c.closed)
            {
                EXPECT_GT(Dot(n, centre), 0.0) << c.type << " polygon " << i;
            }
            else
            {
                // Plane and disc have no inside, so facing +y is checked instead.
                EXPECT_NEAR(n.y, 1.0, 1e-12) << c.type << " polygon " << i;
            }
        }
    }
}

TEST_F(HostTest, PrimitiveSizesAndSegmentsOutOfRangeGiveTheSmallestShape)
{
    struct Case
    {
        Int32 type;
        BaseContainer data;
        Int32 polygons;
    };
    const Float nan = std::nan("");
    // Counts after clamping: a sphere of 3 segments has 2 bands, so 6 polygons, and 1 << 30
    // becomes 1000 segments with 500 bands. Sizes of 0 still give the full set of polygons, with
    // all points at the origin.
    const Case cases[] = {
        {Osphere, params({{PRIM_SPHERE_RAD, 0.0}, {PRIM_SPHERE_SUB, 0}}), 3 * 2},
        {Osphere, params({{PRIM_SPHERE_RAD, -5.0}, {PRIM_SPHERE_SUB, -7}}), 3 * 2},
        {Osphere, params({{PRIM_SPHERE_RAD, nan}, {PRIM_SPHERE_SUB, 1 << 30}}), 1000 * 500},  // bounded
        {Oplane, params({{PRIM_PLANE_WIDTH, 0.0}, {PRIM_PLANE_HEIGHT, -3.0}, {PRIM_PLANE_SUBW, 0}, {PRIM_PLANE_SUBH, -1}}), 1},
        {Ocube, params({{PRIM_CUBE_LEN, Vector64(-1, 0, nan)}}), 6},
        {Ocylinder, params({{PRIM_CYLINDER_RADIUS, 0.0}, {PRIM_CYLINDER_HEIGHT, 0.0}, {PRIM_CYLINDER_SEG, 0}}), 3 * 3},
        {Odisc, params({{PRIM_DISC_ORAD, -1.0}, {PRIM_DISC_SEG, 2}}), 3},
    };
    for (const Case& c : cases)
    {
        PolygonObject* op = cacheOf(*session, c.type, c.data);
        ASSERT_NE(op, nullptr) << c.type;
        EXPECT_EQ(op->GetPolygonCount(), c.polygons) << c.type;
        for (Int32 i = 0; i < op->GetPointCount(); ++i)
            EXPECT_TRUE(std::isfinite(op->GetPointR()[i].GetLength())) << c.type << " point " << i;
        EXPECT_EQ(op->GetRad(), Vector64()) << "a zero-size shape, so the plug-in's size check sees it";
        // Null is expected, so there is no array to free.
        Vector32* normals = op->CreatePhongNormals();
        EXPECT_EQ(normals, nullptr) << "no phong tag on the primitive, none on its cache";
    }
}

TEST_F(HostTest, ThePrimitiveAxisTurnsTheShape)
{
    // Each axis value with the direction that the disc's +y side should face after the turn.
    const std::pair<Int32, Vector64> cases[] = {
        {0, Vector64(1, 0, 0)}, {1, Vector64(-1, 0, 0)}, {2, Vector64(0, 1, 0)}, {3, Vector64(0, -1, 0)}, {4, Vector64(0, 0, 1)}, {5, Vector64(0, 0, -1)},
    };
    for (const auto& [axis, normal] : cases)
    {
        PolygonObject* op = cacheOf(*session, Odisc, params({{PRIM_AXIS, axis}}));
        ASSERT_NE(op, nullptr);
        // The disc is flat, so its first polygon speaks for all of it.
        const Vector64 n = CalcFaceNormal(op->GetPointR(), op->GetPolygonR()[0]);
        // The turns go through rounded sines and cosines, hence a tolerance rather than equality.
        EXPECT_NEAR((n - normal).GetLength(), 0.0, 1e-9) << "axis " << axis;
    }
}

} // namespace hosttest

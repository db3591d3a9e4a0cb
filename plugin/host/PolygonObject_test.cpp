/*
 * Tests the corner normals from CreatePhongNormals, the face normals from CalcFaceNormal and the
 * per-point polygon lists of Neighbor. Primitives need ExecutePasses before their cache holds a
 * mesh; polygon objects are used directly. The phong tests go from shapes with known answers,
 * through degenerate polygons, to a bumpy grid compared with a slow reference written straight
 * from the definition. Corner c of polygon i is entry i * 4 + c of the returned array, which the
 * test has to free.
 */
#include <cmath>
#include <set>

#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

// The primitive's cache with phong normals at the angle (limit on).
struct Shaded
{
    PolygonObject* op = nullptr;
    Vector32* normals = nullptr;
    // Owns normals but not op, which belongs to the cache. Pass the struct by reference, since a
    // copy would free the same array again.
    ~Shaded() { DeleteMem(normals); }
};

// Returns nothing because the ASSERT macros of googletest leave the function with a plain return;
// the result goes through out.
void shade(HostSession& session, Int32 type, Float angle, Shaded& out)
{
    SceneBuilder b(session.newDocument());
    b.object(type, "P");
    // Set before the passes run, because the cache takes its phong tag as a copy while it is
    // built.
    b.objectNamed("P")->SetPhong(true, true, angle);
    b.document()->ExecutePasses(nullptr, false, false, true, BUILDFLAGS_0);
    out.op = static_cast<PolygonObject*>(b.objectNamed("P")->GetCache());
    ASSERT_NE(out.op, nullptr);
    out.normals = out.op->CreatePhongNormals();
    ASSERT_NE(out.normals, nullptr);
}

Vector64 normalAt(const Shaded& s, Int32 polygon, Int32 corner)
{
    const Vector32& n = s.normals[polygon * 4 + corner];
    return Vector64(n.x, n.y, n.z);
}

// Whether every corner normal of the polygon is its face normal.
bool flat(const Shaded& s, Int32 polygon)
{
    const Vector64 face = CalcFaceNormal(s.op->GetPointR(), s.op->GetPolygonR()[polygon]);
    for (Int32 c = 0; c < 4; ++c)
        if ((normalAt(s, polygon, c) - face).GetLength() > 1e-6)
            return false;
    return true;
}

TEST_F(HostTest, PhongNormalsAreFlatAtAngleZeroAndSharedWithinTheAngle)
{
    for (Float angle : {0.0, 80.0})
    {
        Shaded cube;
        shade(*session, Ocube, angle, cube);
        for (Int32 i = 0; i < cube.op->GetPolygonCount(); ++i)
            EXPECT_TRUE(flat(cube, i)) << "cube faces meet at 90 degrees; angle " << angle;
    }

    Shaded hard;
    shade(*session, Ocylinder, 0.0, hard);
    for (Int32 i = 0; i < hard.op->GetPolygonCount(); ++i)
        EXPECT_TRUE(flat(hard, i)) << "polygon " << i;

    // At 80 degrees the sides (10 degrees apart) share radial normals, the caps stay flat.
    Shaded smooth;
    shade(*session, Ocylinder, 80.0, smooth);
    const Vector64* points = smooth.op->GetPointR();
    Int32 sides = 0;
    for (Int32 i = 0; i < smooth.op->GetPolygonCount(); ++i)
    {
        const CPolygon& p = smooth.op->GetPolygonR()[i];
        const Vector64 face = CalcFaceNormal(points, p);
        // Caps face straight up or down and sides have a y of about 0, so y tells them apart.
        if (std::fabs(face.y) > 0.999)
        {
            EXPECT_TRUE(flat(smooth, i)) << "cap polygon " << i;
            continue;
        }
        ++sides;
        const Int32 corners[4] = {p.a, p.b, p.c, p.d};
        for (Int32 c = 0; c < 4; ++c)
        {
            // A side corner sums the two sides meeting there, each tilted 5 degrees from the
            // corner's direction, one to the left and one to the right. The tilts cancel, leaving
            // the direction from the y axis to the point.
            const Vector64 radial = Vector64(points[corners[c]].x, 0.0, points[corners[c]].z).GetNormalized();
            EXPECT_NEAR((normalAt(smooth, i, c) - radial).GetLength(), 0.0, 1e-6) << "side polygon " << i << " corner " << c;
        }
    }
    // The default segment count; checking it also proves that the loop did meet the sides.
    EXPECT_EQ(sides, 36);

    // Without an angle limit everything is smooth: a cube's corners point out diagonally.
    SceneBuilder b(session->newDocument());
    b.box("B", Vector64(2, 2, 2)).tag(tagOf(Tphong));
    auto* box = static_cast<PolygonObject*>(b.objectNamed("B"));
    Vector32* all = box->CreatePhongNormals();
    ASSERT_NE(all, nullptr);
    // Three faces at right angles sum to a vector such as (1, 1, 1), which has the direction of
    // the corner point itself for a cube around the origin.
    const Vector64 corner(all[0].x, all[0].y, all[0].z);
    EXPECT_NEAR((corner - box->GetPointR()[box->GetPolygonR()[0].a].GetNormalized()).GetLength(), 0.0, 1e-6);
    DeleteMem(all);
}

TEST_F(HostTest, DegeneratePolygonsGetZeroNormalsNeverNaN)
{
    const Float nan = std::nan("");
    const std::vector<Vector64> points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {nan, 0, 0}};
    struct Case
    {
        const char* what;
        CPolygon polygon;
    };
    const Case cases[] = {
        {"a point three times", CPolygon(0, 0, 0)},
        {"on one line", CPolygon(0, 1, 2)},
        {"a quadrangle folded onto a line", CPolygon(0, 1, 2, 1)},
        {"a corner that is NaN", CPolygon(0, 4, 3)},
        {"a corner outside the points", CPolygon(0, 1, 99)},
    };
    for (const Case& c : cases)
    {
        SceneBuilder b(session->newDocument());
        // One sound triangle beside the degenerate one.
        b.polygon("P", points, {CPolygon(0, 3, 1), c.polygon}).tag(tagOf(Tphong));
        auto* op = static_cast<PolygonObject*>(b.objectNamed("P"));
        // CalcFaceNormal gets no point count and would read past the array for index 99, so this
        // case goes through CreatePhongNormals only.
        if (c.polygon.c != 99)
        {
            EXPECT_EQ(CalcFaceNormal(points.data(), c.polygon), Vector64()) << c.what;
        }
        Vector32* n = op->CreatePhongNormals();
        ASSERT_NE(n, nullptr) << c.what;
        for (Int32 k = 0; k < 8; ++k)
            EXPECT_TRUE(std::isfinite(n[k].x) && std::isfinite(n[k].y) && std::isfinite(n[k].z)) << c.what << " corner " << k;
        for (Int32 k = 4; k < 8; ++k)
            EXPECT_EQ(Vector64(n[k].x, n[k].y, n[k].z), Vector64()) << c.what;
        // Both polygons share point 0, so a NaN or stray direction from the degenerate one would
        // show up in this corner.
        EXPECT_NEAR(std::fabs(n[0].y), 1.0, 1e-6) << c.what << ": the sound triangle keeps its normal";
        DeleteMem(n);
    }
}

// The corner normal as the definition reads: the normalised sum, in polygon order, of the
// face normals of every sound polygon on the corner's point within the angle of its own.
Vector32 phongByDefinition(const PolygonObject& op, Int32 polygon, Int32 corner, Float minDot)
{
    const CPolygon* polys = op.GetPolygonR();
    const Vector64* points = op.GetPointR();
    // Has to pass before CalcFaceNormal is called, which takes the indices as they are.
    const auto sound = [&](const CPolygon& p) {
        for (Int32 k : {p.a, p.b, p.c, p.d})
            if (k < 0 || k >= op.GetPointCount())
                return false;
        return true;
    };
    const CPolygon& own = polys[polygon];
    if (!sound(own) || CalcFaceNormal(points, own).IsZero())
        return Vector32 {0, 0, 0};
    const Vector64 ownNormal = CalcFaceNormal(points, own);
    const Int32 point = (&own.a)[corner];
    Vector64 sum;
    // Ascending polygon order matters: floating-point sums depend on their order, and the caller
    // compares exact values.
    for (Int32 j = 0; j < op.GetPolygonCount(); ++j)
    {
        const CPolygon& other = polys[j];
        // Find counts a polygon once even if it holds the point at two corners, as triangles do
        // with c and d. The polygon itself takes part too, its dot product with itself being about
        // 1.
        if (sound(other) && other.Find(point) != -1 && Dot(ownNormal, CalcFaceNormal(points, other)) >= minDot)
            sum += CalcFaceNormal(points, other);
    }
    const Vector64 n = sum.GetNormalized();
    return Vector32 {Float32(n.x), Float32(n.y), Float32(n.z)};
}

// A bumpy grid of quadrangles and triangles that share points, with a folded quadrangle, a
// degenerate triangle and a corner outside the points.
PolygonObject* bumpyGrid(SceneBuilder& b, const char* name, Int32 size)
{
    std::vector<Vector64> points;
    for (Int32 y = 0; y <= size; ++y)
        for (Int32 x = 0; x <= size; ++x)
            points.emplace_back(Float(x), std::sin(Float(x * 7 + y * 3)) * 0.6, Float(y));
    const auto at = [size](Int32 x, Int32 y) { return y * (size + 1) + x; };
    std::vector<CPolygon> polys;
    for (Int32 y = 0; y < size; ++y)
        for (Int32 x = 0; x < size; ++x)
            if ((x + y) % 3 == 0)
            {
                // The cell is split along its diagonal, with the same winding as the quadrangles,
                // so neighbouring normals do not oppose each other.
                polys.emplace_back(at(x, y), at(x + 1, y), at(x + 1, y + 1));
                polys.emplace_back(at(x, y), at(x + 1, y + 1), at(x, y + 1));
            }
            else
                polys.emplace_back(at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1));
    // These last three reuse points of sound polygons, so they could disturb good corners: a
    // quadrangle running back over its middle point, one point three times, and an index beyond
    // the points (41 for size 5, which has 36 points).
    polys.emplace_back(at(0, 0), at(1, 0), at(2, 0), at(1, 0));
    polys.emplace_back(at(1, 1), at(1, 1), at(1, 1));
    polys.emplace_back(at(0, 0), at(1, 1), Int32(points.size()) + 5);
    b.polygon(name, points, polys);
    return static_cast<PolygonObject*>(b.objectNamed(name));
}

TEST_F(HostTest, PhongNormalsMatchTheirDefinitionBitForBit)
{
    SceneBuilder b(session->newDocument());
    PolygonObject* small = bumpyGrid(b, "Small", 5);
    PolygonObject* large = bumpyGrid(b, "Large", 9);
    struct Setting
    {
        bool limited;
        Float angle;
    };
    for (const Setting setting : {Setting {false, 0.0}, Setting {true, 0.0}, Setting {true, 30.0}, Setting {true, 80.0}})
    {
        // Dot products of unit vectors do not go below -1, so -2 lets every polygon through. The
        // 1e-9 keeps coplanar faces together at angle 0, where rounding can put their dot product
        // just under 1.
        const Float minDot = setting.limited ? std::cos(setting.angle * 3.14159265358979323846 / 180.0) - 1e-9 : -2.0;
        // The small grid again after the larger one: nothing of one call carries into the next.
        for (PolygonObject* op : {small, large, small})
        {
            op->SetPhong(true, setting.limited, setting.angle);
            Vector32* normals = op->CreatePhongNormals();
            ASSERT_NE(normals, nullptr);
            for (Int32 i = 0; i < op->GetPolygonCount(); ++i)
                for (Int32 c = 0; c < 4; ++c)
                {
                    const Vector32 want = phongByDefinition(*op, i, c, minDot);
                    const Vector32& got = normals[i * 4 + c];
                    // Equality without a tolerance; it accepts 0 against -0 and fails on a NaN.
                    EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z)
                        << op->GetName().GetStdString() << " limited " << setting.limited << " angle " << setting.angle << " polygon " << i
                        << " corner " << c;
                }
            DeleteMem(normals);
        }
    }
}

TEST_F(HostTest, NeighborListsThePolygonsAtEachPoint)
{
    // Point 2 is a corner of all three. The triangle holds point 6 as both c and d, yet must be
    // listed there once.
    const CPolygon polygons[] = {CPolygon(0, 1, 2, 3), CPolygon(1, 4, 5, 2), CPolygon(2, 5, 6)};
    Neighbor n;
    ASSERT_TRUE(n.Init(7, polygons, 3, nullptr));
    const auto at = [&n](Int32 point) {
        Int32* list = nullptr;
        Int32 count = 0;
        n.GetPointPolys(point, &list, &count);
        return std::vector<Int32>(list, list + count);
    };
    EXPECT_EQ(at(2), (std::vector<Int32> {0, 1, 2}));
    EXPECT_EQ(at(6), (std::vector<Int32> {2}));
    EXPECT_EQ(at(7), std::vector<Int32>()) << "a point outside";
    EXPECT_EQ(at(-1), std::vector<Int32>());
    BaseSelect only;
    only.Select(1);
    // A second Init replaces the lists: point 2 goes from {0, 1, 2} to {1}.
    ASSERT_TRUE(n.Init(7, polygons, 3, &only));
    EXPECT_EQ(at(2), (std::vector<Int32> {1}));
    const CPolygon outside[] = {CPolygon(0, 1, 9)};
    // Seven points allow indices 0 to 6, so corner 9 makes Init fail, and point 0 has no list
    // afterwards although the rejected triangle uses it.
    EXPECT_FALSE(n.Init(7, outside, 1, nullptr)) << "a corner outside the points";
    EXPECT_EQ(at(0), std::vector<Int32>());
    EXPECT_FALSE(n.Init(-1, polygons, 3, nullptr));
}

} // namespace hosttest

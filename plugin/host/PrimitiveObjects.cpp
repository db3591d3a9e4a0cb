/*
 * Turns a primitive's parameters into a polygon object. build picks a shape function by type,
 * which reads its sizes and segment counts within bounds and fills a Mesh with points, polygons
 * and UVWs; build then turns the points to the chosen axis and copies everything into a new object
 * with its tags. Shapes are modelled around the origin with y as their axis, and sphere and
 * cylinder share the same ring builder.
 */
#include "PrimitiveObjects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "BaseTag.h"
#include "HostIds.h"
#include "PolygonObject.h"
#include "UVWTag.h"

namespace hostprimitives {

namespace {

// Bounds the work: at the limit a plane has 1000 * 1000 polygons and a sphere 1000 * 500.
constexpr Int32 kMaxSegments = 1000;

// Entry i of uvw belongs to entry i of polygons, so add to them only through quad and triangle,
// which extend both.
struct Mesh
{
    std::vector<Vector64> points;
    std::vector<CPolygon> polygons;
    std::vector<UVWStruct> uvw;

    Int32 add(const Vector64& p)
    {
        points.push_back(p);
        return Int32(points.size()) - 1;
    }
    void quad(Int32 a, Int32 b, Int32 c, Int32 d, const Vector64& ua, const Vector64& ub, const Vector64& uc, const Vector64& ud)
    {
        polygons.emplace_back(a, b, c, d);
        uvw.push_back(UVWStruct {ua, ub, uc, ud});
    }
    void triangle(Int32 a, Int32 b, Int32 c, const Vector64& ua, const Vector64& ub, const Vector64& uc)
    {
        polygons.emplace_back(a, b, c);
        // The last coordinate is repeated for corner d, just as CPolygon repeats c on a triangle.
        uvw.push_back(UVWStruct {ua, ub, uc, uc});
    }
};

Float size(const BaseContainer* bc, Int32 id, Float def)
{
    const Float v = bc->GetFloat(id, def);
    // A NaN fails the comparison as well and becomes 0.
    return v > 0.0 ? v : 0.0;
}

Int32 segments(const BaseContainer* bc, Int32 id, Int32 def, Int32 least)
{
    // std::clamp needs least to be no greater than kMaxSegments. With a least of 3, -7 gives 3 and
    // 1 << 30 gives 1000.
    return std::clamp(bc->GetInt32(id, def), least, kMaxSegments);
}

Vector64 uv(Float u, Float v)
{
    return Vector64(u, v, 0.0);
}

// Every shape faces out with the corner order a, b, c, d (normal along (b - a) x (c - b)).
void plane(const BaseContainer* bc, Mesh& m)
{
    const Float w = size(bc, PRIM_PLANE_WIDTH, 400.0), h = size(bc, PRIM_PLANE_HEIGHT, 400.0);
    const Int32 sw = segments(bc, PRIM_PLANE_SUBW, 20, 1), sh = segments(bc, PRIM_PLANE_SUBH, 20, 1);
    // Rows run from +z to -z, which makes the quads below face +y. The default 20 by 20 segments
    // need 21 * 21 = 441 points.
    for (Int32 j = 0; j <= sh; ++j)
        for (Int32 i = 0; i <= sw; ++i)
            m.add(Vector64(-w / 2 + w * i / sw, 0.0, h / 2 - h * j / sh));
    const auto at = [sw](Int32 i, Int32 j) { return j * (sw + 1) + i; };
    for (Int32 j = 0; j < sh; ++j)
        for (Int32 i = 0; i < sw; ++i)
            m.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), uv(Float(i) / sw, Float(j) / sh), uv(Float(i + 1) / sw, Float(j) / sh),
                   uv(Float(i + 1) / sw, Float(j + 1) / sh), uv(Float(i) / sw, Float(j + 1) / sh));
}

void cube(const BaseContainer* bc, Mesh& m)
{
    const Vector64 s = bc->GetVector(PRIM_CUBE_LEN, Vector64(200.0));
    const Vector64 h(s.x > 0 ? s.x / 2 : 0.0, s.y > 0 ? s.y / 2 : 0.0, s.z > 0 ? s.z / 2 : 0.0);
    // Even indices are bottom corners, each followed by the top corner above it. The face table
    // depends on this order.
    for (const Vector64& p : {Vector64(-h.x, -h.y, -h.z), Vector64(-h.x, h.y, -h.z), Vector64(h.x, -h.y, -h.z), Vector64(h.x, h.y, -h.z),
                              Vector64(h.x, -h.y, h.z), Vector64(h.x, h.y, h.z), Vector64(-h.x, -h.y, h.z), Vector64(-h.x, h.y, h.z)})
        m.add(p);
    // The sides -z, +x, +z, -x, then top and bottom. In the first, b - a runs along +y and c - b
    // along +x, and their cross product is -z, so it faces out.
    const Int32 faces[6][4] = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6}, {6, 7, 1, 0}, {1, 7, 5, 3}, {6, 0, 2, 4}};
    for (const auto& f : faces)
        m.quad(f[0], f[1], f[2], f[3], uv(0, 1), uv(0, 0), uv(1, 0), uv(1, 1));
}

// Rings of points around y from the top down, joined by quads; a ring of radius 0 at either end
// is one point (a pole or a cap's centre), joined by triangles.
void rings(const std::vector<std::pair<Float, Float>>& heightAndRadius, Int32 around, Mesh& m, Float uvTop, Float uvStep)
{
    std::vector<std::vector<Int32>> idx;
    for (const auto& ring : heightAndRadius)
    {
        std::vector<Int32> r;
        // The single point's index is repeated so that all rings have the same length. An inner
        // ring of radius 0 keeps its separate points, so a cylinder of radius 0 with 3 segments
        // still has 9 polygons. The address test works only while the loop goes by reference.
        if (ring.second == 0.0 && (idx.empty() || &ring == &heightAndRadius.back()))
            r.assign(size_t(around) + 1, m.add(Vector64(0.0, ring.first, 0.0)));
        else
        {
            for (Int32 l = 0; l < around; ++l)
            {
                const Float phi = 2.0 * PI * l / around;
                r.push_back(m.add(Vector64(ring.second * std::sin(phi), ring.first, ring.second * std::cos(phi))));
            }
            // Repeating the first index closes the ring: l + 1 stays valid for the last segment,
            // whose u still reaches 1.
            r.push_back(r.front());
        }
        idx.push_back(r);
    }
    for (size_t k = 0; k + 1 < idx.size(); ++k)
        for (Int32 l = 0; l < around; ++l)
        {
            const Float u0 = Float(l) / around, u1 = Float(l + 1) / around;
            const Float v0 = uvTop + uvStep * Float(k), v1 = v0 + uvStep;
            const Int32 a = idx[k][size_t(l)], b = idx[k + 1][size_t(l)], c = idx[k + 1][size_t(l) + 1], d = idx[k][size_t(l) + 1];
            // Equal indices reveal a ring that is one point: a == d for the upper one, b == c for
            // the lower.
            if (a == d)
                m.triangle(a, b, c, uv(u0, v0), uv(u0, v1), uv(u1, v1));
            else if (b == c)
                m.triangle(a, b, d, uv(u0, v0), uv(u0, v1), uv(u1, v0));
            else
                m.quad(a, b, c, d, uv(u0, v0), uv(u0, v1), uv(u1, v1), uv(u1, v0));
        }
}

void sphere(const BaseContainer* bc, Mesh& m)
{
    const Float r = size(bc, PRIM_SPHERE_RAD, 100.0);
    const Int32 around = segments(bc, PRIM_SPHERE_SUB, 24, 3);
    // At least two bands, so that a ring lies between the poles; 3 segments halved would give only
    // 1.
    const Int32 down = std::max(2, around / 2);
    std::vector<std::pair<Float, Float>> levels;
    for (Int32 k = 0; k <= down; ++k)
    {
        const Float theta = PI * k / down;
        // The poles get an exact 0, because the computed sine of PI is not quite 0 and rings
        // compares with 0.0.
        levels.emplace_back(r * std::cos(theta), k == 0 || k == down ? 0.0 : r * std::sin(theta));
    }
    rings(levels, around, m, 0.0, 1.0 / down);
}

void cylinder(const BaseContainer* bc, Mesh& m)
{
    const Float r = size(bc, PRIM_CYLINDER_RADIUS, 50.0), h = size(bc, PRIM_CYLINDER_HEIGHT, 200.0);
    // Four rings make three bands (top cap, side, bottom cap), each with a third of v. 36 segments
    // give 2 + 2 * 36 points and 3 * 36 polygons.
    const Int32 around = segments(bc, PRIM_CYLINDER_SEG, 36, 3);
    // The caps share the rim points with the side; phong angles keep their edges hard.
    rings({{h / 2, 0.0}, {h / 2, r}, {-h / 2, r}, {-h / 2, 0.0}}, around, m, 0.0, 1.0 / 3.0);
}

void disc(const BaseContainer* bc, Mesh& m)
{
    // An outer radius below the inner one is raised to it: 50 and 20 give a ring of no width.
    const Float inner = size(bc, PRIM_DISC_IRAD, 0.0), outer = std::max(inner, size(bc, PRIM_DISC_ORAD, 100.0));
    const Int32 around = segments(bc, PRIM_DISC_SEG, 36, 3);
    // A disc is a ring from its inner to its outer edge, facing +y.
    std::vector<std::vector<Int32>> idx(2);
    for (Int32 e = 0; e < 2; ++e)
    {
        const Float radius = e == 0 ? inner : outer;
        if (radius == 0.0)
            idx[size_t(e)].assign(size_t(around) + 1, m.add(Vector64()));
        else
        {
            for (Int32 l = 0; l < around; ++l)
            {
                const Float phi = 2.0 * PI * l / around;
                idx[size_t(e)].push_back(m.add(Vector64(radius * std::sin(phi), 0.0, radius * std::cos(phi))));
            }
            idx[size_t(e)].push_back(idx[size_t(e)].front());
        }
    }
    // Seen from above, the outer circle touches the edges of the UV unit square. An outer radius
    // of 0 must not reach the division.
    const auto flat = [outer](const Vector64& p) { return outer > 0.0 ? uv(0.5 + 0.5 * p.x / outer, 0.5 - 0.5 * p.z / outer) : uv(0.5, 0.5); };
    for (Int32 l = 0; l < around; ++l)
    {
        const Int32 a = idx[0][size_t(l)], b = idx[1][size_t(l)], c = idx[1][size_t(l) + 1], d = idx[0][size_t(l) + 1];
        const auto& p = m.points;
        if (a == d)
            m.triangle(a, b, c, flat(p[size_t(a)]), flat(p[size_t(b)]), flat(p[size_t(c)]));
        else
            m.quad(a, b, c, d, flat(p[size_t(a)]), flat(p[size_t(b)]), flat(p[size_t(c)]), flat(p[size_t(d)]));
    }
}

// Values 0 to 5 send the shape's +y to +x, -x, +y, -y, +z and -z; 2 and unknown values leave it
// unturned.
Matrix64 axisTurn(Int32 axis)
{
    switch (axis)
    {
    case 0: return MatrixRotZ(-PI / 2);
    case 1: return MatrixRotZ(PI / 2);
    case 3: return MatrixRotX(PI);
    case 4: return MatrixRotX(PI / 2);
    case 5: return MatrixRotX(-PI / 2);
    default: return Matrix64();
    }
}

} // namespace

// Keep this list in step with the switch in build, which gives null for any other type.
bool isPrimitive(Int32 type)
{
    return type == Oplane || type == Ocube || type == Osphere || type == Ocylinder || type == Odisc;
}

PolygonObject* build(const BaseObject* primitive)
{
    const Int32 type = primitive->GetType();
    const BaseContainer* bc = primitive->GetDataInstance();
    Mesh m;
    switch (type)
    {
    case Oplane: plane(bc, m); break;
    case Ocube: cube(bc, m); break;
    case Osphere: sphere(bc, m); break;
    case Ocylinder: cylinder(bc, m); break;
    case Odisc: disc(bc, m); break;
    default: return nullptr;
    }
    const Matrix64 turn = axisTurn(bc->GetInt32(PRIM_AXIS, 2));
    PolygonObject* op = PolygonObject::Alloc(Int32(m.points.size()), Int32(m.polygons.size()));
    if (op == nullptr)
        return nullptr;
    op->SetName(primitive->GetName());
    Vector64* points = op->GetPointW();
    // A rotation keeps the winding, so the faces still point out.
    for (size_t i = 0; i < m.points.size(); ++i)
        points[i] = turn * m.points[i];
    std::copy(m.polygons.begin(), m.polygons.end(), op->GetPolygonW());
    // If no tag can be allocated, the object is still returned, without UVWs.
    if (UVWTag* tag = UVWTag::Alloc(Int32(m.uvw.size())))
    {
        std::copy(m.uvw.begin(), m.uvw.end(), tag->GetDataAddressW());
        op->InsertTag(tag);
    }
    // The cache needs a phong tag of its own for CreatePhongNormals; cloning leaves the
    // primitive's tag where it is.
    if (const BaseTag* phong = primitive->GetTag(Tphong))
        if (auto* copy = static_cast<BaseTag*>(const_cast<BaseTag*>(phong)->GetClone(COPYFLAGS_0, nullptr)))
            op->InsertTag(copy);
    return op;
}

} // namespace hostprimitives

/*
 * Turns host polygon objects into the flat arrays the engine takes for a mesh, leaving out
 * polygons and points it could not use. MeshArrays::allocate sizes the buffers from counted
 * totals, appendObject fills them object by object, and sendPolygons hands over the part written.
 * checkGeometry and CornerNormals prepare an object's input for appendObject; both are indexed by
 * host polygon, so a skipped polygon does not shift the lookups of those after it. The running
 * offsets carry the position from one object to the next.
 */
#include "MeshArrays.h"

#include "SharedArrays.h"

#include <algorithm>
#include <cmath>

namespace {

Zizuza::Vec3<float> engineUnit(Float32 x, Float32 y, Float32 z)
{
    // The negated comparison below also catches a length that is not a number, since such a value
    // compares false with everything.
    const Float32 length = std::sqrt(x * x + y * y + z * z);
    // A normal the host could not compute (zero or not finite) goes as zero.
    if (!(length > 0.0f) || !std::isfinite(length))
        return Zizuza::Vec3<float>::make(0.0f, 0.0f, 0.0f);
    // z is negated as it is for the points, so (0, 0, 2) becomes (0, 0, -1).
    return Zizuza::Vec3<float>::make(x / length, y / length, -z / length);
}

bool finite(const Vector64& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

CornerNormals::CornerNormals(const BaseObject* holder, PolygonObject* source)
{
    if (source == nullptr)
        return;
    if (holder != nullptr && holder->GetTag(Tphong) != nullptr)
    {
        // The host allocates this array and the destructor frees it, which is why the class cannot
        // be copied.
        phong_ = source->CreatePhongNormals();
        return;
    }
    const Int32 polygons = source->GetPolygonCount();
    const Int32 points = source->GetPointCount();
    if (polygons <= 0)
        return;
    const CPolygon* polys = source->GetPolygonR();
    const Vector64* positions = source->GetPointR();
    // Starts as zero vectors, so a polygon skipped below keeps zero normals and the
    // four-per-polygon layout has no gaps.
    flat_.assign(size_t(polygons) * 4, Vector32());
    for (Int32 i = 0; i < polygons; ++i)
    {
        const CPolygon& p = polys[i];
        // One unsigned comparison covers both ends of the range: an index of -1 turns into
        // 4294967295 and fails it.
        const auto inside = [points](Int32 k) { return UInt32(k) < UInt32(points); };
        if (!(inside(p.a) && inside(p.b) && inside(p.c) && inside(p.d)))
            continue;
        const Vector64 n = CalcFaceNormal(positions, p);
        const Vector32 corner {Float32(n.x), Float32(n.y), Float32(n.z)};
        std::fill_n(flat_.begin() + std::ptrdiff_t(i) * 4, 4, corner);
    }
}

CornerNormals::~CornerNormals()
{
    if (phong_ != nullptr)
        DeleteMem(phong_);
}

GeometryCheck checkGeometry(const PolygonObject* source)
{
    GeometryCheck check;
    if (source == nullptr)
        return check;
    const Int32 pointCount = source->GetPointCount();
    const Vector64* points = source->GetPointR();
    for (Int32 i = 0; i < pointCount; ++i)
        if (!finite(points[i]))
        {
            // The per-point list is made only at the first bad point, since an empty list already
            // means that all points are finite. The polygon list below works the same way.
            if (check.finitePoint.empty())
                check.finitePoint.assign(size_t(pointCount), true);
            check.finitePoint[size_t(i)] = false;
            ++check.nonFinitePoints;
        }
    const Int32 polygonCount = source->GetPolygonCount();
    const CPolygon* polys = source->GetPolygonR();
    const auto inRange = [pointCount](Int32 k) { return UInt32(k) < UInt32(pointCount); };
    const auto onFinitePoints = [&check](const CPolygon& poly) {
        return check.nonFinitePoints == 0 ||
               (check.pointFinite(poly.a) && check.pointFinite(poly.b) && check.pointFinite(poly.c) && check.pointFinite(poly.d));
    };
    for (Int32 p = 0; p < polygonCount; ++p)
    {
        const CPolygon& poly = polys[p];
        const bool inside = inRange(poly.a) && inRange(poly.b) && inRange(poly.c) && inRange(poly.d);
        // The range test has to come first: onFinitePoints uses the corners as indices into the
        // point list.
        if (inside && onFinitePoints(poly))
            continue;
        if (check.keep.empty())
            check.keep.assign(size_t(polygonCount), true);
        check.keep[size_t(p)] = false;
        // A polygon is counted under one reason only, so left() can add the two counts without
        // counting it twice.
        ++(inside ? check.onNonFinitePoints : check.outsideIndices);
    }
    return check;
}

Vector64 finiteRadius(const PolygonObject* source)
{
    const Int32 pointCount = source != nullptr ? source->GetPointCount() : 0;
    const Vector64* points = pointCount > 0 ? source->GetPointR() : nullptr;
    bool any = false;
    Vector64 low, high;
    for (Int32 i = 0; i < pointCount; ++i)
    {
        const Vector64& p = points[i];
        if (!finite(p))
            continue;
        // The first finite point sets both bounds; starting from zero would stretch the box to the
        // origin. Points with x from 100 to 300 give a radius of 100, not 150.
        low = any ? Vector64(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)) : p;
        high = any ? Vector64(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)) : p;
        any = true;
    }
    return any ? (high - low) * 0.5 : Vector64();
}

// Counts the polygons that a check would leave out as well, so the result is an upper limit for
// what appendObject writes.
Int64 cornerCountOf(const PolygonObject* source)
{
    if (source == nullptr)
        return 0;
    const CPolygon* polys = source->GetPolygonR();
    Int64 corners = 0;
    for (Int32 i = 0; i < source->GetPolygonCount(); ++i)
        corners += cornersOf(polys[i]);
    return corners;
}

// Whatever was held before is dropped first. The chain stops at the first buffer that fails, and
// the release then frees those already obtained.
bool MeshArrays::allocate(Int64 polygons, Int64 vertexCount, Int64 corners)
{
    release();
    const bool ok = verticesPerPoly.allocate(polygons) && polyMaterialIndices.allocate(polygons) && polyObjectIndices.allocate(polygons) &&
                    polyVertexIndices.allocate(corners) && polyNormalIndices.allocate(corners) && polyUvwIndices.allocate(corners) &&
                    vertices.allocate(vertexCount) && normals.allocate(corners) && uvws.allocate(corners);
    if (!ok)
    {
        release();
        return false;
    }
    polygonTotal = polygons;
    vertexTotal = vertexCount;
    cornerTotal = corners;
    return true;
}

void MeshArrays::release()
{
    for (ExportBuffer<Int32>* b : {&verticesPerPoly, &polyVertexIndices, &polyNormalIndices, &polyUvwIndices, &polyMaterialIndices, &polyObjectIndices})
        b->release();
    for (ExportBuffer<Zizuza::Vec3<float>>* b : {&vertices, &normals, &uvws})
        b->release();
    polygonTotal = vertexTotal = cornerTotal = 0;
    polygonOffset = vertexOffset = cornerOffset = 0;
}

// appendObject does no bounds checks of its own, so this has to hold for an object before it is
// appended.
bool MeshArrays::fits(Int64 polygons, Int64 vertexCount, Int64 corners) const
{
    return polygonOffset + polygons <= polygonTotal && vertexOffset + vertexCount <= vertexTotal && cornerOffset + corners <= cornerTotal;
}

void MeshArrays::appendObject(const PolygonObject* source, Int32 objectIndex, const Matrix64* world, Float32 scale, const Vector32* phong,
                              const mFace* faces, Float32 vBase, const GeometryCheck& check)
{
    // Normals go through the transpose of the inverse of the matrix's 3 x 3 part, taken in
    // double precision and used in single precision.
    Float32 n[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (world != nullptr)
    {
        // The transposed inverse keeps normals perpendicular to their faces under uneven scaling.
        // Its rows are the axis vectors of the inverse, and engineUnit restores unit length
        // afterwards.
        const Matrix64 inverse = ~*world;
        const Vector64* rows[3] = {&inverse.v1, &inverse.v2, &inverse.v3};
        for (Int32 r = 0; r < 3; ++r)
        {
            n[3 * r] = Float32(rows[r]->x);
            n[3 * r + 1] = Float32(rows[r]->y);
            n[3 * r + 2] = Float32(rows[r]->z);
        }
    }
    const auto normalOf = [&n](const Vector32& v) {
        return engineUnit(n[0] * v.x + n[1] * v.y + n[2] * v.z, n[3] * v.x + n[4] * v.y + n[5] * v.z, n[6] * v.x + n[7] * v.y + n[8] * v.z);
    };

    const Int32 pointCount = source->GetPointCount();
    const Vector64* points = source->GetPointR();
    for (Int32 i = 0; i < pointCount; ++i)
    {
        // A point that is not finite still takes its slot, because leaving it out would shift the
        // index of each point after it.
        const Vector64 p = !check.pointFinite(i) ? Vector64() : world != nullptr ? *world * points[i] : points[i];
        vertices[vertexOffset + i] = Zizuza::Vec3<float>::make(Float32(p.x) * scale, Float32(p.y) * scale, -Float32(p.z) * scale);
    }

    const Int32 polygonCount = source->GetPolygonCount();
    const CPolygon* polys = source->GetPolygonR();
    // Host indices start at zero in each object. After a first object of 8 points, corner index 0
    // of the second becomes 8.
    const Int32 base = Int32(vertexOffset);
    Int64 k = cornerOffset;
    Int64 at = polygonOffset;
    for (Int32 p = 0; p < polygonCount; ++p)
    {
        if (!check.kept(p))
            continue;
        const CPolygon& poly = polys[p];
        const mFace& face = faces[p];
        polyMaterialIndices[at] = face.materialIndex;
        polyObjectIndices[at] = objectIndex;
        const Int32 corners = cornersOf(poly);
        const Int32 point[4] = {poly.a, poly.b, poly.c, poly.d};
        verticesPerPoly[at] = corners;
        for (Int32 c = 0; c < corners; ++c)
        {
            // Engine corner c is host corner corners - 1 - c.
            const Int32 host = corners - 1 - c;
            // Indexed by the host polygon p and not by the output position at, since the normals
            // also cover polygons that were left out.
            normals[k + c] = normalOf(phong[size_t(p) * 4 + size_t(c)]);
            polyVertexIndices[k + c] = base + point[host];
            // Points back to the normal of the same host corner as the vertex index. For a
            // quadrangle at k = 3 the indices run 6, 5, 4, 3.
            polyNormalIndices[k + c] = Int32(k) + host;
            const Vector64& uvw = face.uvw[host];
            // Flips v about vBase: with vBase 1, a v of 0.25 is stored as 0.75.
            uvws[k + c] = Zizuza::Vec3<float>::make(Float32(uvw.x), vBase - Float32(uvw.y), Float32(uvw.z));
            polyUvwIndices[k + c] = Int32(k + c);
        }
        triangleCount += corners == 3 ? 1 : 2;
        k += corners;
        ++at;
    }
    polygonOffset = at;
    // Advances by all points, used or not, to match the slots written above.
    vertexOffset += pointCount;
    cornerOffset = k;
}

// Sends the counts written, not the totals allocated, so slots left over by skipped polygons stay
// behind. Vertices, material indices and object indices are not sent here.
void MeshArrays::sendPolygons(Zizuza::ApiNode* mesh, SharedArrays* shared) const
{
    const auto send = [mesh, shared](AttributeId id, const auto* data, Int64 count) { sendArray(shared, mesh, id, data, size_t(count), true); };
    send(A_VERTICES_PER_POLY, verticesPerPoly.get(), polygonOffset);
    send(A_POLY_VERTEX_INDICES, polyVertexIndices.get(), cornerOffset);
    send(A_NORMALS, normals.get(), cornerOffset);
    send(A_POLY_NORMAL_INDICES, polyNormalIndices.get(), cornerOffset);
    send(A_UVWS, uvws.get(), cornerOffset);
    send(A_POLY_UVW_INDICES, polyUvwIndices.get(), cornerOffset);
}

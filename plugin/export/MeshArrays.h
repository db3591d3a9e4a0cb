// The engine arrays of a polygon mesh as the export builds them: counted first, allocated once,
// then filled object after object. Points and normals become (x, y, -z) and every polygon's
// corners go in reverse order (c, b, a or d, c, b, a), so that faces keep their orientation;
// normals stay in host corner order with reversed indices, UVWs in emitted order.
#pragma once

#include <vector>

#include "ExportBuffers.h"
#include "api/zizuza.h"
#include "c4d.h"

class SharedArrays;

// One polygon's material pin (0 the default material, n pin n) and corner UVWs (a, b, c, d).
struct mFace
{
    Int32 materialIndex = 0;
    Vector64 uvw[4];
};

// The corners of the host polygon: 3 for a triangle (c == d), else 4.
inline Int32 cornersOf(const CPolygon& p)
{
    return p.c == p.d ? 3 : 4;
}
Int64 cornerCountOf(const PolygonObject* source);

// What the export leaves out of an object, so that nothing the engine cannot index or compute
// with is sent: polygons with a corner index outside the points, and polygons on a point that is
// not finite (such points are sent as the origin, used by no polygon).
struct GeometryCheck
{
    // Per polygon, whether it is sent; empty when every polygon is.
    std::vector<bool> keep;
    std::vector<bool> finitePoint;
    Int32 outsideIndices = 0, onNonFinitePoints = 0, nonFinitePoints = 0;
    Int32 left() const { return outsideIndices + onNonFinitePoints; }
    bool kept(Int32 polygon) const { return keep.empty() || keep[size_t(polygon)]; }
    bool pointFinite(Int32 point) const { return finitePoint.empty() || finitePoint[size_t(point)]; }
};
GeometryCheck checkGeometry(const PolygonObject* source);

// The four corner normals per polygon that the export sends for source. With a phong tag on
// holder (the object the record stands for) they are the host's phong normals; without one the
// object renders flat, and every corner takes its face's normal, worked out here: asking the host
// for a tag per object would cost a tag's memory per object and change the user's document.
// Polygons with a corner outside the points, or of no area, get zero normals.
class CornerNormals
{
public:
    CornerNormals(const BaseObject* holder, PolygonObject* source);
    ~CornerNormals();
    CornerNormals(const CornerNormals&) = delete;
    CornerNormals& operator=(const CornerNormals&) = delete;
    // Null when the host gave no phong normals (a tag on holder but none on source).
    const Vector32* get() const { return phong_ != nullptr ? phong_ : flat_.empty() ? nullptr : flat_.data(); }

private:
    Vector32* phong_ = nullptr;
    std::vector<Vector32> flat_;
};
// Half the extent of the source's finite points; zero without any.
Vector64 finiteRadius(const PolygonObject* source);

class MeshArrays
{
public:
    // Sizes from the counting pass; false (and nothing kept) when they cannot be allocated.
    bool allocate(Int64 polygons, Int64 vertexCount, Int64 corners);
    void release();
    bool allocated() const { return bool(vertices); }
    // Whether an object of that size still fits the counted totals.
    bool fits(Int64 polygons, Int64 vertexCount, Int64 corners) const;

    // Appends the source's points (times world when given, then times scale), polygons, phong
    // normals (four per polygon; through the transpose of world's inverse) and face UVWs, each
    // stored as (u, vBase - v, w).
    // Polygons the check leaves out are not written, nor points it found not finite.
    void appendObject(const PolygonObject* source, Int32 objectIndex, const Matrix64* world, Float32 scale, const Vector32* phong, const mFace* faces,
                      Float32 vBase, const GeometryCheck& check = GeometryCheck());
    // Vertices per polygon, vertex indices, normals and their indices, UVWs and their indices;
    // through shared when given (small arrays another mesh holds alike are held once).
    void sendPolygons(Zizuza::ApiNode* mesh, SharedArrays* shared = nullptr) const;

    ExportBuffer<Int32> verticesPerPoly, polyVertexIndices, polyNormalIndices, polyUvwIndices, polyMaterialIndices, polyObjectIndices;
    ExportBuffer<Zizuza::Vec3<float>> vertices, normals, uvws;
    // Totals allocated and the running offsets written (what is sent).
    Int64 polygonTotal = 0, vertexTotal = 0, cornerTotal = 0;
    Int64 polygonOffset = 0, vertexOffset = 0, cornerOffset = 0;
    // One per triangle, two per quadrangle.
    Int64 triangleCount = 0;
};

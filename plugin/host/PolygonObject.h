// Point and polygon objects: plain arrays of points and quadrangles (c == d for triangles).
#pragma once

#include "BaseObject.h"

struct CPolygon
{
    Int32 a = 0, b = 0, c = 0, d = 0;
    CPolygon() = default;
    CPolygon(Int32 ia, Int32 ib, Int32 ic) : a(ia), b(ib), c(ic), d(ic) {}
    CPolygon(Int32 ia, Int32 ib, Int32 ic, Int32 id) : a(ia), b(ib), c(ic), d(id) {}
    Bool IsTriangle() const { return c == d; }
    // The corner (0 for a .. 3 for d) that holds the point index, -1 when none does.
    Int32 Find(Int32 index) const { return a == index ? 0 : b == index ? 1 : c == index ? 2 : d == index ? 3 : -1; }
    bool operator==(const CPolygon& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};

// The unit normal of the polygon's plane (Newell's sum, so quadrangles that are not flat get
// their mean plane); zero for a degenerate polygon.
Vector64 CalcFaceNormal(const Vector64* padr, const CPolygon& v);

// A polyline piece of a spline or line object: its point count and whether it closes.
struct Segment
{
    Int32 cnt = 0;
    Bool closed = false;
};

class PointObject : public BaseObject
{
public:
    Int32 GetPointCount() const;
    const Vector64* GetPointR() const;
    Vector64* GetPointW();

protected:
    PointObject() = default;
};

class PolygonObject : public PointObject
{
public:
    static PolygonObject* Alloc(Int32 pointCount, Int32 polygonCount);
    Int32 GetPolygonCount() const;
    const CPolygon* GetPolygonR() const;
    CPolygon* GetPolygonW();
    // New counts; kept entries stay, new ones are zero. False for negative counts.
    Bool ResizeObject(Int32 pointCount, Int32 polygonCount);
    // Four normals per polygon, one per corner a, b, c, d (d repeats c on triangles), each the
    // normalised sum of the face normals around its point that lie within the phong tag's
    // angle of the polygon's own; the caller frees them with DeleteMem. Null without a phong
    // tag or without polygons. Degenerate polygons and corners out of range get zero normals.
    Vector32* CreatePhongNormals();

protected:
    PolygonObject() = default;
};

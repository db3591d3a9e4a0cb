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
    bool operator==(const CPolygon& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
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

protected:
    PolygonObject() = default;
};

#include "PolygonObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "BaseTag.h"
#include "HostIds.h"
#include "NodeRecord.h"

Vector64 CalcFaceNormal(const Vector64* padr, const CPolygon& v)
{
    const Int32 idx[4] = {v.a, v.b, v.c, v.d};
    const Int32 corners = v.IsTriangle() ? 3 : 4;
    Vector64 n;
    for (Int32 i = 0; i < corners; ++i)
    {
        const Vector64& p = padr[idx[i]];
        const Vector64& q = padr[idx[i + 1 < corners ? i + 1 : 0]];
        // Newell's sum: the direction of (b - a) x (c - b) for a flat polygon.
        n += Vector64((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
    }
    const Float len = n.GetLength();
    if (!(len > 0.0) || !std::isfinite(len))
        return Vector64();
    return n / len;
}

namespace {

// Arrays reused from call to call on one thread: an export asks for the normals of thousands
// of small objects one after another, and fresh arrays for each cost more than the sums.
struct PhongScratch
{
    std::vector<Vector64> faceNormals;
    std::vector<unsigned char> usable;
    std::vector<Int32> aroundStart;
    std::vector<Int32> aroundFaces;
    std::vector<Int32> filled;
    std::vector<Vector64> pointSums;
};

// Out of line, so that the thread's block is looked up once per call and not at every use.
[[gnu::noinline]] PhongScratch& phongScratch()
{
    thread_local PhongScratch scratch;
    return scratch;
}

// Arrays a large mesh grew are not kept on the thread after its call.
struct PhongScratchTrim
{
    static constexpr size_t kKeptElements = size_t(1) << 16;
    PhongScratch& scratch;
    ~PhongScratchTrim()
    {
        if (scratch.faceNormals.capacity() > kKeptElements || scratch.aroundStart.capacity() > kKeptElements ||
            scratch.aroundFaces.capacity() > 4 * kKeptElements)
            scratch = PhongScratch();
    }
};

// The polygon's points, each once, in corner order; returns how many.
inline Int32 distinctCorners(const CPolygon& p, Int32 (&out)[4])
{
    Int32 n = 0;
    out[n++] = p.a;
    if (p.b != p.a)
        out[n++] = p.b;
    if (p.c != p.a && p.c != p.b)
        out[n++] = p.c;
    if (p.d != p.a && p.d != p.b && p.d != p.c)
        out[n++] = p.d;
    return n;
}

Vector32 toVector32(const Vector64& v)
{
    return Vector32 {Float32(v.x), Float32(v.y), Float32(v.z)};
}

} // namespace

Vector32* PolygonObject::CreatePhongNormals()
{
    const BaseTag* phong = GetTag(Tphong);
    const Int32 polyCount = GetPolygonCount();
    const Int32 pointCount = GetPointCount();
    if (phong == nullptr || polyCount == 0)
        return nullptr;
    const BaseContainer* bc = phong->GetDataInstance();
    const bool limited = bc->GetBool(PHONGTAG_PHONG_ANGLELIMIT, false);
    const Float angle = bc->GetFloat(PHONGTAG_PHONG_ANGLE, 0.0);
    // Faces whose normals are no further apart than the angle share their corners' normals.
    const Float minDot = limited ? std::cos(angle * 3.14159265358979323846 / 180.0) - 1e-9 : -2.0;

    const CPolygon* polys = GetPolygonR();
    const Vector64* points = GetPointR();
    PhongScratch& s = phongScratch();
    const PhongScratchTrim trim {s};
    s.faceNormals.assign(size_t(polyCount), Vector64());
    s.usable.assign(size_t(polyCount), 0);
    // The faces around each point, in face order and each once, as one array with a start per
    // point: a mesh of many small objects would otherwise allocate a list per point.
    s.aroundStart.assign(size_t(pointCount) + 1, 0);
    for (Int32 i = 0; i < polyCount; ++i)
    {
        const CPolygon& p = polys[i];
        const auto inside = [pointCount](Int32 k) { return UInt32(k) < UInt32(pointCount); };
        if (!(inside(p.a) && inside(p.b) && inside(p.c) && inside(p.d)))
            continue;
        s.usable[size_t(i)] = 1;
        s.faceNormals[size_t(i)] = CalcFaceNormal(points, p);
        Int32 corners[4];
        for (Int32 c = 0, n = distinctCorners(p, corners); c < n; ++c)
            ++s.aroundStart[size_t(corners[c]) + 1];
    }
    for (size_t k = 1; k < s.aroundStart.size(); ++k)
        s.aroundStart[k] += s.aroundStart[k - 1];
    s.aroundFaces.resize(size_t(s.aroundStart.back()));
    s.filled.assign(s.aroundStart.begin(), s.aroundStart.end() - 1);
    for (Int32 i = 0; i < polyCount; ++i)
        if (s.usable[size_t(i)])
        {
            Int32 corners[4];
            for (Int32 c = 0, n = distinctCorners(polys[i], corners); c < n; ++c)
                s.aroundFaces[size_t(s.filled[size_t(corners[c])]++)] = i;
        }
    // The sum of the faces around a point within the angle, in face order.
    const auto sumAround = [&s, minDot](size_t k, const Vector64& own) {
        Vector64 sum;
        for (Int32 at = s.aroundStart[k]; at < s.aroundStart[k + 1]; ++at)
        {
            const Vector64& other = s.faceNormals[size_t(s.aroundFaces[size_t(at)])];
            if (Dot(own, other) >= minDot)
                sum += other;
        }
        return sum;
    };
    // Without a limit every face around a point counts (face normals are unit or zero), so each
    // point's sum serves all its corners.
    if (!limited)
    {
        s.pointSums.resize(size_t(pointCount));
        for (size_t k = 0; k < size_t(pointCount); ++k)
            s.pointSums[k] = sumAround(k, Vector64());
    }
    auto* out = static_cast<Vector32*>(std::calloc(size_t(polyCount) * 4, sizeof(Vector32)));
    if (out == nullptr)
        return nullptr;
    for (Int32 i = 0; i < polyCount; ++i)
    {
        const Vector64& own = s.faceNormals[size_t(i)];
        if (!s.usable[size_t(i)] || own.IsZero())
            continue;
        const CPolygon& p = polys[i];
        const Int32 corners[4] = {p.a, p.b, p.c, p.d};
        Vector32* normals = out + size_t(i) * 4;
        for (Int32 c = 0; c < 4; ++c)
        {
            // A corner on the point of an earlier corner (d of a triangle) has its normal.
            Int32 earlier = 0;
            while (corners[earlier] != corners[c])
                ++earlier;
            if (earlier < c)
                normals[c] = normals[earlier];
            else
            {
                const size_t k = size_t(corners[c]);
                normals[c] = toVector32((limited ? sumAround(k, own) : s.pointSums[k]).GetNormalized());
            }
        }
    }
    return out;
}

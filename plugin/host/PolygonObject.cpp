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
        const Vector64& q = padr[idx[(i + 1) % corners]];
        // Newell's sum: the direction of (b - a) x (c - b) for a flat polygon.
        n += Vector64((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
    }
    const Float len = n.GetLength();
    if (!(len > 0.0) || !std::isfinite(len))
        return Vector64();
    return n / len;
}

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
    std::vector<Vector64> faceNormals(static_cast<size_t>(polyCount));
    std::vector<bool> usable(static_cast<size_t>(polyCount), false);
    // The faces around each point, in face order and each once, as one array with a start per
    // point: a mesh of many small objects would otherwise allocate a list per point.
    std::vector<Int32> aroundStart(static_cast<size_t>(pointCount) + 1, 0);
    const auto forEachDistinctCorner = [](const CPolygon& p, auto&& visit) {
        const Int32 corners[4] = {p.a, p.b, p.c, p.d};
        for (Int32 c = 0; c < 4; ++c)
            if (std::find(corners, corners + c, corners[c]) == corners + c)
                visit(corners[c]);
    };
    for (Int32 i = 0; i < polyCount; ++i)
    {
        const CPolygon& p = polys[i];
        bool inside = true;
        for (Int32 k : {p.a, p.b, p.c, p.d})
            inside = inside && k >= 0 && k < pointCount;
        if (!inside)
            continue;
        usable[size_t(i)] = true;
        faceNormals[size_t(i)] = CalcFaceNormal(points, p);
        forEachDistinctCorner(p, [&](Int32 k) { ++aroundStart[size_t(k) + 1]; });
    }
    for (size_t k = 1; k < aroundStart.size(); ++k)
        aroundStart[k] += aroundStart[k - 1];
    std::vector<Int32> aroundFaces(static_cast<size_t>(aroundStart.back()));
    {
        std::vector<Int32> filled(aroundStart.begin(), aroundStart.end() - 1);
        for (Int32 i = 0; i < polyCount; ++i)
            if (usable[size_t(i)])
                forEachDistinctCorner(polys[i], [&](Int32 k) { aroundFaces[size_t(filled[size_t(k)]++)] = i; });
    }
    auto* out = static_cast<Vector32*>(std::calloc(size_t(polyCount) * 4, sizeof(Vector32)));
    if (out == nullptr)
        return nullptr;
    for (Int32 i = 0; i < polyCount; ++i)
    {
        const Vector64& own = faceNormals[size_t(i)];
        if (!usable[size_t(i)] || own.IsZero())
            continue;
        const CPolygon& p = polys[i];
        const Int32 corners[4] = {p.a, p.b, p.c, p.d};
        for (Int32 c = 0; c < 4; ++c)
        {
            Vector64 sum;
            const size_t k = size_t(corners[c]);
            for (Int32 at = aroundStart[k]; at < aroundStart[k + 1]; ++at)
            {
                const Vector64& other = faceNormals[size_t(aroundFaces[size_t(at)])];
                if (Dot(own, other) >= minDot)
                    sum += other;
            }
            const Vector64 n = sum.GetNormalized();
            out[i * 4 + c] = Vector32 {Float32(n.x), Float32(n.y), Float32(n.z)};
        }
    }
    return out;
}

#include "Matrix64.h"

#include <cmath>

Matrix64 Matrix64::operator*(const Matrix64& m) const
{
    return Matrix64(*this * m.off, TransformVector(m.v1), TransformVector(m.v2), TransformVector(m.v3));
}

Matrix64 Matrix64::operator~() const
{
    const Float det = Dot(v1, Cross(v2, v3));
    if (det == 0.0 || !std::isfinite(det))
        return MatrixMove(-off);
    // Rows of the inverse of the axis block are the cross products over the determinant.
    const Vector64 r1 = Cross(v2, v3) / det;
    const Vector64 r2 = Cross(v3, v1) / det;
    const Vector64 r3 = Cross(v1, v2) / det;
    const Vector64 c1(r1.x, r2.x, r3.x), c2(r1.y, r2.y, r3.y), c3(r1.z, r2.z, r3.z);
    Matrix64 inv(Vector64(), c1, c2, c3);
    inv.off = -inv.TransformVector(off);
    return inv;
}

Matrix64 Matrix64::GetNormalized() const
{
    return Matrix64(off, v1.GetNormalized(), v2.GetNormalized(), v3.GetNormalized());
}

Matrix64 MatrixMove(const Vector64& offset)
{
    Matrix64 m;
    m.off = offset;
    return m;
}

Matrix64 MatrixScale(const Vector64& scale)
{
    return Matrix64(Vector64(), Vector64(scale.x, 0, 0), Vector64(0, scale.y, 0), Vector64(0, 0, scale.z));
}

Matrix64 MatrixRotX(Float a)
{
    const Float c = std::cos(a), s = std::sin(a);
    return Matrix64(Vector64(), Vector64(1, 0, 0), Vector64(0, c, s), Vector64(0, -s, c));
}

Matrix64 MatrixRotY(Float a)
{
    const Float c = std::cos(a), s = std::sin(a);
    return Matrix64(Vector64(), Vector64(c, 0, -s), Vector64(0, 1, 0), Vector64(s, 0, c));
}

Matrix64 MatrixRotZ(Float a)
{
    const Float c = std::cos(a), s = std::sin(a);
    return Matrix64(Vector64(), Vector64(c, s, 0), Vector64(-s, c, 0), Vector64(0, 0, 1));
}

Matrix64 HPBToMatrix(const Vector64& hpb)
{
    return MatrixRotY(-hpb.x) * MatrixRotX(-hpb.y) * MatrixRotZ(-hpb.z);
}

Vector64 MatrixToHPB(const Matrix64& m)
{
    // With R = RotY(-h) RotX(-p) RotZ(-b) the z axis is (-sin h cos p, sin p, cos h cos p), the
    // x axis' y component is -cos p sin b and the y axis' y component cos p cos b.
    const Matrix64 n = m.GetNormalized();
    const Float sp = n.v3.y;
    const Float p = std::asin(sp < -1.0 ? -1.0 : (sp > 1.0 ? 1.0 : sp));
    Float h, b;
    if (std::fabs(sp) < 0.9999999)
    {
        h = std::atan2(-n.v3.x, n.v3.z);
        b = std::atan2(-n.v1.y, n.v2.y);
    }
    else
    {
        // Looking straight up or down: heading and bank turn about the same axis; put it all into h.
        b = 0.0;
        h = std::atan2(n.v1.z, n.v1.x);
    }
    return Vector64(h, p, b);
}

Vector64 VectorToHPB(const Vector64& d)
{
    if (d.IsZero())
        return Vector64();
    const Vector64 n = d.GetNormalized();
    return Vector64(std::atan2(-n.x, n.z), std::asin(n.y < -1.0 ? -1.0 : (n.y > 1.0 ? 1.0 : n.y)), 0.0);
}

Matrix64 HPBToMatrix(const Vector64& hpb, ROTATIONORDER order)
{
    return HPBToMatrix(hpb);
}

Matrix64 RotAxisToMatrix(const Vector64& axis, Float angle)
{
    const Vector64 k = axis.GetNormalized();
    if (k.IsZero())
        return Matrix64();
    const Float c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // Rodrigues: each axis e turns to e cos + (k x e) sin + k (k . e)(1 - cos).
    const auto turn = [&](const Vector64& e) { return e * c + Cross(k, e) * s + k * (Dot(k, e) * t); };
    return Matrix64(Vector64(), turn(Vector64(1, 0, 0)), turn(Vector64(0, 1, 0)), turn(Vector64(0, 0, 1)));
}

// The host's transform: an offset and three axis vectors, applied as off + x*v1 + y*v2 + z*v3.
#pragma once

#include "Vector64.h"

struct Matrix64
{
    Vector64 off;
    Vector64 v1 {1.0, 0.0, 0.0};
    Vector64 v2 {0.0, 1.0, 0.0};
    Vector64 v3 {0.0, 0.0, 1.0};

    constexpr Matrix64() = default;
    constexpr Matrix64(const Vector64& o, const Vector64& a, const Vector64& b, const Vector64& c) : off(o), v1(a), v2(b), v3(c) {}

    // The point p transformed.
    constexpr Vector64 operator*(const Vector64& p) const { return off + v1 * p.x + v2 * p.y + v3 * p.z; }
    // This transform after m: (a * m) * p == a * (m * p).
    Matrix64 operator*(const Matrix64& m) const;
    // The inverse transform; a singular matrix gives the identity axes with the negated offset.
    Matrix64 operator~() const;
    constexpr bool operator==(const Matrix64& o) const { return off == o.off && v1 == o.v1 && v2 == o.v2 && v3 == o.v3; }
    constexpr bool operator!=(const Matrix64& o) const { return !(*this == o); }
    // A direction transformed: the axes without the offset.
    constexpr Vector64 TransformVector(const Vector64& d) const { return v1 * d.x + v2 * d.y + v3 * d.z; }
    // The same matrix with unit-length axes.
    Matrix64 GetNormalized() const;
};

using Matrix = Matrix64;

Matrix64 MatrixMove(const Vector64& offset);
Matrix64 MatrixScale(const Vector64& scale);
Matrix64 MatrixRotX(Float angle);
Matrix64 MatrixRotY(Float angle);
Matrix64 MatrixRotZ(Float angle);
// Heading about y, pitch about x, bank about z, applied bank first, each turning the host's
// way round: HPBToMatrix(h, p, b) == RotY(-h) * RotX(-p) * RotZ(-b). A positive heading turns
// the z axis towards -x, a positive pitch lifts it, a positive bank turns the x axis down;
// so a pitch of -90 degrees makes an object look straight down, and lowering the pitch that
// VectorToHPB gives by 90 degrees stands the y axis along the direction. MatrixToHPB inverts
// it.
Matrix64 HPBToMatrix(const Vector64& hpb);
Vector64 MatrixToHPB(const Matrix64& m);
// The heading and pitch that turn the z axis onto the direction; bank 0.
Vector64 VectorToHPB(const Vector64& direction);

// Rotation orders of HPBToMatrix; 6 is the host's heading, pitch, bank. Stand-in choice: the
// other orders are not modelled and give the same matrix as 6.
enum ROTATIONORDER : Int32 { ROTATIONORDER_HPB = 6 };
Matrix64 HPBToMatrix(const Vector64& hpb, ROTATIONORDER order);
// The rotation by angle about the axis (right-handed, as MatrixRotX about x); the identity for
// a zero axis.
Matrix64 RotAxisToMatrix(const Vector64& axis, Float angle);

constexpr Float PI = 3.14159265358979323846;
constexpr Float Rad(Float degrees) { return degrees * PI / 180.0; }
constexpr Float Deg(Float radians) { return radians * 180.0 / PI; }
// The remainder of a by b in 0 .. |b| - 1; 0 when b is 0.
constexpr Int32 Mod(Int32 a, Int32 b)
{
    if (b == 0)
        return 0;
    const Int64 m = Int64(b) < 0 ? -Int64(b) : Int64(b);
    const Int64 r = Int64(a) % m;
    return Int32(r < 0 ? r + m : r);
}

// Three doubles: the host's positions, directions and colours.
#pragma once

#include <cmath>

#include "HostTypes.h"

// Does the arithmetic on three doubles that positions, directions and colours share. The operators
// return new values, and the compound forms are built on them. Lengths feed normalisation, which
// handles zero vectors itself, so callers can test the result with IsZero.
struct Vector64
{
    Float x = 0.0, y = 0.0, z = 0.0;

    constexpr Vector64() = default;
    // Explicit, so that a plain number does not silently become a vector with three equal
    // components.
    constexpr explicit Vector64(Float v) : x(v), y(v), z(v) {}
    constexpr Vector64(Float ax, Float ay, Float az) : x(ax), y(ay), z(az) {}

    constexpr Vector64 operator+(const Vector64& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector64 operator-(const Vector64& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector64 operator-() const { return {-x, -y, -z}; }
    constexpr Vector64 operator*(Float s) const { return {x * s, y * s, z * s}; }
    // Nothing is checked here: dividing by 0 gives infinities or NaN.
    constexpr Vector64 operator/(Float s) const { return {x / s, y / s, z / s}; }
    // Component by component, as the host multiplies colours.
    constexpr Vector64 operator*(const Vector64& o) const { return {x * o.x, y * o.y, z * o.z}; }
    Vector64& operator+=(const Vector64& o) { return *this = *this + o; }
    Vector64& operator-=(const Vector64& o) { return *this = *this - o; }
    Vector64& operator*=(Float s) { return *this = *this * s; }
    // Exact comparison without tolerance; computed values are better compared by the length of
    // their difference.
    constexpr bool operator==(const Vector64& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector64& o) const { return !(*this == o); }

    Float GetLength() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root where only the order of lengths matters.
    Float GetSquaredLength() const { return x * x + y * y + z * z; }
    // A zero vector stays zero instead of becoming NaN.
    Vector64 GetNormalized() const
    {
        const Float l = GetLength();
        return l > 0.0 ? *this / l : Vector64();
    }
    void Normalize() { *this = GetNormalized(); }
    // Components of 1e-300 are not zero here, yet their squares underflow to 0, so GetNormalized
    // returns zero for them.
    bool IsZero() const { return x == 0.0 && y == 0.0 && z == 0.0; }
};

constexpr Vector64 operator*(Float s, const Vector64& v) { return v * s; }
constexpr Float Dot(const Vector64& a, const Vector64& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order matters: x cross y is +z, and y cross x is -z.
constexpr Vector64 Cross(const Vector64& a, const Vector64& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

using Vector = Vector64;

struct Vector32
{
    Float32 x = 0.0f, y = 0.0f, z = 0.0f;
};

#pragma once
// Plain value records shared by the exported interface and the engine: small vectors and the
// 3x4 affine transform. Standard layout, no virtual operations, no library types, so that
// client and library can pass them to each other by value.

namespace Zizuza
{

template <typename T>
struct Vec2
{
    T x, y;

    static Vec2 make(T x, T y) { return {x, y}; }
};

template <typename T>
struct Vec3
{
    T x, y, z;

    static Vec3 make(T x, T y, T z) { return {x, y, z}; }
    T& operator[](unsigned int index) { return (&x)[index]; }
    const T& operator[](unsigned int index) const { return (&x)[index]; }
};

template <typename T>
struct Vec4
{
    T x, y, z, w;

    static Vec4 make(T x, T y, T z, T w) { return {x, y, z, w}; }
    T& operator[](unsigned int index) { return (&x)[index]; }
    const T& operator[](unsigned int index) const { return (&x)[index]; }
};

// Row-major affine transform: row i holds row i of the linear part followed by translation i;
// the fourth row (0, 0, 0, 1) is implicit.
template <typename T>
struct Matrix
{
    Vec4<T> m[3];

    static Matrix identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}; }
};

static_assert(sizeof(Vec2<int>) == 8 && sizeof(Vec3<int>) == 12 && sizeof(Vec4<int>) == 16);
static_assert(sizeof(Vec2<float>) == 8 && sizeof(Vec3<float>) == 12 && sizeof(Vec4<float>) == 16);
static_assert(sizeof(Matrix<float>) == 48);

} // namespace Zizuza

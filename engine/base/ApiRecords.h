#pragma once
// Plain value records shared by the exported interface and the engine: small vectors, the 3x4
// affine transform, array views and the time sampling of animations. Standard layout, no
// virtual operations, no library types, so that client and library can pass them to each other
// by value. Their few operations are inline and compile into the client.

#include <cstddef>

namespace Zizuza
{

template <typename T>
struct Vec2
{
    T x, y;

    static Vec2 make(T x, T y) { return {x, y}; }
    bool operator!=(const Vec2& other) const { return x != other.x || y != other.y; }
};

template <typename T>
struct Vec3
{
    T x, y, z;

    static Vec3 make(T x, T y, T z) { return {x, y, z}; }
    T& operator[](unsigned int index) { return (&x)[index]; }
    const T& operator[](unsigned int index) const { return (&x)[index]; }
    bool operator!=(const Vec3& other) const { return x != other.x || y != other.y || z != other.z; }
};

template <typename T>
struct Vec4
{
    T x, y, z, w;

    static Vec4 make(T x, T y, T z, T w) { return {x, y, z, w}; }
    T& operator[](unsigned int index) { return (&x)[index]; }
    const T& operator[](unsigned int index) const { return (&x)[index]; }
};

template <typename T>
Vec3<T> operator*(T scalar, const Vec3<T>& v)
{
    return {scalar * v.x, scalar * v.y, scalar * v.z};
}

template <typename T>
Vec4<T> operator*(T scalar, const Vec4<T>& v)
{
    return {scalar * v.x, scalar * v.y, scalar * v.z, scalar * v.w};
}

template <typename T>
Vec4<T> operator+(const Vec4<T>& a, const Vec4<T>& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

// Row-major affine transform: row i holds row i of the linear part followed by translation i;
// the fourth row (0, 0, 0, 1) is implicit.
template <typename T>
struct Matrix
{
    Vec4<T> m[3];

    static Matrix identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}; }

    // The inverse transform. A singular linear part gives non-finite values: callers that may
    // hold one test the determinant themselves.
    Matrix inverse() const
    {
        const Vec4<T>& a = m[0];
        const Vec4<T>& b = m[1];
        const Vec4<T>& c = m[2];
        const T c00 = b.y * c.z - b.z * c.y, c01 = a.z * c.y - a.y * c.z, c02 = a.y * b.z - a.z * b.y;
        const T c10 = b.z * c.x - b.x * c.z, c11 = a.x * c.z - a.z * c.x, c12 = a.z * b.x - a.x * b.z;
        const T c20 = b.x * c.y - b.y * c.x, c21 = a.y * c.x - a.x * c.y, c22 = a.x * b.y - a.y * b.x;
        const T inv = T(1) / (a.x * c00 + a.y * c10 + a.z * c20);
        Matrix r{{{c00 * inv, c01 * inv, c02 * inv, 0}, {c10 * inv, c11 * inv, c12 * inv, 0},
                  {c20 * inv, c21 * inv, c22 * inv, 0}}};
        for (Vec4<T>& row : r.m)
            row.w = -(row.x * a.w + row.y * b.w + row.z * c.w);
        return r;
    }
};

// The row vector times the matrix with its implicit fourth row (0, 0, 0, 1).
template <typename T>
Vec4<T> operator*(const Vec4<T>& v, const Matrix<T>& m)
{
    return v.x * m.m[0] + v.y * m.m[1] + v.z * m.m[2] + Vec4<T>{0, 0, 0, v.w};
}

// The product of two transforms: row i of the left matrix times the right matrix.
template <typename T>
Matrix<T> operator*(const Matrix<T>& a, const Matrix<T>& b)
{
    return {{a.m[0] * b, a.m[1] * b, a.m[2] * b}};
}

// A view of size elements that the library or the client owns (see the operation that fills
// it); the view itself frees nothing.
template <typename T>
struct ApiArray
{
    const T* data = nullptr;
    size_t size = 0;
};

// One period of a regular animation: sampleCount ascending times in seconds; sample n lies at
// floor(n / sampleCount) * period + sampleTimes[n % sampleCount]. A period not above 0 (or NaN)
// stands for the last time minus the first plus 1; no times mean the single time 0.
struct ApiTimeSampling
{
    const float* sampleTimes = nullptr;
    size_t sampleCount = 0;
    float period = 0.0f;

    ApiTimeSampling() = default;
    ApiTimeSampling(const float* times, unsigned long count, float samplePeriod)
        : sampleTimes(times), sampleCount(count), period(samplePeriod)
    {
    }
};

static_assert(sizeof(Vec2<int>) == 8 && sizeof(Vec3<int>) == 12 && sizeof(Vec4<int>) == 16);
static_assert(sizeof(Vec2<float>) == 8 && sizeof(Vec3<float>) == 12 && sizeof(Vec4<float>) == 16);
static_assert(sizeof(Matrix<float>) == 48);

} // namespace Zizuza

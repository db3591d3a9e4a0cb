#pragma once
// Plain value records that cross the library boundary: small vectors, the 3x4 affine matrix,
// array views and the time sampling of an animation. They are standard-layout aggregates
// (no constructors) so that clients and the engine share their exact memory form.

#include <cstddef>

namespace Zizuza
{

template <typename T>
struct Vec2
{
    T x, y;

    static Vec2 make(T x, T y) { return Vec2{x, y}; }
    bool operator!=(const Vec2& o) const { return x != o.x || y != o.y; }
    bool operator==(const Vec2& o) const { return !(*this != o); }
};

template <typename T>
struct Vec3
{
    T x, y, z;

    static Vec3 make(T x, T y, T z) { return Vec3{x, y, z}; }
    T& operator[](unsigned int i) { return (&x)[i]; }
    const T& operator[](unsigned int i) const { return (&x)[i]; }
    bool operator!=(const Vec3& o) const { return x != o.x || y != o.y || z != o.z; }
    bool operator==(const Vec3& o) const { return !(*this != o); }
};

template <typename T>
struct Vec4
{
    T x, y, z, w;

    static Vec4 make(T x, T y, T z, T w) { return Vec4{x, y, z, w}; }
    T& operator[](unsigned int i) { return (&x)[i]; }
    const T& operator[](unsigned int i) const { return (&x)[i]; }
    bool operator==(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vec4& o) const { return !(*this == o); }
};

template <typename T>
inline Vec3<T> operator*(T s, const Vec3<T>& v) { return Vec3<T>{s * v.x, s * v.y, s * v.z}; }
template <typename T>
inline Vec4<T> operator*(T s, const Vec4<T>& v) { return Vec4<T>{s * v.x, s * v.y, s * v.z, s * v.w}; }
template <typename T>
inline Vec4<T> operator+(const Vec4<T>& a, const Vec4<T>& b)
{
    return Vec4<T>{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

// Affine transform in row-major 3x4 form; row i is the i-th row of the linear part followed by
// the i-th translation component. The fourth row (0, 0, 0, 1) is implicit.
template <typename T>
struct Matrix
{
    Vec4<T> m[3];

    static Matrix identity()
    {
        return Matrix{{Vec4<T>{1, 0, 0, 0}, Vec4<T>{0, 1, 0, 0}, Vec4<T>{0, 0, 1, 0}}};
    }

    Vec4<T>& operator[](unsigned int row) { return m[row]; }
    const Vec4<T>& operator[](unsigned int row) const { return m[row]; }
    bool operator==(const Matrix& o) const { return m[0] == o.m[0] && m[1] == o.m[1] && m[2] == o.m[2]; }
    bool operator!=(const Matrix& o) const { return !(*this == o); }

    // No test for a zero determinant: a singular matrix gives non-finite values.
    Matrix inverse() const
    {
        const T a = m[0].x, b = m[0].y, c = m[0].z;
        const T d = m[1].x, e = m[1].y, f = m[1].z;
        const T g = m[2].x, h = m[2].y, k = m[2].z;
        const T c00 = e * k - f * h, c01 = c * h - b * k, c02 = b * f - c * e;
        const T c10 = f * g - d * k, c11 = a * k - c * g, c12 = c * d - a * f;
        const T c20 = d * h - e * g, c21 = b * g - a * h, c22 = a * e - b * d;
        const T invDet = T(1) / (a * c00 + b * c10 + c * c20);
        Matrix r;
        r.m[0] = Vec4<T>{c00 * invDet, c01 * invDet, c02 * invDet, 0};
        r.m[1] = Vec4<T>{c10 * invDet, c11 * invDet, c12 * invDet, 0};
        r.m[2] = Vec4<T>{c20 * invDet, c21 * invDet, c22 * invDet, 0};
        for (auto& row : r.m)
            row.w = -(row.x * m[0].w + row.y * m[1].w + row.z * m[2].w);
        return r;
    }
};

// The row vector times the matrix with its implicit fourth row.
template <typename T>
inline Vec4<T> operator*(const Vec4<T>& v, const Matrix<T>& mat)
{
    return v.x * mat.m[0] + v.y * mat.m[1] + v.z * mat.m[2] + Vec4<T>{0, 0, 0, v.w};
}

template <typename T>
inline Matrix<T> operator*(const Matrix<T>& l, const Matrix<T>& r)
{
    return Matrix<T>{{l.m[0] * r, l.m[1] * r, l.m[2] * r}};
}

// A view of size elements; who owns the data depends on the operation that filled it.
template <typename T>
struct ApiArray
{
    T* data = nullptr;
    size_t size = 0;
};

struct ApiTimeSampling
{
    const float* sampleTimes = nullptr;
    size_t sampleCount = 0;
    float period = 0.0f;

    ApiTimeSampling() = default;
    ApiTimeSampling(float const* times, unsigned long count, float periodValue)
        : sampleTimes(times), sampleCount(count), period(periodValue) {}
};

} // namespace Zizuza

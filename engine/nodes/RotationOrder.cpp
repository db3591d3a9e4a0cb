#include "nodes/RotationOrder.h"

#include <Imath/ImathVec.h>

#include <algorithm>
#include <cmath>

namespace rotationOrderDetail
{

using V3 = Imath::V3f;

// The axes of an order from left to right: a is applied last, c first.
struct OrderAxes
{
    int a, b, c;
};

constexpr OrderAxes orderAxes[] = {
    {0, 1, 2}, // ROT_XYZ
    {0, 2, 1}, // ROT_XZY
    {1, 0, 2}, // ROT_YXZ
    {1, 2, 0}, // ROT_YZX
    {2, 0, 1}, // ROT_ZXY
    {2, 1, 0}, // ROT_ZYX
};

// A signed element of the rotation frame: row r of column c.
struct FrameElement
{
    float sign;
    int row, column;
};

struct AngleRule
{
    FrameElement middleSine;
    FrameElement leftY, leftX;     // leftmost angle = atan2(leftY, leftX)
    FrameElement rightY, rightX;   // rightmost angle
    FrameElement lockedY, lockedX; // leftmost angle when the middle axis is locked
};

constexpr AngleRule angleRules[] = {
    // ROT_XYZ: y = asin(R02), x = atan2(-R12, R22), z = atan2(-R01, R00), locked x = atan2(R21, R11)
    {{1, 0, 2}, {-1, 1, 2}, {1, 2, 2}, {-1, 0, 1}, {1, 0, 0}, {1, 2, 1}, {1, 1, 1}},
    // ROT_XZY: z = asin(-R01), x = atan2(R21, R11), y = atan2(R02, R00), locked x = atan2(-R12, R22)
    {{-1, 0, 1}, {1, 2, 1}, {1, 1, 1}, {1, 0, 2}, {1, 0, 0}, {-1, 1, 2}, {1, 2, 2}},
    // ROT_YXZ: x = asin(-R12), y = atan2(R02, R22), z = atan2(R10, R11), locked y = atan2(-R20, R00)
    {{-1, 1, 2}, {1, 0, 2}, {1, 2, 2}, {1, 1, 0}, {1, 1, 1}, {-1, 2, 0}, {1, 0, 0}},
    // ROT_YZX: z = asin(R10), y = atan2(-R20, R00), x = atan2(-R12, R11), locked y = atan2(R02, R22)
    {{1, 1, 0}, {-1, 2, 0}, {1, 0, 0}, {-1, 1, 2}, {1, 1, 1}, {1, 0, 2}, {1, 2, 2}},
    // ROT_ZXY: x = asin(R21), z = atan2(-R01, R11), y = atan2(-R20, R22), locked z = atan2(R10, R00)
    {{1, 2, 1}, {-1, 0, 1}, {1, 1, 1}, {-1, 2, 0}, {1, 2, 2}, {1, 1, 0}, {1, 0, 0}},
    // ROT_ZYX: y = asin(-R20), z = atan2(R10, R00), x = atan2(R21, R22), locked z = atan2(-R01, R11)
    {{-1, 2, 0}, {1, 1, 0}, {1, 0, 0}, {1, 2, 1}, {1, 2, 2}, {-1, 0, 1}, {1, 1, 1}},
};

constexpr float lockedSine = 0.999f;
constexpr float fullTurn = 6.2831855f;

bool isKnownOrder(int32_t order)
{
    return order >= ROT_XYZ && order <= ROT_ZYX;
}

using M3 = float[3][3];

void multiply(const M3& left, const M3& right, M3& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = left[r][0] * right[0][c] + left[r][1] * right[1][c] + left[r][2] * right[2][c];
}

void axisRotation(int axis, double angle, M3& out)
{
    const float cosine = float(std::cos(angle));
    const float sine = float(std::sin(angle));
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = r == c ? 1.0f : 0.0f;
    out[u][u] = cosine;
    out[u][v] = -sine;
    out[v][u] = sine;
    out[v][v] = cosine;
}

V3 column(const Zizuza::Matrix<float>& m, int index)
{
    return V3(m.m[0][index], m.m[1][index], m.m[2][index]);
}

bool isZero(const V3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Builds two axes perpendicular to the only column left, forming a right-handed frame with it.
void rebuildFromOneColumn(int remaining, V3 columns[3])
{
    V3& c0 = columns[0];
    V3& c1 = columns[1];
    V3& c2 = columns[2];
    switch (remaining)
    {
    case 0:
        if (std::fabs(c0.z) <= std::fabs(c0.y))
        {
            c1 = V3(-c0.y, c0.x, 0.0f);
            c2 = c0.cross(c1);
        }
        else
        {
            c2 = V3(-c0.z, 0.0f, c0.x);
            c1 = c2.cross(c0);
        }
        break;
    case 1:
        if (std::fabs(c1.z) <= std::fabs(c1.x))
        {
            c0 = V3(c1.y, -c1.x, 0.0f);
            c2 = c0.cross(c1);
        }
        else
        {
            c2 = V3(0.0f, -c1.z, c1.y);
            c0 = c1.cross(c2);
        }
        break;
    default:
        if (std::fabs(c2.y) <= std::fabs(c2.x))
        {
            c0 = V3(c2.z, 0.0f, -c2.x);
            c1 = c2.cross(c0);
        }
        else
        {
            c1 = V3(0.0f, c2.z, -c2.y);
            c0 = c1.cross(c2);
        }
        break;
    }
}

// Replaces zero-length columns so that every column has a direction. Two columns that are
// parallel cannot rebuild a third; the frame is then rebuilt from the first of them alone.
void rebuildZeroColumns(V3 columns[3])
{
    int zeroCount = 0;
    int lastZero = -1;
    int firstNonZero = -1;
    for (int i = 0; i < 3; ++i)
    {
        if (isZero(columns[i]))
        {
            ++zeroCount;
            lastZero = i;
        }
        else if (firstNonZero < 0)
            firstNonZero = i;
    }
    if (zeroCount == 1)
    {
        const int next = (lastZero + 1) % 3;
        const int afterNext = (lastZero + 2) % 3;
        columns[lastZero] = columns[next].cross(columns[afterNext]).normalized();
        if (!isZero(columns[lastZero]))
            return;
        zeroCount = 2;
    }
    if (zeroCount == 2)
        rebuildFromOneColumn(firstNonZero, columns);
}

// The cross product of the vectors standing for axes (axis + 1) and (axis + 2), normalised:
// the axis that completes a right-handed frame.
V3 completingAxis(int axis, const V3 byAxis[3])
{
    return byAxis[(axis + 1) % 3].cross(byAxis[(axis + 2) % 3]).normalized();
}

float element(const V3 frame[3], const FrameElement& e)
{
    return e.sign * frame[e.column][e.row];
}

float angle(const V3 frame[3], const FrameElement& y, const FrameElement& x)
{
    return float(std::atan2(double(element(frame, y)), double(element(frame, x))));
}

float intoFullTurn(float outerAngle)
{
    return outerAngle < 0.0f ? outerAngle + fullTurn : outerAngle;
}

} // namespace rotationOrderDetail

Zizuza::Matrix<float> rotationMatrix(int32_t order, float angleX, float angleY, float angleZ)
{
    using namespace rotationOrderDetail;
    if (!isKnownOrder(order))
        return Zizuza::Matrix<float>::identity();
    const double angles[3] = {angleX, angleY, angleZ};
    const OrderAxes& axes = orderAxes[order];
    M3 left, middle, right, leftMiddle, product;
    axisRotation(axes.a, angles[axes.a], left);
    axisRotation(axes.b, angles[axes.b], middle);
    axisRotation(axes.c, angles[axes.c], right);
    multiply(left, middle, leftMiddle);
    multiply(leftMiddle, right, product);
    Zizuza::Matrix<float> result{};
    for (int r = 0; r < 3; ++r)
        result.m[r] = {product[r][0], product[r][1], product[r][2], 0.0f};
    return result;
}

TransformParts decomposeTransform(const Zizuza::Matrix<float>& transform, int32_t order)
{
    using namespace rotationOrderDetail;
    TransformParts parts{};
    V3 columns[3] = {column(transform, 0), column(transform, 1), column(transform, 2)};
    const V3 translation = column(transform, 3);
    parts.translation = {translation.x, translation.y, translation.z};
    parts.scale = {columns[0].length(), columns[1].length(), columns[2].length()};
    if (!isKnownOrder(order) || (isZero(columns[0]) && isZero(columns[1]) && isZero(columns[2])))
        return parts;

    rebuildZeroColumns(columns);
    const OrderAxes& axes = orderAxes[order];
    V3 frame[3] = {V3(0.0f), V3(0.0f), V3(0.0f)};
    frame[axes.c] = columns[axes.c].normalized();
    V3 byAxis[3] = {V3(0.0f), V3(0.0f), V3(0.0f)};
    byAxis[axes.c] = frame[axes.c];
    byAxis[axes.a] = columns[axes.a];
    frame[axes.b] = completingAxis(axes.b, byAxis);
    if (isZero(frame[axes.b]))
    {
        // The leftmost column is parallel to the rightmost one (a singular transform): any
        // axis perpendicular to the rightmost one makes the frame.
        V3 alone[3] = {V3(0.0f), V3(0.0f), V3(0.0f)};
        alone[axes.c] = frame[axes.c];
        rebuildFromOneColumn(axes.c, alone);
        byAxis[axes.a] = alone[axes.a];
        frame[axes.b] = completingAxis(axes.b, byAxis);
    }
    frame[axes.a] = completingAxis(axes.a, frame);
    if (columns[axes.b].dot(frame[axes.b]) < 0.0f)
        parts.scale[axes.b] = -parts.scale[axes.b];

    const AngleRule& rule = angleRules[order];
    const float sine = element(frame, rule.middleSine);
    const float clampedSine = std::min(1.0f, std::max(-1.0f, sine));
    parts.rotation[axes.b] = float(std::asin(double(clampedSine)));
    if (std::fabs(sine) > lockedSine)
    {
        parts.rotation[axes.a] = intoFullTurn(angle(frame, rule.lockedY, rule.lockedX));
        parts.rotation[axes.c] = 0.0f;
    }
    else
    {
        parts.rotation[axes.a] = intoFullTurn(angle(frame, rule.leftY, rule.leftX));
        parts.rotation[axes.c] = intoFullTurn(angle(frame, rule.rightY, rule.rightX));
    }
    return parts;
}

Zizuza::Matrix<float> composeTransform(int32_t order, const Zizuza::Vec3<float>& rotationDegrees,
                                       const Zizuza::Vec3<float>& scale, const Zizuza::Vec3<float>& translation)
{
    Zizuza::Matrix<float> m = rotationMatrix(order, rotationDegrees.x * degreesToRadians,
                                             rotationDegrees.y * degreesToRadians,
                                             rotationDegrees.z * degreesToRadians);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= scale[c];
        m.m[r][3] = translation[r];
    }
    return m;
}

Zizuza::Matrix<float> composeTransform2d(float rotationDegrees, const Zizuza::Vec2<float>& scale,
                                         const Zizuza::Vec2<float>& translation)
{
    const double angle = rotationDegrees * degreesToRadians;
    const float cosine = float(std::cos(angle));
    const float sine = float(std::sin(angle));
    return {{{scale.x * cosine, -scale.y * sine, 0.0f, translation.x},
             {scale.x * sine, scale.y * cosine, 0.0f, translation.y},
             {0.0f, 0.0f, 1.0f, 0.0f}}};
}

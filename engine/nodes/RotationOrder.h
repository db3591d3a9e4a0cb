#pragma once
// Euler rotation orders of the node system's 3x4 transforms, and the conversions between a
// transform and its rotation angles, scale and translation. Angles are in radians unless a name
// says degrees, which is what pins and attributes hold.

#include "base/ApiRecords.h"

#include <cstdint>

// Stored in attributes, pins and scene files: never renumber. Order ROT_abc is the product
// Ra * Rb * Rc, so Rc is applied first to a column vector.
enum RotationOrder : int32_t
{
    ROT_XYZ = 0,
    ROT_XZY = 1,
    ROT_YXZ = 2,
    ROT_YZX = 3,
    ROT_ZXY = 4,
    ROT_ZYX = 5,
};

struct TransformParts
{
    Zizuza::Vec3<float> rotation;    // radians; outer angles in [0, 2 pi], middle in [-pi/2, pi/2]
    Zizuza::Vec3<float> scale;       // the middle axis of the order carries a mirroring
    Zizuza::Vec3<float> translation;
};

// The rotation for the order with zero translation; the identity for an unknown order.
Zizuza::Matrix<float> rotationMatrix(int32_t order, float angleX, float angleY, float angleZ);

// Takes a transform apart so that translation * rotationMatrix(order, rotation) * scale gives
// it back for any transform whose columns are orthogonal. An unknown order gives no rotation.
TransformParts decomposeTransform(const Zizuza::Matrix<float>& transform, int32_t order);

// The factors by which stored degrees and computed radians convert into each other.
constexpr float degreesToRadians = 0.017453292f;
constexpr float radiansToDegrees = 57.295776f;

// translation * rotationMatrix(order, rotation) * scale, the rotation given in degrees.
Zizuza::Matrix<float> composeTransform(int32_t order, const Zizuza::Vec3<float>& rotationDegrees,
                                       const Zizuza::Vec3<float>& scale, const Zizuza::Vec3<float>& translation);

// The same in the plane: a rotation about z, a scale and a translation of x and y; z is kept.
Zizuza::Matrix<float> composeTransform2d(float rotationDegrees, const Zizuza::Vec2<float>& scale,
                                         const Zizuza::Vec2<float>& translation);

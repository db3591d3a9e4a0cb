/*
 * Checks composing and decomposing transforms against each other for the six rotation orders. Most
 * tests build a matrix from known parts, take it apart and compare either the parts or the matrix
 * composed from them again. The matrix is the measure where several sets of angles describe one
 * rotation, as with a locked middle axis or a mirroring. The other tests fix the meaning of the
 * orders with hand-worked matrices and cover zero columns, unknown orders and the plane version.
 */
#include "nodes/RotationOrder.h"

#include "nodes/NodesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Matrix = Zizuza::Matrix<float>;
using Vec3 = Zizuza::Vec3<float>;

constexpr float pi = 3.14159265f;
// The values run from 0 to 5, so the tests below use an order directly as the index into their
// per-order axis tables.
constexpr int32_t allOrders[] = {ROT_XYZ, ROT_XZY, ROT_YXZ, ROT_YZX, ROT_ZXY, ROT_ZYX};

// translation * rotation * scale, the rotation in radians
Matrix compose(int32_t order, const Vec3& rotation, const Vec3& scale, const Vec3& translation)
{
    // composeTransform takes degrees while decomposeTransform returns radians; converting here
    // lets decomposed angles be passed straight back in. The detour costs a little rounding, which
    // the tolerances allow for.
    const Vec3 degrees = {rotation.x * radiansToDegrees, rotation.y * radiansToDegrees,
                          rotation.z * radiansToDegrees};
    return composeTransform(order, degrees, scale, translation);
}

void expectNearMatrix(const Matrix& actual, const Matrix& expected, float tolerance)
{
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " column " << c;
}

// A tolerance of 0 demands equal values but still accepts -0.0 for 0.0, which the negated matrix
// elements can produce.
void expectNearVec(const Vec3& actual, const Vec3& expected, float tolerance)
{
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Outer angles come back in [0, 2 pi): compare angles as points on the circle.
void expectSameAngle(float actual, float expected, float tolerance)
{
    // The remainder brings the difference to the nearest multiple of a full turn: -3.0 comes back
    // as about 3.2832, the difference is 6.2832 and the remainder about 0.
    EXPECT_NEAR(std::remainder(double(actual) - double(expected), 2.0 * M_PI), 0.0, tolerance)
        << actual << " vs " << expected;
}

// The arguments are the images of the x, y and z axes, while the matrix is stored by rows, hence
// the transposed listing. The translation is zero.
Matrix withColumns(const Vec3& c0, const Vec3& c1, const Vec3& c2)
{
    return {{{c0.x, c1.x, c2.x, 0}, {c0.y, c1.y, c2.y, 0}, {c0.z, c1.z, c2.z, 0}}};
}

} // namespace

TEST(RotationOrder, RotationMatrixMultipliesTheAxisRotationsInTheOrdersLetters)
{
    // Quarter turns about all three axes: where x and y end up tells every order apart.
    struct Case
    {
        int32_t order;
        Vec3 imageOfX, imageOfY;
    };
    // For ROT_XYZ the z turn acts first and takes x to y, the y turn leaves that alone, and the x
    // turn takes y to z, which gives {0, 0, 1}.
    const Case cases[] = {
        {ROT_XYZ, {0, 0, 1}, {0, -1, 0}},  {ROT_XZY, {0, 1, 0}, {-1, 0, 0}},
        {ROT_YXZ, {1, 0, 0}, {0, 0, 1}},   {ROT_YZX, {0, 1, 0}, {1, 0, 0}},
        {ROT_ZXY, {-1, 0, 0}, {0, 0, 1}},  {ROT_ZYX, {0, 0, -1}, {0, 1, 0}},
    };
    const float q = pi / 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "order " << c.order);
        const Matrix m = rotationMatrix(c.order, q, q, q);
        expectNearVec({m.m[0][0], m.m[1][0], m.m[2][0]}, c.imageOfX, 1e-6f);
        expectNearVec({m.m[0][1], m.m[1][1], m.m[2][1]}, c.imageOfY, 1e-6f);
        for (unsigned r = 0; r < 3; ++r)
            EXPECT_EQ(m.m[r][3], 0.0f);
    }
    // The elementary rotations are right-handed: Rz(90) takes x to y.
    const Matrix z = rotationMatrix(ROT_XYZ, 0, 0, q);
    expectNearVec({z.m[0][0], z.m[1][0], z.m[2][0]}, {0, 1, 0}, 1e-6f);
}

TEST(RotationOrder, DecompositionRecoversAnglesScaleAndTranslationOverAGrid)
{
    const float outerAngles[] = {-3.0f, -1.7f, -0.4f, 0.0f, 0.9f, 2.2f, 3.1f};
    // The range ends at 1.5, whose sine of about 0.9975 stays below the lock limit of 0.999. All
    // three angles can therefore be recovered separately.
    const float middleAngles[] = {-1.5f, -0.8f, -0.1f, 0.0f, 0.6f, 1.5f};
    const Vec3 scale = {2.0f, 0.5f, 3.0f};
    const Vec3 translation = {1.0f, -2.0f, 30.0f};
    // Axis numbers of each order from its left letter to its right one, stated here independently
    // of the table in the implementation.
    const int axesOf[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int32_t order : allOrders)
        for (float left : outerAngles)
            for (float middle : middleAngles)
                for (float right : outerAngles)
                {
                    Vec3 rotation;
                    rotation[axesOf[order][0]] = left;
                    rotation[axesOf[order][1]] = middle;
                    rotation[axesOf[order][2]] = right;
                    SCOPED_TRACE(testing::Message() << "order " << order << " angles " << left << ", "
                                                    << middle << ", " << right);
                    const TransformParts parts =
                        decomposeTransform(compose(order, rotation, scale, translation), order);
                    for (unsigned i = 0; i < 3; ++i)
                        expectSameAngle(parts.rotation[i], rotation[i], 2e-4f);
                    const int a = axesOf[order][0], b = axesOf[order][1], c = axesOf[order][2];
                    EXPECT_GE(parts.rotation[a], 0.0f);
                    EXPECT_GE(parts.rotation[c], 0.0f);
                    // The upper bound is inclusive: a tiny negative angle plus a full turn rounds
                    // to the full turn itself.
                    EXPECT_LE(parts.rotation[a], 2 * pi);
                    EXPECT_LE(parts.rotation[c], 2 * pi);
                    EXPECT_NEAR(parts.rotation[b], middle, 2e-4f);
                    expectNearVec(parts.scale, scale, 1e-5f);
                    // The translation is copied from the last column without arithmetic, so it
                    // must match exactly.
                    expectNearVec(parts.translation, translation, 0.0f);
                }
}

TEST(RotationOrder, IdentityDecomposesIntoNoRotationForEveryOrder)
{
    for (int32_t order : allOrders)
    {
        const TransformParts parts = decomposeTransform(Matrix::identity(), order);
        expectNearVec(parts.rotation, {0, 0, 0}, 0.0f);
        expectNearVec(parts.scale, {1, 1, 1}, 0.0f);
        expectNearVec(parts.translation, {0, 0, 0}, 0.0f);
    }
}

// With the middle axis locked, the outer axes coincide and only their combined turn is defined.
// For ROT_XYZ with 0.7 on both, a middle angle of pi / 2 gives a left angle of 1.4, and -pi / 2
// cancels them to 0 on the circle. The right angle is set to exactly 0.
TEST(RotationOrder, LockedMiddleAxisPutsTheWholeOuterRotationIntoTheLeftmostAngle)
{
    const TransformParts quarter = decomposeTransform(rotationMatrix(ROT_XYZ, 0, pi / 2, 0), ROT_XYZ);
    expectNearVec(quarter.rotation, {0, pi / 2, 0}, 1e-6f);

    const int middleAxis[6] = {1, 2, 0, 2, 0, 1};
    for (int32_t order : allOrders)
        for (float middle : {pi / 2, -pi / 2, 1.54f, -1.54f})
        {
            // The sine of 1.54 is about 0.9995, just past the limit, so these cases take the
            // locked path without being exactly at a quarter turn. The remaining cosine of about
            // 0.03 is what the locked formula ignores, hence the wide matrix tolerance.
            SCOPED_TRACE(testing::Message() << "order " << order << " middle " << middle);
            Vec3 rotation = {0.7f, 0.7f, 0.7f};
            rotation[middleAxis[order]] = middle;
            const Matrix m = compose(order, rotation, {1, 1, 1}, {0, 0, 0});
            const TransformParts parts = decomposeTransform(m, order);
            const int rightAxis[6] = {2, 1, 2, 0, 1, 0};
            EXPECT_EQ(parts.rotation[rightAxis[order]], 0.0f);
            // The arcsine is steep near 1: a sine off by 6e-8 already moves the angle by about
            // 3.5e-4.
            EXPECT_NEAR(parts.rotation[middleAxis[order]], middle, 2e-3f);
            // The angles still describe the same rotation, up to the precision the lock gives.
            expectNearMatrix(compose(order, parts.rotation, {1, 1, 1}, {0, 0, 0}), m, 5e-2f);
        }
}

TEST(RotationOrder, MirroringGoesToTheScaleOfTheMiddleAxis)
{
    const Matrix mirrorY = withColumns({1, 0, 0}, {0, -1, 0}, {0, 0, 1});
    const TransformParts xyz = decomposeTransform(mirrorY, ROT_XYZ);
    expectNearVec(xyz.scale, {1, -1, 1}, 0.0f);
    expectNearVec(xyz.rotation, {0, 0, 0}, 0.0f);
    // This order keeps the y column as it is, -y, and completes z as x cross -y = -z. The result
    // is a half turn about x with the mirroring on z.
    const TransformParts xzy = decomposeTransform(mirrorY, ROT_XZY);
    expectNearVec(xzy.scale, {1, 1, -1}, 0.0f);
    expectNearVec(xzy.rotation, {pi, 0, 0}, 1e-6f);

    // Whichever axis a rotated transform mirrors, the parts put it back together.
    const Vec3 mirrors[] = {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {-2, -3, -4}};
    const int middleAxis[6] = {1, 2, 0, 2, 0, 1};
    for (int32_t order : allOrders)
        for (const Vec3& scale : mirrors)
        {
            SCOPED_TRACE(testing::Message() << "order " << order << " scale " << scale.x << ", "
                                            << scale.y << ", " << scale.z);
            // Built with one fixed order and decomposed with each of them, so the angles differ
            // from the ones given here and only the recomposed matrix can be compared.
            const Matrix m = compose(ROT_ZXY, {0.3f, 1.1f, -0.6f}, scale, {4, 5, 6});
            const TransformParts parts = decomposeTransform(m, order);
            // Every scale listed has a negative product, so exactly the middle axis comes out
            // negative. Even {-2, -3, -4} leaves one minus sign, since the other two amount to a
            // half turn.
            for (unsigned i = 0; i < 3; ++i)
                EXPECT_EQ(parts.scale[i] < 0, int(i) == middleAxis[order] && scale.x * scale.y * scale.z < 0);
            expectNearMatrix(compose(order, parts.rotation, parts.scale, parts.translation), m, 1e-5f);
        }
}

TEST(RotationOrder, ZeroColumnsAreRebuiltAndKeepTheirZeroScale)
{
    struct Case
    {
        Matrix matrix;
        Vec3 scale;
    };
    const Matrix turned = rotationMatrix(ROT_XYZ, 0.4f, -0.2f, 1.0f);
    // Clears the given columns in a copy, so the directions of the remaining ones are still those
    // of the turned matrix.
    auto withoutColumns = [&](std::initializer_list<unsigned> zeroColumns) {
        Matrix m = turned;
        for (unsigned c : zeroColumns)
            for (unsigned r = 0; r < 3; ++r)
                m.m[r][c] = 0;
        return m;
    };
    const Case cases[] = {
        {withoutColumns({2}), {1, 1, 0}},
        {withoutColumns({0}), {0, 1, 1}},
        {withoutColumns({1}), {1, 0, 1}},
        {withoutColumns({1, 2}), {1, 0, 0}},
        {withoutColumns({0, 2}), {0, 1, 0}},
        {withoutColumns({0, 1}), {0, 0, 1}},
        {withColumns({0, 0, 2}, {0, 0, 0}, {0, 0, 0}), {2, 0, 0}},
        {withColumns({0, 0, 0}, {0, 0, 3}, {0, 0, 0}), {0, 3, 0}},
        {withColumns({0, 0, 0}, {0, 0, 0}, {4, 0, 0}), {0, 0, 4}},
        // Parallel columns cannot rebuild the missing one from their cross product.
        {withColumns({1, 0, 0}, {2, 0, 0}, {0, 0, 0}), {1, 2, 0}},
        {withColumns({1, 0, 0}, {0, 1, 0}, {3, 0, 0}), {1, 1, 3}},
    };
    for (int32_t order : allOrders)
        for (const Case& c : cases)
        {
            const TransformParts parts = decomposeTransform(c.matrix, order);
            for (unsigned i = 0; i < 3; ++i)
            {
                // A zero column has no direction of its own, yet the angles must stay finite. Only
                // the magnitude of the scale is compared here, leaving its sign open.
                EXPECT_TRUE(std::isfinite(parts.rotation[i])) << "order " << order;
                EXPECT_NEAR(std::fabs(parts.scale[i]), c.scale[i], 1e-6f) << "order " << order;
            }
        }

    // A lost z column is rebuilt as x cross y: the rotation of the remaining columns survives.
    for (int32_t order : allOrders)
    {
        const TransformParts parts = decomposeTransform(withoutColumns({2}), order);
        // The returned scale of 0 would wipe out the rebuilt column again; composing with a scale
        // of 1 makes it visible for the comparison.
        const Vec3 unitScale = {1, 1, 1};
        expectNearMatrix(compose(order, parts.rotation, unitScale, {0, 0, 0}), turned, 1e-5f);
        // Lengths are measured before columns are rebuilt, so the scale stays exactly 0.
        EXPECT_EQ(parts.scale.z, 0.0f);
    }

    // With no direction left to start from, decomposition returns before any rebuilding, and the
    // rotation keeps its initial zeros.
    const TransformParts nothing = decomposeTransform(withColumns({0, 0, 0}, {0, 0, 0}, {0, 0, 0}), ROT_YZX);
    expectNearVec(nothing.rotation, {0, 0, 0}, 0.0f);
    expectNearVec(nothing.scale, {0, 0, 0}, 0.0f);
}

TEST(RotationOrder, UnknownOrderGivesNoRotation)
{
    // -1 and 6 lie just outside the valid range, where an unchecked order would index past the
    // six-entry tables. Scale and translation do not depend on the order and are still reported.
    for (int32_t order : {-1, 6, 7})
    {
        const Matrix identity = rotationMatrix(order, 0.5f, 1.0f, 1.5f);
        expectNearMatrix(identity, Matrix::identity(), 0.0f);
        const Matrix m = compose(ROT_XYZ, {0.5f, 0.2f, 0.1f}, {2, 3, 4}, {7, 8, 9});
        const TransformParts parts = decomposeTransform(m, order);
        expectNearVec(parts.rotation, {0, 0, 0}, 0.0f);
        expectNearVec(parts.scale, {2, 3, 4}, 1e-5f);
        expectNearVec(parts.translation, {7, 8, 9}, 0.0f);
    }
}

TEST(RotationOrder, ComposedTransformsScaleThenRotateThenTranslate)
{
    // A quarter turn about x in degrees keeps the float cosine of the converted angle.
    const float c = float(std::cos(double(90.0f * degreesToRadians)));
    // The converted 90 degrees is not exactly pi / 2, so its cosine is a tiny nonzero number. The
    // exact comparison below requires it to be kept, not snapped to 0.
    EXPECT_NE(c, 0.0f);
    const Matrix quarter = composeTransform(ROT_XYZ, {90, 0, 0}, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(quarter, (Matrix{{{1, 0, 0, 0}, {0, c, -1, 0}, {0, 1, c, 0}}}));

    // Scaling comes first: x becomes (2, 0, 0) and the quarter turn takes it to (0, 2, 0).
    // Rotating first would have given it the y factor, (0, 3, 0).
    const Matrix full = composeTransform(ROT_XYZ, {0, 0, 90}, {2, 3, 4}, {5, 6, 7});
    expectNearMatrix(full, {{{0, -3, 0, 5}, {2, 0, 0, 6}, {0, 0, 4, 7}}}, 1e-6f);
    for (int32_t order : {-1, 6})
        EXPECT_EQ(composeTransform(order, {10, 20, 30}, {2, 3, 4}, {5, 6, 7}),
                  (Matrix{{{2, 0, 0, 5}, {0, 3, 0, 6}, {0, 0, 4, 7}}}));

    // Gives the same x and y result as the turn about z above, while the z row stays that of the
    // identity.
    const Matrix plane = composeTransform2d(90, {2, 3}, {5, 6});
    expectNearMatrix(plane, {{{0, -3, 0, 5}, {2, 0, 0, 6}, {0, 0, 1, 0}}}, 1e-6f);
    EXPECT_EQ(composeTransform2d(0, {1, 1}, {0, 0}), Matrix::identity());
}

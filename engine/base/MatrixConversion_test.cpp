#include "base/MatrixConversion.h"

#include <gtest/gtest.h>
#include <Imath/ImathMatrix.h>

TEST(MatrixConversion, RowVectorMatrixBecomesAScaledColumnVectorTransform)
{
    // Rotation of 90 degrees about z followed by a translation, in row-vector form.
    const Imath::M44d m(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 100, 200, 300, 1);
    const auto a = toMatrix3x4(m, 0.01f);
    const float expected[3][4] = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 2, 3}};
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(a.m[r][c], expected[r][c]) << r << "," << c;
    // The translation is narrowed to float before it is scaled in float.
    const Imath::M44d precise(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1, 0, 0, 1);
    EXPECT_EQ(toMatrix3x4(precise, 3.0f).m[0][3], float(0.1) * 3.0f);
}

TEST(MatrixConversion, TransformWidensToRowVectorForm)
{
    Zizuza::Matrix<float> a = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
    const auto m = toMatrix44(a);
    const double expected[4][4] = {{1, 5, 9, 0}, {2, 6, 10, 0}, {3, 7, 11, 0}, {4, 8, 12, 1}};
    for (unsigned c = 0; c < 4; ++c)
        for (unsigned r = 0; r < 4; ++r)
            EXPECT_EQ(m[c][r], expected[c][r]) << c << "," << r;
    const auto back = toMatrix3x4(m, 1.0f);
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_EQ(back.m[r][c], a.m[r][c]);
}

TEST(MatrixConversion, PackTwoIntsPutsTheFirstInTheLowHalf)
{
    const uint32_t pair[] = {0x11223344u, 0xaabbccddu};
    EXPECT_EQ(packTwoInts(pair), 0xaabbccdd11223344ull);
    const int32_t negative[] = {-1, 2};
    EXPECT_EQ(packTwoInts(negative), 0x00000002ffffffffull);
}

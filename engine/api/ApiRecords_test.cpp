#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "api/zizuza.h"

namespace apiRecordsTest
{
using Zizuza::Matrix;
using Zizuza::Vec3;
using Zizuza::Vec4;

void expectMatrixNear(const Matrix<float>& expected, const Matrix<float>& actual)
{
    for (int row = 0; row < 3; ++row)
        for (unsigned int column = 0; column < 4; ++column)
            EXPECT_NEAR(expected.m[row][column], actual.m[row][column], 1e-5f) << row << ", " << column;
}

TEST(ApiRecordsTest, VectorOperationsWorkComponentWise)
{
    const Vec4<float> v = Vec4<float>::make(1, 2, 3, 4);
    EXPECT_EQ(3.0f, v[2]);
    const Vec4<float> sum = 2.0f * v + Vec4<float>::make(1, 1, 1, 1);
    EXPECT_EQ(9.0f, sum.w);
    EXPECT_TRUE(Vec3<int>::make(1, 2, 3) != Vec3<int>::make(1, 2, 4));
    EXPECT_FALSE(Zizuza::Vec2<int>::make(5, 6) != Zizuza::Vec2<int>::make(5, 6));
}

TEST(ApiRecordsTest, InverseUndoesTheTransform)
{
    const Matrix<float> identity = Matrix<float>::identity();
    expectMatrixNear(identity, identity.inverse());
    const Matrix<float> translation{{{1, 0, 0, 2}, {0, 1, 0, -3}, {0, 0, 1, 4}}};
    expectMatrixNear(Matrix<float>{{{1, 0, 0, -2}, {0, 1, 0, 3}, {0, 0, 1, -4}}}, translation.inverse());
    // A rotation about z by 90 degrees, scaled by 2 along x, then moved.
    const Matrix<float> general{{{0, -1, 0, 5}, {2, 0, 0, 6}, {0, 0, 3, 7}}};
    expectMatrixNear(identity, general * general.inverse());
    expectMatrixNear(identity, general.inverse() * general);
    expectMatrixNear(general, identity * general);
}

TEST(ApiRecordsTest, RowVectorTimesMatrixKeepsTheImplicitFourthRow)
{
    const Matrix<float> m{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
    const Vec4<float> r = Vec4<float>::make(1, 1, 1, 1) * m;
    EXPECT_EQ(15.0f, r.x);
    EXPECT_EQ(18.0f, r.y);
    EXPECT_EQ(21.0f, r.z);
    EXPECT_EQ(25.0f, r.w);
}

TEST(ApiRecordsTest, ArrayViewAndTimeSamplingStartEmpty)
{
    const Zizuza::ApiArray<float> view;
    EXPECT_EQ(nullptr, view.data);
    EXPECT_EQ(0u, view.size);
    const float times[] = {0.0f, 0.5f};
    const Zizuza::ApiTimeSampling sampling(times, 2, 2.0f);
    EXPECT_EQ(times, sampling.sampleTimes);
    EXPECT_EQ(2u, sampling.sampleCount);
    EXPECT_EQ(2.0f, sampling.period);
}

TEST(ApiRecordsTest, HandleArrayGivesNullOutsideItsSize)
{
    Zizuza::ApiItemArray array;
    EXPECT_EQ(0u, array.size());
    EXPECT_EQ(nullptr, array.get(0));
    EXPECT_EQ(nullptr, array.items());
    Zizuza::ApiItem** items = array.init(2);
    ASSERT_NE(nullptr, items);
    items[0] = reinterpret_cast<Zizuza::ApiItem*>(&array);
    items[1] = nullptr;
    EXPECT_EQ(2u, array.size());
    EXPECT_EQ(reinterpret_cast<Zizuza::ApiItem*>(&array), array.get(0));
    EXPECT_EQ(nullptr, array.get(array.size()));
    array.init(0);
    EXPECT_EQ(0u, array.size());
}

TEST(ApiRecordsTest, HandleArrayRefusesACountThatCannotBeAllocated)
{
    Zizuza::ApiNodeArray array;
    array.init(3);
    EXPECT_EQ(nullptr, array.init(SIZE_MAX / 2));
    EXPECT_EQ(0u, array.size());
    EXPECT_EQ(nullptr, array.get(0));
}

static_assert(!std::is_copy_constructible<Zizuza::ApiItemArray>::value, "handle arrays own their buffer");
static_assert(!std::is_copy_assignable<Zizuza::ApiNodeArray>::value, "handle arrays own their buffer");
} // namespace apiRecordsTest

#include <set>

#include "testing/HostTestFixture.h"

namespace hosttest {

TEST(HostStratified2DRandomTest, RunsOf64FillEveryCellAndSeedsRepeat)
{
    AutoAlloc<Stratified2DRandom> a, b;
    a->Init(12345, true);
    b->Init(12345, true);
    std::vector<std::pair<Float, Float>> first;
    for (Int32 run = 0; run < 3; ++run)
    {
        std::set<Int32> cells;
        for (Int32 i = 0; i < 64; ++i)
        {
            Float x = -1, y = -1, bx = -1, by = -1;
            ASSERT_TRUE(a->GetNext(&x, &y));
            b->GetNext(&bx, &by);
            EXPECT_EQ(std::make_pair(x, y), std::make_pair(bx, by));
            ASSERT_TRUE(x >= 0.0 && x < 1.0 && y >= 0.0 && y < 1.0);
            cells.insert(Int32(x * 8) + 8 * Int32(y * 8));
            if (run == 0)
                first.emplace_back(x, y);
        }
        EXPECT_EQ(cells.size(), 64u) << "run " << run;
    }
    // A reset starts the same sequence again; another seed gives another one.
    a->Init(12345, true);
    Float x = 0, y = 0;
    a->GetNext(&x, &y);
    EXPECT_EQ(std::make_pair(x, y), first.front());
    a->Init(0, true);
    a->GetNext(&x, &y);
    EXPECT_NE(std::make_pair(x, y), first.front());
    // Both values into one variable, as callers that need one number do.
    Float z = -1;
    a->GetNext(&z, &z);
    EXPECT_TRUE(z >= 0.0 && z < 1.0);
}

TEST(HostMatrixHelpersTest, AxisRotationsAndTheNonNegativeModulo)
{
    const Float a = 0.7;
    const std::pair<Vector64, Matrix64> axes[] = {
        {Vector64(3, 0, 0), MatrixRotX(a)}, {Vector64(0, 1, 0), MatrixRotY(a)}, {Vector64(0, 0, 0.5), MatrixRotZ(a)}};
    for (const auto& [axis, expected] : axes)
    {
        const Matrix64 m = RotAxisToMatrix(axis, a);
        for (const Vector64& p : {Vector64(1, 2, 3), Vector64(-4, 0.5, 2)})
            EXPECT_NEAR((m * p - expected * p).GetLength(), 0.0, 1e-12);
    }
    EXPECT_EQ(RotAxisToMatrix(Vector64(), a), Matrix64());
    EXPECT_EQ(HPBToMatrix(Vector64(0.1, 0.2, 0.3), ROTATIONORDER_HPB), HPBToMatrix(Vector64(0.1, 0.2, 0.3)));
    const std::tuple<Int32, Int32, Int32> mods[] = {{7, 3, 1}, {-1, 3, 2}, {-7, 3, 2}, {5, -3, 2}, {4, 0, 0}, {-2147483647 - 1, 3, 1}};
    for (const auto& [x, m, r] : mods)
        EXPECT_EQ(Mod(x, m), r) << x << " mod " << m;
    EXPECT_DOUBLE_EQ(Deg(Rad(80.0)), 80.0);
}

// The host's rotation senses: a positive heading turns the z axis towards -x, a positive
// pitch lifts it and a positive bank turns the x axis down; VectorToHPB aims the z axis, and
// its pitch lowered by 90 degrees stands the y axis along the direction.
TEST(HostMatrixHelpersTest, RotationsTurnTheHostsWay)
{
    const Float q = PI / 2;
    const struct
    {
        Vector64 hpb;
        Vector64 x, z;
    } turns[] = {
        {Vector64(q, 0, 0), Vector64(0, 0, 1), Vector64(-1, 0, 0)},
        {Vector64(0, q, 0), Vector64(1, 0, 0), Vector64(0, 1, 0)},
        {Vector64(0, -q, 0), Vector64(1, 0, 0), Vector64(0, -1, 0)},
        {Vector64(0, 0, q), Vector64(0, -1, 0), Vector64(0, 0, 1)},
    };
    for (const auto& t : turns)
    {
        const Matrix64 m = HPBToMatrix(t.hpb);
        EXPECT_NEAR((m.v1 - t.x).GetLength(), 0.0, 1e-12) << t.hpb.x << " " << t.hpb.y << " " << t.hpb.z;
        EXPECT_NEAR((m.v3 - t.z).GetLength(), 0.0, 1e-12) << t.hpb.x << " " << t.hpb.y << " " << t.hpb.z;
    }
    for (const Vector64& hpb : {Vector64(0.3, -0.5, 0.2), Vector64(-2.0, 1.1, -0.7), Vector64(1.0, 0.0, 3.0)})
    {
        const Vector64 back = MatrixToHPB(HPBToMatrix(hpb));
        EXPECT_NEAR((back - hpb).GetLength(), 0.0, 1e-9);
    }
    for (const Vector64& d : {Vector64(0, 1, 0), Vector64(0, -1, 0), Vector64(1, 2, -3), Vector64(-0.2, 0.1, 0.9)})
    {
        const Vector64 hpb = VectorToHPB(d);
        EXPECT_NEAR((HPBToMatrix(hpb).v3 - d.GetNormalized()).GetLength(), 0.0, 1e-12);
        EXPECT_NEAR((HPBToMatrix(hpb - Vector64(0, q, 0)).v2 - d.GetNormalized()).GetLength(), 0.0, 1e-12);
    }
}

} // namespace hosttest

#include "shaders/DisplacementMaterialData.h"

#include <limits>

#include <gtest/gtest.h>

TEST(DisplacementMaterialData, RecordsThatAreNotEnabledAreEqualAndHashToZero)
{
    DisplacementMaterialData a, b;
    a.amount = 3.0f;
    const unsigned char pixels[] = {7};
    b.pixels = ConstRefArray<unsigned char>::copyOf(pixels, 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), 0u);
    EXPECT_FALSE(a.identical(b));
    EXPECT_TRUE(a.sameGeometry(b));
}

TEST(DisplacementMaterialData, EnabledRecordsCompareTheirSettings)
{
    DisplacementMaterialData a;
    a.enabled = 1;
    a.amount = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(a, a);
    a.amount = 1.0f;
    DisplacementMaterialData b = a;
    b.width = 99; // sizes are not compared
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.uvTransform[2] = 0.5f;
    EXPECT_NE(a, b);
    EXPECT_NE(a.hash(), b.hash());
    EXPECT_TRUE(a.sameGeometry(b));
    b.levelOfDetail = 2;
    EXPECT_FALSE(a.sameGeometry(b));
}

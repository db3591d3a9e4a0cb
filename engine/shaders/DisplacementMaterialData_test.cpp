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

TEST(DisplacementMaterialData, HashAddsThePixelAddressAndTheNineSettingWords)
{
    const unsigned char bytes[] = {1, 2, 3, 4};
    DisplacementMaterialData record;
    record.enabled = 1;
    record.pixels = ConstRefArray<unsigned char>::copyOf(bytes, 4);
    record.amount = 1.0f;  // 0x3f800000
    record.shift = -2.0f;  // 0xc0000000
    record.levelOfDetail = -1;
    const uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(record.pixels->data()));
    // uvTransform (1, 0, 0, 0, 1, 0): two words 0x3f800000.
    const uint64_t expected = p + (p >> 3) + 0x3f800000u + 0xc0000000u + 0xffffffffu + 2 * uint64_t(0x3f800000u);
    EXPECT_EQ(record.hash(), expected);
}

TEST(DisplacementMaterialData, IdenticalDiffersFromEqualityOnlyForRecordsThatAreNotEnabled)
{
    const unsigned char bytes[] = {1};
    const auto pixelsA = ConstRefArray<unsigned char>::copyOf(bytes, 1);
    const auto pixelsB = ConstRefArray<unsigned char>::copyOf(bytes, 1);
    struct Case
    {
        const char* what;
        uint8_t enabledA, enabledB;
        bool samePixels;
        float amountB;
        bool equal, identical, sameGeometry;
    };
    const Case cases[] = {
        {"both off, other pixels", 0, 0, false, 1.0f, true, false, true},
        {"both off, same pixels, other amount", 0, 0, true, 5.0f, true, true, true},
        {"one on", 1, 0, true, 1.0f, false, false, false},
        {"both on, other amount", 1, 1, true, 5.0f, false, false, true},
        {"both on, other pixels", 1, 1, false, 1.0f, false, false, false},
        {"both on, all equal", 1, 1, true, 1.0f, true, true, true},
    };
    for (const Case& c : cases)
    {
        DisplacementMaterialData a, b;
        a.enabled = c.enabledA;
        b.enabled = c.enabledB;
        a.pixels = pixelsA;
        b.pixels = c.samePixels ? pixelsA : pixelsB;
        a.amount = 1.0f;
        b.amount = c.amountB;
        EXPECT_EQ(a == b, c.equal) << c.what;
        EXPECT_EQ(a.identical(b), c.identical) << c.what;
        EXPECT_EQ(a.sameGeometry(b), c.sameGeometry) << c.what;
    }
}

/*
 * Pins down what BaseContainer and the GeData values in it do when an entry is read as another
 * type, is missing, shares its id, is copied or is compared. Each test builds its own containers,
 * so no state passes between tests and their order does not matter.
 */
#include <cmath>
#include <limits>

#include "testing/HostTestFixture.h"

namespace hosttest {

// Every numeric kind written, then read through every numeric accessor.
TEST(HostContainerTest, NumericEntriesReadAcrossTypesAndSaturate)
{
    // NaN is kept out of the table because it compares unequal to itself, so EXPECT_EQ on the
    // float column would fail.
    const Float nan = std::numeric_limits<Float>::quiet_NaN();
    // The expected columns hold the conversion rules. A float loses its fraction toward zero (2.75
    // gives 2, -2.75 gives -2). A value beyond Int32 stops at the nearest limit: 2^40 reads as the
    // Int32 maximum, where keeping the low 32 bits would give 0. Truth is decided on the stored
    // value, so 0.25 is true although it reads as the integer 0.
    struct Row
    {
        const char* what;
        GeData value;
        Bool asBool;
        Int32 asInt32;
        Int64 asInt64;
        Float asFloat;
    } rows[] = {
        {"bool true", GeData(Int32(1)), true, 1, 1, 1.0},
        {"int 5", GeData(Int32(5)), true, 5, 5, 5.0},
        {"int 0", GeData(Int32(0)), false, 0, 0, 0.0},
        {"float 2.75", GeData(2.75), true, 2, 2, 2.75},
        {"float -2.75", GeData(-2.75), true, -2, -2, -2.75},
        {"float 0.25", GeData(0.25), true, 0, 0, 0.25},
        {"float 1e20", GeData(1e20), true, std::numeric_limits<Int32>::max(), Int64(1e20), 1e20},
        {"float -1e30", GeData(-1e30), true, std::numeric_limits<Int32>::min(), std::numeric_limits<Int64>::min(), -1e30},
        {"float +inf", GeData(std::numeric_limits<Float>::infinity()), true, std::numeric_limits<Int32>::max(),
         std::numeric_limits<Int64>::max(), std::numeric_limits<Float>::infinity()},
        {"int64 2^40", GeData(Int64(1) << 40), true, std::numeric_limits<Int32>::max(), Int64(1) << 40, 1099511627776.0},
        {"int64 -2^40", GeData(-(Int64(1) << 40)), true, std::numeric_limits<Int32>::min(), -(Int64(1) << 40), -1099511627776.0},
    };
    for (const Row& r : rows)
    {
        BaseContainer bc;
        bc.SetData(7, r.value);
        // The default is the opposite of the expected value, so a getter that fell back to it
        // would fail; -99 does the same below, since no row expects it.
        EXPECT_EQ(bc.GetBool(7, !r.asBool), r.asBool) << r.what;
        EXPECT_EQ(bc.GetInt32(7, -99), r.asInt32) << r.what;
        EXPECT_EQ(bc.GetInt64(7, -99), r.asInt64) << r.what;
        EXPECT_EQ(bc.GetFloat(7, -99.0), r.asFloat) << r.what;
        EXPECT_EQ(r.value.GetInt32(), r.asInt32) << r.what;
    }
    // NaN reads as 0 and false; it stays NaN as a float.
    BaseContainer bc;
    bc.SetFloat(1, nan);
    // The id exists, so the answer is the converted 0 and not the default 9.
    EXPECT_EQ(bc.GetInt32(1, 9), 0);
    EXPECT_EQ(bc.GetInt64(1, 9), 0);
    EXPECT_FALSE(bc.GetBool(1, true));
    EXPECT_TRUE(std::isnan(bc.GetFloat(1)));
}

TEST(HostContainerTest, OtherTypesAndMissingIdsGiveTheDefault)
{
    BaseContainer bc;
    bc.SetString(1, String("12"));
    bc.SetVector(2, Vector64(1, 2, 3));
    bc.SetInt32(3, 4);
    // Text is not parsed: the string "12" gives the default, not 12.
    EXPECT_EQ(bc.GetInt32(1, -1), -1);
    EXPECT_EQ(bc.GetFloat(2, -1.0), -1.0);
    EXPECT_FALSE(bc.GetBool(1, false));
    EXPECT_EQ(bc.GetString(3, String("d")), String("d"));
    EXPECT_EQ(bc.GetVector(3, Vector64(9, 9, 9)), Vector64(9, 9, 9));
    EXPECT_EQ(bc.GetInt32(99, 42), 42);
    EXPECT_EQ(bc.GetVoid(99), nullptr);
    EXPECT_EQ(bc.GetData(99).GetType(), DA_NIL);
}

TEST(HostContainerTest, DuplicateIdsOrderCopiesAndEquality)
{
    BaseContainer menu;
    menu.InsData(3, GeData(String("a")));
    // InsData adds a second entry for an id already present. The returned pointer is used again
    // after the next insertion, so the test relies on it staying valid while the container grows.
    const GeData* second = menu.InsData(3, GeData(String("b")));
    menu.InsData(4, GeData(String("c")));
    // The order becomes a, b, after b, c, which puts the new entry at index 2.
    menu.InsDataAfter(5, GeData(String("after b")), second);
    ASSERT_EQ(menu.GetDataCount(), 4);
    EXPECT_EQ(menu.GetIndexData(2)->GetString(), String("after b"));
    EXPECT_EQ(menu.GetString(3), String("a")) << "a lookup finds the first of equal ids";
    menu.SetString(3, String("A"));
    EXPECT_EQ(menu.GetIndexData(0)->GetString(), String("A"));
    EXPECT_EQ(menu.GetIndexData(1)->GetString(), String("b"));

    BaseContainer inner;
    inner.SetInt32(1, 1);
    BaseContainer outer;
    outer.SetContainer(10, inner);
    BaseContainer copy = outer;
    // GetContainerInstance reaches the nested container itself, so this write changes the copy in
    // place.
    copy.GetContainerInstance(10)->SetInt32(1, 2);
    EXPECT_EQ(outer.GetContainerInstance(10)->GetInt32(1), 1) << "copies are deep";
    EXPECT_NE(copy, outer);

    BaseContainer a, b;
    a.SetInt32(1, 1);
    a.SetFloat(2, 0.5);
    b.SetFloat(2, 0.5);
    b.SetInt32(1, 1);
    EXPECT_EQ(a, b) << "equal entries in another order";
    // The container's own id counts in the comparison, not just its entries.
    b.SetId(5);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.RemoveData(1));
    EXPECT_FALSE(a.RemoveData(1));
    EXPECT_EQ(a.GetDataCount(), 1);
}

TEST(HostContainerTest, CustomDataCopiesComparesAndDefaults)
{
    GeData unit(CUSTOMDATATYPE_UNITSCALE, DEFAULTVALUE);
    // u points into unit, so the settings made through it change unit itself.
    auto* u = static_cast<UnitScaleData*>(unit.GetCustomDataType(CUSTOMDATATYPE_UNITSCALE));
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(u->SetUnitScale(1.0, DOCUMENT_UNIT_M));
    EXPECT_FALSE(u->SetUnitScale(-1.0, DOCUMENT_UNIT_M));
    EXPECT_FALSE(u->SetUnitScale(1.0, DOCUMENT_UNIT(99)));
    GeData copy = unit;
    EXPECT_EQ(copy, unit);
    static_cast<UnitScaleData*>(copy.GetCustomDataType(CUSTOMDATATYPE_UNITSCALE))->SetUnitScale(1.0, DOCUMENT_UNIT_CM);
    EXPECT_NE(copy, unit);
    UnitScaleData cm;
    Float scale = 0;
    // A fresh UnitScaleData against 1 m gives 1 cm / 1 m = 0.01, so the refused settings above
    // left u at 1 m.
    ASSERT_TRUE(CalculateTranslationScale(&cm, u, scale));
    EXPECT_DOUBLE_EQ(scale, 0.01);
    EXPECT_EQ(unit.GetCustomDataType(CUSTOMDATATYPE_GRADIENT), nullptr);
    EXPECT_EQ(GeData(123456789, DEFAULTVALUE).GetType(), DA_NIL) << "a type nobody registered";
}

} // namespace hosttest

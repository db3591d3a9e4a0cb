/*
 * Checks valueForm against a sample of type codes, including codes outside its table, and checks
 * that isLegacyRoot compares whole names.
 */
#include "project/RvsFormat.h"

#include <gtest/gtest.h>

namespace rvsFormatTest
{
TEST(RvsFormatTest, ValueFormsFollowTheTypeCodes)
{
    struct Case
    {
        AttributeType type;
        Rvs::ValueKind kind;
        int count;
    };
    // Codes 14 and -1 lie just past either end of the table and must give the same form as
    // AT_UNKNOWN.
    const Case cases[] = {
        {AT_UNKNOWN, Rvs::ValueKind::nothing, 0}, {AT_BOOL, Rvs::ValueKind::boolean, 1},
        {AT_INT3, Rvs::ValueKind::integer, 3},    {AT_FLOAT4, Rvs::ValueKind::real, 4},
        {AT_FILENAME, Rvs::ValueKind::text, 1},   {AT_BYTE, Rvs::ValueKind::byte, 1},
        {AT_MATRIX, Rvs::ValueKind::real, 12},    {AttributeType(14), Rvs::ValueKind::nothing, 0},
        {AttributeType(-1), Rvs::ValueKind::nothing, 0},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(Rvs::valueForm(test.type).kind, test.kind) << int(test.type);
        EXPECT_EQ(Rvs::valueForm(test.type).count, test.count) << int(test.type);
    }
}

TEST(RvsFormatTest, LegacyRootsAreRecognisedExactly)
{
    EXPECT_TRUE(Rvs::isLegacyRoot("RVS_1_0_2_Scene"));
    EXPECT_TRUE(Rvs::isLegacyRoot("RVS_1_0_31_Macro"));
    // This version has a scene root but no macro root, so a comparison by prefix would wrongly
    // accept it.
    EXPECT_FALSE(Rvs::isLegacyRoot("RVS_1_0_22_Macro"));
    EXPECT_FALSE(Rvs::isLegacyRoot("RVS2"));
    EXPECT_FALSE(Rvs::isLegacyRoot(nullptr));
}
} // namespace rvsFormatTest

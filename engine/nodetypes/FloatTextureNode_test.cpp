#include "nodetypes/FloatTextureNode.h"

#include <gtest/gtest.h>

#include <limits>

#include "nodes/NodesTestSupport.h"
#include "nodetypes/NodeTypesTestSupport.h"

#include "nodetypes/RgbTextureNode.h"

namespace
{
const float floatTextureTestNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(FloatTextureNode, ClampsIntoItsRangeAndWritesOnlyChanges)
{
    struct Case
    {
        float stored, expected;
        bool changed;
    };
    const Case cases[] = {
        {-3.0f, 0.0f, true}, {250000.0f, 100000.0f, true}, {2.0f, 2.0f, false},
        {0.0f, 0.0f, false}, {100000.0f, 100000.0f, false}, {floatTextureTestNaN, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        TestAttributes attributes{AttributeInfo::makeFloat(A_VALUE, "", 0.7f)};
        attributes[A_VALUE].setFloat(c.stored);
        attributes.clearChanges();
        clampFloatTextureValue(attributes.container);
        EXPECT_EQ(attributes[A_VALUE].getFloat(), c.expected) << c.stored;
        EXPECT_EQ(attributes[A_VALUE].dirty, c.changed) << c.stored;
        EXPECT_EQ(attributes.container.anyDirty, c.changed) << c.stored;
    }
}

TEST(FloatTextureNode, LuminanceWeighsRedGreenAndBlue)
{
    EXPECT_EQ(textureLuminance({1, 0, 0}), 0.3086f);
    EXPECT_EQ(textureLuminance({0, 1, 0}), 0.6094f);
    EXPECT_EQ(textureLuminance({0, 0, 1}), 0.082f);
    EXPECT_EQ(textureLuminance({0.5f, 0.25f, 1.0f}), 0.3086f * 0.5f + 0.6094f * 0.25f + 0.082f);
}

TEST(FloatTextureNode, ANodeWithoutValueIsReportedAndLeftAlone)
{
    NodesTestLog log;
    TestAttributes attributes{AttributeInfo::makeFloat(A_SCALE, "", -1.0f)};
    clampFloatTextureValue(attributes.container);
    clampRgbTextureValue(attributes.container);
    EXPECT_TRUE(NodesTestLog::contains("Tried to access attribute via invalid ID A_VALUE (185)"));
    EXPECT_EQ(attributes.container.valueById(A_SCALE).getFloat(), -1.0f);
}

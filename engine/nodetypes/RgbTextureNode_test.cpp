#include "nodetypes/RgbTextureNode.h"

#include <gtest/gtest.h>

#include <limits>

#include "nodes/NodesTestSupport.h"
#include "nodetypes/NodeTypesTestSupport.h"

namespace
{
const float rgbTextureTestNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(RgbTextureNode, ClampsEachChannelIntoZeroToOne)
{
    using Colour = Zizuza::Vec3<float>;
    struct Case
    {
        Colour stored, expected;
        bool changed;
    };
    const Case cases[] = {
        {{1.5f, -0.2f, 0.4f}, {1.0f, 0.0f, 0.4f}, true},
        {{0.7f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.7f}, false},
        {{0.0f, 1.0f, rgbTextureTestNaN}, {0.0f, 1.0f, 0.0f}, true},
    };
    for (const Case& c : cases)
    {
        TestAttributes attributes{AttributeInfo::makeFloat3(A_VALUE, "", {0.7f, 0.7f, 0.7f})};
        attributes[A_VALUE].setFloat3(c.stored);
        attributes.clearChanges();
        clampRgbTextureValue(attributes.container);
        EXPECT_EQ(attributes[A_VALUE].getFloat3(), c.expected);
        EXPECT_EQ(attributes[A_VALUE].dirty, c.changed);
    }
}


#include "nodetypes/ImageResolutionNode.h"

#include <cmath>
#include <limits>

#include "nodes/LiveGraphTestSupport.h"
#include "nodetypes/NodeTypesTestSupport.h"

namespace imageResolutionNodeTest
{

using Int2 = Zizuza::Vec2<int>;

struct Resolution
{
    TestAttributes t{
        AttributeInfo::makeInt3(A_VALUE, "", {defaultImageWidth, defaultImageHeight, 0}),
        AttributeInfo::makeFloat(A_ASPECT_RATIO, "", 0.0f),
    };
    Int2 previous{defaultImageWidth, defaultImageHeight};

    Resolution(Int2 start, float ratio)
    {
        t[A_VALUE].setInt3({start.x, start.y, 0});
        t[A_ASPECT_RATIO].setFloat(ratio);
        previous = start;
        t.clearChanges();
    }
    void setRatio(float ratio)
    {
        t[A_ASPECT_RATIO].setFloat(ratio);
        t.container.noteWrite(t[A_ASPECT_RATIO]);
    }
    Int2 set(Int2 size)
    {
        t[A_VALUE].setInt3({size.x, size.y, 7});
        t.container.noteWrite(t[A_VALUE]);
        updateImageResolution(t.container, previous);
        const Zizuza::Vec3<int> stored = t[A_VALUE].getInt3();
        EXPECT_EQ(stored.z, 7); // the third component is left alone
        return {stored.x, stored.y};
    }
};

TEST(ImageResolution, LockedRatioFollowsTheEditedSide)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Int2 start;
        float ratio;
        Int2 edited, expected;
    };
    const Case cases[] = {
        {"width edited", {800, 400}, 2.0f, {1000, 400}, {1000, 500}},
        {"height edited", {800, 400}, 2.0f, {800, 300}, {600, 300}},
        {"rounded to nearest", {300, 100}, 3.0f, {301, 100}, {301, 100}},
        {"raised to one", {800, 400}, 2.0f, {800, 0}, {1, 0 + 1}},
        {"unlocked, raised to one", {800, 400}, 0.0f, {0, -5}, {1, 1}},
        {"unlocked, unchanged", {800, 400}, 0.0f, {640, 480}, {640, 480}},
        {"unlocked, beyond the maximum", {800, 400}, 0.0f, {100000, 2147483647},
         {maximumImageWidth, maximumImageHeight}},
        {"locked, edited beyond the maximum", {800, 400}, 2.0f, {40000, 400}, {maximumImageWidth, 8192}},
        {"locked, height edited beyond the maximum", {800, 400}, 0.5f, {800, 2147483647}, {8192, maximumImageHeight}},
        {"huge ratio saturates", {800, 400}, 1e30f, {800, 300}, {maximumImageWidth, 300}},
        {"tiny ratio saturates", {800, 400}, 1e-30f, {900, 400}, {900, maximumImageHeight}},
        {"ratio of infinity unlocks", {800, 400}, inf, {900, 300}, {900, 300}},
        {"NaN ratio unlocks", {800, 400}, std::nanf(""), {900, 300}, {900, 300}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Resolution r(c.start, c.ratio);
        const Int2 result = r.set(c.edited);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(r.previous, c.expected);
    }
}

TEST(ImageResolution, InvalidRatiosBecomeUnlocked)
{
    for (float bad : {-1.0f, std::nanf(""), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        Resolution r({800, 400}, 0.0f);
        r.setRatio(bad);
        updateImageResolution(r.t.container, r.previous);
        EXPECT_EQ(r.t[A_ASPECT_RATIO].getFloat(), 0.0f) << bad;
        EXPECT_EQ(r.t[A_VALUE].getInt3().x, 800); // the size is not touched by a ratio edit
    }
    Resolution r({800, 400}, 0.0f);
    r.setRatio(1.5f);
    updateImageResolution(r.t.container, r.previous);
    EXPECT_EQ(r.t[A_ASPECT_RATIO].getFloat(), 1.5f);
}

using ImageResolutionLive = liveGraphTest::LiveGraphTest;

TEST_F(ImageResolutionLive, NewNodeHoldsTheDefaultAndCopiesKeepThePreviousSize)
{
    auto* node = static_cast<ImageResolutionNode*>(root->createNode(NT_IMAGE_RESOLUTION, 0, "", false, true, {0, 0}));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name(), "Image resolution");
    EXPECT_EQ(node->attributes().valueById(A_VALUE).getInt3(),
              (Zizuza::Vec3<int>{defaultImageWidth, defaultImageHeight, 0}));
    EXPECT_EQ(node->attributes().valueById(A_PRESET).getInt(), 10000);
    EXPECT_EQ(node->previousResolution(), (Int2{defaultImageWidth, defaultImageHeight}));

    AttributeContainer& attributes = node->attributes();
    attributes.valueById(A_ASPECT_RATIO).setFloat(2.0f);
    attributes.noteWrite(attributes.valueById(A_ASPECT_RATIO));
    attributes.valueById(A_VALUE).setInt3({defaultImageWidth, 100, 0});
    attributes.noteWrite(attributes.valueById(A_VALUE));
    node->evaluate(false);
    EXPECT_EQ(attributes.valueById(A_VALUE).getInt3(), (Zizuza::Vec3<int>{200, 100, 0}));

    NodeItem* copy = root->copyItem(node, 0, nullptr, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<ImageResolutionNode*>(copy)->previousResolution(), (Int2{200, 100}));
}

} // namespace imageResolutionNodeTest

/*
 * Checks the note's colour conversion on plain values, then the node itself in live graphs. The
 * live tests create notes through a root graph: one to see its defaults, and others in scenes set
 * to a given version that are converted afterwards. The expected colours are written as finished
 * 8-bit channels, so the tests do not repeat the gamma formula.
 */
#include "nodetypes/AnnotationNode.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/Base64.h"
#include "nodes/AttributeContainer.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace annotationNodeTest
{

constexpr uint32_t argb(uint32_t r, uint32_t g, uint32_t b)
{
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

TEST(AnnotationNode, ColoursAreClampedIntoUnitRangeBeforeTheDisplayGamma)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Zizuza::Vec3<float> linear;
        uint32_t drawn;
    };
    // 0.25 gives 0.25^0.4545455, about 0.533, hence 136. The last two rows cover values outside
    // 0..1, NaN and both infinities; 1e-30 is in range but still rounds to 0.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, argb(186, 186, 186)},
        {{0.0f, 1.0f, 0.25f}, argb(0, 255, 136)},
        {{-0.5f, 2.0f, nan}, argb(0, 255, 0)},
        {{-inf, inf, 1e-30f}, argb(0, 255, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(annotationDisplayColour(c.linear), c.drawn) << c.linear.x << " " << c.linear.y << " " << c.linear.z;
}

using AnnotationNodeLive = liveGraphTest::LiveGraphTest;

TEST_F(AnnotationNodeLive, NewNoteIsAnEmptyGreyBoxOfTheDefaultSize)
{
    Node* note = root->createNode(NT_ANNOTATION, 0, "", false, true, {0, 0});
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->name(), "Note");
    EXPECT_EQ(note->outType(), PT_UNKNOWN);
    EXPECT_STREQ(note->attributes().valueById(A_VALUE).getString(), "");
    EXPECT_EQ(note->attributes().valueById(A_COLOR).getFloat3(), (Zizuza::Vec3<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(note->attributes().valueById(A_SIZE).getInt2(), (Zizuza::Vec2<int>{200, 23}));
    EXPECT_EQ(note->attributes().find(A_TEXT), nullptr);
    EXPECT_EQ(note->colour(), argb(186, 186, 186));

    // -1 and 4 are clamped to 0 and 1, so only blue remains.
    note->attributes().valueById(A_COLOR).setFloat3({-1.0f, 0.0f, 4.0f});
    EXPECT_EQ(note->colour(), argb(0, 0, 255));
}

// Notes of older versions kept their text Base64-encoded in an attribute that no longer exists;
// loading one decodes the text into the current attribute.
TEST_F(AnnotationNodeLive, OldNotesGetTheirEncodedTextDecoded)
{
    const std::string text = "Lights: key 2.5, fill 0.5\nremember the \"rim\"";
    struct Case
    {
        int32_t version;
        bool hasOldText;
        std::string expected;
    };
    // 1209999 and 1210000 sit on either side of annotationTextInValueSince: the first still has
    // A_TEXT, the second does not, so its text stays empty.
    const Case cases[] = {
        {1200000, true, text},
        {1209999, true, text},
        {1210000, false, ""},
    };
    for (const Case& c : cases)
    {
        RootNodeGraph scene;
        // The scene starts at the old version so that the new note gets the attributes of that
        // version.
        scene.init(unsigned(c.version), false);
        Node* note = scene.createNode(NT_ANNOTATION, 0, "", false, true, {0, 0});
        ASSERT_NE(note, nullptr);
        AttributeValue* oldText = note->attributes().find(A_TEXT);
        ASSERT_EQ(oldText != nullptr, c.hasOldText) << c.version;
        if (oldText)
            oldText->setString(base64Encode(text).c_str());

        scene.convertAndEvaluate(false);

        EXPECT_EQ(note->version(), int32_t(currentEngineVersion));
        EXPECT_EQ(note->attributes().find(A_TEXT), nullptr);
        EXPECT_EQ(note->attributes().valueById(A_VALUE).getString(), c.expected) << c.version;
    }
}

} // namespace annotationNodeTest

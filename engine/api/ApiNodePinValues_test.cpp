// Pin values through the node interface: every value type written and read back by id, name
// and index through the pins' value nodes, with ranges, enum mapping and texture weighting;
// defaults without value nodes; wrong types and missing pins log and leave everything as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/ApiItemTestSupport.h"
#include "api/zizuza.h"
#include "base/LogFlags.h"
#include "nodes/NodeItem.h"

namespace apiNodePinValuesTest
{
using namespace Zizuza;

bool same(const char* a, const char* b)
{
    return std::string(a ? a : "(null)") == std::string(b ? b : "(null)");
}
template <typename T>
bool same(const T& a, const T& b)
{
    return a == b;
}

class ApiNodePinValuesTest : public apiItemTest::ApiItemTest
{
protected:
    ApiNode* node = nullptr;

    void SetUp() override
    {
        ApiItemTest::SetUp();
        node = ApiNode::create(apiTestTypes::pinValuesType(), *root, true);
        ASSERT_NE(nullptr, node);
        log.clear();
    }

    // Writes by id, then reads through all three addressings and both getter forms.
    template <typename T>
    void expectRoundTrip(PinId id, const T& written, const T& expected)
    {
        unsigned int index = 0;
        ASSERT_TRUE(node->findPin(id, index));
        const std::string name = node->pinName(id);
        node->setPinValue(id, written, true);
        T byId{};
        T byName{};
        T byIndex{};
        node->getPinValue(id, byId);
        node->getPinValue(name.c_str(), byName);
        node->getPinValueIx(index, byIndex);
        EXPECT_TRUE(same(expected, byId)) << name;
        EXPECT_TRUE(same(expected, byName)) << name;
        EXPECT_TRUE(same(expected, byIndex)) << name;
    }
};

TEST_F(ApiNodePinValuesTest, EveryValueTypeRoundTripsByIdNameAndIndexWithinTheRanges)
{
    expectRoundTrip<bool>(P_INVERT, false, false);
    expectRoundTrip<float>(P_AMOUNT, 5.0f, 1.0f);
    expectRoundTrip<float>(P_AMOUNT, 0.25f, 0.25f);
    expectRoundTrip<Vec3<float>>(P_POSITION, {0.5f, 2.0f, -1.0f}, {0.5f, 1.0f, 0.0f});
    expectRoundTrip<int>(P_OCTAVES, 20, 16);
    expectRoundTrip<Vec2<int>>(P_RESOLUTION, {5000, 0}, {4096, 1});
    expectRoundTrip<Vec3<int>>(P_SIZE, {50, 200, -5}, {50, 100, 0});
    Matrix<float> moved = Matrix<float>::identity();
    moved.m[0].w = 3.0f;
    moved.m[2].w = -1.5f;
    expectRoundTrip<Matrix<float>>(P_TRANSFORM, moved, moved);
    expectRoundTrip<const char*>(P_INPUT, "hello %s", "hello %s");
    expectRoundTrip<const char*>(P_INPUT, nullptr, "");
    expectRoundTrip<float>(P_TEXTURE, 0.5f, 0.5f);
    expectRoundTrip<Vec2<float>>(P_POSITION, {0.75f, 0.5f}, {0.75f, 0.5f});

    // Returning getters give the same values.
    EXPECT_FALSE(node->getPinBool(P_INVERT));
    EXPECT_EQ(0.25f, node->getPinFloat("amount"));
    EXPECT_EQ((Vec2<int>{4096, 1}), node->getPinInt2(P_RESOLUTION));
    EXPECT_EQ((Vec3<int>{50, 100, 0}), node->getPinInt3(P_SIZE));
    EXPECT_EQ(moved, node->getPinMatrix(P_TRANSFORM));
    EXPECT_STREQ("", node->getPinString(P_INPUT));
    EXPECT_TRUE(lines().empty()) << lines().front();
}

TEST_F(ApiNodePinValuesTest, EnumPinsMapOntoTheirValues)
{
    struct Case
    {
        int written;
        int read;
    };
    const Case cases[] = {{3, 5}, {7, 5}, {-1, 0}, {1, 2}, {2, 2}};
    for (const Case& c : cases)
    {
        // The value node keeps what it got; the pin maps it on reading and on writing.
        node->connectedNode(P_BORDER_MODE)->set(A_VALUE, c.written, true);
        EXPECT_EQ(c.read, node->getPinInt(P_BORDER_MODE)) << c.written;
        node->setPinValue(P_BORDER_MODE, c.written, true);
        EXPECT_EQ(c.read, node->connectedNode(P_BORDER_MODE)->getInt(A_VALUE)) << c.written;
    }
}

TEST_F(ApiNodePinValuesTest, TexturePinsWeightColoursAndSpreadFloats)
{
    ApiNode* rgb = node->createInternal(P_TEXTURE, NT_TEX_RGB, false, true);
    ASSERT_NE(nullptr, rgb);
    rgb->set(A_VALUE, Vec3<float>{1.0f, 0.0f, 0.0f}, true);
    EXPECT_FLOAT_EQ(0.3086f, node->getPinFloat(P_TEXTURE));
    node->setPinValue(P_TEXTURE, 0.5f, true);
    EXPECT_EQ((Vec3<float>{0.5f, 0.5f, 0.5f}), rgb->getFloat3(A_VALUE));
    // A float pin's float3 value node: a float write changes only the first component.
    node->setPinValue(P_POSITION, Vec3<float>{0.1f, 0.2f, 0.3f}, true);
    node->setPinValue(P_POSITION, 0.5f, true);
    EXPECT_EQ((Vec3<float>{0.5f, 0.2f, 0.3f}), node->getPinFloat3(P_POSITION));
}

TEST_F(ApiNodePinValuesTest, PinsWithoutValueNodeGiveTheirDefaultsAndIgnoreWrites)
{
    ApiNode* bare = ApiNode::create(apiTestTypes::pinValuesType(), *root, false);
    bare->setPinValue(P_AMOUNT, 0.9f, true);
    bare->setPinValue(P_INPUT, "ignored", true);
    EXPECT_EQ(nullptr, bare->connectedNode(P_AMOUNT));
    EXPECT_EQ(0.5f, bare->getPinFloat(P_AMOUNT));
    EXPECT_TRUE(bare->getPinBool(P_INVERT));
    EXPECT_EQ((Vec2<int>{640, 480}), bare->getPinInt2(P_RESOLUTION));
    EXPECT_EQ(Matrix<float>::identity(), bare->getPinMatrix(P_TRANSFORM));
    EXPECT_STREQ("", bare->getPinString(P_INPUT));
    EXPECT_TRUE(lines().empty()) << lines().front();
}

TEST_F(ApiNodePinValuesTest, WrongValueTypesLogAndLeaveThePinUnchanged)
{
    struct Case
    {
        const char* what;
        void (*call)(ApiNode*);
        const char* line;
    };
    const Case cases[] = {
        {"bool from float pin", [](ApiNode* n) { EXPECT_FALSE(n->getPinBool(P_AMOUNT)); }, "Can't read bool from "},
        {"bool to float pin", [](ApiNode* n) { n->setPinValue(P_AMOUNT, true, true); }, "Can't write bool to "},
        {"text to bool pin", [](ApiNode* n) { n->setPinValue(P_INVERT, "text", true); }, "Can't write string to "},
        {"matrix to int pin", [](ApiNode* n) { n->setPinValueIx(3, Matrix<float>::identity(), true); },
         "Can't write matrix to "},
        {"int2 from text pin", [](ApiNode* n) { EXPECT_EQ((Vec2<int>{0, 0}), n->getPinInt2("input")); },
         "Can't read int32_2 from "},
    };
    for (const Case& c : cases)
    {
        log.clear();
        c.call(node);
        ASSERT_EQ(1u, lines().size()) << c.what;
        EXPECT_EQ(0u, lines()[0].find(c.line)) << c.what << ": " << lines()[0];
    }
    EXPECT_EQ(0.5f, node->getPinFloat(P_AMOUNT));
    EXPECT_TRUE(node->getPinBool(P_INVERT));
}

TEST_F(ApiNodePinValuesTest, MissingPinsWriteTheZeroValueAfterTheirLines)
{
    float value = 7.0f;
    node->getPinValue(P_DIFFUSE, value);
    EXPECT_EQ(0.0f, value);
    ASSERT_EQ(3u, lines().size());
    EXPECT_EQ("Tried to access pin via an invalid ID P_DIFFUSE (30)", lines()[0]);
    EXPECT_EQ("Tried to access null node pin", lines()[1]);
    EXPECT_EQ(0u, lines()[2].find("Can't read float from ")) << lines()[2];

    // By name there is no invalid-name line; with the log flag the missing-pin line comes first.
    log.clear();
    LogFlags::apiNodeSystem = 1;
    Matrix<float> matrix{};
    node->getPinValue("nothing", matrix);
    EXPECT_EQ(Matrix<float>::identity(), matrix);
    ASSERT_EQ(3u, lines().size());
    EXPECT_EQ(describe(node) + " doesn't have a pin 'nothing'", lines()[0]);
    EXPECT_EQ("Tried to access null node pin", lines()[1]);

    // An index equal to the number of pins is missing; the last valid one is the texture pin.
    EXPECT_EQ(PT_TEXTURE, node->pinTypeIx(node->pinCount() - 1));
}

TEST_F(ApiNodePinValuesTest, WriteLinesNameValueNodePinAndValue)
{
    LogFlags::apiNodeSystem = 1;
    node->setPinValue(P_AMOUNT, 0.5f, false);
    ASSERT_EQ(1u, lines().size());
    const std::string expected = "setting value of " + describe(node->connectedNode(P_AMOUNT)) + " via static pin ";
    EXPECT_EQ(0u, lines()[0].find(expected)) << lines()[0];
    EXPECT_NE(std::string::npos, lines()[0].find(" to 0.500000"));
    log.clear();
    ApiNode* bare = ApiNode::create(apiTestTypes::pinValuesType(), *root, false);
    log.clear();
    bare->setPinValue("amount", 0.5f, false);
    ASSERT_FALSE(lines().empty());
    EXPECT_EQ(0u, lines()[0].find("setting value of NULL item via ")) << lines()[0];
}

TEST_F(ApiNodePinValuesTest, ValuesComeThroughLinkerChains)
{
    ApiNodeGraph* group = ApiNodeGraph::create(GT_STANDARD, *root);
    ApiNode* in = ApiNode::create(NT_IN_FLOAT, *group, false);
    ApiNode* reader = ApiNode::create(apiTestTypes::pinValuesType(), *group, false);
    reader->connectTo(P_AMOUNT, in, false, true);
    EXPECT_EQ(0.5f, reader->getPinFloat(P_AMOUNT));
    reader->setPinValue(P_AMOUNT, 0.9f, true);
    ApiNode* value = ApiNode::create(NT_FLOAT, *root, false);
    value->set(A_VALUE, Vec3<float>{0.25f, 0.0f, 0.0f}, true);
    in->connectToIx(0, value, false, true);
    EXPECT_EQ(0.25f, reader->getPinFloat(P_AMOUNT));
    reader->setPinValue(P_AMOUNT, 0.75f, true);
    EXPECT_EQ(0.75f, value->getFloat3(A_VALUE).x);
}
} // namespace apiNodePinValuesTest

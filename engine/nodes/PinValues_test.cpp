#include "nodes/LiveGraphTestSupport.h"

#include <functional>
#include <utility>

namespace liveGraphTest
{
namespace
{

class PinValuesTest : public LiveGraphTest
{
protected:
    TestNode* mixer = nullptr;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        mixer = node(*root, TV_MIXER, "mixer");
    }

    AttributeValue& valueOf(NodeItem* item) { return item->attributes().valueById(A_VALUE); }
};

TEST_F(PinValuesTest, FloatPinsClampToTheirRange)
{
    NodePin& amount = mixer->pin(P_AMOUNT);
    NodeItem* value = amount.ownedItem();
    ASSERT_NE(value, nullptr);
    EXPECT_FLOAT_EQ(amount.readFloat(), 0.5f) << "a value node made in the pin starts at its default";
    valueOf(value).setFloat3({1.5f, -1.0f, 0.25f});
    EXPECT_FLOAT_EQ(amount.readFloat(), 1.0f);
    EXPECT_EQ(amount.readFloat2(), (Zizuza::Vec2<float>{1.0f, 0.0f}));
    EXPECT_EQ(amount.readFloat3(), (Zizuza::Vec3<float>{1.0f, 0.0f, 0.25f}));
    amount.writeFloat(2.0f, 0);
    EXPECT_FLOAT_EQ(valueOf(value).getFloat(), 1.0f);
    amount.writeFloat3({-3.0f, 0.5f, 9.0f}, 0);
    EXPECT_EQ(valueOf(value).getFloat3(), (Zizuza::Vec3<float>{0.0f, 0.5f, 1.0f}));

    amount.connectTo(nullptr, 0);
    EXPECT_FLOAT_EQ(amount.readFloat(), 0.5f);
    EXPECT_EQ(amount.readFloat2(), (Zizuza::Vec2<float>{0.5f, 0.5f}));
}

TEST_F(PinValuesTest, TexturePinsConvertBetweenColourAndLuminance)
{
    NodePin& texture = mixer->pin(P_TEXTURE);
    EXPECT_EQ(texture.readFloat3(), (Zizuza::Vec3<float>{0.2f, 0.3f, 0.4f})) << "no value node gives the default";
    Node* rgb = texture.createNode(TV_RGB, 0, "", false, true, {0, 0});
    ASSERT_NE(rgb, nullptr);
    for (float red : {1.0f, 2.0f})
    {
        valueOf(rgb).setFloat3({red, 0.0f, 0.0f});
        EXPECT_FLOAT_EQ(texture.readFloat(), 0.3086f) << red;
    }
    texture.writeFloat(0.5f, 0);
    EXPECT_EQ(valueOf(rgb).getFloat3(), (Zizuza::Vec3<float>{0.5f, 0.5f, 0.5f}));

    Node* grey = texture.createNode(TV_GREY, 0, "", false, true, {0, 0});
    texture.writeFloat3({1.0f, 1.0f, 1.0f}, 0);
    EXPECT_FLOAT_EQ(valueOf(grey).getFloat(), 0.3086f + 0.6094f + 0.082f);
    EXPECT_EQ(texture.readFloat3(), (Zizuza::Vec3<float>{1.0f, 1.0f, 1.0f}));
}

TEST_F(PinValuesTest, EnumPinsSnapToTheirValues)
{
    NodePin& size = mixer->pin(P_SIZE);
    NodeItem* value = size.ownedItem();
    ASSERT_NE(value, nullptr);
    const std::pair<int, int> cases[] = {{2, 4}, {9, 9}, {12, 9}, {-5, 1}, {4, 4}};
    for (auto [stored, read] : cases)
    {
        valueOf(value).setInt(stored);
        EXPECT_EQ(size.readInt(), read) << stored;
        size.writeInt(stored, 0);
        EXPECT_EQ(valueOf(value).getInt(), read) << stored;
    }
    size.connectTo(nullptr, 0);
    EXPECT_EQ(size.readInt(), 4);
}

TEST_F(PinValuesTest, IntBoolAndStringPins)
{
    NodePin& power = mixer->pin(P_POWER);
    EXPECT_EQ(power.readInt3(), (Zizuza::Vec3<int>{2, 2, 2}));
    Node* value = power.createNode(TV_INT, 0, "", false, true, {0, 0});
    power.writeInt3({-1, 5, 50}, 0);
    EXPECT_EQ(valueOf(value).getInt3(), (Zizuza::Vec3<int>{0, 5, 10}));
    EXPECT_EQ(power.readInt2(), (Zizuza::Vec2<int>{0, 5}));

    NodePin& enabled = mixer->pin(P_ENABLED);
    EXPECT_TRUE(enabled.readBool());
    enabled.createNode(TV_BOOL, 0, "", false, true, {0, 0});
    enabled.writeBool(false, 0);
    EXPECT_FALSE(enabled.readBool());

    NodePin& text = mixer->pin(P_INPUT);
    EXPECT_STREQ(text.readString(), "");
    text.createNode(TV_STRING, 0, "", false, true, {0, 0});
    valueOf(text.ownedItem()).setString("label");
    EXPECT_EQ(text.readStringCopy(), "label");
}

TEST_F(PinValuesTest, WrongPinTypesAreRefused)
{
    NodesTestLog log;
    NodePin& enabled = mixer->pin(P_ENABLED);
    EXPECT_EQ(enabled.readInt(), 0);
    EXPECT_FLOAT_EQ(enabled.readFloat(), 0.0f);
    EXPECT_STREQ(mixer->pin(P_AMOUNT).readString(), "");
    mixer->pin(P_AMOUNT).writeBool(true, 4);
    for (const char* line : {"Can't read int from static pin 'enabled'", "Can't read float from",
                             "Can't read string from static pin 'amount'", "Can't write bool to"})
        EXPECT_TRUE(NodesTestLog::contains(line)) << line;
    EXPECT_EQ(mixer->evaluations, 0);
}

class CountingUpdates : public UpdateObserver
{
public:
    int updates = 0;
    void update() override { ++updates; }
};

TEST_F(PinValuesTest, WritesEvaluateByModeThroughTheValueNode)
{
    CountingUpdates flushes;
    changes().addUpdateObserver(&flushes);
    NodePin& amount = mixer->pin(P_AMOUNT);
    amount.writeFloat(0.1f, 0);
    EXPECT_EQ(mixer->evaluations, 0);
    amount.writeFloat(0.2f, 1);
    EXPECT_EQ(mixer->evaluations, 1);
    EXPECT_EQ(flushes.updates, 0);
    amount.writeFloat(0.3f, 4);
    EXPECT_EQ(mixer->evaluations, 2);
    EXPECT_EQ(flushes.updates, 1);
    changes().removeUpdateObserver(&flushes);
}

TEST_F(PinValuesTest, ValuesBehindTwoLinkersAreReadAndWritten)
{
    TestNode* value = node(*root, TV_FLOAT, "value");
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0);
    TestNode* inner = node(*sub, TV_MIXER, "inner");
    in->pin(P_INPUT).connectTo(value, 0);
    inner->pin(P_AMOUNT).connectTo(in, 0);
    inner->pin(P_AMOUNT).writeFloat(0.75f, 3);
    EXPECT_FLOAT_EQ(valueOf(value).getFloat(), 0.75f);
    EXPECT_FLOAT_EQ(inner->pin(P_AMOUNT).readFloat(), 0.75f);
    EXPECT_EQ(inner->evaluations, 1) << "the write evaluates through the linker";
}

TEST_F(PinValuesTest, ReadsGiveTheValueNodeNoValueOfItsOwn)
{
    // Value nodes connected but never written hold their layouts' defaults alone; a scene's
    // compile reads millions of them, on its own thread, beside the editing thread's reads.
    struct Case
    {
        PinId pin;
        NodeType valueType;
        std::function<void(const NodePin&)> read;
    };
    using Zizuza::Vec3;
    const Case cases[] = {
        {P_AMOUNT, TV_FLOAT,
         [](const NodePin& pin) {
             EXPECT_FLOAT_EQ(pin.readFloat(), 0.25f);
             EXPECT_EQ(pin.readFloat2(), (Zizuza::Vec2<float>{0.25f, 0.25f}));
             EXPECT_EQ(pin.readFloat3(), (Vec3<float>{0.25f, 0.25f, 0.25f}));
         }},
        {P_TEXTURE, TV_GREY,
         [](const NodePin& pin) {
             EXPECT_FLOAT_EQ(pin.readFloat(), 0.5f);
             EXPECT_EQ(pin.readFloat3(), (Vec3<float>{0.5f, 0.5f, 0.5f}));
         }},
        {P_POWER, TV_INT,
         [](const NodePin& pin) {
             EXPECT_EQ(pin.readInt(), 0);
             EXPECT_EQ(pin.readInt3(), (Vec3<int>{0, 0, 0}));
         }},
        {P_ENABLED, TV_BOOL, [](const NodePin& pin) { EXPECT_FALSE(pin.readBool()); }},
        {P_INPUT, TV_STRING, [](const NodePin& pin) { EXPECT_STREQ(pin.readString(), ""); }},
    };
    for (const Case& c : cases)
    {
        TestNode* value = node(*root, c.valueType, "value");
        NodePin& pin = mixer->pin(c.pin);
        pin.connectTo(value, 0);
        ASSERT_EQ(pin.inputNode(), value) << pin.name();
        c.read(pin);
        EXPECT_EQ(std::as_const(*value).attributes().ownCount(), 0u) << pin.name();
    }
}
} // namespace
} // namespace liveGraphTest

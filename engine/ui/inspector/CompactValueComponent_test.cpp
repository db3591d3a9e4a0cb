/*
 * Checks the one-line editors against a real scene: layout widths, the aspect lock, the limits of
 * a float texture and the undo steps of a bool click. The fixture adds a consumer node whose
 * P_AMOUNT pin is fed by a value node; tests store a vector in that node, build a row over it, and
 * type into a box. They then read the attribute back, so a passing test covers the path from the
 * box through the editor to the node.
 */
#include "ui/inspector/CompactValueComponent.h"

#include <gtest/gtest.h>

#include "base/TestPatience.h"

#include <limits>

#include "ui/inspector/BoolComponent.h"
#include "ui/inspector/CompactBoolComponent.h"
#include "ui/inspector/CompactFloatComponent.h"
#include "ui/inspector/CompactMultiFloatComponent.h"
#include "ui/inspector/InspectorTestSupport.h"

namespace compactValueComponentTest
{
using namespace inspectorTest;

class CompactValueComponentTest : public InspectorTest
{
protected:
    Node* consumer = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        consumer = add(scene(), IN_CONSUMER, "consumer");
    }

    NodePin& amount() const { return consumer->pin(P_AMOUNT); }
    // The value node feeding the pin: this is the item the rows edit, while the lock flag belongs
    // to the pin itself.
    Node* amountValue() const { return amount().inputNode(); }
    Zizuza::Vec3<float> stored() const { return amountValue()->attributes().valueById(A_VALUE).getFloat3(); }
    void store(Zizuza::Vec3<float> value) const
    {
        storeAttribute(amountValue(), A_VALUE, [value](AttributeValue& v) { v.setFloat3(value); });
    }
    // Passes the pin as well as its value node, so that the row sees the pin's aspect lock; each
    // call builds a new row from the value stored at that moment.
    std::unique_ptr<CompactMultiFloatComponent> amountRow() const
    {
        return std::make_unique<CompactMultiFloatComponent>(amountValue(), "Amount", amount().info().floatRange,
                                                            &amount(), false);
    }
};

// Turns a vector into text with six decimals, so that a comparison ignores smaller differences and
// a failure prints all three components.
std::string text(const Zizuza::Vec3<float>& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

TEST_F(CompactValueComponentTest, TheNameColumnGrowsByHalvesThenByQuarters)
{
    CompactBoolComponent row(valueOf(*valueKindsNode(), P_ENABLED), "Enabled");
    EXPECT_EQ(row.nameLabel().getText(), "Enabled:");
    struct Case
    {
        int width, column;
    };
    // 120 is where the two width formulas meet, and 0 must not give a negative size. At 520 the
    // column is 400 / 4 + 60 = 160.
    for (const Case test : {Case{100, 50}, Case{120, 60}, Case{200, 80}, Case{520, 160}, Case{0, 0}})
    {
        row.setSize(test.width, 16);
        EXPECT_EQ(CompactValueComponent::nameColumnWidth(test.width), test.column) << test.width;
        EXPECT_EQ(row.toggleButton().getX(), test.column) << test.width;
        EXPECT_EQ(row.toggleButton().getWidth(), test.width - test.column) << test.width;
    }
}

TEST_F(CompactValueComponentTest, BoxesShareTheRowOrGiveWayToAPlaceholder)
{
    auto three = amountRow();
    struct Case
    {
        int width;                  // 206 and 207 leave 125 and 126 pixels beside the name
        std::vector<int> boxWidths; // empty: the placeholder shows
    };
    // At 207 the name takes 87 / 4 + 60 = 81 pixels and leaves 126, exactly three boxes of 40 and
    // two gaps; one pixel less brings the placeholder. At 400 the rest is 270, and (270 - 6) / 3 =
    // 88.
    for (const Case& test : {Case{206, {}}, Case{207, {40, 40, 40}}, Case{400, {88, 88, 88}}})
    {
        three->setSize(test.width, 16);
        EXPECT_EQ(three->placeholderLabel().isVisible(), test.boxWidths.empty()) << test.width;
        for (size_t i = 0; i < test.boxWidths.size(); ++i)
        {
            EXPECT_TRUE(three->box(int(i))->isVisible()) << test.width;
            EXPECT_EQ(three->box(int(i))->getWidth(), test.boxWidths[i]) << test.width << " box " << i;
        }
    }
    EXPECT_EQ(three->placeholderLabel().getText(), "(enlarge to view)");

    FloatRangeInfo pair;
    pair.setVec2(0, 1, 1, -10, 10, -10, 10);
    CompactMultiFloatComponent two(amountValue(), "Pair", pair, nullptr, false);
    // The name takes 73 of the 173 pixels. The remaining 100 hold 48, a gap of 3, and 49: the odd
    // pixel goes to the last box, which must end at the row's right edge.
    two.setSize(173, 16);
    ASSERT_EQ(two.boxCount(), 2);
    EXPECT_EQ(two.box(0)->getWidth(), 48);
    EXPECT_EQ(two.box(1)->getWidth(), 49);
    EXPECT_EQ(two.box(1)->getRight(), 173);
}

TEST_F(CompactValueComponentTest, TheLockScalesFromAStoredNonZeroAndLetsGoAtZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Zizuza::Vec3<float> stored;
        double typed;
        Zizuza::Vec3<float> written;
        int lockAfter;
    };
    const Case cases[] = {
        {{2, 4, 8}, 1, {1, 2, 4}, 1},
        {{2, 4, 8}, 0, {0, 0, 0}, 0},
        {{0, 4, 8}, 3, {3, 4, 8}, 1},
        {{nan, 4, 8}, 3, {3, 4, 8}, 1},
    };
    // Value and lock are set again for each case, since typing 0 lets the lock go, and the row is
    // built after both.
    for (const Case& test : cases)
    {
        store(test.stored);
        amount().setAspectRatioLock(true);
        auto row = amountRow();
        // The true makes the box notify its listener as a user's edit would; without it nothing
        // would be written.
        row->box(0)->setValue(test.typed, true);
        EXPECT_EQ(text(stored()), text(test.written)) << test.stored.x << " " << test.typed;
        EXPECT_EQ(amount().aspectRatioLock(), test.lockAfter) << test.stored.x << " " << test.typed;
    }
    // Once the lock let go at 0, the next edit changes only its own component.
    store({2, 4, 8});
    amount().setAspectRatioLock(true);
    auto row = amountRow();
    row->box(0)->setValue(0, true);
    // The 0 typed before has scaled the whole vector to {0, 0, 0}, so the 5 stands alone in the
    // second component.
    row->box(1)->setValue(5, true);
    EXPECT_EQ(text(stored()), text({0, 5, 0}));
}

TEST_F(CompactValueComponentTest, AFloatTextureWithoutARangeTakesZeroAndUpAndDragsOverZeroToOne)
{
    Node* texture = add(scene(), NT_TEX_FLOAT, "grey");
    CompactFloatComponent row(texture, "Grey", nullptr);
    NumericBox& box = row.valueBox();
    EXPECT_EQ(box.getMinimum(), 0.0);
    EXPECT_EQ(box.getMaximum(), NumericBox::noBound);
    EXPECT_EQ(box.getSliderMinimum(), 0.0);
    EXPECT_EQ(box.getSliderMaximum(), 1.0);
    // 5 lies above the slider's maximum of 1 but below no limit of the box, so it is stored; -1 is
    // under the minimum and is stored as 0.
    box.setValue(5.0, true);
    EXPECT_EQ(texture->attributes().valueById(A_VALUE).getFloat(), 5.0f);
    box.setValue(-1.0, true);
    EXPECT_EQ(texture->attributes().valueById(A_VALUE).getFloat(), 0.0f);
}

TEST_F(CompactValueComponentTest, ABoolClickWritesTheInvertedValueAsOneStepInEitherEditor)
{
    Node* enabled = valueOf(*valueKindsNode(), P_ENABLED);
    const auto value = [enabled] { return enabled->attributes().valueById(A_VALUE).getBool(); };
    ASSERT_TRUE(value());
    CompactBoolComponent row(enabled, "Enabled");
    // triggerClick delivers the click later, through the message loop, so the test must pump
    // messages until the stored value turns.
    row.toggleButton().triggerClick();
    ASSERT_TRUE(testPatience::pumpUntil([&] { return !value(); }));
    EXPECT_EQ(undoSteps(), 1u);
    BoolComponent editor(enabled);
    EXPECT_FALSE(editor.toggleButton().getToggleState()) << "shown as stored";
    editor.toggleButton().triggerClick();
    ASSERT_TRUE(testPatience::pumpUntil([&] { return value(); }));
    EXPECT_TRUE(row.toggleButton().getToggleState()) << "the other editor follows";
    EXPECT_EQ(undoSteps(), 2u);
}
} // namespace compactValueComponentTest

/*
 * Drives float and integer editors through their boxes and lock button, then compares the node's
 * value, the pin's flags and the number of undo steps. The float editor is built either on a pin,
 * where its flags outlive it, or on a bare range. Tests of merging advance a test clock instead of
 * waiting, and values written past the editor go through store, which records no undo step.
 */
#include "ui/inspector/ValueComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nodes/UndoActions.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/FloatComponent.h"
#include "ui/inspector/InspectorTestSupport.h"
#include "ui/inspector/IntComponent.h"

namespace valueComponentTest
{
using namespace inspectorTest;

// Gives each test a consumer node in the scene. Its amount pin owns the value node that most of
// the editors here edit, so amount() supplies the flags and amountValue() the stored vector.
class ValueComponentTest : public InspectorTest
{
protected:
    Node* consumer = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        consumer = add(scene(), IN_CONSUMER, "consumer");
    }

    NodePin& amount() const { return consumer->pin(P_AMOUNT); }
    Node* amountValue() const { return static_cast<Node*>(amount().ownedItem()); }

    static Zizuza::Vec3<float> valueOf(NodeItem* item) { return item->attributes().valueById(A_VALUE).getFloat3(); }

    // Writes as code outside the editor would: set, note the write, then evaluate, which lets an
    // open editor show the new value.
    static void store(NodeItem* item, Zizuza::Vec3<float> value)
    {
        AttributeValue& stored = item->attributes().valueById(A_VALUE);
        stored.setFloat3(value);
        item->attributes().noteWrite(stored);
        item->evaluate(true);
    }

    static void undoAll()
    {
        while (UndoManager::canUndo())
            UndoManager::undo();
    }
};

// Vectors are compared as text with six decimals, so a failure prints all three components
// together and smaller rounding differences do not count.
std::string text(const Zizuza::Vec3<float>& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

TEST_F(ValueComponentTest, TheEditorIsAsHighAsItsRows)
{
    for (const int count : {0, 1, 2, 3})
    {
        FloatRangeInfo range;
        range.setVec3(RANGE_LOGARITHMIC_ALLOWED | RANGE_ASPECT_LOCK, 0, 0, 0, -1, 1, -1, 1);
        // The count is overwritten after the range is filled, so the same flags apply to each case
        // and only the number of rows decides about the lock.
        range.count = uint8_t(count);
        FloatComponent editor(range, amountValue());
        EXPECT_EQ(editor.getPreferredHeight(), count == 0 ? 16 : 19 * count - 3) << count;
        EXPECT_EQ(editor.rowCount(), count);
        // One row: no label and no lock, whatever the range asks for.
        EXPECT_EQ(editor.lockButton() != nullptr, count >= 2) << count;
        if (count == 1)
        {
            EXPECT_EQ(editor.label(0), nullptr);
        }
    }
}

TEST_F(ValueComponentTest, ADragOfSeveralSecondsIsOneUndoStepAndTheNextEditANewOne)
{
    TestUndoClock clock;
    FloatComponent editor(&amount(), amountValue());
    editor.setWidth(300);
    const Zizuza::Vec3<float> before = valueOf(amountValue());
    NumericBox& box = *editor.box(0);
    const juce::Point<int> start(60, 8);
    box.mouseDown(mouseEventAt(box, start));
    for (int step = 1; step <= 5; ++step)
    {
        // Five advances make the drag last 5000 ms, with a full second between moves, far longer
        // than the window for typed edits.
        clock.advance(1000);
        box.mouseDrag(mouseEventAt(box, start + juce::Point<int>(12 * step, 0), juce::ModifierKeys::leftButtonModifier, start));
    }
    box.mouseUp(mouseEventAt(box, start + juce::Point<int>(60, 0), juce::ModifierKeys(), start));
    ASSERT_NE(valueOf(amountValue()).x, before.x);
    EXPECT_EQ(undoSteps(), 1u);

    // Half a second is inside the window for typed edits, so only the merge reset at the end of
    // the drag can make the next edit a second step.
    clock.advance(500);
    editor.box(1)->setValue(7.0, true);
    EXPECT_EQ(undoSteps(), 2u) << "the drag's end closed its step";
    undoAll();
    EXPECT_EQ(text(valueOf(amountValue())), text(before));
}

TEST_F(ValueComponentTest, TypedEditsMergeWithinASecond)
{
    struct Case
    {
        int gap;
        size_t steps;
    };
    // The window is 1000 ms: a gap of 500 leaves one step, a gap of 1500 two. The edits go to
    // different boxes, so merging works across the whole editor.
    for (const Case test : {Case{500, 1u}, Case{1500, 2u}})
    {
        UndoManager::reset();
        TestUndoClock clock;
        FloatComponent editor(&amount(), amountValue());
        const float first = valueOf(amountValue()).x;
        editor.box(0)->setValue(2.0, true);
        clock.advance(test.gap);
        editor.box(1)->setValue(3.0, true);
        EXPECT_EQ(undoSteps(), test.steps) << test.gap;
        // Undoing a merged step takes back both edits and x returns to its first value; with two
        // steps only the edit of the second box goes and x stays 2.
        UndoManager::undo();
        EXPECT_EQ(valueOf(amountValue()).x, test.steps == 1 ? first : 2.0f) << test.gap;
    }
}

TEST_F(ValueComponentTest, TheLockButtonRecordsNothingAndKeepsItsStateInThePin)
{
    FloatComponent editor(&amount(), amountValue());
    ASSERT_NE(editor.lockButton(), nullptr);
    EXPECT_EQ(amount().aspectRatioLock(), 2) << "never set";
    const Zizuza::Vec3<float> before = valueOf(amountValue());
    // The synchronous notification runs buttonClicked before the next line reads the pin.
    editor.lockButton()->setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(amount().aspectRatioLock(), 1);
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(text(valueOf(amountValue())), text(before));
    FloatComponent next(&amount(), amountValue());
    EXPECT_TRUE(next.lockButton()->getToggleState());
}

TEST_F(ValueComponentTest, TheLockScalesAllComponentsUnlessTheOldOneIsZeroOrNotANumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Zizuza::Vec3<float> stored;
        int row;
        double typed;
        Zizuza::Vec3<float> written;
        bool lockStaysOn;
    };
    // The factor is the typed value over the old one. Typing 1 over 2 halves {2, 4, 8} to {1, 2,
    // 4}; typing 3 over 2 gives 1.5 and turns {0, 2, 4} into {0, 3, 6}. An old value of zero or
    // NaN yields no usable factor, so only the typed component changes and the button goes off.
    const Case cases[] = {
        {{2, 4, 8}, 0, 1, {1, 2, 4}, true},
        {{0, 2, 4}, 1, 3, {0, 3, 6}, true},
        {{0, 2, 4}, 0, 5, {5, 2, 4}, false},
        {{nan, 2, 4}, 0, 5, {5, 2, 4}, false},
    };
    for (const Case& test : cases)
    {
        store(amountValue(), test.stored);
        // The lock is stored before the editor is built, because the button reads the pin during
        // construction.
        amount().setAspectRatioLock(true);
        FloatComponent editor(&amount(), amountValue());
        ASSERT_TRUE(editor.lockButton()->getToggleState());
        editor.box(test.row)->setValue(test.typed, true);
        EXPECT_EQ(text(valueOf(amountValue())), text(test.written))
            << test.stored.x << " " << test.stored.y << " " << test.stored.z << " row " << test.row;
        EXPECT_EQ(editor.lockButton()->getToggleState(), test.lockStaysOn) << test.stored.x;
        EXPECT_EQ(amount().aspectRatioLock(), 1) << "the pin keeps the lock";
    }
}

TEST_F(ValueComponentTest, IntegerBoxesAreTruncatedTowardZeroAndLimited)
{
    Node* counter = add(scene(), NT_INT, "counter");
    IntRangeInfo range;
    range.setScalar(0, -10, 10, 0, -10, 10);
    IntComponent editor(range, counter);
    struct Case
    {
        double typed;
        int written;
    };
    // -3.9 tells truncation from rounding down, which would give -4; 25 is cut to the maximum of
    // 10.
    for (const Case test : {Case{3.9, 3}, Case{-3.9, -3}, Case{25.0, 10}})
    {
        editor.box(0)->setValue(test.typed, true);
        EXPECT_EQ(counter->attributes().valueById(A_VALUE).getInt(), test.written) << test.typed;
    }
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so truncated
    // must settle these cases itself: zero for NaN, the nearest int32 limit otherwise.
    EXPECT_EQ(IntComponent::truncated(std::nan("")), 0);
    EXPECT_EQ(IntComponent::truncated(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(IntComponent::truncated(-1e12), std::numeric_limits<int32_t>::min());
}

TEST_F(ValueComponentTest, AValueWrittenElsewhereIsShownWithoutAWrite)
{
    FloatComponent editor(&amount(), amountValue());
    UndoManager::reset();
    // The third component lies above its box's maximum. Were the reload to notify, the limited 100
    // would overwrite the node's 200 and add an undo step.
    store(amountValue(), {4.0f, 5.0f, 200.0f});
    EXPECT_EQ(editor.box(0)->getValue(), 4.0);
    EXPECT_EQ(editor.box(2)->getValue(), 100.0) << "shown within the range, not written";
    EXPECT_EQ(valueOf(amountValue()).z, 200.0f);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(ValueComponentTest, TheLogarithmicModeLivesInThePinOrOnlyInTheBoxes)
{
    FloatComponent withPin(&amount(), amountValue());
    ASSERT_TRUE(withPin.hasLogarithmicToggle());
    withPin.toggleLogarithmic();
    EXPECT_TRUE(withPin.box(2)->isLogarithmic());
    EXPECT_TRUE(amount().isLogarithmic());
    EXPECT_TRUE(FloatComponent(&amount(), amountValue()).isLogarithmic()) << "read back from the pin";

    FloatRangeInfo range = amount().info().floatRange;
    FloatComponent alone(range, amountValue());
    // Without a pin the toggle reaches the boxes alone and is lost with the editor, so the
    // starting mode is kept here to compare with a fresh editor.
    const bool stored = alone.isLogarithmic();
    alone.toggleLogarithmic();
    EXPECT_NE(alone.box(0)->isLogarithmic(), stored);
    EXPECT_EQ(FloatComponent(range, amountValue()).isLogarithmic(), stored) << "rebuilt from the range";
}
} // namespace valueComponentTest

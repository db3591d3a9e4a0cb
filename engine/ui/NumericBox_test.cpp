#include "ui/NumericBox.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "ui/GuiTestSupport.h"
#include "ui/AppLookAndFeel.h"

namespace numericBoxTest
{
using appTest::StartedAppTest;

struct CountingListener : NumericBoxListener
{
    int changes = 0;
    int drags = 0;
    int dragEnds = 0;
    void numericBoxValueChanged(NumericBox*) override { ++changes; }
    void numericBoxDragged(NumericBox*) override { ++drags; }
    void numericBoxDragEnded(NumericBox*) override { ++dragEnds; }
};

TEST(NumericBoxDecimals, FollowTheSignificantDigitsOfTheStep)
{
    const std::pair<double, int> cases[] = {{1, 0},     {0.5, 1},   {0.25, 2},  {0.01, 2},  {0.001, 3},
                                            {0.123456789, 2}, {10, -1}, {12, 0}, {-0.25, 2}, {1e-7, 7}};
    for (const auto& [step, decimals] : cases)
        EXPECT_EQ(NumericBox::decimalsForStep(step), decimals) << step;
    EXPECT_LT(NumericBox::decimalsForStep(0.0), -1000) << "a zero step shows integers";
}

TEST(NumericBoxSnap, CountsMultiplesFromZeroAndLeavesExactHalves)
{
    const std::pair<double, double> cases[] = {{7, 10}, {13, 10}, {16, 20}, {5, 5}, {-7, -10}, {20, 20}, {0.3, 0}};
    for (const auto& [value, snapped] : cases)
        EXPECT_DOUBLE_EQ(NumericBox::snapToStep(value, 10.0), snapped) << value;
}

TEST(NumericBoxTypedText, ReadsCommasAsPointsAndRefusesWhatDoesNotEvaluate)
{
    const std::pair<const char*, double> accepted[] = {{"1,5", 1.5}, {"2*(3+4)", 14}, {" -3 ", -3}, {"1e3/4", 250}};
    for (const auto& [text, expected] : accepted)
    {
        double result = -99;
        EXPECT_TRUE(NumericBox::evaluateTypedText(text, result)) << text;
        EXPECT_DOUBLE_EQ(result, expected) << text;
    }
    // Neither a parse error nor an evaluation error may become 0.
    for (const char* refused : {"2*(", "abc", "1/0", "", "   ", "3+", "f(2)"})
    {
        double result = -99;
        EXPECT_FALSE(NumericBox::evaluateTypedText(refused, result)) << refused;
        EXPECT_EQ(result, -99) << refused;
    }
}

TEST(NumericBoxFormat, ShowsTheDecimalsThatFitOrAnEllipsis)
{
    const juce::Font font = AppLookAndFeel::get().getUiFont();
    EXPECT_EQ(NumericBox::formatValue(font, NumericBox::decimalsForStep(12), 100, 3.7), "4");
    EXPECT_EQ(NumericBox::formatValue(font, NumericBox::decimalsForStep(0.25), 100, 0.5), "0.50");
    EXPECT_EQ(NumericBox::formatValue(font, 2, 100, 1.125), "1.125") << "more decimals when they matter";
    EXPECT_EQ(NumericBox::formatValue(font, 0, 100, -2.5), "-2");
    const juce::String ellipsis = juce::String::charToString(juce::juce_wchar(0x2026));
    EXPECT_EQ(NumericBox::formatValue(font, 3, 5, 123456.0), ellipsis);
    EXPECT_EQ(NumericBox::formatValue(font, 0, 10, 123456789.0), ellipsis);
    EXPECT_EQ(NumericBox::formatValue(font, 0, 400, 1e12), "1000000000000") << "beyond 32 bits, still its digits";
}

class NumericBoxTest : public StartedAppTest
{
};

TEST_F(NumericBoxTest, SetValueIgnoresSinglePrecisionEqualsAndClampsOthers)
{
    NumericBox box(0.1);
    EXPECT_EQ(box.getText(), "0") << "a new box shows 0 whatever its step";
    box.setSize(100, 20);
    EXPECT_EQ(box.getText(), "0.0") << "the width decides the text";
    CountingListener listener;
    box.addListener(&listener);
    box.setRange(-1, 1, -0.5, 0.5);
    box.setValue(0.1, true);
    EXPECT_EQ(listener.changes, 1);
    box.setValue(0.1 + 1e-12, true);
    EXPECT_EQ(listener.changes, 1);
    EXPECT_DOUBLE_EQ(box.getValue(), 0.1);

    box.setValue(5, true);
    EXPECT_DOUBLE_EQ(box.getValue(), 1.0);
    const AppLookAndFeel& look = AppLookAndFeel::get();
    EXPECT_EQ(box.findColour(juce::Label::textColourId), look.contrastingTextColour(juce::Colours::red))
        << "outside the slider range";
    box.setValue(0.2, false);
    EXPECT_EQ(box.findColour(juce::Label::textColourId), look.textColour);
    EXPECT_EQ(listener.changes, 2);

    box.setRange(0.5, 0.9, 0.5, 0.9);
    EXPECT_DOUBLE_EQ(box.getValue(), 0.2) << "a new range does not re-clamp";
    box.setValue(0.2, false);
    EXPECT_DOUBLE_EQ(box.getValue(), 0.5) << "but the same value set again is clamped to it";
}

TEST_F(NumericBoxTest, FaultyRangesAndDuplicateListenersAreReportedAndKept)
{
    NumericBox box(1);
    CountingListener listener;
    box.addListener(&listener);
    box.addListener(&listener);
    EXPECT_EQ(appTest::countLinesContaining("Duplicate listener ("), 1);
    box.setValue(3, true);
    EXPECT_EQ(listener.changes, 1);
    box.setRange(5, 5, 0, 1);
    EXPECT_EQ(appTest::countLinesContaining("min(5.000000) >= max(5.000000)"), 1);
    EXPECT_EQ(box.getMinimum(), 5);
    EXPECT_EQ(box.getMaximum(), 5);
}

TEST_F(NumericBoxTest, LogarithmicOffsetIsRaisedAndAnOpenRangeSwitchesTheMappingOff)
{
    NumericBox box(0.5);
    box.setRange(0, 100, 2, 50);
    box.setLogarithmic(true);
    EXPECT_DOUBLE_EQ(box.getLogOffset(), 5.0);
    box.setLogOffset(1);
    EXPECT_DOUBLE_EQ(box.getLogOffset(), 5.0);
    box.setRange(0, 100, 20, 50);
    EXPECT_DOUBLE_EQ(box.getLogOffset(), 20.0);
    box.setRange(0, 100, -NumericBox::noBound, 50);
    EXPECT_FALSE(box.isLogarithmic());
}
// Driven through the display as a user would: pointer, wheel and keys from xdotool.
class NumericBoxOnScreenTest : public guiTest::GuiAppTest
{
};

TEST_F(NumericBoxOnScreenTest, TypedTextSetsTheValueOrShowsTheErrorColour)
{
    using namespace guiTest;
    NumericBox box(0.1);
    CountingListener listener;
    box.addListener(&listener);
    TestWindow window(box, 160, 24);
    const AppLookAndFeel& look = AppLookAndFeel::get();
    struct Case
    {
        const char* typed;
        double value;
        bool refused;
    };
    const Case cases[] = {{"1,5", 1.5, false}, {"2*(3+4)", 14, false}, {"2*(", 14, true}, {"abc", 14, true}};
    int accepted = 0;
    for (const Case& c : cases)
    {
        editLabel(box, {80, 12}, c.typed);
        EXPECT_DOUBLE_EQ(box.getValue(), c.value) << c.typed;
        accepted += c.refused ? 0 : 1;
        EXPECT_EQ(listener.changes, accepted) << c.typed;
        EXPECT_EQ(box.findColour(juce::Label::textColourId),
                  c.refused ? look.contrastingTextColour(juce::Colours::red) : look.textColour)
            << c.typed;
        if (c.refused)
        {
            EXPECT_EQ(box.getText(), c.typed) << "the typed text stays for correction";
        }
    }
}

TEST_F(NumericBoxOnScreenTest, ArrowZonesAndTheWheelStepTheValue)
{
    using namespace guiTest;
    NumericBox box(1);
    CountingListener listener;
    box.addListener(&listener);
    TestWindow window(box, 160, 24);
    const std::pair<std::string, double> steps[] = {
        {"right arrow", 1}, {"left arrow", 0}, {"wheel up", 1}, {"wheel down", 0}, {"shift wheel up", 10}};
    for (const auto& [action, expected] : steps)
    {
        if (action == "right arrow")
            clickAt(box, {155, 12});
        else if (action == "left arrow")
            clickAt(box, {4, 12});
        else
            clickAt(box, {80, 12}, action.find("up") != std::string::npos ? 4 : 5,
                    action.rfind("shift", 0) == 0 ? "shift" : "");
        EXPECT_DOUBLE_EQ(box.getValue(), expected) << action;
        EXPECT_FALSE(box.isBeingEdited()) << action;
    }
    EXPECT_EQ(listener.changes, 5);

    // A bounded slider range ignores an arrow step that would leave the limits.
    box.setRange(0, 10, 0, 10);
    clickAt(box, {155, 12});
    EXPECT_DOUBLE_EQ(box.getValue(), 10.0) << "11 lies beyond the maximum";
    box.setRange(0, 10, -NumericBox::noBound, NumericBox::noBound);
    clickAt(box, {155, 12});
    EXPECT_DOUBLE_EQ(box.getValue(), 10.0) << "an open range clamps instead";
    EXPECT_EQ(listener.changes, 6) << "a clamped step is still told";
}

TEST_F(NumericBoxOnScreenTest, AbsoluteDraggingSnapsToMultiplesOfTheStep)
{
    using namespace guiTest;
    NumericBox box(10);
    box.setRange(-1000, 1000, 5, 20);
    CountingListener listener;
    box.addListener(&listener);
    TestWindow window(box, 151, 24);
    moveTo(box, {75, 12});
    pressOrRelease(box, "mousedown 1");
    // x maps to 5 + x / 150 x 15: 20 gives 7, 80 gives 13, 110 gives 16.
    const std::pair<int, double> positions[] = {{20, 10}, {80, 10}, {110, 20}, {0, 5}};
    for (const auto& [x, expected] : positions)
    {
        moveTo(box, {x, 12});
        EXPECT_DOUBLE_EQ(box.getValue(), expected) << x;
        EXPECT_TRUE(box.isDragging());
    }
    pressOrRelease(box, "mouseup 1");
    EXPECT_FALSE(box.isDragging());
    EXPECT_GT(listener.drags, 3);
    EXPECT_EQ(listener.dragEnds, 1);

    // A drag that starts in an arrow zone changes nothing and tells of no drag, only of its end.
    const int drags = listener.drags;
    moveTo(box, {148, 12});
    pressOrRelease(box, "mousedown 1");
    moveTo(box, {40, 12});
    pressOrRelease(box, "mouseup 1");
    EXPECT_EQ(listener.drags, drags);
    EXPECT_EQ(listener.dragEnds, 2);
    EXPECT_DOUBLE_EQ(box.getValue(), 15.0) << "only the press on the right arrow stepped";
}
} // namespace numericBoxTest

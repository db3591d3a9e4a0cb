/*
 * Drives the calculator through its boxes and handlers, without a dialog, and compares what the
 * boxes then show. The size is typed in first, so the expected lengths follow from a known pixel
 * count. The ruler test calls the static rulerSteps with a fixed label width and needs no
 * component or font.
 */
#include "ui/preferences/ResolutionCalculatorComponent.h"

#include <gtest/gtest.h>

#include "ui/preferences/PreferencesTestSupport.h"

namespace resolutionCalculatorTest
{
class ResolutionCalculatorTest : public guiTest::GuiAppTest
{
protected:
    // The size is typed first: the test display is not the screen the figures are for.
    static void typeSize(ResolutionCalculatorComponent& calculator, const juce::String& text)
    {
        // Setting the text alone changes nothing in the calculator, so the Return handler is
        // called by hand.
        calculator.resolutionEditor().setText(text, false);
        calculator.textEditorReturnKeyPressed(calculator.resolutionEditor());
    }
};

TEST_F(ResolutionCalculatorTest, LengthsFollowTheDensityAndTheDensityTheLengths)
{
    ResolutionCalculatorComponent calculator(100);
    typeSize(calculator, "1920x1080");
    EXPECT_NEAR(calculator.diagonalBox().getValue(), 55.95, 0.005);
    EXPECT_NEAR(calculator.widthBox().getValue(), 48.77, 0.005);
    calculator.unitBox().setSelectedId(2, juce::sendNotificationSync);
    EXPECT_NEAR(calculator.diagonalBox().getValue(), 22.03, 0.005);
    EXPECT_NEAR(calculator.widthBox().getValue(), 19.2, 0.005);
    EXPECT_NEAR(calculator.getDpi(), 100, 1e-9) << "the unit changes the lengths only";

    calculator.unitBox().setSelectedId(1, juce::sendNotificationSync);
    // The diagonal follows in proportion: 50 * 2202.9 / 1920 = 57.37 cm.
    calculator.widthBox().setValue(50, true);
    EXPECT_NEAR(calculator.getDpi(), 97.536, 1e-6);
    EXPECT_NEAR(calculator.diagonalBox().getValue(), 57.37, 0.005);
}

TEST_F(ResolutionCalculatorTest, OnlyWholeSizesWithALowerCaseXAreTaken)
{
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    // 65536 has five digits and fails on its value, while the eleven-digit side already fails on
    // its length.
    const Case cases[] = {
        {"2560 x 1440", "2560x1440"},
        {"2560X1440", "1920x1080"},
        {"abc", "1920x1080"},
        {"0x1080", "1920x1080"},
        {"99999999999x1", "1920x1080"},
        {"65536x100", "1920x1080"},
        {"65535x1", "65535x1"},
    };
    for (const Case& c : cases)
    {
        ResolutionCalculatorComponent calculator(100);
        // Gives refused text a known size to fall back to.
        typeSize(calculator, "1920x1080");
        typeSize(calculator, c.typed);
        EXPECT_EQ(calculator.resolutionEditor().getText(), c.shown) << c.typed;
        EXPECT_TRUE(std::isfinite(calculator.getDpi())) << c.typed;
        // For 65535x1 the width is practically the diagonal, so 40 cm means about 4161 DPI.
        calculator.diagonalBox().setValue(40, true);
        EXPECT_TRUE(std::isfinite(calculator.getDpi()) && calculator.getDpi() >= 1) << c.typed;
    }
}

TEST_F(ResolutionCalculatorTest, RulerStepsFollowTheDensity)
{
    struct Case
    {
        double dpi;
        float major, minor;
        const char* unit;
        double labelStep;
        int decimals;
    };
    // At 300 DPI the step stops growing at 11.81 pixels; 25 exceeds twice that, so the major step
    // is five times it, 59.06 pixels or 5 mm.
    const Case cases[] = {
        {300, 59.06f, 11.81f, "mm", 5, 0},
        {100, 39.37f, 3.937f, "cm", 1, 0},
        {1, 39.37f, 3.937f, "m", 1, 0},
        {2000, 39.37f, 7.874f, "mm", 0.5, 1},
    };
    for (const Case& c : cases)
    {
        const ResolutionCalculatorComponent::RulerSteps steps = ResolutionCalculatorComponent::rulerSteps(c.dpi, 25);
        EXPECT_NEAR(steps.major, c.major, 0.01) << c.dpi;
        EXPECT_NEAR(steps.minor, c.minor, 0.01) << c.dpi;
        EXPECT_STREQ(steps.unit, c.unit) << c.dpi;
        EXPECT_NEAR(steps.labelStep, c.labelStep, 1e-9) << c.dpi;
        EXPECT_EQ(steps.labelDecimals, c.decimals) << c.dpi;
    }
}
} // namespace resolutionCalculatorTest

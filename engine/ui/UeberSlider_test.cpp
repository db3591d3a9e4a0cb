#include "ui/UeberSlider.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "ui/AppLookAndFeel.h"
#include "ui/GuiTestSupport.h"

namespace ueberSliderTest
{
using appTest::StartedAppTest;

struct CountingListener : UeberSliderListener
{
    int changes = 0;
    void ueberSliderValueChanged(UeberSlider*) override { ++changes; }
};

class UeberSliderTest : public StartedAppTest
{
};

TEST_F(UeberSliderTest, LogarithmicTravelPutsTheGeometricMeanInTheMiddle)
{
    LogLinSlider slider("s", true);
    slider.setRange(1, 1000, 0);
    EXPECT_NEAR(slider.fromLinear(500.5), 31.62, 0.01);
    EXPECT_NEAR(slider.fromLinear(1), 1.0, 1e-6);
    EXPECT_NEAR(slider.fromLinear(1000), 1000.0, 1e-3);
    for (double v : {2.0, 31.6, 400.0})
        EXPECT_NEAR(slider.fromLinear(slider.toLinear(v)), v, v * 1e-5) << v;
    EXPECT_EQ(slider.linearStretchWidth(300), 0);
}

TEST_F(UeberSliderTest, AThresholdGivesALinearStretchAtTheLowEnd)
{
    LogLinSlider slider("s", true);
    slider.setRange(0, 1000, 0);
    slider.setLinearThreshold(10);
    // The stretch runs linearly from 0 to 10 over the travel below ln(10).
    const double logLow = std::log(9.0), logTop = std::log(1000.0);
    const double thresholdTravel = (std::log(10.0) - logLow) / (logTop - logLow) * 1000.0;
    EXPECT_NEAR(slider.fromLinear(thresholdTravel * 0.5), 5.0, 0.01);
    EXPECT_NEAR(slider.fromLinear(thresholdTravel * 0.25), 2.5, 0.01);
    EXPECT_NEAR(slider.fromLinear(1000), 1000.0, 0.01);
    EXPECT_NEAR(slider.toLinear(5.0), thresholdTravel * 0.5, 0.01);
    const double decades = std::log10(1000.0 / 10.0);
    EXPECT_EQ(slider.linearStretchWidth(300),
              int(std::floor(300 * 0.045757490560675115 / (decades + 0.045757490560675115) + 0.5)));
    EXPECT_GT(slider.linearStretchWidth(300), 0);
}

TEST_F(UeberSliderTest, ATypedValueOutsideTheSliderRangeStaysInTheBox)
{
    UeberSlider slider(false);
    slider.setSize(300, 20);
    CountingListener listener;
    slider.addListener(&listener);
    slider.setRange(0, 10, -100, 100, 0.1);
    slider.getNumericBox().setValue(50, true);
    EXPECT_DOUBLE_EQ(slider.getValue(), 50);
    EXPECT_DOUBLE_EQ(slider.getNumericBox().getValue(), 50);
    EXPECT_DOUBLE_EQ(slider.getSlider().getValue(), 10) << "the thumb sticks to its end";
    EXPECT_EQ(slider.getNumericBox().getText(), "50.0");
    EXPECT_EQ(listener.changes, 1);
    slider.getNumericBox().setValue(500, true);
    EXPECT_DOUBLE_EQ(slider.getValue(), 100) << "the hard limits hold";
}

TEST_F(UeberSliderTest, RangeFaultsAreReportedInOrderAndStored)
{
    UeberSlider slider(false);
    slider.setRange(5, 1, 3, 2, 1);
    EXPECT_EQ(appTest::countLinesContaining("sliderMinValue(5.000000) >= sliderMaxValue(1.000000)"), 1);
    EXPECT_EQ(appTest::countLinesContaining("minValue(3.000000) >= maxValue(2.000000)"), 1);
    EXPECT_EQ(appTest::countLinesContaining("maxValue(2.000000) < sliderMaxValue(1.000000)"), 0);
    slider.setRange(-1, 20, 0, 10, 1);
    EXPECT_EQ(appTest::countLinesContaining("minValue(0.000000) > sliderMinValue(-1.000000)"), 1);
    EXPECT_EQ(appTest::countLinesContaining("maxValue(10.000000) < sliderMaxValue(20.000000)"), 1);
    CountingListener listener;
    slider.addListener(&listener);
    slider.addListener(&listener);
    EXPECT_EQ(appTest::countLinesContaining("Duplicate listener ("), 1);
    slider.setValue(15, false);
    EXPECT_DOUBLE_EQ(slider.getValue(), 10);
    EXPECT_EQ(listener.changes, 0) << "no notification asked for";
}

TEST_F(UeberSliderTest, BoxColourTellsWhetherTheValueLeftTheSlider)
{
    UeberSlider slider(false);
    slider.setRange(0, 1, -5, 5, 0.01);
    slider.setValue(3, false);
    EXPECT_EQ(slider.getNumericBox().findColour(juce::Label::textColourId).getARGB(),
              AppLookAndFeel::get().contrastingTextColour(juce::Colours::red).getARGB());
    slider.setValue(0.5, false);
    EXPECT_EQ(slider.getNumericBox().findColour(juce::Label::textColourId), AppLookAndFeel::get().textColour);
}
class UeberSliderOnScreenTest : public guiTest::GuiAppTest
{
};

TEST_F(UeberSliderOnScreenTest, AClickInTheMiddleOfALogarithmicSliderGivesTheGeometricMean)
{
    using namespace guiTest;
    UeberSlider slider(true);
    slider.setRange(1, 1000, 0.1);
    CountingListener listener;
    slider.addListener(&listener);
    TestWindow window(slider, 380, 20);
    LogLinSlider& inner = slider.getSlider();
    ASSERT_EQ(inner.getWidth(), 300);
    // The track runs between the thumb radii: 7 to 293, its middle at 150.
    clickAt(inner, {150, 10});
    EXPECT_NEAR(slider.getValue(), 31.6, 0.05);
    EXPECT_EQ(slider.getNumericBox().getText(), "31.6");
    EXPECT_GE(listener.changes, 1);
}

TEST_F(UeberSliderOnScreenTest, AValueTypedOutsideTheSliderRangeStaysInTheBox)
{
    using namespace guiTest;
    UeberSlider slider(false);
    slider.setRange(0, 10, -100, 100, 0.1);
    TestWindow window(slider, 380, 20);
    editLabel(slider.getNumericBox(), {40, 10}, "50");
    EXPECT_DOUBLE_EQ(slider.getValue(), 50);
    EXPECT_EQ(slider.getNumericBox().getText(), "50.0");
    EXPECT_DOUBLE_EQ(slider.getSlider().getValue(), 10);
}
} // namespace ueberSliderTest

/*
 * Checks the colour editor, and the float texture editor with it, on nodes of the fixture's scene.
 * The tests write the attribute or drive the child controls directly, then compare the places that
 * have to agree: the stored value, the swatch and the boxes. Undo merging is tested by counting
 * steps while a test clock is moved by hand, so the results do not depend on how fast the test
 * runs.
 */
#include "ui/inspector/RgbTextureComponent.h"

#include <gtest/gtest.h>

#include "ui/inspector/FloatTextureComponent.h"
#include "ui/inspector/InspectorTestSupport.h"

namespace rgbTextureComponentTest
{
using namespace inspectorTest;

class RgbTextureComponentTest : public InspectorTest
{
protected:
    Node* rgb = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        rgb = add(scene(), NT_TEX_RGB, "rgb");
    }

    Zizuza::Vec3<float> stored() const { return rgb->attributes().valueById(A_VALUE).getFloat3(); }

    static std::array<float, 3> swatchColour(RgbTextureComponent& editor)
    {
        float r = 0, g = 0, b = 0, a = 0;
        editor.colourSwatch().getColour(r, g, b, a);
        return {r, g, b};
    }

    // The tests do not open the picker, so the swatch is registered as its listener by hand to
    // receive the change.
    static void movePicker(RgbTextureComponent& editor, float red)
    {
        ColorSwatch& swatch = editor.colourSwatch();
        swatch.getPicker().addChangeListener(&swatch);
        swatch.getPicker().setLinearRgb(red, 0.5f, 0.5f);
    }
};

// Takes the mouse-downs its children hand up, as an entry takes its editor's.
struct RowStandIn : juce::Component
{
    int presses = 0;
    void mouseDown(const juce::MouseEvent&) override { ++presses; }
};

TEST_F(RgbTextureComponentTest, TheSwatchShowsTheStoredColourAndTheBoxesTheirRange)
{
    // A colour out of range, as a scene file leaves it before the node is evaluated.
    AttributeValue& value = rgb->attributes().valueById(A_VALUE);
    value.setFloat3({2.0f, 0.5f, 0.0f});
    RgbTextureComponent editor(rgb);
    EXPECT_EQ(editor.getPreferredHeight(), 54);
    EXPECT_EQ(editor.channelBox(0).getValue(), 1.0);
    EXPECT_EQ(swatchColour(editor)[0], 2.0f) << "unclamped";
    // Storing reads all three boxes back, so red, stored as 2 but shown as 1, becomes 1 although
    // only blue was edited.
    editor.channelBox(2).setValue(0.25, true);
    EXPECT_EQ(stored().x, 1.0f) << "an edit of any box stores all three";
    EXPECT_EQ(stored().y, 0.5f);
    EXPECT_EQ(stored().z, 0.25f);
}

TEST_F(RgbTextureComponentTest, ABoxDragIsOneStepAndThePickerNeverMergesWithTheBoxes)
{
    TestUndoClock clock;
    RgbTextureComponent editor(rgb);
    editor.setSize(300, 54);
    NumericBox& green = editor.channelBox(1);
    const juce::Point<int> start(120, 8);
    green.mouseDown(mouseEventAt(green, start));
    for (int step = 1; step <= 5; ++step)
    {
        // The moves lie a full second apart and still have to end up in one step, since the box
        // reports a drag throughout.
        clock.advance(1000);
        green.mouseDrag(mouseEventAt(green, start + juce::Point<int>(6 * step, 0), juce::ModifierKeys::leftButtonModifier, start));
        EXPECT_EQ(swatchColour(editor)[1], float(green.getValue())) << "the swatch follows";
    }
    green.mouseUp(mouseEventAt(green, start + juce::Point<int>(30, 0), juce::ModifierKeys(), start));
    EXPECT_EQ(undoSteps(), 1u);

    // Two picker changes half a second apart: one step; a box edit half a second later: another.
    clock.advance(2000);
    movePicker(editor, 0.3f);
    clock.advance(500);
    movePicker(editor, 0.4f);
    EXPECT_EQ(undoSteps(), 2u);
    // The box holds a double, and 0.4f widened to double lies about 6e-9 above 0.4, so an exact
    // comparison would fail.
    EXPECT_NEAR(editor.channelBox(0).getValue(), 0.4, 1e-6);
    // 500 is within the picker's merge window of 1000, so time alone would join the two edits; the
    // different merge source, the editor instead of the swatch, keeps them apart.
    clock.advance(500);
    editor.channelBox(2).setValue(0.9, true);
    EXPECT_EQ(undoSteps(), 3u);
}

TEST_F(RgbTextureComponentTest, APopupClickOnTheSwatchGoesToTheRowAndOpensNoPicker)
{
    // Declared before the editor, so the parent outlives its child.
    RowStandIn row;
    RgbTextureComponent editor(rgb);
    row.addAndMakeVisible(editor);
    ColorSwatch& swatch = editor.colourSwatch();
    swatch.mouseDown(mouseEventAt(swatch, {10, 10}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(row.presses, 1);
    EXPECT_EQ(swatch.getPicker().getParentComponent(), nullptr);
}

TEST_F(RgbTextureComponentTest, AFloatTextureTakesThePinsRangeOrZeroAndUp)
{
    Node* kinds = valueKindsNode();
    Node* opacity = valueOf(*kinds, P_OPACITY);
    const auto value = [opacity] { return opacity->attributes().valueById(A_VALUE).getFloat(); };

    FloatTextureComponent alone(opacity);
    EXPECT_EQ(alone.valueBox().getMaximum(), NumericBox::noBound);
    EXPECT_EQ(alone.valueBox().getSliderMaximum(), 1.0);
    // The slider ends at 1, but the value has no upper bound, so 5 is stored as it is.
    alone.valueBox().setValue(5.0, true);
    EXPECT_EQ(value(), 5.0f);

    // The pin's range limits what this editor shows; the node keeps its 5 until the box is edited.
    FloatTextureComponent underPin(&kinds->pin(P_OPACITY), opacity);
    EXPECT_EQ(underPin.valueBox().getMaximum(), 1.0);
    EXPECT_EQ(underPin.valueBox().getValue(), 1.0) << "the stored 5 shown within the pin's range";
    underPin.valueBox().setValue(0.25, true);
    EXPECT_EQ(value(), 0.25f);
    EXPECT_EQ(alone.valueBox().getValue(), 0.25) << "every editor of the node reloads";
}
} // namespace rgbTextureComponentTest

#pragma once
// The engine's colour picker: a two-dimensional colour field (hue/saturation wheel or box, or
// saturation/value box), a side bar for the remaining component, hue/saturation/value and
// red/green/blue slider rows, a preview of the current and the starting colour, and a text field
// for hexadecimal or decimal input. Callers exchange linear RGB; inside, the picker works in the
// picker space of the application preferences (linear or gamma-encoded). Every change of its
// colour is broadcast synchronously.

#include <array>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/UeberSlider.h"

class ColorPicker2Component : public juce::Component,
                              public UeberSliderListener,
                              public juce::Label::Listener,
                              public juce::ComboBox::Listener,
                              public juce::ChangeBroadcaster
{
public:
    // The colour field's layouts: the colour model box's item ids and the stored preference's
    // values ("Color picker box display mode"). A stored value outside them draws the
    // saturation/value field with a value bar.
    enum class FieldMode : int
    {
        hueSaturationWheel = 1,
        hueSaturationBox = 2,
        saturationValueBox = 3
    };
    // What the press being dragged took hold of.
    enum class DragMode
    {
        none,
        field,
        sideBar
    };

    static constexpr int fieldX = 6, fieldY = 24, fieldSize = 192;
    static constexpr int sideBarX = 206, sideBarWidth = 35;

    ColorPicker2Component();
    ~ColorPicker2Component() override;

    void setLinearRgb(float red, float green, float blue);
    void getLinearRgb(float& red, float& green, float& blue) const;

    // The picker colour (picker-space values) and its hue, saturation and value.
    void setRgb(float red, float green, float blue);
    void setHsv(float hue, float saturation, float value);
    std::array<float, 3> getPickerRgb() const { return {colour[0], colour[1], colour[2]}; }
    std::array<float, 3> getHsv() const { return {hue, saturation, value}; }
    juce::Colour getStartingColour() const { return startingColour; }
    juce::Colour displayColourOf(float red, float green, float blue) const;
    FieldMode getFieldMode() const { return fieldMode; }
    DragMode getDragMode() const { return dragMode; }
    juce::Label& getHexInput() { return *hexInput; }
    // The sliders in the order red, green, blue, hue, saturation, value.
    UeberSlider& getSlider(int index) { return *sliders[size_t(index)]; }
    juce::ComboBox& getColourModelBox() { return *modelBox; }

    // The bytes a hex or decimal text names; false when the text is refused.
    static bool parseColourText(const juce::String& text, int& red, int& green, int& blue);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void ueberSliderValueChanged(UeberSlider* slider) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void labelTextChanged(juce::Label* label) override;

private:
    enum SliderIndex { redSlider, greenSlider, blueSlider, hueSlider, saturationSlider, valueSlider };

    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    juce::Colour startingColour{0x00000000};
    DragMode dragMode = DragMode::none;
    std::array<std::unique_ptr<juce::Label>, 6> rowLabels;
    std::array<std::unique_ptr<UeberSlider>, 6> sliders;
    std::unique_ptr<juce::ComboBox> modelBox;
    std::unique_ptr<juce::Label> hexCaption;
    std::unique_ptr<juce::Label> hexInput;
    float displayGamma = 1.0f;
    float linearGamma = 1.0f;
    FieldMode fieldMode = FieldMode::hueSaturationBox;

    void addSlider(SliderIndex index, std::unique_ptr<UeberSlider> slider);
    void setSliderValues();
    void updateSliderGradients();
    void updateHexText();
    void colourChanged();
    void dragTo(juce::Point<int> position);
    juce::Image renderField() const;
};

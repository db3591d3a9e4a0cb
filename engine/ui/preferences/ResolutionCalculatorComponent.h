#pragma once
// Finds the pixel density of the screen: from its size in pixels and its diagonal or width in
// centimetres or inches it computes the DPI, and from an edited DPI the two lengths; a metric
// ruler drawn at the current DPI can be held against a real one.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/NumericBox.h"

class ResolutionCalculatorComponent : public juce::Component,
                                      public juce::TextEditor::Listener,
                                      public juce::ComboBox::Listener,
                                      public NumericBoxListener,
                                      public juce::Button::Listener
{
public:
    // The largest screen side taken from the size text.
    static constexpr int largestSide = 65535;

    explicit ResolutionCalculatorComponent(double initialDpi);
    ~ResolutionCalculatorComponent() override;

    double getDpi() const { return dpiBox.getValue(); }

    // The ruler's steps at a DPI for labels of the given width: the major and minor spacing in
    // pixels, the unit's name and the labels' step and decimals.
    struct RulerSteps
    {
        float major = 0, minor = 0;
        const char* unit = "";
        double labelStep = 0;
        int labelDecimals = 0;
    };
    static RulerSteps rulerSteps(double dpi, float labelWidth);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void numericBoxValueChanged(NumericBox* box) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

    juce::TextEditor& resolutionEditor() { return resolution; }
    juce::ComboBox& unitBox() { return unit; }
    NumericBox& diagonalBox() { return diagonal; }
    NumericBox& widthBox() { return width; }
    NumericBox& densityBox() { return dpiBox; }

private:
    int screenWidth = 0;
    int screenHeight = 0;
    double diagonalPixels = 0;
    juce::ComboBox unit{"unit of length"};
    juce::Label resolutionLabel{"new label", "screen resolution:"};
    juce::Label diagonalLabel{"new label", "screen diagonal:"};
    juce::Label widthLabel{"new label", "or screen width:"};
    juce::Label dpiLabel{"new label", "DPI:"};
    juce::TextEditor resolution{"screen resolution"};
    NumericBox dpiBox{0.001};
    juce::TextButton closeButton{"ok button"};
    NumericBox diagonal{0.001};
    NumericBox width{0.001};

    double unitFactor() const;
    void setScreenSize(int newWidth, int newHeight);
    void updateFromResolution();
};

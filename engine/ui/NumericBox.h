#pragma once
// The engine's one-line numeric field: a label that shows a number and changes it by horizontal
// dragging, by its two arrow zones, by the mouse wheel or by a typed arithmetic expression.
// Every change reaches the registered listeners.

#include <set>

#include <juce_gui_basics/juce_gui_basics.h>

class NumericBox;

// No virtual destructor: listeners are never deleted through this interface, and they must
// outlive the boxes they listen to (in practice they own the box as a child).
class NumericBoxListener
{
public:
    virtual void numericBoxValueChanged(NumericBox* box) = 0;
    virtual void numericBoxDragged(NumericBox*) {}
    virtual void numericBoxDragEnded(NumericBox*) {}

protected:
    ~NumericBoxListener() = default;
};

class NumericBox : public juce::Label, public juce::Label::Listener
{
public:
    // ±the largest single-precision value stands for no bound.
    static constexpr double noBound = 3.4028234663852886e38;

    explicit NumericBox(double step);
    ~NumericBox() override;

    void setStep(double step);
    double getStep() const { return step; }
    int getDecimals() const { return decimals; }
    double getValue() const { return value; }
    void setValue(double newValue, bool notify);
    void setRange(double minimum, double maximum, double sliderMinimum, double sliderMaximum);
    double getMinimum() const { return minimum; }
    double getMaximum() const { return maximum; }
    double getSliderMinimum() const { return sliderMinimum; }
    double getSliderMaximum() const { return sliderMaximum; }
    void setLogarithmic(bool on);
    bool isLogarithmic() const { return logarithmic; }
    void setLogOffset(double offset);
    double getLogOffset() const { return logOffset; }
    void setDraggable(bool draggable, bool showArrows);
    void setTextColour(juce::Colour colour);
    bool isDragging() const { return dragSpeed != 0.0; }
    void addListener(NumericBoxListener* listener);

    // Minimum number of decimals a step asks for (a negative count shows integers).
    static int decimalsForStep(double step);
    // The text shown for value in availableWidth pixels of font; "…" when it does not fit.
    static juce::String formatValue(const juce::Font& font, int decimals, int availableWidth, double value);
    // Snaps to the nearest multiple of step counted from 0; exact halves stay.
    static double snapToStep(double value, double step);
    // The value of the typed text, commas read as decimal points; false when the text does not
    // parse or does not evaluate to a finite number.
    static bool evaluateTypedText(const juce::String& text, double& result);

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void focusGained(FocusChangeType cause) override;
    void resized() override;
    void labelTextChanged(juce::Label* label) override;

private:
    static constexpr int arrowZone = 16;

    bool overRightArrow = false;
    bool overLeftArrow = false;
    double value = 0.0;
    double step;
    int decimals;
    double minimum = -noBound, maximum = noBound;
    double sliderMinimum = -noBound, sliderMaximum = noBound;
    std::set<NumericBoxListener*> listeners;
    double dragSpeed = 0.0;
    int dragDistance = 0;
    int dragDistanceBase = 0;
    double dragBaseValue = 0.0;
    juce::Point<int> pressPosition;
    double logOffset = 0.0;
    bool logarithmic = false;
    bool draggable = true;
    bool arrows = true;

    bool sliderRangeBounded() const { return sliderMinimum != -noBound && sliderMaximum != noBound; }
    bool inArrowZone(int x) const { return arrows && (x > getWidth() - arrowZone || x < arrowZone); }
    double raisedLogOffset(double offset) const;
    double logFloor() const;
    double absoluteDragValue(int x) const;
    void refreshText();
    void updateOverFlags(juce::Point<int> position, bool always);
    void notifyListeners(void (NumericBoxListener::*call)(NumericBox*));
    static double speedFactor(const juce::ModifierKeys& modifiers);
};

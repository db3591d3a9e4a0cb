#pragma once
// A slider with a numeric box on its left: both show one value, either can change it, and the
// registered listeners hear about every change.

#include <memory>
#include <set>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/LogLinSlider.h"
#include "ui/NumericBox.h"

class UeberSlider;

// No virtual destructor: listeners are never deleted through it and outlive their sliders.
class UeberSliderListener
{
public:
    virtual void ueberSliderValueChanged(UeberSlider* slider) = 0;
    virtual void ueberSliderDragEnded(UeberSlider*) {}

protected:
    ~UeberSliderListener() = default;
};

class UeberSlider : public juce::Component,
                    public juce::SettableTooltipClient,
                    public juce::Slider::Listener,
                    public NumericBoxListener
{
public:
    explicit UeberSlider(bool logarithmic);
    UeberSlider(juce::Colour from, juce::Colour to, bool logarithmic);
    explicit UeberSlider(const juce::ColourGradient& gradient);
    ~UeberSlider() override;

    double getValue() const { return value; }
    void setValue(double newValue, bool notify);
    void setRange(double sliderMinimum, double sliderMaximum, double minimum, double maximum, double step);
    void setRange(double minimum, double maximum, double step);
    bool isLogarithmic() const { return slider->isLogarithmic(); }
    void setLogarithmic(bool on) { slider->setLogarithmic(on); }
    void setLinearThreshold(double threshold) { slider->setLinearThreshold(threshold); }
    void setGradient(const juce::ColourGradient& gradient) { slider->setGradient(gradient); }
    void setNumericBoxSize(int width, int height);
    void addListener(UeberSliderListener* listener);

    LogLinSlider& getSlider() { return *slider; }
    NumericBox& getNumericBox() { return *box; }

    void resized() override;
    void sliderValueChanged(juce::Slider* changed) override;
    void sliderDragEnded(juce::Slider* changed) override;
    void numericBoxValueChanged(NumericBox* changed) override;

private:
    std::unique_ptr<LogLinSlider> slider;
    std::unique_ptr<NumericBox> box;
    std::set<UeberSliderListener*> listeners;
    double value = 0.0;
    double minimum = -10.0, maximum = 10.0;

    explicit UeberSlider(std::unique_ptr<LogLinSlider> innerSlider);
    void showValueInBox();
    void notifyValueChanged();
};

#include "ui/UeberSlider.h"

#include <algorithm>

#include "base/Log.h"

UeberSlider::UeberSlider(bool logarithmic) : UeberSlider(std::make_unique<LogLinSlider>("slider", logarithmic)) {}

UeberSlider::UeberSlider(juce::Colour from, juce::Colour to, bool logarithmic)
    : UeberSlider(std::make_unique<LogLinSlider>("slider", from, to, logarithmic))
{
}

UeberSlider::UeberSlider(const juce::ColourGradient& gradient)
    : UeberSlider(std::make_unique<LogLinSlider>("slider", gradient, false))
{
}

UeberSlider::UeberSlider(std::unique_ptr<LogLinSlider> innerSlider)
    : slider(std::move(innerSlider)), box(std::make_unique<NumericBox>(0.001))
{
    slider->setRange(-10.0, 10.0, 0.0);
    slider->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    box->setDraggable(false, false);
    box->setSize(80, 20);
    box->addListener(this);
    slider->addListener(this);
    showValueInBox();
    addAndMakeVisible(*slider);
    addAndMakeVisible(*box);
}

UeberSlider::~UeberSlider()
{
    slider->removeListener(this);
    box.reset();
    slider.reset();
    listeners.clear();
}

void UeberSlider::showValueInBox()
{
    const bool outside = value < slider->getMinimum() || value > slider->getMaximum();
    box->setTextColour(outside ? juce::Colours::orange : juce::Colours::white);
    box->setValue(value, false);
}

void UeberSlider::notifyValueChanged()
{
    for (UeberSliderListener* listener : listeners)
        listener->ueberSliderValueChanged(this);
}

void UeberSlider::setValue(double newValue, bool notify)
{
    value = juce::jlimit(minimum, maximum, newValue);
    slider->setValue(value, notify ? juce::sendNotification : juce::dontSendNotification);
    showValueInBox();
}

void UeberSlider::setRange(double sliderMinimum, double sliderMaximum, double newMinimum, double newMaximum,
                           double step)
{
    if (!(sliderMinimum < sliderMaximum))
        reportError("sliderMinValue(%f) >= sliderMaxValue(%f)", sliderMinimum, sliderMaximum);
    if (!(newMaximum > newMinimum))
        reportError("minValue(%f) >= maxValue(%f)", newMinimum, newMaximum);
    if (!(sliderMinimum >= newMinimum))
        reportError("minValue(%f) > sliderMinValue(%f)", newMinimum, sliderMinimum);
    if (!(sliderMaximum <= newMaximum))
        reportError("maxValue(%f) < sliderMaxValue(%f)", newMaximum, sliderMaximum);
    minimum = newMinimum;
    maximum = newMaximum;
    // The toolkit's slider refuses an empty range outright; the message above tells of it.
    if (sliderMinimum < sliderMaximum)
        slider->setRange(sliderMinimum, sliderMaximum, step);
    slider->repaint();
    box->setStep(step);
    box->setRange(newMinimum, newMaximum, sliderMinimum, sliderMaximum);
    box->setDraggable(false, true);
}

void UeberSlider::setRange(double newMinimum, double newMaximum, double step)
{
    setRange(newMinimum, newMaximum, newMinimum, newMaximum, step);
}

void UeberSlider::setNumericBoxSize(int width, int height)
{
    box->setSize(width, height);
    resized();
}

void UeberSlider::addListener(UeberSliderListener* listener)
{
    if (!listeners.insert(listener).second)
        reportError("Duplicate listener (%p)", static_cast<void*>(listener));
}

void UeberSlider::resized()
{
    const int boxWidth = box->getWidth();
    box->setBounds(0, 0, boxWidth, getHeight());
    slider->setBounds(boxWidth, 0, getWidth() - boxWidth, getHeight());
}

void UeberSlider::sliderValueChanged(juce::Slider*)
{
    value = slider->getValue();
    showValueInBox();
    notifyValueChanged();
}

void UeberSlider::sliderDragEnded(juce::Slider*)
{
    for (UeberSliderListener* listener : listeners)
        listener->ueberSliderDragEnded(this);
}

void UeberSlider::numericBoxValueChanged(NumericBox*)
{
    value = juce::jlimit(minimum, maximum, box->getValue());
    showValueInBox();
    slider->setValue(value, juce::dontSendNotification);
    notifyValueChanged();
}

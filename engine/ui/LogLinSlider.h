#pragma once
// A slider that draws itself (a grey value scale, a plain or gradient-filled bar and a triangular
// marker) and can map its travel logarithmically, with an optional linear stretch below a
// threshold at the low end.

#include <juce_gui_basics/juce_gui_basics.h>

class LogLinSlider : public juce::Slider
{
public:
    LogLinSlider(const juce::String& name, bool logarithmic);
    LogLinSlider(const juce::String& name, juce::Colour from, juce::Colour to, bool logarithmic);
    LogLinSlider(const juce::String& name, const juce::ColourGradient& gradient, bool logarithmic);

    void setGradientColours(juce::Colour from, juce::Colour to);
    void setGradient(const juce::ColourGradient& newGradient);
    const juce::ColourGradient& getGradient() const { return gradient; }
    void setShowGradient(bool show) { gradientShown = show; }
    bool isGradientShown() const { return gradientShown; }
    bool isLogarithmic() const { return logarithmic; }
    void setLogarithmic(bool on) { logarithmic = on; }
    void setLinearThreshold(double threshold) { linearThreshold = threshold; }
    double getLinearThreshold() const { return linearThreshold; }

    // The value of a linear slider position (what the toolkit computes from the mouse), and back.
    double fromLinear(double linearValue) const;
    double toLinear(double mappedValue) const;
    // Pixels of the linear stretch at the scale's start within a bar of the given width.
    int linearStretchWidth(int barWidth) const;

    void paint(juce::Graphics& g) override;
    double snapValue(double attemptedValue, DragMode dragMode) override;

private:
    bool gradientShown;
    bool logarithmic;
    double linearThreshold = 0.0;
    juce::ColourGradient gradient;

    double lowEnd() const;
    juce::ColourGradient barGradient(float x0, float width) const;
    juce::Image scaleImage(int barWidth, int stretch) const;
};

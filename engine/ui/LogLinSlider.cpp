#include "ui/LogLinSlider.h"

#include <algorithm>
#include <cmath>

#include "ui/AppLookAndFeel.h"
#include "ui/ScaleImageCache.h"

namespace {

const juce::Colour scaleGrey(0xffa0a0a0);
// log10 of 1/0.9: the scale's linear stretch ends where the logarithmic part starts, at 0.9 of
// the threshold.
constexpr double stretchDecades = 0.045757490560675115;

juce::ColourGradient blackToWhite()
{
    return juce::ColourGradient(juce::Colour(0xff000000), 0.0f, 0.0f, juce::Colour(0xffffffff), 1.0f, 0.0f, false);
}

} // namespace

LogLinSlider::LogLinSlider(const juce::String& name, bool isLogarithmic)
    : juce::Slider(name), gradientShown(false), logarithmic(isLogarithmic), gradient(blackToWhite())
{
}

LogLinSlider::LogLinSlider(const juce::String& name, juce::Colour from, juce::Colour to, bool isLogarithmic)
    : juce::Slider(name), gradientShown(true), logarithmic(isLogarithmic),
      gradient(from, 0.0f, 0.0f, to, 1.0f, 0.0f, false)
{
}

LogLinSlider::LogLinSlider(const juce::String& name, const juce::ColourGradient& colours, bool isLogarithmic)
    : juce::Slider(name), gradientShown(true), logarithmic(isLogarithmic), gradient(colours)
{
}

void LogLinSlider::setGradientColours(juce::Colour from, juce::Colour to)
{
    gradient.clearColours();
    gradient.addColour(0.0, from);
    gradient.addColour(1.0, to);
    gradientShown = true;
}

void LogLinSlider::setGradient(const juce::ColourGradient& newGradient)
{
    gradient = newGradient;
    gradientShown = true;
}

double LogLinSlider::lowEnd() const
{
    return linearThreshold > getMinimum() ? double(0.9f * float(linearThreshold)) : getMinimum();
}

double LogLinSlider::fromLinear(double x) const
{
    const double minimum = getMinimum(), maximum = getMaximum();
    const double logLow = std::log(lowEnd());
    const double p = float((x - minimum) / (maximum - minimum));
    const double l = p * std::log(maximum) + (1.0 - p) * logLow;
    const bool stretched = linearThreshold > minimum;
    const double logThreshold = stretched ? std::log(linearThreshold) : logLow;
    if (l >= logThreshold)
        return std::exp(l);
    const double r = float((l - logLow) / (logThreshold - logLow));
    return r * linearThreshold + (1.0 - r) * minimum;
}

double LogLinSlider::toLinear(double v) const
{
    const double minimum = getMinimum(), maximum = getMaximum();
    const double lo = std::log(lowEnd()), hi = std::log(maximum);
    double e;
    if (v < linearThreshold)
        e = (std::log(linearThreshold) - lo) / (hi - lo) * (v - minimum) / (linearThreshold - minimum);
    else
        e = (std::log(v) - lo) / (hi - lo);
    const double rounded = float(e);
    return rounded * maximum + (1.0 - rounded) * minimum;
}

double LogLinSlider::snapValue(double attemptedValue, DragMode dragMode)
{
    return logarithmic && dragMode != notDragging ? fromLinear(attemptedValue) : attemptedValue;
}

int LogLinSlider::linearStretchWidth(int barWidth) const
{
    if (!logarithmic || linearThreshold == getMinimum())
        return 0;
    const double decades = std::log10(getMaximum() / linearThreshold);
    return int(std::floor(double(barWidth) * stretchDecades / (decades + stretchDecades) + 0.5));
}

juce::Image LogLinSlider::scaleImage(int barWidth, int stretch) const
{
    ScaleImageCache* cache = ScaleImageCache::current();
    if (cache == nullptr)
        return {};
    const bool integer = getInterval() == 1.0;
    if (!logarithmic)
        return cache->getLinearScale(scaleGrey, barWidth, integer, float(getMinimum()), float(getMaximum()));
    const double start = linearThreshold == getMinimum() ? getMinimum() : std::max(linearThreshold, getMinimum());
    return cache->getLogScale(scaleGrey, barWidth - stretch, integer, float(start), float(getMaximum()));
}

juce::ColourGradient LogLinSlider::barGradient(float x0, float width) const
{
    juce::ColourGradient laid = gradient;
    laid.point1 = {x0, 0.0f};
    laid.point2 = {x0 + width, 0.0f};
    laid.isRadial = false;
    const double lowest = 0.9 * linearThreshold;
    // The remapping spreads the colours over the decades below 1; it needs a threshold whose
    // low end lies in (0, 1), otherwise the plain gradient is drawn.
    if (!logarithmic || !(lowest > 0.0 && lowest < 1.0) || gradient.getNumColours() == 0)
        return laid;
    const double logLowest = std::log10(lowest);
    laid.clearColours();
    laid.addColour(0.0, gradient.getColour(0));
    for (int i = 1; i <= 30; ++i)
    {
        const double at = double(i) / 31.0;
        laid.addColour(juce::jlimit(0.0, 1.0, (std::log10(at) - logLowest) / -logLowest),
                       gradient.getColourAtPosition(at));
    }
    laid.addColour(1.0, gradient.getColour(gradient.getNumColours() - 1));
    return laid;
}

void LogLinSlider::paint(juce::Graphics& g)
{
    const juce::Rectangle<int> a = getLocalBounds();
    const int radius = getLookAndFeel().getSliderThumbRadius(*this);
    const int x0 = a.getX() + radius;
    const int track = a.getWidth() - 2 * radius;
    const int height = std::max(0, a.getHeight());
    const int barWidth = track > 0 ? track + 1 : 1;
    const double position = getPositionOfValue(logarithmic ? toLinear(getValue()) : getValue());

    g.fillAll(findColour(juce::Slider::backgroundColourId));
    const bool dimmed = !isEnabled();
    if (dimmed)
        g.beginTransparencyLayer(0.5f);

    const int stretch = linearStretchWidth(barWidth);
    const juce::Image scale = scaleImage(barWidth, stretch);
    const int imageHeight = scale.isValid() ? scale.getHeight() : 0;
    const int barHeight = imageHeight + 6 > height ? height - imageHeight : 6;
    const int top = a.getY() + (height - imageHeight - barHeight) / 2;
    const int barTop = top + imageHeight;

    if (gradientShown)
    {
        const juce::Rectangle<int> bar(x0, barTop, barWidth, barHeight);
        if (!gradient.isOpaque())
            g.fillCheckerBoard(bar.toFloat(), 4.0f, 4.0f, juce::Colour(0xff252525), juce::Colours::white);
        g.setGradientFill(barGradient(float(x0), float(barWidth)));
        g.fillRect(bar);
    }
    else
    {
        g.setColour(scaleGrey);
        g.fillRect(x0, barTop + 1, barWidth, std::max(0, barHeight / 2 - 1));
    }
    if (scale.isValid())
    {
        g.setColour(scaleGrey);
        g.drawLine(float(x0), float(barTop) - 0.5f, float(x0 + stretch + 1), float(barTop) - 0.5f, 1.0f);
        g.drawImageAt(scale, x0 + stretch, top);
    }
    AppLookAndFeel::get().drawSliderMarker(g, false, int(position), barTop + barHeight, barHeight + 1,
                                           isMouseOverOrDragging(), false);
    if (dimmed)
        g.endTransparencyLayer();
}

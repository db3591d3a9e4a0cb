#include "ui/ScaleImageCache.h"

#include <cmath>
#include <tuple>

#include "project/ProjectManager.h"
#include "ui/AppLookAndFeel.h"

namespace {

constexpr double log10Of2 = 0.30103;
constexpr double log10Of4 = 0.60206;
constexpr double log10Of5 = 0.69897;
constexpr double denseFirstOffset = 0.22577249674798588;

// Decimals that show a label's leading digit: none from 1 upwards.
int decimalsFor(double v)
{
    const double magnitude = std::abs(v);
    if (!(magnitude > 0.0) || !std::isfinite(magnitude))
        return 0;
    return std::max(0, -int(std::floor(std::log10(magnitude))));
}

// The value that sets the minimum's decimals: a zero minimum borrows a hundredth of the maximum.
double minimumDecimalsSource(float minimum, float maximum)
{
    return minimum == 0.0f ? 0.01 * double(maximum) : double(minimum);
}

int labelSpacing(const juce::Font& font, int width, float minimum, float maximum)
{
    const int minimumDecimals = decimalsFor(minimumDecimalsSource(minimum, maximum));
    const int maximumDecimals = decimalsFor(maximum);
    const float widest = std::max(font.getStringWidthFloat(juce::String(double(minimum), minimumDecimals)),
                                  font.getStringWidthFloat(juce::String(double(maximum), maximumDecimals)));
    const int fifteenth = width / 15;
    return int(std::max(fifteenth > 10 ? float(fifteenth + 15) : 25.0f, 1.7f * widest));
}

juce::String tickLabel(double value, double step)
{
    const int j = int(std::floor(std::log10(step)));
    return j >= 0 ? juce::String(int(value)) : juce::String(value, -j);
}

struct Drawing
{
    juce::Image image;
    juce::Graphics g;
    juce::Colour lineColour;
    juce::Colour labelColour;

    Drawing(const ScaleImageKey& key)
        : image(juce::Image::ARGB, std::max(1, key.width), std::max(1, key.height), true), g(image),
          lineColour(key.colour), labelColour(key.colour.brighter(0.5f))
    {
        g.setFont(ScaleImageCache::labelFont());
    }

    void line(float x1, float y1, float x2, float y2)
    {
        g.setColour(lineColour);
        g.drawLine(x1, y1, x2, y2, 1.0f);
    }

    void label(const juce::String& text, juce::Rectangle<int> area, juce::Justification justification, bool ellipses)
    {
        g.setColour(labelColour);
        g.drawText(text, area, justification, ellipses);
    }

    void horizontalFrame(const ScaleImageKey& key)
    {
        const float right = float(key.width) - 0.5f;
        line(0.5f, 9.5f, right, 9.5f);
        line(0.5f, 7.5f, 0.5f, 9.5f);
        line(right, 7.5f, right, 9.5f);
        const int minimumDecimals = decimalsFor(minimumDecimalsSource(key.minimum, key.maximum));
        label(ScaleImageCache::endLabel(key.minimum, minimumDecimals), {0, 1, 100, 5},
              juce::Justification::left, true);
        label(ScaleImageCache::endLabel(key.maximum, decimalsFor(key.maximum)), {key.width - 100, 1, 100, 5},
              juce::Justification::right, true);
    }

    void horizontalTicks(const std::vector<ScaleTick>& ticks)
    {
        for (const ScaleTick& tick : ticks)
        {
            line(float(tick.position) + 0.5f, 7.5f, float(tick.position) + 0.5f, 9.5f);
            label(tick.label, {tick.position - 50, 1, 100, 5}, juce::Justification::centred, true);
        }
    }
};

juce::Image drawLinear(const ScaleImageKey& key)
{
    Drawing drawing(key);
    drawing.horizontalFrame(key);
    drawing.horizontalTicks(ScaleImageCache::linearTicks(ScaleImageCache::labelFont(), key.width, key.integer,
                                                         key.minimum, key.maximum));
    return drawing.image;
}

juce::Image drawLog(const ScaleImageKey& key)
{
    Drawing drawing(key);
    drawing.horizontalFrame(key);
    drawing.horizontalTicks(ScaleImageCache::logTicks(ScaleImageCache::labelFont(), key.width, key.integer,
                                                      key.minimum, key.maximum));
    return drawing.image;
}

juce::Image drawVertical(const ScaleImageKey& key)
{
    Drawing drawing(key);
    const float right = float(key.width - 1), bottom = float(key.height - 1);
    drawing.line(right, 0.0f, right, bottom);
    drawing.line(right, 0.0f, float(key.width - 5), 0.0f);
    drawing.line(right, bottom, float(key.width - 5), bottom);
    drawing.label(ScaleImageCache::endLabel(key.maximum, decimalsFor(key.maximum)),
                  {0, key.height - 5, key.width - 5, 5}, juce::Justification::bottomRight, false);
    for (const ScaleTick& tick :
         ScaleImageCache::verticalTicks(ScaleImageCache::labelFont(), key.height, key.minimum, key.maximum))
    {
        drawing.line(right, float(tick.position), float(key.width - 3), float(tick.position));
        drawing.label(tick.label, {1, tick.position - 5, key.width - 5, 10}, juce::Justification::centredRight,
                      false);
    }
    return drawing.image;
}

juce::Image cached(std::map<ScaleImageKey, juce::Image>& images, const ScaleImageKey& key,
                   juce::Image (*draw)(const ScaleImageKey&), int& drawn)
{
    auto found = images.find(key);
    if (found != images.end())
        return found->second;
    ++drawn;
    return images.emplace(key, draw(key)).first->second;
}

} // namespace

bool ScaleImageKey::operator<(const ScaleImageKey& other) const
{
    return std::make_tuple(colour.getARGB(), width, height, minimum, maximum, integer) <
           std::make_tuple(other.colour.getARGB(), other.width, other.height, other.minimum, other.maximum,
                           other.integer);
}

ScaleImageCache* ScaleImageCache::current()
{
    ProjectManager* manager = ProjectManager::instance();
    if (manager == nullptr)
        return nullptr;
    if (manager->scaleImageCache() == nullptr)
        manager->setScaleImageCache(std::make_unique<ScaleImageCache>());
    return dynamic_cast<ScaleImageCache*>(manager->scaleImageCache());
}

juce::Font ScaleImageCache::labelFont()
{
    return AppLookAndFeel::get().getUiFont(0.7f);
}

juce::String ScaleImageCache::endLabel(double value, int decimals)
{
    if (value == std::floor(value))
        return juce::String(juce::int64(value));
    const double scaled = std::pow(10.0, decimals) * value;
    if (std::abs(scaled - std::floor(scaled + 0.5)) > 0.05)
        ++decimals;
    return juce::String(value, decimals);
}

double ScaleImageCache::linearStep(const juce::Font& font, int width, bool integer, float minimum, float maximum)
{
    const double range = double(maximum) - double(minimum);
    if (width <= 0 || !(range > 0.0))
        return 0.0;
    const double target = double(labelSpacing(font, width, minimum, maximum)) / double(width) * range;
    double step;
    if (std::fmod(minimum, 90.0f) == 0.0f && std::fmod(maximum, 90.0f) == 0.0f && range <= 720.0)
    {
        step = 360.0;
        for (double angle : {30.0, 45.0, 90.0, 180.0})
            if (angle > target)
            {
                step = angle;
                break;
            }
    }
    else
    {
        step = std::pow(10.0, std::ceil(std::log10(target)));
        if (step > 5.0 * target)
            step *= 0.2;
        else if (step > 2.0 * target)
            step *= 0.5;
    }
    return integer && step < 1.0 ? 1.0 : step;
}

std::vector<ScaleTick> ScaleImageCache::linearTicks(const juce::Font& font, int width, bool integer, float minimum,
                                                    float maximum)
{
    std::vector<ScaleTick> ticks;
    const double step = linearStep(font, width, integer, minimum, maximum);
    if (!(step > 0.0))
        return ticks;
    const double range = double(maximum) - double(minimum);
    const double first = std::floor(double(minimum) / step + 1.75) * step;
    for (int i = 0;; ++i)
    {
        const double x = first + double(i) * step;
        if (x > double(maximum) - 0.75 * step)
            break;
        ticks.push_back({x, int(std::floor((x - double(minimum)) * double(width) / range)), tickLabel(x, step)});
    }
    return ticks;
}

std::vector<ScaleTick> ScaleImageCache::logTicks(const juce::Font& font, int width, bool integer, float minimum,
                                                 float maximum)
{
    std::vector<ScaleTick> ticks;
    const float e = std::log10(std::abs(float(minimumDecimalsSource(minimum, maximum))));
    const float q = std::log10(std::abs(maximum));
    const float decades = q - e;
    const int spacing = labelSpacing(font, width, minimum, maximum);
    const int fitting = spacing > 0 ? width / spacing : 0;
    if (!std::isfinite(decades) || !(decades > 0.0f) || fitting <= 0)
        return ticks;

    const bool dense = float(fitting) > 3.0f * decades;
    int mantissa = 1, exponent, exponentStep = 1;
    double limit;
    if (dense)
    {
        const int k0 = int(std::floor(e + 1.0f + float(denseFirstOffset)));
        limit = double(q) - denseFirstOffset;
        if (float(k0) > e + float(log10Of5) + 0.25f)
            mantissa = 2, exponent = k0 - 1;
        else if (float(k0) > e + 0.3762874945799765f)
            mantissa = 5, exponent = k0 - 1;
        else
            exponent = k0;
    }
    else
    {
        const float perLabel = decades / float(fitting);
        exponentStep = int(std::ceil(perLabel));
        exponent = int(std::floor(1.0f + e + 0.75f * perLabel));
        limit = double(q) - 0.75 * double(perLabel);
    }
    if (integer && exponent < 0)
        mantissa = 1, exponent = 0;

    auto offsetOf = [](int m) { return m == 1 ? 0.0 : m == 2 ? log10Of2 : m == 5 ? log10Of5 : log10Of4; };
    while (offsetOf(mantissa) + exponent <= limit)
    {
        const double value = double(mantissa) * std::pow(10.0, exponent);
        const int position = int(std::floor((offsetOf(mantissa) + exponent - e) * width / decades));
        ticks.push_back({value, position, juce::String(value, std::max(0, -exponent))});
        if (!dense)
            exponent += exponentStep;
        else if (mantissa == 1)
            mantissa = 2;
        else if (mantissa == 2)
            mantissa = float(log10Of5) + float(exponent) > limit ? 4 : 5;
        else
            mantissa = 1, ++exponent;
    }
    return ticks;
}

std::vector<ScaleTick> ScaleImageCache::verticalTicks(const juce::Font& font, int height, float minimum,
                                                      float maximum)
{
    std::vector<ScaleTick> ticks;
    const double range = double(maximum) - double(minimum);
    if (height <= 0 || !(range > 0.0))
        return ticks;
    const double factor = std::min(0.01 * height + 1.0, 2.5);
    const double target = double(font.getHeight()) * factor / double(height) * range;
    double step = std::pow(10.0, std::ceil(std::log10(target)));
    if (step > 5.0 * target)
        step *= 0.2;
    else if (step > 2.0 * target)
        step *= 0.5;
    const double first = std::floor(double(minimum) / step + 1.75) * step;
    for (int i = 0;; ++i)
    {
        const double x = first + double(i) * step;
        if (x > double(maximum) - 0.75 * step)
            break;
        ticks.push_back({x, int(std::floor((x - double(minimum)) * height / range)), tickLabel(x, step)});
    }
    return ticks;
}

juce::Image ScaleImageCache::getLinearScale(juce::Colour colour, int width, bool integer, float minimum,
                                            float maximum)
{
    return cached(linear, {colour, width, horizontalHeight, minimum, maximum, integer}, drawLinear, drawn);
}

juce::Image ScaleImageCache::getLogScale(juce::Colour colour, int width, bool integer, float minimum, float maximum)
{
    return cached(logarithmic, {colour, width, horizontalHeight, minimum, maximum, integer}, drawLog, drawn);
}

juce::Image ScaleImageCache::getVerticalScale(juce::Colour colour, int width, int height, bool integer,
                                              float minimum, float maximum)
{
    return cached(vertical, {colour, width, height, minimum, maximum, integer}, drawVertical, drawn);
}

void ScaleImageCache::clear()
{
    linear.clear();
    logarithmic.clear();
    vertical.clear();
}

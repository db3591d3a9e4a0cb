#include "ui/NumericBox.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "base/Log.h"
#include "ui/AppLookAndFeel.h"

namespace {

const juce::Colour outOfRangeRed(0xffff0000);

} // namespace

NumericBox::NumericBox(double stepValue)
    : juce::Label("Box", "0"), step(std::abs(stepValue)), decimals(decimalsForStep(stepValue))
{
    setBorderSize(juce::BorderSize<int>(1, 12, 1, 12));
    setJustificationType(juce::Justification::centred);
    setInterceptsMouseClicks(true, false);
    setWantsKeyboardFocus(true);
    setFocusContainerType(FocusContainerType::focusContainer);
    juce::Label::addListener(this);
    AppLookAndFeel::get().styleEditableLabel(*this);
}

NumericBox::~NumericBox()
{
    // The label owns its in-place editor and deletes it itself; closing it first keeps its
    // contents from being committed into a box that is going away.
    hideEditor(true);
    listeners.clear();
}

int NumericBox::decimalsForStep(double s)
{
    if (s > 10.0)
        return 0;
    if (s == 0.0 || !std::isfinite(s))
        return INT_MIN + 1;
    const double a = std::abs(s);
    const int c = int(std::floor(std::log10(a)));
    int p = 5 - c;
    long long n = (long long)std::floor(a * std::pow(10.0, p) + 0.5);
    while (n != 0 && n % 10 == 0)
    {
        n /= 10;
        --p;
    }
    return std::min(1 - c, p);
}

juce::String NumericBox::formatValue(const juce::Font& font, int decimals, int availableWidth, double value)
{
    const juce::String ellipsis = juce::String::charToString(juce::juce_wchar(0x2026));
    const float limit = float(availableWidth) * 1.3f;
    int count = 0;
    if (decimals > 0)
    {
        const int digitWidth = font.getStringWidth("0");
        float room = limit - font.getStringWidthFloat(".");
        if (value < 0.0)
            room -= font.getStringWidthFloat("-");
        const double magnitude = std::abs(value);
        const int k = magnitude > 0.0 ? std::max(0, int(std::floor(std::log10(magnitude)))) : 0;
        const float free = room - float((k + 1) * digitWidth);
        if (free < 0.0f)
            return ellipsis;
        const int cap = std::min(7 - k, digitWidth > 0 ? int(std::floor(free / float(digitWidth))) : 7 - k);
        count = cap;
        if (cap > decimals)
            for (int n = decimals; n < cap; ++n)
            {
                const double scaled = std::abs(value * std::pow(10.0, n));
                if (std::abs(scaled - std::floor(scaled + 0.5)) <= 0.005)
                {
                    count = n;
                    break;
                }
            }
        if (count != 0)
            return juce::String(value, count);
    }
    // A 32-bit integer cannot hold every value a box may show: the rounded value keeps its own
    // digits up to 64 bits, and anything larger cannot fit the box anyway.
    const double rounded = std::floor(value + 0.5);
    if (!(std::abs(rounded) < 9.0e18))
        return ellipsis;
    const juce::String text = juce::String(static_cast<juce::int64>(rounded));
    return font.getStringWidthFloat(text) > limit ? ellipsis : text;
}

double NumericBox::snapToStep(double v, double stepValue)
{
    if (!(stepValue > 0.0))
        return v;
    const double a = std::abs(v);
    const double quotient = a / stepValue;
    const double f = quotient - std::floor(quotient);
    double snapped = a;
    if (f > 0.5)
        snapped = a + (1.0 - f) * stepValue;
    else if (f > 0.0 && f < 0.5)
        snapped = a - f * stepValue;
    return v < 0.0 ? -snapped : snapped;
}

bool NumericBox::evaluateTypedText(const juce::String& text, double& result)
{
    const juce::String expressionText = text.replaceCharacter(',', '.');
    if (expressionText.trim().isEmpty())
        return false;
    juce::String parseError;
    const juce::Expression expression(expressionText, parseError);
    if (parseError.isNotEmpty())
        return false;
    juce::String evaluationError;
    const double evaluated = expression.evaluate(juce::Expression::Scope(), evaluationError);
    if (evaluationError.isNotEmpty() || !std::isfinite(evaluated))
        return false;
    result = evaluated;
    return true;
}

void NumericBox::setStep(double stepValue)
{
    step = std::abs(stepValue);
    decimals = decimalsForStep(stepValue);
    refreshText();
}

void NumericBox::setValue(double newValue, bool notify)
{
    // The same value again changes nothing, unless the range was set after it and excludes it.
    const double clamped = newValue < minimum ? minimum : std::min(maximum, newValue);
    if (float(newValue) == float(value) && float(clamped) == float(value))
        return;
    value = clamped;
    const AppLookAndFeel& look = AppLookAndFeel::get();
    const bool outside = sliderRangeBounded() && (value > sliderMaximum || value < sliderMinimum);
    setTextColour(outside ? look.contrastingTextColour(outOfRangeRed) : look.textColour);
    refreshText();
    if (notify)
        notifyListeners(&NumericBoxListener::numericBoxValueChanged);
}

void NumericBox::setRange(double newMinimum, double newMaximum, double newSliderMinimum, double newSliderMaximum)
{
    if (!(newMaximum > newMinimum))
        reportError("min(%f) >= max(%f)", newMinimum, newMaximum);
    minimum = newMinimum;
    maximum = newMaximum;
    sliderMinimum = newSliderMinimum;
    sliderMaximum = newSliderMaximum;
    if (!sliderRangeBounded())
        logarithmic = false;
    else if (logarithmic)
        logOffset = raisedLogOffset(logOffset);
}

double NumericBox::raisedLogOffset(double offset) const
{
    return std::max({10.0 * step, sliderMinimum, offset});
}

void NumericBox::setLogarithmic(bool on)
{
    logarithmic = on;
    if (on)
        logOffset = raisedLogOffset(logOffset);
}

void NumericBox::setLogOffset(double offset)
{
    logOffset = logarithmic ? raisedLogOffset(offset) : offset;
}

void NumericBox::setDraggable(bool isDraggable, bool showArrows)
{
    draggable = isDraggable;
    arrows = isDraggable && showArrows;
    const int side = arrows ? 12 : 1;
    setBorderSize(juce::BorderSize<int>(1, side, 1, side));
}

void NumericBox::setTextColour(juce::Colour colour)
{
    setColour(juce::Label::textColourId, colour);
}

void NumericBox::addListener(NumericBoxListener* listener)
{
    if (!listeners.insert(listener).second)
        reportError("Duplicate listener (%p)", static_cast<void*>(listener));
}

void NumericBox::notifyListeners(void (NumericBoxListener::*call)(NumericBox*))
{
    for (NumericBoxListener* listener : listeners)
        (listener->*call)(this);
}

void NumericBox::refreshText()
{
    const juce::Font font = getLookAndFeel().getLabelFont(*this);
    const int available = getWidth() - (arrows ? 24 : 2);
    setText(formatValue(font, decimals, available, value), juce::dontSendNotification);
}

double NumericBox::speedFactor(const juce::ModifierKeys& modifiers)
{
    if (modifiers.isCtrlDown())
        return 100.0;
    return modifiers.isShiftDown() ? 10.0 : 1.0;
}

void NumericBox::updateOverFlags(juce::Point<int> position, bool always)
{
    const bool right = arrows && position.x > getWidth() - arrowZone;
    const bool left = arrows && position.x < arrowZone;
    if (!always && right == overRightArrow && left == overLeftArrow)
        return;
    overRightArrow = right;
    overLeftArrow = left;
    setMouseCursor(right || left ? juce::MouseCursor::NormalCursor : juce::MouseCursor::IBeamCursor);
    repaint();
}

void NumericBox::mouseEnter(const juce::MouseEvent& event)
{
    if (isEnabled())
        updateOverFlags(event.getPosition(), true);
}

void NumericBox::mouseMove(const juce::MouseEvent& event)
{
    if (isEnabled())
        updateOverFlags(event.getPosition(), false);
}

void NumericBox::mouseExit(const juce::MouseEvent&)
{
    overRightArrow = overLeftArrow = false;
    repaint();
}

void NumericBox::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled() || !draggable)
        return;
    dragSpeed = speedFactor(event.mods);
    if (arrows && (event.x > getWidth() - arrowZone || event.x <= arrowZone - 1))
    {
        const double candidate = value + (event.x > getWidth() - arrowZone ? dragSpeed : -dragSpeed) * step;
        if (!sliderRangeBounded() || (minimum <= candidate && candidate <= maximum))
            setValue(candidate, true);
    }
    dragBaseValue = value;
    dragDistance = dragDistanceBase = 0;
    pressPosition = event.getPosition();
}

double NumericBox::logFloor() const
{
    return std::log(logOffset > 0.0 ? logOffset : DBL_MIN);
}

double NumericBox::absoluteDragValue(int x) const
{
    const double range = sliderMaximum - sliderMinimum;
    const int last = getWidth() - 1;
    const int clamped = juce::jlimit(0, std::max(0, last), x);
    double p = last > 0 ? double(clamped) / double(last) * range : 0.0;
    if (logarithmic)
    {
        const double t = float(p / range);
        const double oneMinusT = 1.0f - float(t);
        p = std::exp(t * std::log(range + logOffset) + oneMinusT * logFloor()) - logOffset;
    }
    const double snapped = snapToStep(sliderMinimum + p, step);
    return juce::jlimit(sliderMinimum, sliderMaximum, snapped);
}

void NumericBox::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled() || !draggable)
        return;
    if (inArrowZone(pressPosition.x))
        return;
    notifyListeners(&NumericBoxListener::numericBoxDragged);
    const double speed = speedFactor(event.mods);
    if (speed != dragSpeed)
    {
        dragBaseValue = value;
        dragDistanceBase = dragDistance;
        dragSpeed = speed;
    }
    dragDistance = event.getDistanceFromDragStartX();
    double target;
    if (event.mods.isRightButtonDown() || !sliderRangeBounded())
        target = dragBaseValue + dragSpeed * (double(dragDistance - dragDistanceBase) * step);
    else
        target = absoluteDragValue(event.x);
    setValue(target, true);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    event.source.enableUnboundedMouseMovement(true, true);
}

void NumericBox::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    dragSpeed = 0.0;
    if (event.mouseWasClicked())
    {
        if (!(arrows && inArrowZone(event.x)))
            showEditor();
        return;
    }
    notifyListeners(&NumericBoxListener::numericBoxDragEnded);
    setMouseCursor(overRightArrow || overLeftArrow ? juce::MouseCursor::NormalCursor : juce::MouseCursor::IBeamCursor);
}

void NumericBox::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Never handed to the parent: the wheel over a box must not scroll an enclosing view.
    if (!isEnabled() || event.eventComponent != this)
        return;
    const double direction = wheel.deltaY >= 0.0f ? 1.0 : -1.0;
    setValue(value + direction * step * speedFactor(event.mods), true);
}

void NumericBox::paint(juce::Graphics& g)
{
    AppLookAndFeel& look = AppLookAndFeel::get();
    float fraction = -1.0f;
    if (sliderRangeBounded())
    {
        const double range = sliderMaximum - sliderMinimum;
        if (logarithmic)
        {
            const double m = logFloor();
            fraction = float((std::log(value - sliderMinimum + logOffset) - m) / (std::log(range + logOffset) - m));
        }
        else
        {
            fraction = float((value - sliderMinimum) / range);
        }
    }
    look.drawLabel(g, *this, fraction);
    if (!arrows)
        return;
    const float w = float(getWidth()), h = float(getHeight()), middle = float(getHeight() / 2);
    const juce::Colour left = overLeftArrow ? look.brightColour : look.brightColour.darker(0.3f);
    const juce::Colour right = overRightArrow ? look.brightColour : look.brightColour.darker(0.3f);
    AppLookAndFeel::drawTriangle(g, left, left, 11.0f, 5.0f, 5.0f, middle, 11.0f, h - 5.0f);
    AppLookAndFeel::drawTriangle(g, right, right, w - 11.0f, 5.0f, w - 11.0f, h - 5.0f, w - 5.0f, middle);
}

void NumericBox::focusGained(FocusChangeType cause)
{
    if (cause == focusChangedByTabKey)
        showEditor();
}

void NumericBox::resized()
{
    juce::Label::resized();
    if (!isBeingEdited())
        refreshText();
}

void NumericBox::labelTextChanged(juce::Label* label)
{
    if (label != this)
        return;
    double typed = 0.0;
    if (!evaluateTypedText(getText(), typed))
    {
        // The value and the listeners stay untouched; the typed text remains for correction.
        setTextColour(AppLookAndFeel::get().contrastingTextColour(outOfRangeRed));
        return;
    }
    setValue(typed, true);
}

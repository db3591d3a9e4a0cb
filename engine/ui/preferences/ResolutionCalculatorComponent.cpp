/*
 * Keeps four linked figures in step: a size in pixels, a diagonal, a width and a DPI. A typed size
 * goes through parseSide and setScreenSize to updateFromResolution, which recomputes both lengths
 * at the present DPI; an edited number box goes to numericBoxValueChanged, which derives the other
 * figures from it. A change of unit rescales the lengths alone. paint reads the DPI back from its
 * box and draws the ruler with the spacing that rulerSteps chooses.
 */
#include "ui/preferences/ResolutionCalculatorComponent.h"

#include <algorithm>
#include <cmath>

#include "ui/AppLookAndFeel.h"
#include "ui/preferences/PreferenceControls.h"

namespace resolutionCalculator
{
constexpr double centimetresPerInch = 2.54;
const juce::Rectangle<int> rulerArea{24, 144, 358, 16};

// A unit the ruler can be labelled in: factor turns metres into it, exponent is that factor as a
// power of ten, and threshold is the shortest label step, in metres, that uses it.
struct LengthUnit
{
    const char* name;
    double threshold;
    double factor;
    int exponent;
};

// Searched from the top, so the thresholds must fall and end in 0, which takes any step left over.
// They lie just under 0.5 and 0.01 because the length is built by repeated multiplication and may
// land a hair below.
const LengthUnit units[] = {
    {"m", 0.49, 1, 0},
    {"cm", 0.009, 100, 2},
    {"mm", 0, 1000, 3},
};

// A side of the size text: a whole number from 1 to the largest side, else none.
bool parseSide(const juce::String& text, int& side)
{
    const juce::String trimmed = text.trim();
    const juce::String digits = trimmed.startsWithChar('+') ? trimmed.substring(1) : trimmed;
    // At most five digits keep getIntValue within an int; leading zeros count too, so 000100 is
    // refused.
    if (digits.isEmpty() || !digits.containsOnly("0123456789") || digits.length() > 5)
        return false;
    const int value = digits.getIntValue();
    if (value < 1 || value > ResolutionCalculatorComponent::largestSide)
        return false;
    side = value;
    return true;
}
} // namespace resolutionCalculator

namespace rc = resolutionCalculator;

ResolutionCalculatorComponent::ResolutionCalculatorComponent(double initialDpi)
    : juce::Component("resolution calculator")
{
    unit.addItem("cm", 1);
    unit.addItem("inch", 2);
    preferences::styleCombo(unit);
    unit.addListener(this);
    addAndMakeVisible(unit);
    for (juce::Label* label : {&resolutionLabel, &diagonalLabel, &widthLabel, &dpiLabel})
    {
        preferences::styleLabel(*label);
        addAndMakeVisible(*label);
    }
    resolution.setMultiLine(false);
    resolution.setReturnKeyStartsNewLine(false);
    resolution.setScrollbarsShown(false);
    resolution.setCaretVisible(true);
    resolution.setPopupMenuEnabled(true);
    resolution.setFont(AppLookAndFeel::get().getUiFont());
    resolution.addListener(this);
    addAndMakeVisible(resolution);
    dpiBox.setTooltip("Resolution of the preview in DPI.");
    dpiBox.setRange(1, 10000, 1, 10000);
    diagonal.setRange(1, 1000, 1, 1000);
    width.setRange(1, 1000, 1, 1000);
    for (NumericBox* box : {&dpiBox, &diagonal, &width})
    {
        box->addListener(this);
        addAndMakeVisible(*box);
    }
    closeButton.setButtonText("Close");
    closeButton.addListener(this);
    addAndMakeVisible(closeButton);

    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = displays.getDisplayForPoint(getScreenPosition());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    const juce::Rectangle<int> area = display != nullptr ? display->totalArea : juce::Rectangle<int>(1, 1);
    // Both sides end up at least 1, so later divisions by the width and the diagonal in pixels
    // never meet 0.
    setScreenSize(std::clamp(area.getWidth(), 1, largestSide), std::clamp(area.getHeight(), 1, largestSide));
    // The unit and the DPI are set before updateFromResolution, which reads both to work out the
    // lengths.
    unit.setSelectedId(1, juce::dontSendNotification);
    dpiBox.setLogarithmic(true);
    dpiBox.setValue(initialDpi, false);
    updateFromResolution();
    setSize(400, 216);
}

ResolutionCalculatorComponent::~ResolutionCalculatorComponent() = default;

// Units per inch: pixels divided by DPI give inches, and this factor turns them into the chosen
// unit.
double ResolutionCalculatorComponent::unitFactor() const
{
    return unit.getSelectedId() == 1 ? rc::centimetresPerInch : 1.0;
}

void ResolutionCalculatorComponent::setScreenSize(int newWidth, int newHeight)
{
    screenWidth = newWidth;
    screenHeight = newHeight;
    // The products are taken in double: 65535 squared is 4294836225, too large for a 32-bit int.
    diagonalPixels = std::sqrt(double(newWidth) * newWidth + double(newHeight) * newHeight);
}

void ResolutionCalculatorComponent::updateFromResolution()
{
    resolution.setText(juce::String(screenWidth) + "x" + juce::String(screenHeight), true);
    const double f = unitFactor();
    diagonal.setValue(diagonalPixels * f / dpiBox.getValue(), false);
    width.setValue(screenWidth * f / dpiBox.getValue(), false);
}

void ResolutionCalculatorComponent::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (&editor != &resolution)
        return;
    const juce::String text = resolution.getText();
    const int at = text.indexOfChar('x');
    int newWidth = 0;
    int newHeight = 0;
    // Only a size of whole sides from 1 to 65535 is taken; anything else shows the last one.
    if (at >= 0 && rc::parseSide(text.substring(0, at), newWidth) && rc::parseSide(text.substring(at + 1), newHeight))
        setScreenSize(newWidth, newHeight);
    // Runs for refused text as well, overwriting it with the size still held.
    updateFromResolution();
}

void ResolutionCalculatorComponent::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    textEditorReturnKeyPressed(editor);
}

void ResolutionCalculatorComponent::textEditorFocusLost(juce::TextEditor& editor)
{
    textEditorReturnKeyPressed(editor);
}

void ResolutionCalculatorComponent::numericBoxValueChanged(NumericBox* box)
{
    const double f = unitFactor();
    if (box == &dpiBox)
    {
        diagonal.setValue(diagonalPixels * f / dpiBox.getValue(), false);
        width.setValue(screenWidth * f / dpiBox.getValue(), false);
    }
    else if (box == &diagonal)
    {
        // The width comes first because the DPI is then worked out from the width box: 1920 pixels
        // over 50 cm give 1920 / 50 * 2.54 = 97.536.
        width.setValue(screenWidth * diagonal.getValue() / diagonalPixels, false);
        dpiBox.setValue(screenWidth / width.getValue() * f, false);
    }
    else if (box == &width)
    {
        diagonal.setValue(width.getValue() * diagonalPixels / screenWidth, false);
        dpiBox.setValue(screenWidth / width.getValue() * f, false);
    }
    repaint(rc::rulerArea);
}

void ResolutionCalculatorComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &unit)
        return;
    // The box already holds the new unit here, so the factor converts from the other one: 48.77 cm
    // becomes 19.2 inch. The DPI stays as it is.
    const double factor = unit.getSelectedId() == 1 ? rc::centimetresPerInch : 1.0 / rc::centimetresPerInch;
    width.setValue(width.getValue() * factor, false);
    diagonal.setValue(diagonal.getValue() * factor, false);
}

void ResolutionCalculatorComponent::buttonClicked(juce::Button* button)
{
    if (button != &closeButton)
        return;
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(0);
}

void ResolutionCalculatorComponent::resized()
{
    resolutionLabel.setBounds(8, 8, 144, 20);
    resolution.setBounds(160, 8, 150, 20);
    diagonalLabel.setBounds(8, 40, 144, 20);
    diagonal.setBounds(160, 40, 150, 20);
    unit.setBounds(320, 40, 70, 20);
    widthLabel.setBounds(8, 72, 144, 20);
    width.setBounds(160, 72, 150, 20);
    dpiLabel.setBounds(8, 104, 56, 20);
    dpiBox.setBounds(72, 104, 320, 20);
    closeButton.setBounds(128, 184, 150, 20);
}

// Chooses a major step of 1, 2 or 5 times a power of ten, counted from 0.1 mm, that is never
// narrower than a label. The DPI must be above 0, as a step of 0 would never grow enough to leave
// the loop.
ResolutionCalculatorComponent::RulerSteps ResolutionCalculatorComponent::rulerSteps(double dpi, float labelWidth)
{
    float step = float(dpi * 0.0001 / 0.0254);
    double length = 0.0001;
    int decimals = 4;
    // At 100 DPI and a label width of 25 the step goes 0.3937, 3.937, 39.37 pixels and stops, with
    // length 0.01 m and 2 decimals; the last branch below then gives major 39.37 and minor 3.937,
    // labelled every 1 cm.
    while (labelWidth > 5 * step)
    {
        step *= 10;
        length *= 10;
        --decimals;
    }
    RulerSteps steps;
    if (labelWidth > 2 * step)
    {
        steps.major = 5 * step;
        steps.minor = step;
        length *= 5;
    }
    else if (labelWidth > step)
    {
        steps.major = 2 * step;
        steps.minor = step;
        length *= 2;
    }
    else
    {
        steps.major = step;
        steps.minor = step / 10;
    }
    for (const rc::LengthUnit& u : rc::units)
        if (u.threshold <= length)
        {
            steps.unit = u.name;
            steps.labelStep = length * u.factor;
            // Can drop below 0: a step of 0.1 m shown as 10 cm has 1 - 2 = -1 decimals, which
            // paint treats as a whole number.
            steps.labelDecimals = decimals - u.exponent;
            break;
        }
    return steps;
}

void ResolutionCalculatorComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff5b5b5b));
    g.setColour(juce::Colour(0x40000000));
    g.fillRect(16, 140, 368, 24);
    const juce::Font font = AppLookAndFeel::get().getUiFont(0.92f);
    g.setFont(font);
    g.setColour(juce::Colours::white);
    g.drawLine(24.5f, 159.5f, 383.5f, 159.5f);
    const RulerSteps steps = rulerSteps(getDpi(), font.getStringWidthFloat("0mm") + 5);
    // A DPI outside the box's range never reaches here; the guard keeps the loops finite.
    if (!(steps.major > 0) || !(steps.minor > 0))
        return;
    g.drawText(juce::String("0") + steps.unit, 27, 143, int(steps.major - 5), 15, juce::Justification::topLeft, false);
    double label = 0;
    for (float p = 0; p < 359; p += steps.major, label += steps.labelStep)
    {
        const float x = p + 24.5f;
        g.drawLine(x, 144.5f, x, 159.5f);
        if (p > 0)
        {
            // The label is a running sum that can drift slightly, so whole numbers are rounded
            // rather than cut off.
            const juce::String text = steps.labelDecimals > 0 ? juce::String(label, steps.labelDecimals)
                                                             : juce::String(juce::int64(std::floor(label + 0.5)));
            g.drawText(text, int(x + 2.5f), 143, int(std::min(359 - p, steps.major - 5)), 15,
                       juce::Justification::topLeft, false);
        }
        // Stopping at 0.95 of the major step keeps summed rounding from drawing a minor tick over
        // the next major one.
        for (float offset = steps.minor; offset < 0.95f * steps.major && x + offset <= 383.5f; offset += steps.minor)
            g.drawLine(x + offset, 156.5f, x + offset, 159.5f);
    }
}

#include "ui/ColorPicker2Component.h"

#include <algorithm>
#include <cmath>

#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ColorRGBA.h"
#include "nodes/Node.h"
#include "ui/AppLookAndFeel.h"

namespace {

constexpr float pi = juce::MathConstants<float>::pi;
const juce::Colour frameGrey(0xffa0a0a0);
// Label, then slider: the row letters and the rows' y positions, in slider order.
const char* const rowLetters[6] = {"R", "G", "B", "H", "S", "V"};
constexpr int rowY[6] = {334, 353, 372, 272, 291, 310};

int preference(AttributeId id)
{
    const Node* local = localPreferencesNode();
    const AttributeValue* stored = local != nullptr ? local->attributes().find(id) : nullptr;
    return stored != nullptr ? stored->getInt() : 0;
}

juce::Colour displayColour(const ColorRGBA& colour, float gamma)
{
    return ColorRGBA(colour.r, colour.g, colour.b, 1.0f).toJuceColourGamma(gamma);
}

juce::ColourGradient hueGradient(float displayGamma)
{
    juce::ColourGradient gradient;
    for (int i = 0; i <= 18; ++i)
    {
        const float x = float(i) / 18.0f;
        const float u = x - std::sin(6.0f * pi * x) / (6.0f * pi);
        gradient.addColour(juce::jlimit(0.0, 1.0, double(u)),
                           displayColour(ColorRGBA::fromHsv(u, 1.0f, 1.0f, 1.0f), displayGamma));
    }
    return gradient;
}

// A decimal integer at the start of a piece: leading blanks, an optional sign, digits up to the
// first other character; 0 without digits. Long digit runs saturate instead of overflowing.
int leadingInteger(const juce::String& piece)
{
    juce::String::CharPointerType text = piece.getCharPointer();
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    long long magnitude = 0;
    while (*text >= '0' && *text <= '9')
    {
        magnitude = std::min(magnitude * 10 + (*text - '0'), 1000000LL);
        ++text;
    }
    return int(negative ? -magnitude : magnitude);
}

} // namespace

ColorPicker2Component::ColorPicker2Component()
{
    const bool srgb = preference(A_COLOR_PICKER_SPACE) == 2;
    displayGamma = srgb ? 1.0f : 0.4545455f;
    linearGamma = srgb ? 2.2f : 1.0f;
    fieldMode = FieldMode(preference(A_COLOR_PICKER_BOX_DISPLAY));
    setOpaque(false);

    for (size_t i = 0; i < rowLabels.size(); ++i)
    {
        rowLabels[i] = std::make_unique<juce::Label>(rowLetters[i], rowLetters[i]);
        rowLabels[i]->setJustificationType(juce::Justification::centredLeft);
        rowLabels[i]->setEditable(false);
        addAndMakeVisible(*rowLabels[i]);
    }
    for (SliderIndex index : {redSlider, greenSlider, blueSlider})
        addSlider(index, std::make_unique<UeberSlider>(juce::Colours::black, juce::Colours::white, false));
    addSlider(hueSlider, std::make_unique<UeberSlider>(hueGradient(displayGamma)));
    for (SliderIndex index : {saturationSlider, valueSlider})
        addSlider(index, std::make_unique<UeberSlider>(juce::Colours::black, juce::Colours::white, false));
    updateSliderGradients();

    modelBox = std::make_unique<juce::ComboBox>("Color Model");
    modelBox->setEditableText(false);
    modelBox->setJustificationType(juce::Justification::centredLeft);
    modelBox->setTextWhenNoChoicesAvailable("(no choices)");
    modelBox->addItem("Hue/Saturation Wheel", int(FieldMode::hueSaturationWheel));
    modelBox->addItem("Hue/Saturation Box", int(FieldMode::hueSaturationBox));
    modelBox->addItem("Saturation/Value Box", int(FieldMode::saturationValueBox));
    modelBox->addListener(this);
    modelBox->setSelectedId(int(fieldMode), juce::dontSendNotification);
    addAndMakeVisible(*modelBox);

    hexCaption = std::make_unique<juce::Label>("HEX", "HEX (sRGB)");
    hexCaption->setJustificationType(juce::Justification::centredLeft);
    hexCaption->setEditable(false);
    addAndMakeVisible(*hexCaption);

    hexInput = std::make_unique<juce::Label>("HEX", "000000");
    hexInput->setEditable(true, true, false);
    hexInput->setTooltip("Input a color in hexadecimal or decimal format.\n\nExamples:\n - FFAA00\n - FA0\n - 255 170 0");
    AppLookAndFeel::get().styleEditableLabel(*hexInput);
    hexInput->addListener(this);
    addAndMakeVisible(*hexInput);
}

ColorPicker2Component::~ColorPicker2Component()
{
    // The slider rows and labels go before the picker they call back.
    removeAllChildren();
}

void ColorPicker2Component::addSlider(SliderIndex index, std::unique_ptr<UeberSlider> slider)
{
    addAndMakeVisible(*slider);
    slider->setNumericBoxSize(60, 16);
    slider->setRange(0.0, 1.0, 0.001);
    slider->setValue(index < hueSlider ? colour[index] : 0.0, false);
    slider->addListener(this);
    sliders[size_t(index)] = std::move(slider);
}

juce::Colour ColorPicker2Component::displayColourOf(float red, float green, float blue) const
{
    return displayColour(ColorRGBA(red, green, blue, 1.0f), displayGamma);
}

void ColorPicker2Component::setLinearRgb(float red, float green, float blue)
{
    const float toPicker = 1.0f / linearGamma;
    setRgb(std::pow(red, toPicker), std::pow(green, toPicker), std::pow(blue, toPicker));
    startingColour = displayColourOf(colour[0], colour[1], colour[2]);
}

void ColorPicker2Component::getLinearRgb(float& red, float& green, float& blue) const
{
    red = std::pow(colour[0], linearGamma);
    green = std::pow(colour[1], linearGamma);
    blue = std::pow(colour[2], linearGamma);
}

void ColorPicker2Component::setRgb(float red, float green, float blue)
{
    colour[0] = red, colour[1] = green, colour[2] = blue, colour[3] = 1.0f;
    ColorRGBA(red, green, blue, 1.0f).toHsv(hue, saturation, value);
    setSliderValues();
    colourChanged();
}

void ColorPicker2Component::setHsv(float newHue, float newSaturation, float newValue)
{
    hue = newHue, saturation = newSaturation, value = newValue;
    const ColorRGBA rgb = ColorRGBA::fromHsv(hue, saturation, value, 1.0f);
    colour[0] = rgb.r, colour[1] = rgb.g, colour[2] = rgb.b, colour[3] = 1.0f;
    setSliderValues();
    colourChanged();
}

void ColorPicker2Component::setSliderValues()
{
    const float values[6] = {colour[0], colour[1], colour[2], hue, saturation, value};
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->setValue(values[i], false);
}

void ColorPicker2Component::colourChanged()
{
    updateSliderGradients();
    repaint();
    updateHexText();
    sendSynchronousChangeMessage();
}

void ColorPicker2Component::updateSliderGradients()
{
    const float r = colour[0], g = colour[1], b = colour[2];
    const ColorRGBA ends[5][2] = {
        {{0.0f, g, b, 1.0f}, {1.0f, g, b, 1.0f}},
        {{r, 0.0f, b, 1.0f}, {r, 1.0f, b, 1.0f}},
        {{r, g, 0.0f, 1.0f}, {r, g, 1.0f, 1.0f}},
        {ColorRGBA::fromHsv(hue, 0.0f, value, 1.0f), ColorRGBA::fromHsv(hue, 1.0f, value, 1.0f)},
        {ColorRGBA::fromHsv(hue, saturation, 0.0f, 1.0f), ColorRGBA::fromHsv(hue, saturation, 1.0f, 1.0f)},
    };
    const SliderIndex targets[5] = {redSlider, greenSlider, blueSlider, saturationSlider, valueSlider};
    for (size_t s = 0; s < 5; ++s)
    {
        const ColorRGBA& a = ends[s][0];
        const ColorRGBA& b2 = ends[s][1];
        juce::ColourGradient gradient;
        for (int i = 0; i <= 3; ++i)
        {
            const float t = float(i * i) / 9.0f;
            gradient.addColour(t, displayColourOf((1.0f - t) * a.r + t * b2.r, (1.0f - t) * a.g + t * b2.g,
                                                  (1.0f - t) * a.b + t * b2.b));
        }
        sliders[size_t(targets[s])]->setGradient(gradient);
    }
}

void ColorPicker2Component::updateHexText()
{
    const juce::Colour shown = displayColourOf(colour[0], colour[1], colour[2]);
    hexInput->setText(juce::String::formatted("%06X", unsigned(shown.getARGB() & 0xffffffu)),
                      juce::dontSendNotification);
}

bool ColorPicker2Component::parseColourText(const juce::String& text, int& red, int& green, int& blue)
{
    const int length = text.length();
    if (length == 6 || length == 3)
    {
        const int n = text.getHexValue32();
        if (length == 6)
            red = (n >> 16) & 0xff, green = (n >> 8) & 0xff, blue = n & 0xff;
        else
            red = ((n >> 8) & 0xf) * 17, green = ((n >> 4) & 0xf) * 17, blue = (n & 0xf) * 17;
        return true;
    }
    juce::StringArray pieces;
    pieces.addTokens(text, ", \t", "");
    pieces.removeEmptyStrings();
    if (pieces.size() != 3)
        return false;
    red = juce::jlimit(0, 255, leadingInteger(pieces[0]));
    green = juce::jlimit(0, 255, leadingInteger(pieces[1]));
    blue = juce::jlimit(0, 255, leadingInteger(pieces[2]));
    return true;
}

void ColorPicker2Component::labelTextChanged(juce::Label* label)
{
    if (label != hexInput.get())
        return;
    int red = 0, green = 0, blue = 0;
    if (!parseColourText(hexInput->getText(), red, green, blue))
    {
        updateHexText();
        return;
    }
    const float toPicker = 1.0f / displayGamma;
    setRgb(std::pow(float(red) / 255.0f, toPicker), std::pow(float(green) / 255.0f, toPicker),
           std::pow(float(blue) / 255.0f, toPicker));
}

void ColorPicker2Component::ueberSliderValueChanged(UeberSlider* slider)
{
    const auto found = std::find_if(sliders.begin(), sliders.end(),
                                    [slider](const std::unique_ptr<UeberSlider>& s) { return s.get() == slider; });
    if (found == sliders.end())
        return;
    const size_t index = size_t(found - sliders.begin());
    const float component = float(slider->getValue());
    if (index < hueSlider)
    {
        colour[index] = component;
        ColorRGBA(colour[0], colour[1], colour[2], 1.0f).toHsv(hue, saturation, value);
        sliders[hueSlider]->setValue(hue, false);
        sliders[saturationSlider]->setValue(saturation, false);
        sliders[valueSlider]->setValue(value, false);
    }
    else
    {
        float* hsv[3] = {&hue, &saturation, &value};
        *hsv[index - hueSlider] = component;
        const ColorRGBA rgb = ColorRGBA::fromHsv(hue, saturation, value, 1.0f);
        colour[0] = rgb.r, colour[1] = rgb.g, colour[2] = rgb.b, colour[3] = 1.0f;
        for (SliderIndex rgbIndex : {redSlider, greenSlider, blueSlider})
            sliders[rgbIndex]->setValue(colour[rgbIndex], false);
    }
    colourChanged();
}

void ColorPicker2Component::comboBoxChanged(juce::ComboBox* box)
{
    if (box != modelBox.get())
        return;
    fieldMode = FieldMode(modelBox->getSelectedId());
    if (Node* local = localPreferencesNode())
        if (AttributeValue* stored = local->attributes().find(A_COLOR_PICKER_BOX_DISPLAY))
        {
            stored->setInt(int(fieldMode));
            local->attributes().noteWrite(*stored);
            local->evaluate(false);
        }
    repaint();
}

void ColorPicker2Component::resized()
{
    const int w = getWidth();
    modelBox->setBounds(0, 0, w, 16);
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        rowLabels[i]->setBounds(0, rowY[i], 30, 16);
        sliders[i]->setBounds(20, rowY[i], w - 19, 16);
    }
    hexCaption->setBounds(0, 396, 80, 16);
    hexInput->setBounds(80, 396, 164, 16);
}

juce::Image ColorPicker2Component::renderField() const
{
    juce::Image image(juce::Image::ARGB, 235, fieldSize, true);
    const float half = fieldSize / 2.0f;
    for (int py = 0; py < fieldSize; ++py)
    {
        const float down = 1.0f - float(py) / float(fieldSize);
        for (int px = 0; px < fieldSize; ++px)
        {
            const float across = float(px) / float(fieldSize);
            if (fieldMode == FieldMode::hueSaturationWheel)
            {
                const float dx = float(px) - half + 0.5f, dy = float(py) - half + 0.5f;
                const float radius = std::sqrt(dx * dx + dy * dy);
                const float coverage = half - radius + 0.5f;
                if (coverage <= 0.0f)
                    continue;
                const float pixelHue = std::atan2(dx, dy) / pi * 0.5f + 0.5f;
                const juce::Colour pixel =
                    displayColour(ColorRGBA::fromHsv(pixelHue, std::min(1.0f, radius / half), value, 1.0f), displayGamma);
                image.setPixelAt(px, py, pixel.withAlpha(std::pow(std::min(1.0f, coverage), 0.45455f)));
            }
            else if (fieldMode == FieldMode::hueSaturationBox)
            {
                image.setPixelAt(px, py, displayColour(ColorRGBA::fromHsv(across, down, value, 1.0f), displayGamma));
            }
            else
            {
                image.setPixelAt(px, py, displayColour(ColorRGBA::fromHsv(hue, across, down, 1.0f), displayGamma));
            }
        }
        const ColorRGBA bar = fieldMode == FieldMode::saturationValueBox ? ColorRGBA::fromHsv(down, 1.0f, 1.0f, 1.0f)
                                             : ColorRGBA::fromHsv(hue, saturation, down, 1.0f);
        const juce::Colour barColour = displayColour(bar, displayGamma);
        for (int px = 200; px < 235; ++px)
            image.setPixelAt(px, py, barColour);
    }
    return image;
}

void ColorPicker2Component::paint(juce::Graphics& g)
{
    const AppLookAndFeel& look = AppLookAndFeel::get();
    g.drawImageAt(renderField(), fieldX, fieldY);

    float mx, my;
    if (fieldMode == FieldMode::hueSaturationBox)
    {
        mx = hue * fieldSize + 6.5f;
        my = (1.0f - saturation) * fieldSize + fieldY;
    }
    else if (fieldMode == FieldMode::hueSaturationWheel)
    {
        const float angle = 2.0f * pi * hue;
        mx = 96.0f - std::sin(angle) * 96.0f * saturation + fieldX;
        my = 96.0f - std::cos(angle) * 96.0f * saturation + fieldY;
    }
    else
    {
        mx = saturation * fieldSize + 6.5f;
        my = (1.0f - value) * fieldSize + fieldY;
    }
    const bool fieldDrag = dragMode == DragMode::field;
    look.drawSliderMarker(g, false, int(mx), int(my + 6.0f), 3, false, fieldDrag);
    look.drawSliderMarker(g, false, int(mx), int(my - 6.0f), -3, false, fieldDrag);
    look.drawSliderMarker(g, true, int(mx + 6.0f), int(my), 3, false, fieldDrag);
    look.drawSliderMarker(g, true, int(mx - 6.0f), int(my), -3, false, fieldDrag);
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(205, fieldY, sideBarWidth, fieldSize);
        const float b = fieldMode == FieldMode::saturationValueBox ? hue : value;
        look.drawSliderMarker(g, true, 205, int((1.0f - b) * fieldSize + fieldY), -10, false, dragMode == DragMode::sideBar);
    }

    g.setColour(displayColourOf(colour[0], colour[1], colour[2]));
    g.fillRect(6, 224, 124, 40);
    g.setColour(startingColour);
    g.fillRect(130, 224, 124, 40);
    g.setColour(frameGrey);
    g.drawRect(6, 224, 248, 40, 1);

    g.setFont(look.getUiFont(0.7f));
    g.drawLine(240.5f, 23.5f, 240.5f, 215.5f, 1.0f);
    for (int i = 0; i <= 10; ++i)
    {
        const float t = 0.1f * float(i);
        const int y = int(t * fieldSize + fieldY);
        g.drawLine(240.5f, float(y) - 0.5f, 243.5f, float(y) - 0.5f, 1.0f);
        g.drawText(juce::String(1.0f - t, 1), 244, int(float(y) - 4.5f), 20, 5, juce::Justification::topLeft, true);
    }
}

void ColorPicker2Component::mouseDown(const juce::MouseEvent& event)
{
    const float p = float(event.x - fieldX) / float(fieldSize);
    const float q = 1.0f - float(event.y - fieldY) / float(fieldSize);
    const auto unit = [](float v) { return v >= 0.0f && v <= 1.0f; };
    dragMode = DragMode::none;
    if (unit(p) && unit(q))
    {
        const bool insideWheel = (p - 0.5f) * (p - 0.5f) + (q - 0.5f) * (q - 0.5f) < 0.25f;
        if (fieldMode != FieldMode::hueSaturationWheel || insideWheel)
            dragMode = DragMode::field;
    }
    if (unit(float(event.x - sideBarX) / float(sideBarWidth)) && unit(q))
        dragMode = DragMode::sideBar;
    dragTo(event.getPosition());
}

void ColorPicker2Component::mouseDrag(const juce::MouseEvent& event)
{
    dragTo(event.getPosition());
}

void ColorPicker2Component::mouseUp(const juce::MouseEvent&)
{
    dragMode = DragMode::none;
    repaint();
}

void ColorPicker2Component::dragTo(juce::Point<int> position)
{
    if (dragMode == DragMode::none)
        return;
    const float p = juce::jlimit(0.0f, 1.0f, float(position.x - fieldX) / float(fieldSize));
    const float q = juce::jlimit(0.0f, 1.0f, 1.0f - float(position.y - fieldY) / float(fieldSize));
    if (dragMode == DragMode::sideBar)
    {
        if (fieldMode == FieldMode::saturationValueBox)
            setHsv(q, saturation, value);
        else
            setHsv(hue, saturation, q);
        return;
    }
    if (fieldMode == FieldMode::hueSaturationWheel)
    {
        const float dx = float(position.x - 102), dy = float(position.y - 120);
        setHsv(std::atan2(dx, dy) / pi * 0.5f + 0.5f, std::min(1.0f, std::sqrt(dx * dx + dy * dy) / 96.0f), value);
    }
    else if (fieldMode == FieldMode::hueSaturationBox)
    {
        setHsv(p, q, value);
    }
    else
    {
        setHsv(hue, p, q);
    }
}

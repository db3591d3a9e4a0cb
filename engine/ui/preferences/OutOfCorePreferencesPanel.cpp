/*
 * Edits the out of core settings of a node and charts how the machine's RAM is shared out.
 * loadSettings turns the stored byte counts into gigabytes and megabytes for the boxes, and
 * storeSettings turns them back and evaluates the node. The chart takes its limit from the
 * widgets, so it follows an edit before that is stored. Its memory figures come from a replaceable
 * function that is called anew on each paint, and a timer repaints the chart to keep it current.
 */
#include "ui/preferences/OutOfCorePreferencesPanel.h"

#include <algorithm>
#include <cmath>

#include "base/SystemInfo.h"
#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "nodes/NullObjects.h"
#include "render/RenderDevice.h"
#include "render/RenderEngine.h"
#include "ui/preferences/PreferenceControls.h"

using namespace preferences;

namespace outOfCorePanel
{
// The bar and its legend share these colours, so a change here keeps the two matching.
const juce::Colour ownColour{0xff505090};
const juce::Colour outOfCoreColour{0xff905050};
const juce::Colour hatchColour{0xff7e5090};
const juce::Colour othersColour{0xff908150};
const juce::Colour outlineColour{0xff808080};
constexpr double gigabyte = 1073741824.0;
constexpr float megabyte = 1048576.0f;
constexpr int refreshMilliseconds = 30000;

// Draws a 7 by 7 tile with a diagonal stripe on a transparent ground. The triangle in the lower
// left corner continues the stripe of the neighbouring tile (it starts at 4, and 4 - 7 = -3), so
// the stripes run on without a seam when tiled.
juce::Image makeHatch()
{
    juce::Image image(juce::Image::ARGB, 7, 7, true);
    juce::Graphics g(image);
    g.setColour(hatchColour);
    juce::Path stripe;
    stripe.startNewSubPath(0, 0);
    stripe.lineTo(3, 0);
    stripe.lineTo(7, 4);
    stripe.lineTo(7, 7);
    stripe.closeSubPath();
    stripe.startNewSubPath(0, 4);
    stripe.lineTo(3, 7);
    stripe.lineTo(0, 7);
    stripe.closeSubPath();
    g.fillPath(stripe);
    return image;
}

juce::String sizeText(std::uint64_t bytes)
{
    // Capped before the cast, as a count above INT64_MAX would turn negative in the signed type.
    return juce::File::descriptionOfSizeInBytes(juce::int64(std::min<std::uint64_t>(bytes, INT64_MAX)));
}
} // namespace outOfCorePanel

namespace ocp = outOfCorePanel;

// Splits the bar into own memory, out of core memory, others and the unused part of the limit.
// With 6 GB resident, 2 out of core, 10 used, 16 in total, a limit of 5 and a bar 160 wide, the
// bytes are 4 own, 4 others and 3 free limit, and the widths 40, 20, 40 and 30.
OutOfCorePreferencesPanel::Segments OutOfCorePreferencesPanel::segmentsFor(const MemoryFigures& f, std::uint64_t limit,
                                                                           float barWidth)
{
    Segments s;
    // The subtractions are unsigned, so what is taken off is first kept from exceeding what it is
    // taken from. If the out of core memory exceeds the resident figure, own becomes 0 instead of
    // wrapping round.
    const std::uint64_t larger = std::max(f.resident, f.outOfCore);
    s.ownBytes = larger - f.outOfCore;
    s.othersBytes = f.used - std::min(f.used, larger);
    s.freeLimitBytes = limit - std::min(f.outOfCore, limit);
    // Without a known total nothing can be drawn to scale.
    if (f.total == 0)
        return s;
    const float scale = barWidth / float(f.total);
    s.own = std::min(barWidth, float(s.ownBytes) * scale);
    s.outOfCore = std::min(barWidth - s.own, float(f.outOfCore) * scale);
    s.others = std::min(barWidth - s.own - s.outOfCore, float(s.othersBytes) * scale);
    // Not reduced by the width of the others: a limit larger than the free memory reaches into
    // their part of the bar.
    s.freeLimit = std::min(barWidth - s.own - s.outOfCore, float(s.freeLimitBytes) * scale);
    return s;
}

OutOfCorePreferencesPanel::MemoryFigures OutOfCorePreferencesPanel::machineFigures()
{
    const MemoryInfo memory = getMemoryInfo();
    MemoryFigures figures{memory.physicalBytes, memory.inUseBytes, memory.residentBytes, 0};
    // The out of core figure stays 0 without an engine or a device; otherwise the first device is
    // asked.
    RenderEngine* engine = RenderEngine::instance();
    if (engine != nullptr && engine->deviceCount() > 0)
        if (RenderDevice* device = engine->device(0))
            figures.outOfCore = device->hostOutOfCoreMemoryUsed();
    return figures;
}

// The figure source is set in the initialiser list because loadSettings needs it for the range of
// the RAM box.
OutOfCorePreferencesPanel::OutOfCorePreferencesPanel(Node* localPreferences)
    : juce::Component("out of core preferences"), node(localPreferences), figureSource(&machineFigures),
      hatch(ocp::makeHatch())
{
    for (juce::GroupComponent* group : {&settingsGroup, &usageGroup})
    {
        styleGroup(*group);
        addAndMakeVisible(*group);
    }
    // The bullets are written as UTF-8 bytes, so the text has to be decoded as such.
    description.setText(juce::String::fromUTF8(
                            "Out of core rendering allows using your RAM memory to store textures.\n\nHowever keep in "
                            "mind:\n \xe2\x80\xa2 Rendering with out-of-core textures is slower than rendering with all "
                            "textures in VRAM\n \xe2\x80\xa2 Any RAM occupied with out-of-core textures is unavailable "
                            "to other applications."),
                        juce::dontSendNotification);
    for (juce::Label* label : {&description, &ramLabel, &headroomLabel})
    {
        styleLabel(*label);
        addAndMakeVisible(*label);
    }
    description.setJustificationType(juce::Justification::topLeft);
    enable.setTooltip("Enable using RAM memory for textures");
    enable.setColour(juce::ToggleButton::textColourId, juce::Colours::white);
    enable.addListener(this);
    addAndMakeVisible(enable);
    headroomBox.setName("GPU headroom");
    headroomBox.setTooltip("Amount of free GPU memory to leave when assigning image textures. Needed for kernel run "
                           "time overhead.");
    ramBox.setName("RAM limit");
    ramBox.setTooltip("Limit RAM usage. You need to leave some space for other applications and the operating system "
                      "to work.");
    // The headroom box gets no listener, since its value doesn't enter the chart.
    ramBox.addListener(this);
    addAndMakeVisible(headroomBox);
    addAndMakeVisible(ramBox);
    setSize(540, 426);
    loadSettings();
    startTimer(ocp::refreshMilliseconds);
}

OutOfCorePreferencesPanel::~OutOfCorePreferencesPanel()
{
    stopTimer();
}

// Reads bytes from the attributes and fills the boxes without notifying. The enabled state of the
// boxes is therefore updated by hand at the end.
void OutOfCorePreferencesPanel::loadSettings()
{
    const AttributeContainer& attributes = attributesOf(node);
    const bool enabled = readBool(attributes, A_OUT_OF_CORE_ENABLED);
    const float limit = readFloat(attributes, A_OUT_OF_CORE_RAM_LIMIT);
    const float headroom = readFloat(attributes, A_OUT_OF_CORE_GPU_HEADROOM);
    // A machine whose memory size is unknown keeps the stored limit reachable.
    const std::uint64_t physicalMegabytes = figureSource().total >> 20;
    double maximum = double(physicalMegabytes) / 1024.0;
    // A stored limit of 8589934592 bytes then gives a maximum of 8 GB, and one below 1 GB gives 1.
    if (maximum <= 0.0)
        maximum = std::max(1.0, double(limit) / ocp::gigabyte);
    // The ranges come before the values, because a box cuts its value to its range. A limit stored
    // above the machine's memory is thus shown, and later stored, as the maximum.
    ramBox.setRange(0, maximum, 0, maximum);
    ramBox.setStep(0.01);
    headroomBox.setRange(100, 10240, 100, 1024);
    headroomBox.setStep(1);
    enable.setToggleState(enabled, juce::dontSendNotification);
    ramBox.setValue(limit * (1.0f / float(ocp::gigabyte)), false);
    headroomBox.setValue(headroom * (1.0f / ocp::megabyte), false);
    updateEnabledBoxes();
}

// Writes the boxes even when they are disabled, so the amounts survive switching the feature off.
// The evaluation follows the three writes and so sees them together; without a node it goes to the
// null item.
void OutOfCorePreferencesPanel::storeSettings()
{
    AttributeContainer& attributes = attributesOf(node);
    writeBool(attributes, A_OUT_OF_CORE_ENABLED, enable.getToggleState());
    writeFloat(attributes, A_OUT_OF_CORE_RAM_LIMIT, float(ramBox.getValue() * ocp::gigabyte));
    writeFloat(attributes, A_OUT_OF_CORE_GPU_HEADROOM, float(headroomBox.getValue()) * ocp::megabyte);
    (node != nullptr ? static_cast<NodeItem&>(*node) : nullItem()).evaluate(false);
}

// The function must be callable, as paint calls it unchecked. The maximum of the RAM box stays as
// it is until loadSettings runs again.
void OutOfCorePreferencesPanel::setFigureSource(std::function<MemoryFigures()> source)
{
    figureSource = std::move(source);
    repaint();
}

// The limit in bytes as the widgets have it now, with 0 while the feature is off: 1.5 in the box
// gives 1610612736.
std::uint64_t OutOfCorePreferencesPanel::chartLimit() const
{
    if (!enable.getToggleState())
        return 0;
    return std::uint64_t(std::floor(std::max(0.0, ramBox.getValue()) * ocp::gigabyte));
}

void OutOfCorePreferencesPanel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int top = usageGroup.getY();
    // Fetched once, so that the header, the bar and the legend of one paint agree.
    const MemoryFigures figures = figureSource();
    const juce::Colour text = findColour(juce::Label::textColourId, false);
    g.setColour(text);
    g.setFont(getLookAndFeel().getLabelFont(description));
    const juce::Rectangle<int> header(16, top + 24, w - 32, 20);
    const int half = header.getWidth() / 2;
    g.drawText("Total system RAM: " + ocp::sizeText(figures.total), header.withWidth(half),
               juce::Justification::centredLeft, false);
    g.drawText("Total system RAM used: " + ocp::sizeText(figures.used), header.withTrimmedLeft(half),
               juce::Justification::centredLeft, false);

    const juce::Rectangle<float> bar(24.0f, float(top + 60), float(w - 48), 60.0f);
    g.setColour(ocp::outlineColour);
    g.drawRect(bar, 1.0f);
    // The bar's own width is the scale, so the segments fill it exactly when they add up to the
    // total.
    const Segments s = segmentsFor(figures, chartLimit(), bar.getWidth());
    g.setColour(ocp::ownColour);
    g.fillRect(bar.withWidth(s.own));
    g.setColour(ocp::outOfCoreColour);
    g.fillRect(bar.withX(bar.getX() + s.own).withWidth(s.outOfCore));
    g.setColour(ocp::othersColour);
    // Laid against the right end, which leaves the free memory as the gap in the middle.
    g.fillRect(bar.withX(bar.getRight() - s.others).withWidth(s.others));
    // Drawn last: where the limit reaches into the part of the others, their colour shows through
    // the transparent ground of the hatch.
    g.setTiledImageFill(hatch, 0, 0, 1.0f);
    g.fillRect(bar.withX(bar.getX() + s.own + s.outOfCore).withWidth(s.freeLimit));

    const int column = w / 2;
    // Works on its own copy of the rectangle and cuts it up: the swatch from the left, the size
    // from the right, the label in what remains. At a panel width of 540 an entry has 246 pixels,
    // so 246 - 31 - 64 = 151 remain, 143 of them for the text.
    auto legend = [&](juce::Rectangle<int> r, const char* label, const juce::FillType& fill, std::uint64_t bytes) {
        // The limits here and below keep the widths from going negative on a very narrow panel.
        const int swatch = std::min(31, r.getWidth());
        g.setFillType(fill);
        g.fillRoundedRectangle(r.removeFromLeft(swatch).withHeight(19).toFloat(), 2.0f);
        g.setColour(text);
        g.drawText(ocp::sizeText(bytes), r.removeFromRight(std::min(64, r.getWidth())),
                   juce::Justification::centredLeft, false);
        g.drawText(label, r.getX() + 4, r.getY(), std::max(0, r.getWidth() - 8), std::max(0, r.getHeight()),
                   juce::Justification::centredLeft, false);
    };
    const int entryWidth = column - 24;
    legend({24, top + 128, entryWidth, 20}, "Out of core used", juce::FillType(ocp::outOfCoreColour), figures.outOfCore);
    legend({column, top + 128, entryWidth, 20}, "Out of core limit", juce::FillType(hatch, {}), s.freeLimitBytes);
    legend({24, top + 152, entryWidth, 20}, "Zizuza", juce::FillType(ocp::ownColour), s.ownBytes);
    legend({column, top + 152, entryWidth, 20}, "OS and other applications", juce::FillType(ocp::othersColour),
           s.othersBytes);
}

// The boxes start at 166, where the labels end (24 + 142), and their width of w - 190 leaves 24 to
// the right edge. The height of 426 set in the constructor is 238 + 180 and a margin of 8.
void OutOfCorePreferencesPanel::resized()
{
    const int w = getWidth();
    settingsGroup.setBounds(8, 8, w - 16, 222);
    description.setBounds(24, 32, w - 48, 90);
    enable.setBounds(24, 130, w - 48, 20);
    ramLabel.setBounds(24, 158, 142, 20);
    ramBox.setBounds(166, 158, w - 190, 20);
    headroomLabel.setBounds(24, 186, 142, 20);
    headroomBox.setBounds(166, 186, w - 190, 20);
    usageGroup.setBounds(8, 238, w - 16, 180);
}

void OutOfCorePreferencesPanel::buttonClicked(juce::Button* button)
{
    if (button == &enable)
        updateEnabledBoxes();
    // The toggle decides whether chartLimit is 0, so the chart has to be drawn again.
    repaint(usageGroup.getBounds());
}

void OutOfCorePreferencesPanel::numericBoxValueChanged(NumericBox*)
{
    // The new RAM limit changes the hatched part and its legend; the settings above needn't be
    // redrawn.
    repaint(usageGroup.getBounds());
}

void OutOfCorePreferencesPanel::timerCallback()
{
    // Nothing announces a change in memory use; painting fetches the new figures.
    repaint(usageGroup.getBounds());
}

// Has to be called wherever the toggle is set without notifying, as in loadSettings.
void OutOfCorePreferencesPanel::updateEnabledBoxes()
{
    ramBox.setEnabled(enable.getToggleState());
    headroomBox.setEnabled(enable.getToggleState());
}

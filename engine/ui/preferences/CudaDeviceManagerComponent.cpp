/*
 * Shows the render engine's devices in a table and lets the user tick which ones render and which
 * use priority. The constructor copies the engine's state into rows, one per device index, and
 * clicks change that copy until applyDeviceSettings hands it back as index lists. Selecting a row
 * leads through selectedRowsChanged to updateDeviceInfo, which refills the value labels and
 * repaints the memory bar. Labels, captions and their bounds are matched by position in the tables
 * of devicesPage, so their orders must stay in step. The driver check decides whether the table or
 * a warning is visible in the same area.
 */
#include "ui/preferences/CudaDeviceManagerComponent.h"

#include <algorithm>

#include "nodes/ApplicationSettings.h"
#include "nodes/Node.h"
#include "nodes/NullObjects.h"
#include "nodetypes/LocalAppPreferencesNode.h"
#include "render/RenderDevice.h"
#include "render/RenderEngine.h"
#include "ui/AppLookAndFeel.h"
#include "ui/preferences/PreferenceControls.h"

namespace devicesPage
{
// Ids of the table columns, used when they are added and again in paintCell and cellClicked. They
// start at 1 because JUCE does not allow 0 as a column id.
enum Column
{
    deviceColumn = 1,
    activeColumn = 2,
    priorityColumn = 3
};

struct LabelRow
{
    const char* text;
    juce::Rectangle<int> bounds;
};

// Captions of the information group and their value labels beside them.
const LabelRow informationRows[] = {
    {"Memory size", {24, 284, 128, 22}},    {"Multi-Processors", {24, 306, 128, 22}},
    {"Cores", {264, 284, 104, 22}},          {"Clock Rate", {264, 306, 104, 22}},
    {"Run Time Limit", {24, 328, 128, 22}}, {"Integrated", {264, 328, 104, 22}},
};
// Matched with informationRows by index: entry 2 holds the value beside "Cores". The texts in
// updateDeviceInfo follow the same order, so a new row has to be inserted at the same place in all
// three.
const juce::Rectangle<int> informationValueBounds[] = {
    {148, 284, 88, 22}, {148, 306, 88, 22}, {372, 284, 84, 22},
    {372, 306, 84, 22}, {148, 328, 88, 22}, {372, 328, 84, 22},
};

struct Category
{
    const char* caption;
    juce::Rectangle<int> captionBounds;
    juce::Rectangle<int> valueBounds;
    juce::Colour colour;
    // Top left corner of the 31 by 18 colour key that paint draws beside the caption.
    juce::Point<int> swatch;
};

// The five categories in the bar's order, then the unavailable memory.
const Category categories[] = {
    {"Engine runtime data", {56, 489, 128, 22}, {188, 489, 64, 22}, juce::Colour(0xff505090), {25, 492}},
    {"Film buffer", {56, 513, 128, 22}, {188, 513, 64, 22}, juce::Colour(0xff50905f), {25, 516}},
    {"Geometry", {56, 537, 128, 22}, {188, 537, 64, 22}, juce::Colour(0xff908150), {25, 540}},
    {"Nodes", {304, 489, 112, 22}, {420, 489, 64, 22}, juce::Colour(0xff7e5090), {273, 492}},
    {"Image textures", {304, 513, 112, 22}, {420, 513, 64, 22}, juce::Colour(0xff905050), {273, 516}},
    {"Unavailable", {304, 540, 112, 22}, {420, 537, 64, 22}, juce::Colours::grey, {273, 540}},
};

// A device's memory figures, all 0 (and a total of 1) without a device.
struct MemoryFigures
{
    // In the order of the first five entries of the categories table, which supplies the colours
    // and labels.
    std::uint64_t categories[5] = {};
    // Used plus free memory as the device reports them, so it does not shrink as the engine
    // allocates.
    std::uint64_t available = 0;
    std::uint64_t unavailable = 0;
    // With 1 as the default, the zero figures divide to zero-width segments when no device is
    // selected.
    std::uint64_t total = 1;
};

MemoryFigures figuresOf(RenderDevice* device)
{
    MemoryFigures figures;
    if (device == nullptr)
        return figures;
    const DeviceMemoryStatistics statistics = device->memoryStatistics();
    // The order has to follow the categories table, since paint and updateDeviceInfo pair figures
    // with colours and labels by index alone.
    const std::uint64_t values[5] = {device->runtimeDataMemory(), device->filmBufferMemory(),
                                     device->geometryMemory(), device->nodeMemory(), device->imageTextureMemory()};
    std::copy(std::begin(values), std::end(values), figures.categories);
    figures.available = statistics.usedMemory + statistics.freeMemory;
    // The min keeps the unsigned subtraction from wrapping. A total of 4096 with 4000 available
    // leaves 96; with 4200 available it leaves 0 instead of a huge number.
    figures.unavailable = statistics.totalMemory - std::min(statistics.totalMemory, figures.available);
    figures.total = statistics.totalMemory;
    return figures;
}

// Clamps before the cast because JUCE takes a signed 64-bit size; a larger unsigned value would
// turn negative.
juce::String sizeText(std::uint64_t bytes)
{
    return juce::File::descriptionOfSizeInBytes(juce::int64(std::min<std::uint64_t>(bytes, INT64_MAX)));
}

// Applies the shared label style first, so that the font and justification given here are the ones
// that remain.
void styleValue(juce::Label& label, float points, juce::Justification justification)
{
    preferences::styleLabel(label);
    label.setFont(juce::Font(points, juce::Font::plain));
    label.setJustificationType(justification);
}
} // namespace devicesPage

namespace dp = devicesPage;

// Scales each figure to its share of the total and cuts it to the room still free. With a width of
// 490, a total of 1000, categories of 100 and 200 and 250 unavailable, the segments are 49, 98 and
// 122.5 pixels wide, and the rest of the bar stays empty. The unavailable part is measured last,
// so it gives way when the categories fill the bar. A total of 0 returns all zeros and avoids the
// division.
CudaDeviceManagerComponent::BarSegments CudaDeviceManagerComponent::barSegments(const std::uint64_t categories[5],
                                                                                std::uint64_t unavailable,
                                                                                std::uint64_t total, float barWidth)
{
    BarSegments segments;
    if (total == 0)
        return segments;
    float room = barWidth;
    for (int i = 0; i < 5; ++i)
    {
        // The division is done in double because a float cannot hold large byte counts exactly.
        segments.categories[i] = std::min(room, float(double(categories[i]) / double(total) * barWidth));
        room -= segments.categories[i];
    }
    segments.unavailable = std::min(room, float(double(unavailable) / double(total) * barWidth));
    return segments;
}

// Builds the controls, then the rows, then the table's content, and only then sets the size.
// setSize calls resized, which indexes the label vectors and sets the width of the device column,
// so both must exist by then.
CudaDeviceManagerComponent::CudaDeviceManagerComponent(Node* localPreferences)
    : juce::Component("cudadevicemanagercomponent"), node(localPreferences)
{
    for (juce::GroupComponent* group : {&memoryGroup, &devicesGroup, &driverGroup, &informationGroup})
        preferences::styleGroup(*group);
    addAndMakeVisible(memoryGroup);
    addAndMakeVisible(devicesGroup);
    addAndMakeVisible(table);
    dp::styleValue(warning, 15.0f, juce::Justification::centred);
    warning.setColour(juce::Label::textColourId, juce::Colour(0xffd57878));
    addAndMakeVisible(warning);
    addAndMakeVisible(driverGroup);
    dp::styleValue(driverCaption, 13.0f, juce::Justification::centredLeft);
    addAndMakeVisible(driverCaption);
    dp::styleValue(driverVersionValue, 15.0f, juce::Justification::centredLeft);
    driverVersionValue.setTooltip("Current Nvidia Cuda Display Driver revision");
    addAndMakeVisible(driverVersionValue);
    addAndMakeVisible(informationGroup);
    // These captions go in first, at indices 0 to 5, and the category captions follow from 6.
    // resized relies on this order.
    for (const dp::LabelRow& row : dp::informationRows)
    {
        captions.push_back(std::make_unique<juce::Label>(juce::String(), row.text));
        dp::styleValue(*captions.back(), 13.0f, juce::Justification::centredLeft);
        addAndMakeVisible(*captions.back());
        informationValues.push_back(std::make_unique<juce::Label>());
        dp::styleValue(*informationValues.back(), 15.0f, juce::Justification::centredLeft);
        addAndMakeVisible(*informationValues.back());
    }
    dp::styleValue(totalUsable, 15.0f, juce::Justification::centredRight);
    totalUsable.setTooltip("Total Device Memory available");
    addAndMakeVisible(totalUsable);
    for (const dp::Category& category : dp::categories)
    {
        captions.push_back(std::make_unique<juce::Label>(juce::String(), category.caption));
        dp::styleValue(*captions.back(), 13.0f, juce::Justification::centredLeft);
        addAndMakeVisible(*captions.back());
        memoryValues.push_back(std::make_unique<juce::Label>(juce::String(), "0 MB"));
        dp::styleValue(*memoryValues.back(), 13.0f, juce::Justification::centredRight);
        addAndMakeVisible(*memoryValues.back());
    }
    dp::styleValue(totalUsableCaption, 13.0f, juce::Justification::centredRight);
    addAndMakeVisible(totalUsableCaption);

    // A row is added even for a null device, so that a row's number is also the engine's device
    // index. selectedDevice and applyDeviceSettings depend on that. Without an engine the table
    // stays empty.
    if (RenderEngine* engine = RenderEngine::instance())
        for (std::uint32_t i = 0; i < engine->deviceCount(); ++i)
        {
            RenderDevice* device = engine->device(i);
            DeviceRow row;
            row.active = engine->isDeviceActive(i);
            row.supported = device != nullptr && device->isSupported();
            row.usesPriority = engine->deviceUsesPriority(i);
            // The shown number starts at 1 while the engine counts from 0.
            row.name = juce::String(i + 1) + ": " + juce::String::fromUTF8(device != nullptr ? device->name().c_str() : "");
            const RenderDeviceProperties properties = device != nullptr ? device->properties() : RenderDeviceProperties{};
            if (properties.hasComputeModel)
                row.name << " (compute model " << properties.major << "." << properties.minor << ")";
            rows.push_back(row);
        }
    // Set after the rows are filled, because the table asks getNumRows for its content here and
    // can only select rows it knows of.
    table.setModel(this);
    // The header is hidden but still defines the column widths; paintCell writes the captions
    // beside the tick boxes instead.
    table.setHeaderHeight(0);
    juce::TableHeaderComponent& header = table.getHeader();
    header.addColumn("Device ", dp::deviceColumn, 200, 200, -1, juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable);
    header.addColumn("Active", dp::activeColumn, 60, 60, 60, juce::TableHeaderComponent::visible);
    header.addColumn("Reduce Priority", dp::priorityColumn, 90, 90, 90, juce::TableHeaderComponent::visible);
    // Selects the first supported device: if device 0 is unsupported and device 1 is supported,
    // row 1 is chosen. Row 0 remains the choice when none is supported.
    int first = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].supported)
        {
            first = int(i);
            break;
        }
    table.selectRow(first, false, true);
    // With an empty table the selection changes nothing and sends no callback, so this call is
    // what brings the labels to their state without a device.
    updateDeviceInfo();
    setSize(540, 570);
    updateDriverInfo();
}

CudaDeviceManagerComponent::~CudaDeviceManagerComponent()
{
    // The model is this object, and the value labels are destroyed before the table. Detaching it
    // first keeps a late table callback from reaching members that are already gone.
    table.setModel(nullptr);
}

// Uses the selected row as the engine's device index. Returns null without an engine, without a
// selection (row -1), or when the engine now has fewer devices than the table has rows.
RenderDevice* CudaDeviceManagerComponent::selectedDevice() const
{
    const int row = table.getSelectedRow(0);
    RenderEngine* engine = RenderEngine::instance();
    if (engine == nullptr || row < 0 || std::uint32_t(row) >= engine->deviceCount())
        return nullptr;
    return engine->device(std::uint32_t(row));
}

// Looks the caption up in the information rows, then in the categories, and returns the label at
// the same index. The match is exact and case-sensitive.
juce::Label* CudaDeviceManagerComponent::valueOf(const juce::String& caption) const
{
    for (size_t i = 0; i < std::size(dp::informationRows); ++i)
        if (caption == dp::informationRows[i].text)
            return informationValues[i].get();
    for (size_t i = 0; i < std::size(dp::categories); ++i)
        if (caption == dp::categories[i].caption)
            return memoryValues[i].get();
    return caption == "Total Usable device memory" ? const_cast<juce::Label*>(&totalUsable) : nullptr;
}

// Reads the selected device afresh and refills the labels. Without a compute model the information
// values are hidden and keep their old texts, while the memory figures are still written, as zeros
// if there is no device.
void CudaDeviceManagerComponent::updateDeviceInfo()
{
    RenderDevice* device = selectedDevice();
    const RenderDeviceProperties p = device != nullptr ? device->properties() : RenderDeviceProperties{};
    for (auto& value : informationValues)
        value->setVisible(p.hasComputeModel);
    if (p.hasComputeModel)
    {
        // One text per entry of informationRows, in that order. Shifting by 20 turns bytes into
        // units of 1024 * 1024, so 4294967296 reads "4096 MB"; a core count of 0 means unknown and
        // reads "?".
        const juce::String texts[] = {
            juce::String(juce::int64(p.totalMemory >> 20)) + " MB",
            juce::String(p.multiprocessors),
            p.cores == 0 ? juce::String("?") : juce::String(p.cores),
            juce::String(p.clockKhz / 1000) + " MHz",
            p.runTimeLimit ? "yes" : "no",
            p.integrated ? "yes" : "no",
        };
        for (size_t i = 0; i < informationValues.size(); ++i)
            informationValues[i]->setText(texts[i], juce::dontSendNotification);
    }
    const dp::MemoryFigures figures = dp::figuresOf(device);
    totalUsable.setText(juce::String(juce::int64(figures.available >> 20)) + " MB", juce::dontSendNotification);
    for (size_t i = 0; i < 5; ++i)
        memoryValues[i]->setText(dp::sizeText(figures.categories[i]), juce::dontSendNotification);
    memoryValues[5]->setText(dp::sizeText(figures.unavailable), juce::dontSendNotification);
    // The bar is painted directly rather than held in a component, so it needs a repaint to follow
    // the new selection.
    repaint();
}

// Compares the installed driver with the required one; an installed version of 0 counts as too old
// whatever is required. Versions are in hundredths, so 700 is shown as 7.00. The warning and the
// table cover the same area, so exactly one of them is made visible.
void CudaDeviceManagerComponent::updateDriverInfo()
{
    const RenderDriverVersions versions = renderDriverVersions();
    const bool tooOld = versions.installed < versions.required || versions.installed == 0;
    warning.setVisible(tooOld);
    table.setVisible(!tooOld);
    if (tooOld)
        warning.setText(juce::String::formatted("CUDA driver must be at least of version %.2f. CUDA initialisation "
                                                "failed. Please make sure you have a recent enough NVIDIA driver.",
                                                versions.required / 100.0),
                        juce::dontSendNotification);
    driverVersionValue.setText(juce::String(versions.installed / 100.0, 2), juce::dontSendNotification);
}

// Turns the ticks into two lists of device indices and replaces the engine's choice with them; an
// index that is absent is switched off. Unsupported rows keep the flags the engine reported, since
// clicks cannot change them. The save runs even without an engine, and receives only the node, not
// the lists.
void CudaDeviceManagerComponent::applyDeviceSettings()
{
    std::vector<std::uint32_t> active;
    std::vector<std::uint32_t> priority;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].active)
            active.push_back(std::uint32_t(i));
        if (rows[i].usesPriority)
            priority.push_back(std::uint32_t(i));
    }
    if (RenderEngine* engine = RenderEngine::instance())
    {
        engine->setActiveDevices(active);
        engine->setPriorityDevices(priority);
    }
    LocalAppPreferencesNode::saveRenderDeviceConfig(node != nullptr ? *node : nullNode());
}

// Draws the six colour keys and the memory bar. The figures are read from the device at each
// paint, so the bar can be more recent than the labels, which change only in updateDeviceInfo.
void CudaDeviceManagerComponent::paint(juce::Graphics& g)
{
    for (const dp::Category& category : dp::categories)
    {
        g.setColour(category.colour);
        g.fillRoundedRectangle(juce::Rectangle<int>(category.swatch.x, category.swatch.y, 31, 18).toFloat(), 2.0f);
    }
    const dp::MemoryFigures figures = dp::figuresOf(selectedDevice());
    // The bar hangs below the total's caption: with that caption at 388 and 22 high, it starts at
    // 414 and ends at 474, above the first colour key at 492.
    const juce::Rectangle<float> bar(25.0f, float(totalUsableCaption.getBottom() + 4), float(getWidth() - 50), 60.0f);
    const BarSegments segments = barSegments(figures.categories, figures.unavailable, figures.total, bar.getWidth());
    float x = bar.getX();
    for (int i = 0; i < 5; ++i)
    {
        g.setColour(dp::categories[i].colour);
        g.fillRect(bar.withX(x).withWidth(segments.categories[i]));
        x += segments.categories[i];
    }
    g.setColour(juce::Colours::grey);
    // Anchored to the right edge. barSegments limits the sum to the bar's width, so this part does
    // not cover the categories, and the gap between them is memory in neither group.
    g.fillRect(bar.withX(bar.getRight() - segments.unavailable).withWidth(segments.unavailable));
    g.drawRect(bar, 1.0f);
}

// Places everything at fixed heights; only widths, and the total's horizontal position, follow the
// component's width.
void CudaDeviceManagerComponent::resized()
{
    const int w = getWidth();
    memoryGroup.setBounds(4, 364, w - 16, 204);
    devicesGroup.setBounds(8, 60, w - 16, 200);
    table.setBounds(24, 84, w - 48, 164);
    // The two tick columns take 60 + 90 = 150 pixels and 20 are left spare. At a width of 540 the
    // table is 492 wide and this column gets 322.
    table.getHeader().setColumnWidth(dp::deviceColumn, table.getWidth() - 170);
    warning.setBounds(28, 100, w - 56, 132);
    driverGroup.setBounds(8, 8, w - 16, 48);
    driverCaption.setBounds(24, 24, 120, 22);
    driverVersionValue.setBounds(148, 24, 72, 22);
    informationGroup.setBounds(8, 264, w - 16, 96);
    for (size_t i = 0; i < std::size(dp::informationRows); ++i)
    {
        captions[i]->setBounds(dp::informationRows[i].bounds);
        informationValues[i]->setBounds(dp::informationValueBounds[i]);
    }
    for (size_t i = 0; i < std::size(dp::categories); ++i)
    {
        // Skips the captions of the information rows, which were added to the vector first.
        captions[std::size(dp::informationRows) + i]->setBounds(dp::categories[i].captionBounds);
        memoryValues[i]->setBounds(dp::categories[i].valueBounds);
    }
    totalUsable.setBounds(w - 130, 388, 80, 22);
    totalUsableCaption.setBounds(20, 388, w - 160, 22);
}

int CudaDeviceManagerComponent::getNumRows()
{
    return int(rows.size());
}

// Paints selected rows only; the others show the table's own background.
void CudaDeviceManagerComponent::paintRowBackground(juce::Graphics& g, int, int width, int height, bool selected)
{
    if (selected)
        AppLookAndFeel::get().drawListRowBackground(g, width, height, true, nullptr);
}

// Draws the device name, or a tick box with its caption. Unsupported devices get a darker name
// unless selected, and no tick boxes, which matches cellClicked ignoring clicks there.
void CudaDeviceManagerComponent::paintCell(juce::Graphics& g, int row, int column, int width, int height,
                                           bool selected)
{
    if (row < 0 || size_t(row) >= rows.size())
        return;
    const DeviceRow& device = rows[size_t(row)];
    const AppLookAndFeel& look = AppLookAndFeel::get();
    const juce::Colour text = device.supported || selected ? look.textColour : look.textColour.darker(0.4f);
    g.setColour(text);
    g.setFont(look.getUiFont());
    if (column == dp::deviceColumn)
    {
        g.drawFittedText(device.name, 3, 0, width - 6, height, juce::Justification::centredLeft, 1, 0.7f);
        return;
    }
    if (!device.supported)
        return;
    const bool ticked = column == dp::activeColumn ? device.active : device.usesPriority;
    // Centred vertically: in a row 22 high the 16-pixel box starts at 3.
    table.getLookAndFeel().drawTickBox(g, table, 6.0f, float((height - 16) / 2), 16.0f, 16.0f, ticked, true, false,
                                       false);
    // Set again because drawing the tick box may leave another colour in the graphics context.
    g.setColour(text);
    g.drawFittedText(column == dp::activeColumn ? "Active" : "Use Priority", 25, 0, width - 28, height,
                     juce::Justification::centredLeft, 1, 0.7f);
}

// Flips the flag in the page's own row, so that dropping the page discards it. For an unsupported
// device a click in a tick column changes nothing.
void CudaDeviceManagerComponent::cellClicked(int row, int column, const juce::MouseEvent&)
{
    if (row < 0 || size_t(row) >= rows.size())
        return;
    DeviceRow& device = rows[size_t(row)];
    if (column == dp::deviceColumn)
        table.selectRow(row);
    else if (device.supported && column == dp::activeColumn)
        device.active = !device.active;
    else if (device.supported && column == dp::priorityColumn)
        device.usesPriority = !device.usesPriority;
    table.repaintRow(row);
}

// The row is -1 when nothing is selected any more; the labels then keep their last texts.
void CudaDeviceManagerComponent::selectedRowsChanged(int lastRowSelected)
{
    if (lastRowSelected >= 0)
        updateDeviceInfo();
}

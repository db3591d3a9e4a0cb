/*
 * Lets the user pick render passes and write them to one multi-layer EXR or to discrete files. The
 * controls themselves hold the settings: nothing is stored until the export button is clicked,
 * when makeExporter reads them, asks for a path and creates the matching exporter. exportPasses
 * then hands the exporter the passes selected in the table model and runs it, all on the message
 * thread. The dialog runs modally around the component and works on the render target that was
 * current when it opened.
 */
#include "ui/RenderPassesExportComponent.h"

#include "base/FileBrowser.h"
#include "base/FileName.h"
#include "base/Log.h"
#include "base/MainWindow.h"
#include "image/ExrWriter.h"
#include "nodes/AttributeIds.h"
#include "render/DiscreteFileExporter.h"
#include "render/MultiLayerExrExporter.h"
#include "render/RenderEngine.h"
#include "ui/RenderPassesTableModel.h"

namespace renderPassesExport
{
const juce::Colour dialogBackground{0xff484848};
// Partly transparent: an alpha of 0x66 out of 0xff is 40 percent.
const juce::Colour groupOutline{0x66bbbbbb};
const juce::Colour enabledTemplateText{0xffe5e5e5};
const juce::Colour disabledTemplateText{0xff555555};

// The id is what the combo box reports as selected. JUCE keeps 0 for no selection, so an id must
// be nonzero and unique within its box.
struct ComboItem
{
    const char* text;
    int id;
};

// The ids are the enum's own values, so makeExporter turns the selected id back into a compression
// type with a plain cast. A new entry must keep to that.
const ComboItem compressionItems[] = {
    {"Uncompressed", int(ExrCompressionType::NO_COMPRESSION)},
    {"RLE (lossless)", int(ExrCompressionType::RLE)},
    {"ZIPS (lossless)", int(ExrCompressionType::ZIPS)},
    {"ZIP (lossless)", int(ExrCompressionType::ZIP)},
    {"PIZ (lossless)", int(ExrCompressionType::PIZ)},
    {"PXR24 (lossy)", int(ExrCompressionType::PXR24)},
    {"B44 (lossy)", int(ExrCompressionType::B44)},
    {"B44A (lossy)", int(ExrCompressionType::B44A)},
};

// The image types of discrete files: what the render target does to the pass, and the format.
struct ImageTypeItem
{
    const char* text;
    int id;
    std::uint32_t tonemapType;
    bool exr;
};

// The order here is the order in the box; lookups go by id, so rows can be moved without harm. The
// 16-bit PNG and the tonemapped EXR ask for the same tonemap type and differ only in the file
// format.
const ImageTypeItem imageTypeItems[] = {
    {"PNG (8-bit, tonemapped)", 1, RenderPassesExporter::LDR_TONEMAP, false},
    {"PNG (16-bit, tonemapped)", 2, RenderPassesExporter::HDR_TONEMAP, false},
    {"EXR (untonemapped)", 4, RenderPassesExporter::HDR_TONEMAP_LINEAR, true},
    {"EXR (tonemapped)", 3, RenderPassesExporter::HDR_TONEMAP, true},
};
// An id, not a position: 4 is the third row, the untonemapped EXR.
constexpr int defaultImageTypeId = 4;

void styleComboBox(juce::ComboBox& box)
{
    box.setEditableText(false);
    box.setJustificationType(juce::Justification::centredLeft);
    box.setTextWhenNoChoicesAvailable("(no choices)");
}

void styleLabel(juce::Label& label, float fontHeight)
{
    label.setFont(juce::Font(fontHeight));
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType(juce::Justification::centredLeft);
    label.setEditable(false, false, false);
}
} // namespace renderPassesExport

RenderPassesExportComponent::RenderPassesExportComponent(RenderTarget& target) : renderTarget(target)
{
    // The model works on the table and on the render target, which is held by reference and so
    // must outlive this component.
    model = std::make_unique<RenderPassesTableModel>(table, renderTarget);
    table.setModel(model.get());
    addChildren();
    fillComboBoxes();
    // Comes last, since setting the size calls resized, which lays out the children.
    setSize(defaultWidth, defaultHeight);
}

RenderPassesExportComponent::~RenderPassesExportComponent()
{
    // The table must not paint through a model that is gone.
    table.setModel(nullptr);
}

void RenderPassesExportComponent::addChildren()
{
    using namespace renderPassesExport;
    for (juce::GroupComponent* group : {&passesGroup, &optionsGroup})
    {
        group->setColour(juce::GroupComponent::outlineColourId, groupOutline);
        group->setColour(juce::GroupComponent::textColourId, juce::Colours::white);
    }
    styleLabel(compressionLabel, 14.0f);
    styleLabel(imageTypeLabel, 13.0f);
    styleLabel(templateLabel, 13.0f);
    for (juce::ToggleButton* toggle : {&halfFloatToggle, &tonemapToggle, &discreteToggle})
        toggle->setColour(juce::ToggleButton::textColourId, juce::Colours::white);
    halfFloatToggle.setTooltip("Use 16-bit floating point numbers instead of 32-bit floating point numbers.");
    tonemapToggle.setTooltip("Tick to tonemap the beauty passes in the multi-layer EXR. WARNING: most software "
                             "expects EXR files in linear color space (untonemapped).");
    imageTypeBox.setTooltip("Output file type.");
    templateEditor.setTooltip("File template:\n%l layer name\n%t time stamp\n%e file extension");
    // With this default a layer named depth gets a file name that starts with "pass depth." and
    // ends in the extension. The false keeps the editor from announcing a change.
    templateEditor.setText("pass %l.%e", false);

    // The order is also the drawing order: each group is added before the controls that lie on it,
    // so its outline stays behind them. The children are members, and adding them does not pass on
    // ownership.
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&passesGroup, &table, &selectAllButton, &unselectAllButton,
                                                 &optionsGroup, &compressionLabel, &compressionBox, &halfFloatToggle,
                                                 &tonemapToggle, &discreteToggle, &imageTypeLabel, &imageTypeBox,
                                                 &templateLabel, &templateEditor, &exportButton, &closeButton})
        addAndMakeVisible(child);
    // The half float and tonemap toggles have no branch in buttonClicked; their state is read when
    // the export starts.
    for (juce::Button* button : std::initializer_list<juce::Button*>{&selectAllButton, &unselectAllButton,
                                                                     &halfFloatToggle, &tonemapToggle,
                                                                     &discreteToggle, &exportButton, &closeButton})
        button->addListener(this);
    compressionBox.addListener(this);
    imageTypeBox.addListener(this);
    // Matches the discrete toggle, which starts unticked.
    enableDiscreteOptions(false);
}

void RenderPassesExportComponent::fillComboBoxes()
{
    using namespace renderPassesExport;
    styleComboBox(compressionBox);
    for (const ComboItem& item : compressionItems)
        compressionBox.addItem(item.text, item.id);
    // Sent without notification, so that the initial choice does not reach the listener as if the
    // user had made it.
    compressionBox.setSelectedId(int(ExrCompressionType::ZIP), juce::dontSendNotification);
    styleComboBox(imageTypeBox);
    for (const ImageTypeItem& item : imageTypeItems)
        imageTypeBox.addItem(item.text, item.id);
    imageTypeBox.setSelectedId(defaultImageTypeId, juce::dontSendNotification);
}

void RenderPassesExportComponent::resized()
{
    // Rows have fixed positions; only the widths of the groups and the table and the place of the
    // two bottom buttons follow the size. The passes group ends at y = 464, where the options
    // group begins, so a change of height in one has to be carried through to the rows below.
    const int w = getWidth();
    const int h = getHeight();
    passesGroup.setBounds(8, 5, w - 20, 459);
    table.setBounds(18, 25, w - 40, 399);
    selectAllButton.setBounds(16, 431, 100, 20);
    unselectAllButton.setBounds(120, 431, 100, 20);
    optionsGroup.setBounds(8, 464, w - 16, 168);
    compressionLabel.setBounds(26, 483, 112, 24);
    compressionBox.setBounds(152, 486, 168, 20);
    halfFloatToggle.setBounds(336, 486, 134, 20);
    tonemapToggle.setBounds(30, 514, 300, 24);
    discreteToggle.setBounds(30, 544, 300, 24);
    imageTypeLabel.setBounds(65, 570, 112, 24);
    imageTypeBox.setBounds(152, 573, 168, 20);
    templateLabel.setBounds(64, 598, 112, 24);
    templateEditor.setBounds(152, 600, 312, 20);
    // The two buttons keep 32 pixels between them around the middle: at a width of 500 they cover
    // 112 to 232 and 264 to 384.
    exportButton.setBounds(w / 2 - 138, h - 30, 120, 20);
    closeButton.setBounds(w / 2 + 14, h - 30, 120, 20);
}

// Covers just the file template and the image type. Compression and half float stay enabled,
// because both kinds of exporter take them.
void RenderPassesExportComponent::enableDiscreteOptions(bool enabled)
{
    for (juce::Component* child : std::initializer_list<juce::Component*>{&templateLabel, &templateEditor,
                                                                            &imageTypeLabel, &imageTypeBox})
        child->setEnabled(enabled);
    const juce::Colour text =
        enabled ? renderPassesExport::enabledTemplateText : renderPassesExport::disabledTemplateText;
    templateEditor.setColour(juce::TextEditor::textColourId, text);
    // The colour set above applies to text entered from now on; the text already in the editor
    // keeps its old colour until it is recoloured here.
    templateEditor.applyColourToAllText(text);
}

void RenderPassesExportComponent::buttonClicked(juce::Button* button)
{
    if (button == &exportButton)
    {
        juce::MouseCursor::showWaitCursor();
        // The export runs inside this click and opens file browsers. Disabling the component keeps
        // clicks that arrive meanwhile from starting a second export or closing the dialog.
        setEnabled(false);
        // The result is not needed here: exportPasses shows a failure itself, and a cancelled
        // browser needs no message.
        exportPasses();
        setEnabled(true);
        juce::MouseCursor::hideWaitCursor();
    }
    else if (button == &closeButton)
    {
        // Looks the window up among the parents, as the component keeps no pointer to it. Leaving
        // the modal state lets runModal return in showRenderPassesExportDialog.
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState(0);
    }
    else if (button == &discreteToggle)
        enableDiscreteOptions(discreteToggle.getToggleState());
    else if (button == &selectAllButton)
        model->selectAllPasses();
    else if (button == &unselectAllButton)
        model->selectNoPasses();
}

RenderPassesExportComponent::FileType RenderPassesExportComponent::discreteFileType() const
{
    for (const renderPassesExport::ImageTypeItem& item : renderPassesExport::imageTypeItems)
        if (item.id == imageTypeBox.getSelectedId())
            return {item.tonemapType, item.exr};
    return {RenderPassesExporter::LDR_TONEMAP, true};
}

// Returns null when the user leaves the browser without a choice, which the caller treats as a
// quiet end and not as an error. The discrete toggle decides which exporter is made, and with it
// whether a directory or a single file is asked for.
std::unique_ptr<RenderPassesExporter> RenderPassesExportComponent::makeExporter()
{
    const auto compression = ExrCompressionType(compressionBox.getSelectedId());
    const bool half = halfFloatToggle.getToggleState();
    if (discreteToggle.getToggleState())
    {
        const FileType type = discreteFileType();
        const FileName directory = browseForDirectory("Choose Output Directory", A_LAST_RENDER_DIRECTORY, FileName());
        if (directory.isEmpty())
            return nullptr;
        return std::make_unique<DiscreteFileExporter>(renderTarget, directory,
                                                      templateEditor.getText().toStdString(), type.tonemapType,
                                                      type.exr, compression, half, true);
    }
    const FileName file = browseForFile("Choose Output File", "*.exr", false, A_LAST_RENDER_DIRECTORY, FileName());
    if (file.isEmpty())
        return nullptr;
    return std::make_unique<MultiLayerExrExporter>(renderTarget, file, tonemapToggle.getToggleState(), compression,
                                                   half, std::vector<std::string>(), true);
}

// Returns false both for a cancelled browser and for a failed export; only the failure brings up a
// message.
bool RenderPassesExportComponent::exportPasses()
{
    const std::unique_ptr<RenderPassesExporter> exporter = makeExporter();
    if (!exporter)
        return false;
    std::vector<RenderPassExport> selection;
    // The exporter must exist before the selection is made, because the model fills the list with
    // its help. The passes have to be added before the export runs.
    model->exportSelection(*exporter, selection);
    exporter->addPasses(selection);
    std::string error;
    if (exporter->exportPasses(error))
        return true;
    // Opens without waiting, so buttonClicked can go on to enable the dialog and hide the wait
    // cursor while the message is still up.
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Export Error", error);
    return false;
}

void showRenderPassesExportDialog()
{
    RenderTarget* target = RenderEngine::instance()->renderTarget();
    // Checked before anything is built, because the component takes the target by reference.
    if (target == nullptr)
    {
        reportError("no render target to export render passes from");
        return;
    }
    juce::DialogWindow::LaunchOptions options;
    // The dialog window takes ownership and deletes the component along with itself.
    options.content.setOwned(new RenderPassesExportComponent(*target));
    options.dialogTitle = "Render Passes Export";
    options.dialogBackgroundColour = renderPassesExport::dialogBackground;
    options.escapeKeyTriggersCloseButton = false;
    options.resizable = false;
    MainWindow* window = mainWindow();
    // Without a main window the dialog is centred on the screen.
    options.componentToCentreAround = window != nullptr ? window->content() : nullptr;
    // Blocks until the dialog is closed while messages go on being handled, so the render target
    // has to stay alive for all that time.
    options.runModal();
}

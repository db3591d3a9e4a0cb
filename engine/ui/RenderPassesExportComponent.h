#pragma once
// The render passes export dialog: the user ticks passes of the engine's render target and
// exports them into one multi-layer EXR file or as one file per pass named from a template.
// Failures are shown in a message box; the dialog stays open for the next export.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "render/RenderPassesExporter.h"

class RenderPassesTableModel;
class RenderTarget;

class RenderPassesExportComponent : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    static constexpr int defaultWidth = 500;
    static constexpr int defaultHeight = 670;

    explicit RenderPassesExportComponent(RenderTarget& target);
    ~RenderPassesExportComponent() override;

    void resized() override;
    void buttonClicked(juce::Button* button) override;
    // The values are read when exporting.
    void comboBoxChanged(juce::ComboBox*) override {}

    // Asks for the file or directory, then exports the ticked passes; false when the user
    // cancelled or the export failed (after the message box was opened).
    bool exportPasses();

    RenderPassesTableModel& tableModel() { return *model; }

private:
    struct FileType
    {
        std::uint32_t tonemapType;
        bool exr;
    };
    // The image type combo's choice.
    FileType discreteFileType() const;
    std::unique_ptr<RenderPassesExporter> makeExporter();
    void enableDiscreteOptions(bool enabled);
    void addChildren();
    void fillComboBoxes();

    RenderTarget& renderTarget;
    juce::GroupComponent passesGroup{{}, "Render passes"};
    juce::TableListBox table{"table"};
    std::unique_ptr<RenderPassesTableModel> model;
    juce::TextButton selectAllButton{"Select all"};
    juce::TextButton unselectAllButton{"Unselect all"};
    juce::GroupComponent optionsGroup{{}, "Export options"};
    juce::Label compressionLabel{{}, "EXR compression"};
    juce::ComboBox compressionBox;
    juce::ToggleButton halfFloatToggle{"16-bit floating point"};
    juce::ToggleButton tonemapToggle{"Tonemap the beauty passes"};
    juce::ToggleButton discreteToggle{"Export render passes as discrete files"};
    juce::Label imageTypeLabel{{}, "Image type"};
    juce::ComboBox imageTypeBox;
    juce::Label templateLabel{{}, "File template"};
    juce::TextEditor templateEditor{"file prefix"};
    juce::TextButton exportButton{"Export"};
    juce::TextButton closeButton{"Close"};
};

// Shows the dialog modally over the main window (or the screen) and returns when it closes.
void showRenderPassesExportDialog();

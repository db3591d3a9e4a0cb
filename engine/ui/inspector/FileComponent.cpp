/*
 * Shows a stored file path and lets a browse button replace it. Both constructors pass string
 * settings to init, which fixes the wildcard and the dialog's mode for the editor's lifetime. A
 * click opens the file browser with them and writes the chosen path to A_VALUE; itemChanged turns
 * the stored string into the label's text.
 */
#include "ui/inspector/FileComponent.h"

#include <algorithm>

#include "base/FileBrowser.h"
#include "base/FileName.h"
#include "base/ResourceData.h"
#include "base/Utf8Text.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NullObjects.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/ItemEdit.h"

namespace fileComponentDetail
{
constexpr int fileBrowseImage = 25;
constexpr int fileBrowseWidth = 18;
} // namespace fileComponentDetail

FileComponent::FileComponent(const StringPinSettings& settings, Node* node) : ItemSubComponent(node)
{
    init(settings);
}

FileComponent::FileComponent(NodePin* pin, Node* node) : ItemSubComponent(node)
{
    init((pin != nullptr ? *pin : nullNodePin()).info().stringSettings);
}

FileComponent::~FileComponent()
{
    browse.reset();
}

void FileComponent::init(const StringPinSettings& settings)
{
    using namespace fileComponentDetail;
    const std::string pattern = settings.filePattern != nullptr ? settings.filePattern : "";
    // A missing or empty pattern becomes "*", so the browser is never given an empty wildcard.
    wildcard = pattern.empty() ? "*" : pattern;
    saveMode = settings.newFile;
    setOpaque(false);
    addAndMakeVisible(label);
    // May run before the button exists, since it touches just the label.
    itemChanged(ChangeEvent{});
    browse = std::make_unique<MiniIconButton>(resourceImage(fileBrowseImage), juce::Image());
    browse->addListener(this);
    addAndMakeVisible(*browse);
}

void FileComponent::resized()
{
    // In a narrow row the button comes first: at 10 pixels it takes all 10 and the label gets a
    // width of 0, not a negative one.
    const int buttonWidth = std::min(getWidth(), fileComponentDetail::fileBrowseWidth);
    browse->setBounds(0, 0, buttonWidth, getHeight());
    label.setBounds(buttonWidth, 0, getWidth() - buttonWidth, getHeight());
}

void FileComponent::itemChanged(const ChangeEvent&)
{
    const char* stored = item().attributes().valueById(A_VALUE).getString();
    const bool empty = stored == nullptr || *stored == '\0';
    label.setText(empty ? juce::String("-") : utf8ToJuceString(stored), juce::dontSendNotification);
}

void FileComponent::buttonClicked(juce::Button* button)
{
    if (button != browse.get())
        return;
    NodeItem& node = item();
    // The third argument is true for opening an existing file, hence the negated saveMode.
    const FileName chosen = browseForFile(node.name(), wildcard, !saveMode, 0, FileName());
    if (chosen.isEmpty())
        return;
    ItemEdit(node).setString(A_VALUE, chosen.toString()).finish();
}

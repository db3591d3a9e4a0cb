/*
 * Shows which file an archive graph holds and passes clicks on its two buttons to the load and
 * import settings actions. The label and the edit button's enabled state both follow heldFileName,
 * which itemChanged asks again at every change.
 */
#include "ui/inspector/GeometryArchiveComponent.h"

#include "nodetypes/GeometryArchive.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/FileButtonIcons.h"
#include "ui/inspector/ItemEdit.h"

GeometryArchiveComponent::GeometryArchiveComponent(NodeGraph* archive) : ItemSubComponent(archive)
{
    setOpaque(false);
    file = createLabel({}, juce::Justification::centredLeft);
    addAndMakeVisible(*file);
    load = createIconButton(fileButtonIcons::load, "Load new mesh", this);
    addAndMakeVisible(*load);
    edit = createIconButton(fileButtonIcons::settings, "Edit settings for this geometry file", this);
    addAndMakeVisible(*edit);
    // The event is not looked at, so an empty one serves for the first fill. The label and both
    // buttons must exist by now.
    itemChanged(ChangeEvent{});
}

GeometryArchiveComponent::~GeometryArchiveComponent() = default;

void GeometryArchiveComponent::resized()
{
    load->setBounds(5, 0, 18, 18);
    edit->setBounds(26, 0, 18, 18);
    file->setBounds(47, 0, getWidth() - 47, 18);
}

void GeometryArchiveComponent::itemChanged(const ChangeEvent&)
{
    juce::String text;
    const bool held = heldFileName(item(), text);
    file->setText(held ? text : juce::String("-"), juce::dontSendNotification);
    edit->setEnabled(held);
    repaint();
}

void GeometryArchiveComponent::buttonClicked(juce::Button* button)
{
    if (button == load.get())
        ItemEdit::loadChosenFile(item(), true);
    else if (button == edit.get())
    {
        auto* archive = dynamic_cast<GeometryArchive*>(&item());
        // Evaluates again only when editImportSettings returns true; a graph of another type fails
        // the cast and the click does nothing.
        if (archive != nullptr && archive->editImportSettings())
            archive->evaluate(true);
    }
}

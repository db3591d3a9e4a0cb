/*
 * Shows a mesh node's file and polygon count and turns three icon buttons into operations on that
 * node's file. itemChanged derives the label texts and the enabled state of the reload and
 * settings buttons from the node, so the constructor runs it once and the button handlers leave
 * the labels alone. Loading and reloading go through ItemEdit, and changed import settings end in
 * the same reload.
 */
#include "ui/inspector/MeshComponent.h"

#include "base/Utf8Text.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ConstRefArray.h"
#include "nodes/Node.h"
#include "project/FileData.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/ItemEdit.h"
#include "ui/inspector/FileButtonIcons.h"

MeshComponent::MeshComponent(Node* node) : ItemSubComponent(node)
{
    setOpaque(false);
    polygons = createLabel({}, juce::Justification::centredLeft);
    addAndMakeVisible(*polygons);
    file = createLabel({}, juce::Justification::centredLeft);
    addAndMakeVisible(*file);
    load = createIconButton(fileButtonIcons::load, "Load new mesh", this);
    addAndMakeVisible(*load);
    reload = createIconButton(fileButtonIcons::reload, "Reload mesh", this);
    addAndMakeVisible(*reload);
    edit = createIconButton(fileButtonIcons::settings, "Edit settings for this geometry file", this);
    addAndMakeVisible(*edit);
    // The event's content is not read, so a default one does. The labels and buttons that
    // itemChanged dereferences must exist by now.
    itemChanged(ChangeEvent{});
}

MeshComponent::~MeshComponent() = default;

void MeshComponent::resized()
{
    const int width = getWidth();
    load->setBounds(5, 0, 18, 18);
    reload->setBounds(26, 0, 18, 18);
    edit->setBounds(47, 0, 18, 18);
    file->setBounds(68, 0, width - 68, 18);
    polygons->setBounds(68, 18, width - 68, 18);
}

void MeshComponent::itemChanged(const ChangeEvent&)
{
    NodeItem& node = item();
    juce::String text;
    const bool held = heldFileName(node, text);
    if (held)
    {
        const char* meshId = node.attributes().valueById(A_MESH_ID).getString();
        // Without a mesh id no colon is added.
        if (meshId != nullptr && *meshId != '\0')
            text << ":" << utf8ToJuceString(meshId);
    }
    file->setText(held ? text : juce::String("-"), juce::dontSendNotification);
    reload->setEnabled(held);
    edit->setEnabled(held);
    // The array has one entry per polygon, so its size is the count: six entries read "6
    // polygons".
    const size_t count = node.attributes().valueById(A_VERTICES_PER_POLY).getIntArray()->size();
    polygons->setText(count != 0 ? juce::String(juce::uint64(count)) + " polygons" : juce::String("-"),
                      juce::dontSendNotification);
    repaint();
}

void MeshComponent::buttonClicked(juce::Button* button)
{
    if (button == load.get())
        ItemEdit::loadChosenFile(item(), true);
    else if (button == reload.get())
        ItemEdit::reloadFile(item());
    else if (button == edit.get())
        editImportSettings();
}

void MeshComponent::editImportSettings()
{
    NodeItem& node = item();
    // Keeps the file data alive while the dialog is open; data is only a raw pointer into it.
    const RefPtr<ItemFileData> held = node.fileData();
    auto* data = dynamic_cast<FileData*>(held.get());
    if (data == nullptr)
        return;
    // The dialog edits a copy; the mesh reloads only when the user changed a setting.
    AttributeContainer settings(data->attributes());
    // Cleared before the dialog, so that anyDirty afterwards speaks only of what the dialog wrote.
    settings.clearDirtyFlags();
    if (!data->editSettings(settings) || !settings.anyDirty)
        return;
    // The node must hold the new settings before its file is read again.
    node.copyAttrsFrom(settings, 0);
    ItemEdit::reloadFile(node);
}

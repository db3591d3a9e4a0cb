#pragma once
// The base of every value editor of an open inspector row: it shows the item's values in child
// controls and writes user edits through one protocol (ItemEdit): open an undo transaction,
// record the old values, write, evaluate the item with the flush, close the transaction; the
// item's value event then reloads every editor of the item, and a reload sets the controls
// without notification, so it never writes again. Clicks on the editor's own background fall
// through to its row; its controls take theirs.

#include <memory>

#include "ui/inspector/ItemEditorComponent.h"

class MiniIconButton;

class ItemSubComponent : public ItemEditorComponent
{
public:
    // A null item stands for the node system's null item.
    explicit ItemSubComponent(NodeItem* item) : ItemEditorComponent(item) {}

    // The default sizes the editor to its preferred height.
    virtual void setWidth(int width);
    virtual bool hasLogarithmicToggle() const { return false; }
    virtual bool isLogarithmic() const { return false; }
    virtual void toggleLogarithmic() {}
    virtual int getPreferredHeight() const = 0;

    // A label named "Lbl" that lets clicks through; owned by the caller.
    static std::unique_ptr<juce::Label> createLabel(const juce::String& text, juce::Justification justification);
    // A button of one image of the resource data (no toggled image, clicks do not toggle).
    static std::unique_ptr<MiniIconButton> createIconButton(int resourceSlot, const juce::String& tooltip,
                                                            juce::Button::Listener* listener);
    // The short name of the file the item holds (a file on disk by its path, a package entry as
    // the package's path, "::" and the entry's name); false without file.
    static bool heldFileName(const NodeItem& item, juce::String& text);
};

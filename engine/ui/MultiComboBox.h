#pragma once
// A combo box whose drop-down is a nested pop-up menu its owner supplies, in place of the flat
// list: enum values grouped into sub-menus, the presets of image resolutions. The box still shows
// the text of the selected choice and tells its listeners of choices like any combo box: at
// construction it takes a flat copy of every choice of the menu (its sub-menus entered depth
// first), so that it can select by id and show the chosen text.

#include <juce_gui_basics/juce_gui_basics.h>

class MultiComboBox : public juce::ComboBox
{
public:
    // The owner keeps the menu alive as long as the box; the box never deletes it. Choices added
    // to the menu later reach the drop-down but not the box's own list.
    MultiComboBox(const juce::String& name, juce::PopupMenu& menu);

    void showPopup() override;

    // How the drop-down opens: under the box, at least as wide, one column, items as high as the
    // box within 12 to 24 pixels.
    juce::PopupMenu::Options popupOptions();

private:
    juce::PopupMenu& menu;

    void addChoicesOf(const juce::PopupMenu& choices);
};

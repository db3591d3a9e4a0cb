#pragma once
// The modal window of the engine's OK/Cancel dialogs. Escape is the Cancel button's shortcut,
// not a close request; the window's own close button ends the dialog with 0.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/PlacedDialogWindow.h"

class SettingsDialogWindow : public PlacedDialogWindow
{
public:
    explicit SettingsDialogWindow(const juce::String& title);

    // Shows the content (not owned, usually a SettingsComponent) centred on centreAround (the
    // screen when null) and waits: 1 for OK, 2 for Cancel, 0 when the window was closed.
    static int showModal(juce::Component& content, juce::Component* centreAround, const juce::String& title,
                         bool resizable);

    void focusGained(FocusChangeType cause) override;
};

#pragma once
// A modal dialog window that opens at its own size and place and holds that place while the
// window manager comes to it: a busy window manager now and then frames a new window where the
// toolkit first made it (128 x 128 at the top left) or places it by a rule of its own. The
// window's close button ends the dialog with 0.

#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

class PlacedDialogWindow : public juce::DialogWindow
{
public:
    PlacedDialogWindow(const juce::String& title, juce::Colour background, bool escapeCloses);

    // Puts the window, with its content and size set, on the desktop centred on centreAround (the
    // screen when null) and makes it modal; the caller runs the modal loop.
    void openModalCentredOn(juce::Component* centreAround);

    void closeButtonPressed() override;
    void moved() override;
    void broughtToFront() override;

private:
    void keepPlacement();

    // Where the dialog opens, kept until the window manager has shown it (see moved()).
    std::optional<juce::Rectangle<int>> placement;
    int placementsLeft = 3;
    bool replacing = false;
};

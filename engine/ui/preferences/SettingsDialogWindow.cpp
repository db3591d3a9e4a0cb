/*
 * Puts a caller's component into a window, runs the window modally until it has a result, then
 * takes the component out before the window is destroyed, and passes focus given to the window on
 * to that content.
 */
#include "ui/preferences/SettingsDialogWindow.h"

#include <memory>

#include "ui/AppLookAndFeel.h"

SettingsDialogWindow::SettingsDialogWindow(const juce::String& title)
    : PlacedDialogWindow(title, AppLookAndFeel::get().panelColour, false)
{
    setTitleBarButtonsRequired(0, false);
}

int SettingsDialogWindow::showModal(juce::Component& content, juce::Component* centreAround, const juce::String& title,
                                    bool resizable)
{
    auto window = std::make_unique<SettingsDialogWindow>(title);
    // The window takes its size from the content, which must be sized already.
    window->setContentNonOwned(&content, true);
    window->setResizable(resizable, resizable);
    window->openModalCentredOn(centreAround);
    const int result = window->runModalLoop();
    window->setVisible(false);
    window->clearContentComponent();
    return result;
}

void SettingsDialogWindow::focusGained(FocusChangeType)
{
    if (juce::Component* content = getContentComponent())
        content->grabKeyboardFocus();
}

#include "ui/preferences/SettingsDialogWindow.h"

#include <memory>

#include "ui/AppLookAndFeel.h"

SettingsDialogWindow::SettingsDialogWindow(const juce::String& title)
    : juce::DialogWindow(title, AppLookAndFeel::get().panelColour, false, true)
{
    setTitleBarButtonsRequired(0, false);
    setUsingNativeTitleBar(true);
}

int SettingsDialogWindow::showModal(juce::Component& content, juce::Component* centreAround, const juce::String& title,
                                    bool resizable)
{
    auto window = std::make_unique<SettingsDialogWindow>(title);
    window->setContentNonOwned(&content, true);
    window->centreAroundComponent(centreAround, window->getWidth(), window->getHeight());
    window->setResizable(resizable, resizable);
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

void SettingsDialogWindow::closeButtonPressed()
{
    if (isCurrentlyModal())
        exitModalState(0);
    setVisible(false);
}

/*
 * Shows a message in a read-only text area and ends the enclosing modal dialog with 0 when "OK" is
 * clicked.
 */
#include "ui/preferences/ArgumentErrorDialogComponent.h"

#include "ui/AppLookAndFeel.h"

ArgumentErrorDialogComponent::ArgumentErrorDialogComponent() : juce::Component("ArgumentErrorDialogComponent")
{
    editor.setMultiLine(true, true);
    editor.setReturnKeyStartsNewLine(true);
    editor.setReadOnly(true);
    editor.setScrollbarsShown(true);
    editor.setCaretVisible(false);
    editor.setPopupMenuEnabled(false);
    editor.setFont(AppLookAndFeel::get().getUiFont());
    // Stands only until the first change of visibility, which puts the message in its place.
    editor.setText("Argument Syntax Error\n\nThere was an error in your command", false);
    okButton.setButtonText("OK");
    okButton.addListener(this);
    addAndMakeVisible(editor);
    addAndMakeVisible(okButton);
    setSize(600, 400);
}

// Runs on showing and hiding alike, and an unset message empties the area, so setMessage belongs
// before the dialog is shown.
void ArgumentErrorDialogComponent::visibilityChanged()
{
    editor.setText(juce::String::fromUTF8(message.c_str()), true);
}

void ArgumentErrorDialogComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    editor.setBounds(16, 16, w - 32, h - 64);
    okButton.setBounds(w / 2 - 75, h - 32, 150, 24);
}

void ArgumentErrorDialogComponent::buttonClicked(juce::Button* button)
{
    // Null when the component is not inside a DialogWindow; the click then does nothing.
    auto* dialog = findParentComponentOfClass<juce::DialogWindow>();
    if (dialog != nullptr && button == &okButton)
        dialog->exitModalState(0);
}

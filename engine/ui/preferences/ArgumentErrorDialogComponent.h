#pragma once
// The content of the dialog that reports a syntax error in command-line arguments: the message
// in a read-only, scrollable text area and an "OK" button that ends the dialog with 0.

#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

class ArgumentErrorDialogComponent : public juce::Component, public juce::Button::Listener
{
public:
    ArgumentErrorDialogComponent();

    // Shown from the next change of visibility on.
    void setMessage(const std::string& text) { message = text; }

    void visibilityChanged() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    juce::TextEditor& textArea() { return editor; }

private:
    std::string message;
    juce::TextEditor editor{"textEditor"};
    juce::TextButton okButton{"okButton"};
};

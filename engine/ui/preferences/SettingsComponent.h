#pragma once
// The frame of the engine's OK/Cancel dialogs: a content component (not owned) with an optional
// label above it and the buttons "OK" (Return) and "Cancel" (Escape) below it. The buttons end
// the modal state of the dialog window that holds the frame with 1 and 2.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class SettingsComponent : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int buttonRowHeight = 28;

    SettingsComponent(juce::Component& content, const juce::String& labelText, int margin);
    ~SettingsComponent() override;

    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    juce::Component::SafePointer<juce::Component> content;
    int margin;
    juce::TextButton okButton{"OK"};
    juce::TextButton cancelButton{"Cancel"};
    std::unique_ptr<juce::Label> label;
};

// A text editor for such contents: a plain Return goes on to the OK button, Escape to Cancel
// (the toolkit's editor would take both keys for itself and the shortcuts would never fire);
// Shift+Return stays in a multi-line editor.
class SettingsTextEditor : public juce::TextEditor
{
public:
    explicit SettingsTextEditor(const juce::String& name = {});
    bool keyPressed(const juce::KeyPress& key) override;
};

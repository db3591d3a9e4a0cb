#pragma once
// The content of the "Set Background image" dialog: the user picks the image shown behind
// transparent render images and switches its use on or off. Nothing reaches the project
// settings node until Apply; Cancel only shows the viewport what the node still describes.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class Node;

class SetBackgroundComponent : public juce::Component, public juce::Button::Listener
{
public:
    // A null node edits the null node.
    explicit SetBackgroundComponent(Node* projectSettings);
    ~SetBackgroundComponent() override;

    // The modal dialog on the settings node, centred on the component (or the screen); the
    // content is deleted when it closes.
    static void showDialog(Node* projectSettings, juce::Component* centreAround);

    void resized() override;
    void buttonClicked(juce::Button* button) override;

    const juce::String& path() const { return chosenPath; }

private:
    void apply();
    void refreshAndClose();
    void chooseFile();

    Node* settings;
    std::unique_ptr<juce::TextButton> chooseButton;
    std::unique_ptr<juce::TextButton> applyButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::ToggleButton> useToggle;
    std::unique_ptr<juce::Label> pathLabel;
    juce::String chosenPath;
};

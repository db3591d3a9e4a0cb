#pragma once
// The read-only viewer of the licence text that ships in the resource data file, with an OK
// button that closes the dialog around it. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class LicenseComponent : public juce::Component, public juce::Button::Listener
{
public:
    LicenseComponent();
    ~LicenseComponent() override;

    juce::TextEditor& textViewer() { return licenseText; }
    juce::TextButton& closeButton() { return okButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    // The licence text of the loaded resource data; empty when the file holds none.
    static juce::String licenceText();

private:
    juce::TextEditor licenseText{"licenseText"};
    juce::TextButton okButton{"ok"};
};

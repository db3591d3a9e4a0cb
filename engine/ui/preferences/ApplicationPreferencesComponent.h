#pragma once
// The "Application" page of the preferences: script directory, relative paths, colour picker
// space, viewport drawing, undo depth, native dialogs, the material preview defaults, scripted
// graph development and the render cloud's uploads. The widgets hold the values until the
// dialog stores its pages.

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/NumericBox.h"
#include "ui/preferences/PreferenceControls.h"
#include "ui/preferences/SettingsComponent.h"

class Node;

class ApplicationPreferencesComponent : public juce::Component, public juce::Button::Listener
{
public:
    // A null node stands for the null node.
    explicit ApplicationPreferencesComponent(Node* localPreferences);
    ~ApplicationPreferencesComponent() override;

    void loadSettings();
    void storeSettings();

    void resized() override;
    void buttonClicked(juce::Button* button) override;

    preferences::ValueComboBox* comboFor(AttributeId id) const;
    juce::ToggleButton* toggleFor(AttributeId id) const;
    NumericBox* boxFor(AttributeId id) const;
    juce::TextEditor& scriptDirectoryField() { return scriptDirectory; }
    juce::ToggleButton& statisticsToggle() { return statistics; }
    juce::TextButton& calculateButton() { return calculate; }
    juce::TextButton& browseButton() { return browse; }

private:
    Node* node;
    std::vector<std::unique_ptr<juce::GroupComponent>> groups;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<std::unique_ptr<preferences::ValueComboBox>> combos;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    std::vector<std::unique_ptr<NumericBox>> boxes;
    juce::ToggleButton statistics{"Enable statistics"};
    // Return and Escape in the fields go on to the dialog's buttons.
    SettingsTextEditor scriptDirectory;
    SettingsTextEditor localDatabase;
    juce::TextButton browse{"browse"};
    juce::TextButton localDatabaseBrowse{"browse"};
    juce::TextButton calculate;

    void calculateDensity();
    void chooseScriptDirectory();
};

#pragma once
// The "Controls" page of the preferences: the mouse bindings of the viewport's camera and
// image navigation, the camera speed multiplier and its key, the 3D mouse and the node graph
// editor's scroll wheel. A preset fills the camera bindings from the control scheme of another
// application; it shows which scheme the bindings came from until one is changed by hand.

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/NumericBox.h"
#include "ui/preferences/PreferenceControls.h"

class Node;

class ControlsPreferencesComponent : public juce::Component,
                                     public juce::ComboBox::Listener,
                                     public juce::Button::Listener
{
public:
    static constexpr int customPreset = 100;

    // A null node stands for the null node.
    explicit ControlsPreferencesComponent(Node* localPreferences);
    ~ControlsPreferencesComponent() override;

    void loadSettings();
    void storeSettings();

    void resized() override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

    // The widgets of an attribute (null when the page shows it in another kind of widget).
    preferences::ValueComboBox* comboFor(AttributeId id) const;
    juce::ToggleButton* toggleFor(AttributeId id) const;
    NumericBox* boxFor(AttributeId id) const;
    juce::ComboBox& presetBox() { return preset; }

private:
    Node* node;
    std::vector<std::unique_ptr<juce::GroupComponent>> groups;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<std::unique_ptr<preferences::ValueComboBox>> combos;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    juce::ComboBox preset{"controlPresetComboBox"};
    NumericBox multiplier{0.001};
    NumericBox spaceMouseSpeed{0.001};

    bool isBinding(juce::Component* widget) const;
    void applyScheme(int scheme);
};

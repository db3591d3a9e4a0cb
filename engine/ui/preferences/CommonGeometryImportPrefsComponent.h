#pragma once
// The import options every geometry file has: length unit, winding order, object layers,
// normal smoothing, hair thickness and subdivision. It only buffers: the widgets are read from
// a container when the page is made and written into one by storeSettings.

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/NumericBox.h"
#include "ui/preferences/PreferenceControls.h"

class AttributeContainer;

class CommonGeometryImportPrefsComponent : public juce::Component, public juce::ComboBox::Listener
{
public:
    explicit CommonGeometryImportPrefsComponent(const AttributeContainer& attributes);
    ~CommonGeometryImportPrefsComponent() override;

    static bool canEdit(const AttributeContainer& attributes);
    void storeSettings(AttributeContainer& attributes) const;

    void resized() override;
    void comboBoxChanged(juce::ComboBox* box) override;

    // The widget of an attribute; null for one the page does not edit in that kind of widget.
    preferences::ValueComboBox* comboFor(AttributeId id) const;
    NumericBox* boxFor(AttributeId id) const;
    juce::ToggleButton* toggleFor(AttributeId id) const { return toggles.toggleFor(id); }

private:
    std::vector<std::unique_ptr<juce::GroupComponent>> groups;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<std::unique_ptr<preferences::ValueComboBox>> combos;
    std::vector<std::unique_ptr<NumericBox>> boxes;
    preferences::ToggleTable toggles;

    void updatePropagateCorners();
};

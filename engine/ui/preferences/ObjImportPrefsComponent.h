#pragma once
// The OBJ and MTL import options: smoothing groups, which materials and texture maps are made
// and how, the glossy specular scale, opacity inversion and the colour space of MTL colours.
// Independent options: no widget enables another.

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/NumericBox.h"
#include "ui/preferences/PreferenceControls.h"

class AttributeContainer;

class ObjImportPrefsComponent : public juce::Component
{
public:
    explicit ObjImportPrefsComponent(const AttributeContainer& attributes);
    ~ObjImportPrefsComponent() override;

    static bool canEdit(const AttributeContainer& attributes);
    void storeSettings(AttributeContainer& attributes) const;

    void resized() override;

    juce::ToggleButton* toggleFor(AttributeId id) const { return toggles.toggleFor(id); }
    preferences::ValueComboBox& colourSpaceBox() { return colourSpace; }
    NumericBox& glossySpecularScaleBox() { return glossySpecularScale; }

private:
    std::vector<std::unique_ptr<juce::GroupComponent>> groups;
    std::vector<std::unique_ptr<juce::Label>> labels;
    preferences::ToggleTable toggles;
    preferences::ValueComboBox colourSpace{{}, 1};
    NumericBox glossySpecularScale{0.001};
};

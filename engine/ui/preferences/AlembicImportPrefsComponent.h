#pragma once
// The Alembic import options: eight toggles, two of which refine another and are enabled only
// while it is on. Names and tooltips come from the attribute catalogue.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/preferences/PreferenceControls.h"

class AttributeContainer;

class AlembicImportPrefsComponent : public juce::Component, public juce::Button::Listener
{
public:
    explicit AlembicImportPrefsComponent(const AttributeContainer& attributes);
    ~AlembicImportPrefsComponent() override;

    static bool canEdit(const AttributeContainer& attributes);
    void storeSettings(AttributeContainer& attributes) const;

    void resized() override;
    void buttonClicked(juce::Button* button) override;

    juce::ToggleButton* toggleFor(AttributeId id) const { return toggles.toggleFor(id); }

private:
    preferences::ToggleTable toggles;

    void updateDependentToggles();
};

#pragma once
// A script's combo box: "items" with ids 1..n by position (an empty text adds no item, its id
// stays free) and "selectedIx" the id shown. A change of the selected id, by the user or by an
// application of the properties, writes "selectedIx", tells the binding and fires VALUE_CHANGE
// once control is back in the message loop. An application that leaves the id as it was fires
// nothing, so a callback that sets a property of its own box cannot start a loop.

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/LuaComponent.h"

class LuaComboBox : public LuaComponent, public juce::ComboBox, public juce::ComboBox::Listener
{
public:
    explicit LuaComboBox(LuaApiContext* context);
    ~LuaComboBox() override;

    bool applyProperties() override;
    void comboBoxChanged(juce::ComboBox* changed) override;

private:
    // Runs the change callback from the message loop, unless the box is gone by then.
    void postChange();
};

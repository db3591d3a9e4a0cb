#pragma once
// A script's check box: shows "text" and "checked"; a click flips "checked", tells its binding
// and fires BUTTON_CLICK.

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/LuaComponent.h"

class LuaCheckBox : public LuaComponent, public juce::ToggleButton, public juce::Button::Listener
{
public:
    explicit LuaCheckBox(LuaApiContext* context);
    ~LuaCheckBox() override;

    bool applyProperties() override;
    void buttonClicked(juce::Button* clicked) override;
};

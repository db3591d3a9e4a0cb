#pragma once
// A script's push button: shows "text" and fires BUTTON_CLICK on every click.

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/LuaComponent.h"

class LuaButton : public LuaComponent, public juce::TextButton, public juce::Button::Listener
{
public:
    explicit LuaButton(LuaApiContext* context);
    ~LuaButton() override;

    bool applyProperties() override;
    void buttonClicked(juce::Button* clicked) override;
};

#pragma once
// A script's static label: "text" in "textColour". Fires no event.

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/LuaComponent.h"

class LuaLabel : public LuaComponent, public juce::Label
{
public:
    explicit LuaLabel(LuaApiContext* context);
    ~LuaLabel() override;

    // Refuses a colour that is not four numbers (the text is applied all the same).
    bool applyProperties() override;
};

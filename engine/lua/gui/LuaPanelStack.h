#pragma once
// A scrolling vertical stack of collapsible panels, one per child, each with its caption and
// opened or closed as "open" says. Children keep the size they have; a stack of width 0 takes the
// width its widest child needs. Rebuilt on every application of the properties.

#include "lua/gui/LuaComponentContainer.h"
#include "ui/CollapsiblePanelStack.h"

class LuaPanelStack : public LuaComponentContainer, public CollapsiblePanelStack
{
public:
    explicit LuaPanelStack(LuaApiContext* context);

    // Refused without children or when "captions" or "open" do not have one entry per child.
    bool applyProperties() override;
    void layoutChildren() override;
};

#pragma once
// A message with a row of buttons; "result" is the 1-based position of the clicked button, 0
// when the window was closed otherwise.

#include "lua/gui/LuaDialogProperties.h"

class LuaButtonDialogProperties : public LuaDialogProperties
{
public:
    LuaButtonDialogProperties();

    void show(LuaApiContext* context) override;
};

#pragma once
// A file dialog: save, open, directory or multi-file open. On confirmation "result" (or, for a
// multi-file dialog, "multiResult") holds the chosen full paths; a cancel writes nothing.

#include "lua/gui/LuaDialogProperties.h"

class LuaFileDialogProperties : public LuaDialogProperties
{
public:
    LuaFileDialogProperties();

    void show(LuaApiContext* context) override;

private:
    int chooserFlags() const;
};

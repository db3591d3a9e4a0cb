#pragma once
// The properties of a script dialog: what the script passes in and, after show, the results.
// Each kind of dialog derives from it and shows itself.

#include <juce_core/juce_core.h>

#include "lua/LuaProperties.h"

class LuaApiContext;

class LuaDialogProperties : public LuaProperties
{
public:
    LuaDialogProperties();
    ~LuaDialogProperties() override = default;

    // Shows the dialog modally inside the script's call and writes the results into the own
    // properties. A callback error kept by the context (null: none) ends the wait; the caller
    // raises it.
    virtual void show(LuaApiContext* context);

protected:
    // The STRING property as the toolkit's text.
    juce::String text(const char* key) const;
    // Runs the message loop until done answers true or a callback error is pending.
    static void waitUntil(LuaApiContext* context, const bool& done);
};

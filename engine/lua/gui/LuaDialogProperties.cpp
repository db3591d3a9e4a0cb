/*
 * Gives script dialogs a shared title, text access and a wait that keeps messages flowing during
 * the script's call.
 */
#include "lua/gui/LuaDialogProperties.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "lua/LuaApiContext.h"

namespace {

// How often the wait looks whether it must end.
constexpr int dialogLoopSlice = 10;

} // namespace

LuaDialogProperties::LuaDialogProperties()
{
    add("title", Property(true, "Title of the dialog window.", LuaValue(std::string("Dialog Title")), false));
}

void LuaDialogProperties::show(LuaApiContext*)
{
    reportError("You're not supposed to use LuaDialogProperties directly!");
}

juce::String LuaDialogProperties::text(const char* key) const
{
    return utf8ToJuceString(get(key).value().getString());
}

// The flag is a reference because the dialog's callback sets it during a slice; a copy would never
// change.
void LuaDialogProperties::waitUntil(LuaApiContext* context, const bool& done)
{
    juce::MessageManager* messages = juce::MessageManager::getInstance();
    // Checked between slices, so an error or abort ends the wait soon after it occurs. The
    // dispatch call returns false once the application is quitting.
    while (!done && (context == nullptr || (!context->hasPendingCallbackError() && !context->isAborted())))
        if (!messages->runDispatchLoopUntil(dialogLoopSlice))
            break;
}

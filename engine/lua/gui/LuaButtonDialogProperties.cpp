/*
 * Shows an alert window built from the dialog's properties and stores which button ended it in
 * "result". show blocks in waitUntil until the modal callback has set the shared outcome.
 */
#include "lua/gui/LuaButtonDialogProperties.h"

#include "base/Utf8Text.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace {

juce::MessageBoxIconType iconOf(int32_t icon)
{
    switch (icon)
    {
    case 1:
        return juce::MessageBoxIconType::NoIcon;
    case 2:
        return juce::MessageBoxIconType::QuestionIcon;
    case 4:
        return juce::MessageBoxIconType::InfoIcon;
    default:
        // Takes the default 3 as well as any unknown number.
        return juce::MessageBoxIconType::WarningIcon;
    }
}

// Shared with the modal manager, which calls back after the window has left its modal state.
struct ButtonOutcome
{
    bool done = false;
    int result = 0;
};

} // namespace

LuaButtonDialogProperties::LuaButtonDialogProperties()
{
    add("icon", Property(true, "Icon to appear on the dialog", LuaValue(int32_t(3)), false));
    add("buttonTexts", Property(true, "Table with the text for each button.",
                                LuaValueArray(std::vector<std::string>{"Ok"}), false));
    add("text", Property(true, "Text to appear on the dialog.", LuaValue(std::string("Dialog Text")), false));
    // Stays -1 until show has returned once.
    add("result",
        Property(true, "1, 2 or 3 indicating which button the user pressed.", LuaValue(int32_t(-1)), false));
}

// The window's own modal loop cannot be left for a callback error, so the wait is ours.
void LuaButtonDialogProperties::show(LuaApiContext* context)
{
    juce::AlertWindow window(text("title"), text("text"),
                             iconOf(get("icon").value().getInt()), nullptr);
    const LuaValueArray& texts = get("buttonTexts").arrayValue();
    // Buttons return their position plus one, which leaves 0 for a window closed in another way.
    for (size_t i = 0; i < texts.size(); ++i)
        window.addButton(utf8ToJuceString(texts.at(i).getString()), int(i) + 1);
    // The callback holds its own reference, so the outcome outlives show if the call comes late.
    auto outcome = std::make_shared<ButtonOutcome>();
    // The last argument, false, keeps JUCE from deleting the window, which lives on the stack.
    window.enterModalState(true, juce::ModalCallbackFunction::create([outcome](int result) {
                               outcome->result = result;
                               outcome->done = true;
                           }),
                           false);
    waitUntil(context, outcome->done);
    // The wait can end with the window still open; the outcome is then untouched and "result"
    // becomes 0.
    if (window.isCurrentlyModal(false))
        window.exitModalState(0);
    get("result").setValue(LuaValue(int32_t(outcome->result)));
}

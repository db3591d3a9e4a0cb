/*
 * Connects a juce button with its script: property updates set the caption, and clicks come back
 * as events because the button is its own listener.
 */
#include "lua/gui/LuaButton.h"

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "lua/gui/LuaButtonProperties.h"
#include "lua/gui/LuaComponentKinds.h"

LuaButton::LuaButton(LuaApiContext* context)
    : LuaComponent(context, std::make_unique<LuaButtonProperties>()), juce::TextButton("ButtonText")
{
    addListener(this);
}

LuaButton::~LuaButton()
{
    removeListener(this);
}

bool LuaButton::applyProperties()
{
    setButtonText(utf8ToJuceString(LuaComponent::properties().get("text").value().getString()));
    return true;
}

void LuaButton::buttonClicked(juce::Button* clicked)
{
    if (clicked != this)
        reportError("Invalid button ptr.");
    // The event carries no state; a click changes no property.
    fireEvent(LuaComponentKinds::BUTTON_CLICK);
}

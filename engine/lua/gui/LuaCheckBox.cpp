/*
 * Keeps the "checked" property and the visible tick equal in both directions: applyProperties
 * copies the property to the box, buttonClicked copies the box to the property.
 */
#include "lua/gui/LuaCheckBox.h"

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "lua/gui/LuaCheckBoxProperties.h"
#include "lua/gui/LuaComponentKinds.h"

LuaCheckBox::LuaCheckBox(LuaApiContext* context)
    : LuaComponent(context, std::make_unique<LuaCheckBoxProperties>()), juce::ToggleButton("text")
{
    addListener(this);
}

LuaCheckBox::~LuaCheckBox()
{
    removeListener(this);
}

bool LuaCheckBox::applyProperties()
{
    // Without a notification, setting the state from the script is not taken for a click.
    setToggleState(LuaComponent::properties().get("checked").value().getBool(), juce::dontSendNotification);
    setButtonText(utf8ToJuceString(LuaComponent::properties().get("text").value().getString()));
    notifyBinding("checked");
    return true;
}

void LuaCheckBox::buttonClicked(juce::Button* clicked)
{
    if (clicked != this)
        reportError("Invalid button ptr.");
    // Stored first, so that binding and callback already read the new state.
    LuaComponent::properties().get("checked").setValue(LuaValue(getToggleState()));
    notifyBinding("checked");
    fireEvent(LuaComponentKinds::BUTTON_CLICK);
}

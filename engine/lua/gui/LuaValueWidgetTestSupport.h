#pragma once
// Test module "widgettest" for script widgets: stands in for the user's actions on a widget's
// JUCE side and reads back what the widget shows.

#include <lua.hpp>

#include <string>

#include "lua/gui/LuaButton.h"
#include "lua/gui/LuaCheckBox.h"
#include "lua/gui/LuaGuiTestSupport.h"
#include "lua/gui/LuaLabel.h"
#include "lua/gui/LuaNumericBox.h"
#include "lua/gui/LuaProgressBar.h"
#include "lua/gui/LuaSlider.h"

namespace luaWidgetTest
{

// widgettest.click(c): a button or check box clicked, as a mouse click delivers it.
inline int clickWidget(lua_State* L)
{
    luaGuiTest::checkComponentAs<juce::Button>(L, 1)->triggerClick();
    return 0;
}

// widgettest.userValue(c, v): the user sets a numeric box or slider to v.
inline int setUserValue(lua_State* L)
{
    const double value = luaL_checknumber(L, 2);
    LuaComponent* component = luaCheckComponent(L, 1);
    if (auto* slider = dynamic_cast<LuaSlider*>(component))
        slider->getSlider().setValue(value, juce::sendNotificationSync);
    else
        luaGuiTest::checkComponentAs<NumericBox>(L, 1)->setValue(value, true);
    return 0;
}

// widgettest.shown(c): what the widget shows.
inline int shownValue(lua_State* L)
{
    LuaComponent* component = luaCheckComponent(L, 1);
    std::string text;
    if (auto* label = dynamic_cast<LuaLabel*>(component))
        text = label->getText().toStdString() + " " +
               label->findColour(juce::Label::textColourId).toDisplayString(true).toStdString();
    else if (auto* box = dynamic_cast<LuaNumericBox*>(component))
        text = std::to_string(box->getValue()) + " [" + std::to_string(box->getMinimum()) + ", " +
               std::to_string(box->getMaximum()) + "] step " + std::to_string(box->getStep());
    else if (auto* slider = dynamic_cast<LuaSlider*>(component))
        text = std::to_string(slider->getValue()) + " log offset " +
               std::to_string(slider->getNumericBox().getLogOffset());
    else if (auto* bar = dynamic_cast<LuaProgressBar*>(component))
        text = std::to_string(bar->displayedProgress());
    else if (auto* toggle = dynamic_cast<LuaCheckBox*>(component))
        text = toggle->getButtonText().toStdString() + (toggle->getToggleState() ? " on" : " off");
    else
        text = luaGuiTest::checkComponentAs<LuaButton>(L, 1)->getButtonText().toStdString();
    lua_pushstring(L, text.c_str());
    return 1;
}

inline const int widgetTestModuleRegistered = luaGuiTest::registerTestModule(
    "widgettest", {{"click", clickWidget}, {"userValue", setUserValue}, {"shown", shownValue}});

} // namespace luaWidgetTest

#pragma once
// Test module "widgettest" for script widgets: stands in for the user's actions on a widget's
// JUCE side and reads back what the widget shows.

#include <lua.hpp>

#include <algorithm>
#include <string>

#include "lua/gui/LuaBitmap.h"
#include "lua/gui/LuaButton.h"
#include "lua/gui/LuaCheckBox.h"
#include "lua/gui/LuaColourSwatch.h"
#include "lua/gui/LuaComboBox.h"
#include "lua/gui/LuaGuiTestSupport.h"
#include "lua/gui/LuaLabel.h"
#include "lua/gui/LuaNumericBox.h"
#include "lua/gui/LuaProgressBar.h"
#include "lua/gui/LuaSlider.h"
#include "lua/gui/LuaTextEditor.h"
#include "lua/LuaValueConversion.h"
#include "image/ImageBuffer.h"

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
    else if (auto* combo = dynamic_cast<LuaComboBox*>(component))
    {
        text = std::to_string(combo->getSelectedId()) + " '" + combo->getText().toStdString() + "' ids";
        for (int i = 0; i < combo->getNumItems(); ++i)
            text += " " + std::to_string(combo->getItemId(i));
    }
    else if (auto* editor = dynamic_cast<LuaTextEditor*>(component))
        text = editor->getText().toStdString() + (editor->isMultiLine() ? " multi" : " single");
    else if (auto* swatch = dynamic_cast<LuaColourSwatch*>(component))
    {
        float rgba[4];
        swatch->getColour(rgba[0], rgba[1], rgba[2], rgba[3]);
        for (float channel : rgba)
            text += (text.empty() ? "" : " ") + std::to_string(channel);
    }
    else if (auto* bitmap = dynamic_cast<LuaBitmap*>(component))
        text = std::to_string(bitmap->getWidth()) + "x" + std::to_string(bitmap->getHeight()) + " picture " +
               std::to_string(bitmap->picture().getWidth()) + "x" + std::to_string(bitmap->picture().getHeight()) +
               " opacity " + std::to_string(bitmap->opacity());
    else if (auto* toggle = dynamic_cast<LuaCheckBox*>(component))
        text = toggle->getButtonText().toStdString() + (toggle->getToggleState() ? " on" : " off");
    else
        text = luaGuiTest::checkComponentAs<LuaButton>(L, 1)->getButtonText().toStdString();
    lua_pushstring(L, text.c_str());
    return 1;
}

// widgettest.pick(c, id): the user picks the item with the id.
inline int pickItem(lua_State* L)
{
    luaGuiTest::checkComponentAs<LuaComboBox>(L, 1)->setSelectedId(int(luaL_checkinteger(L, 2)));
    return 0;
}

// widgettest.type(c, text): the user types the text at the caret; widgettest.enter(c): presses
// return.
inline int typeText(lua_State* L)
{
    luaGuiTest::checkComponentAs<LuaTextEditor>(L, 1)->insertTextAtCaret(luaL_checkstring(L, 2));
    return 0;
}

inline int pressReturn(lua_State* L)
{
    luaGuiTest::checkComponentAs<LuaTextEditor>(L, 1)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    return 0;
}

// widgettest.pickColour(c, r, g, b): the user sets the picker's linear colour.
inline int pickColour(lua_State* L)
{
    auto* swatch = luaGuiTest::checkComponentAs<LuaColourSwatch>(L, 1);
    swatch->getPicker().setLinearRgb(float(luaL_checknumber(L, 2)), float(luaL_checknumber(L, 3)),
                                     float(luaL_checknumber(L, 4)));
    swatch->changeListenerCallback(&swatch->getPicker());
    return 0;
}

// widgettest.pixel(c, x, y): the bitmap picture's stored bytes (premultiplied) r, g, b, a.
inline int picturePixel(lua_State* L)
{
    const juce::Image& picture = luaGuiTest::checkComponentAs<LuaBitmap>(L, 1)->picture();
    const juce::Image::BitmapData data(picture, juce::Image::BitmapData::readOnly);
    const auto* pixel = reinterpret_cast<const juce::PixelARGB*>(
        data.getPixelPointer(int(luaL_checkinteger(L, 2)), int(luaL_checkinteger(L, 3))));
    for (int channel : {pixel->getRed(), pixel->getGreen(), pixel->getBlue(), pixel->getAlpha()})
        lua_pushinteger(L, channel);
    return 4;
}

// widgettest.mouse(c, action, x, y [, dx, dy]): the toolkit reports the mouse action ("move",
// "enter", "exit", "down", "drag", "up", "double", "wheel") at (x, y) on the bitmap; a stored
// mouse callback error is raised, as a gui wait raises it.
inline int mouseAction(lua_State* L)
{
    auto* bitmap = luaGuiTest::checkComponentAs<LuaBitmap>(L, 1);
    const std::string action = luaL_checkstring(L, 2);
    const juce::Point<float> at(float(luaL_checknumber(L, 3)), float(luaL_checknumber(L, 4)));
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, bitmap, bitmap,
                                 juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    using Handler = void (LuaBitmap::*)(const juce::MouseEvent&);
    const std::pair<const char*, Handler> handlers[] = {
        {"move", &LuaBitmap::mouseMove}, {"enter", &LuaBitmap::mouseEnter}, {"exit", &LuaBitmap::mouseExit},
        {"down", &LuaBitmap::mouseDown}, {"drag", &LuaBitmap::mouseDrag},   {"up", &LuaBitmap::mouseUp},
        {"double", &LuaBitmap::mouseDoubleClick},
    };
    for (const auto& [name, handler] : handlers)
        if (action == name)
            (bitmap->*handler)(event);
    if (action == "wheel")
    {
        juce::MouseWheelDetails wheel{float(luaL_optnumber(L, 5, 0)), float(luaL_optnumber(L, 6, 0)), false, false,
                                      false};
        bitmap->mouseWheelMove(event, wheel);
    }
    LuaApiContext::get(L)->raisePendingCallbackError();
    return 0;
}

// widgettest.image(width, height, type, {bytes...}): a script image of the type (an ImageType
// number) with its stored bytes, the first row at the bottom.
inline int makeImage(lua_State* L)
{
    const Zizuza::Vec2<unsigned> size{unsigned(luaL_checkinteger(L, 1)), unsigned(luaL_checkinteger(L, 2))};
    RefPtr<ImageBuffer> image = ImageBuffer::create(size, ImageType(luaL_checkinteger(L, 3)));
    luaL_checktype(L, 4, LUA_TTABLE);
    const size_t count = std::min(lua_objlen(L, 4), image->pixelByteCount());
    for (size_t i = 0; i < count; ++i)
    {
        lua_rawgeti(L, 4, int(i) + 1);
        image->pixels()[i] = static_cast<unsigned char>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    luaPushValue(L, LuaValue(image));
    return 1;
}

inline const int widgetTestModuleRegistered = luaGuiTest::registerTestModule(
    "widgettest", {{"click", clickWidget}, {"userValue", setUserValue}, {"shown", shownValue},
                     {"pick", pickItem}, {"type", typeText}, {"enter", pressReturn}, {"pickColour", pickColour},
                     {"pixel", picturePixel}, {"mouse", mouseAction}, {"image", makeImage}});

} // namespace luaWidgetTest

/*
 * Builds the default property set that the component kinds share and maps type numbers to names.
 * The default name comes from the same table that componentTypeName reads, so type 2 starts as
 * NEW_BUTTON.
 */
#include "lua/LuaComponentProperties.h"

#include <cstdio>

#include "lua/LuaValue.h"

namespace {

// The position is the type number, so the order must not change: TEXT_EDITOR at index 14 is type
// 14.
constexpr const char* typeNames[] = {
    "INVALID_COMPONENT", "BITMAP", "BUTTON", "CHECK_BOX", "COLOUR_SWATCH", "COMBO_BOX", "GROUP",  "LABEL",
    "NUMERIC_BOX",       "PANEL_STACK", "PROGRESS_BAR", "SLIDER", "TABLE", "TABS", "TEXT_EDITOR", "WINDOW",
};

std::string defaultName(int32_t type)
{
    // Without this case -1 would count as out of range and be named NEW_UNKNOWN_COMPONENT.
    if (type == LuaComponentProperties::documentationType)
        return std::string();
    // The longest results, such as NEW_UNKNOWN_COMPONENT, have 21 characters, so nothing is cut
    // off.
    char name[100];
    std::snprintf(name, sizeof name, "NEW_%s", componentTypeName(type));
    return name;
}

} // namespace

const char* componentTypeName(int32_t type)
{
    constexpr int32_t count = int32_t(sizeof typeNames / sizeof typeNames[0]);
    return type >= 0 && type < count ? typeNames[type] : "UNKNOWN_COMPONENT";
}

LuaComponentProperties::LuaComponentProperties(int32_t type)
{
    // An empty reference means that no callback is set; a script reads it as nil.
    const LuaValue noFunction{LuaFunctionRef{}};
    // The first flag is writable, the last one bindable: a script can neither set nor bind the
    // type, while it can do both with "enable".
    add("type", Property(false, "Type of the component.", LuaValue(type), false));
    add("name", Property(true, "Name of the component.", LuaValue(defaultName(type)), false));
    add("enable", Property(true, "true if the component is enabled.", LuaValue(true), true));
    add("x", Property(true, "X-offset relative to the parent component in pixels.", LuaValue(int32_t(0)), false));
    add("y", Property(true, "Y-offset relative to the parent component in pixels.", LuaValue(int32_t(0)), false));
    add("width", Property(true, "Width of the component in pixels.", LuaValue(int32_t(100)), false));
    add("height", Property(true, "Height of the component in pixels.", LuaValue(int32_t(20)), false));
    add("callback",
        Property(true,
                 "Gui event callback. The signature is: callback(component, event) with component the component on "
                 "which the event happened and event of type zizuza.gui.eventType.",
                 noFunction, false));
    add("mouseCallback",
        Property(true,
                 "Mouse event callback. The signature is: callback(component, event, position {x, y}, wheelscroll "
                 "{x, y}). Event is of type zizuza.gui.eventType.",
                 noFunction, false));
    add("tooltip",
        Property(true,
                 "Tooltip that appears when the mouse hovers over the component. Not all components can display "
                 "tooltips.",
                 LuaValue(""), false));
}

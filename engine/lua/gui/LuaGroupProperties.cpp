/*
 * Fills the container's property set with the grid settings, each with a help text and a default.
 * A script that names none of them gets a grid of no rows and no columns inside a titled border.
 */
#include "lua/gui/LuaGroupProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaGroupProperties::LuaGroupProperties() : LuaComponentContainerProperties(LuaComponentKinds::GROUP)
{
    // Holds no elements but still carries the element type, which is what a script's numbers are
    // converted by when they are read into the property. Untouched, it stands for no padding and
    // no inset.
    const LuaValueArray noNumbers(0, LuaValue::INTEGER);
    add("text", Property(true, "Text to add on the top of the group outline.", LuaValue("OutlineText"), false));
    add("rows", Property(true, "Number of rows in the group grid.", LuaValue(int32_t(0)), false));
    add("cols", Property(true, "Number of colums in the group grid.", LuaValue(int32_t(0)), false));
    add("border", Property(true, "Flag indicating if we should show a border.", LuaValue(true), false));
    add("debug", Property(true, "If true, debug outlines are drawn.", LuaValue(false), false));
    add("centre", Property(true, "If true it will center each component in the cell", LuaValue(false), false));
    add("padding",
        Property(true, "Padding in each cell, given as {horizontal, vertical} or {all}.", noNumbers, false));
    add("inset",
        Property(true,
                 "Padding around the edge of this group, given as {right, bottom, left, top}, {horizontal, vertical} "
                 "or {all}.",
                 noNumbers, false));
}

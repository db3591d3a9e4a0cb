/*
 * Declares what a label starts with when the script sets neither property: the text "labelText" in
 * opaque white.
 */
#include "lua/gui/LuaLabelProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaLabelProperties::LuaLabelProperties() : LuaComponentProperties(LuaComponentKinds::LABEL)
{
    const int32_t white[4] = {255, 255, 255, 255};
    add("text", Property(true, "Text to appear on the label.", LuaValue("labelText"), true));
    add("textColour", Property(true, "Colour of the text on the label, in the format { R, G, B, A }.",
                              LuaValueArray::fromInt4(white), false));
}

/*
 * Declares the swatch's "colour", by default opaque red, stored as four integers and not as float
 * channels.
 */
#include "lua/gui/LuaColourSwatchProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaColourSwatchProperties::LuaColourSwatchProperties() : LuaComponentProperties(LuaComponentKinds::COLOUR_SWATCH)
{
    const int32_t red[4] = {255, 0, 0, 255};
    add("colour", Property(true, "Colour selected in the swatch { r, g, b, a }.", LuaValueArray::fromInt4(red), true));
}

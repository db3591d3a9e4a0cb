/*
 * Converts between the four bytes of the "colour" property and the swatch's float channels.
 * applyProperties goes from bytes to channels, colourChanged goes back.
 */
#include "lua/gui/LuaColourSwatch.h"

#include "lua/gui/LuaColourSwatchProperties.h"
#include "lua/gui/LuaComponentKinds.h"
#include "nodes/ColorRGBA.h"

LuaColourSwatch::LuaColourSwatch(LuaApiContext* context)
    : ColorSwatch(true), LuaComponent(context, std::make_unique<LuaColourSwatchProperties>())
{
    setListener(this);
}

LuaColourSwatch::~LuaColourSwatch()
{
    // The ColorSwatch base is destroyed last, so it must drop its listener before the other bases
    // go.
    setListener(nullptr);
}

bool LuaColourSwatch::applyProperties()
{
    const LuaValueArray& bytes = LuaComponent::properties().get("colour").arrayValue();
    // Channels the script leaves out stay 0, alpha included.
    Zizuza::Vec4<int> channels{0, 0, 0, 0};
    for (unsigned i = 0; i < 4 && i < bytes.size(); ++i)
        channels[i] = bytes.at(i).getInt();
    const ColorRGBA colour = ColorRGBA::fromBytes(channels);
    setColour(colour.r, colour.g, colour.b, colour.a);
    notifyBinding("colour");
    return true;
}

void LuaColourSwatch::swatchColourChanged(ColorSwatch*)
{
    colourChanged();
}

void LuaColourSwatch::colourChanged()
{
    ColorRGBA colour;
    getColour(colour.r, colour.g, colour.b, colour.a);
    const Zizuza::Vec4<int> bytes = colour.toIntBytes();
    const int32_t values[4] = {bytes.x, bytes.y, bytes.z, bytes.w};
    // Stored first, so that binding and callback read the new colour.
    LuaComponent::properties().get("colour").setArrayValue(LuaValueArray::fromInt4(values));
    notifyBinding("colour");
    fireEvent(LuaComponentKinds::VALUE_CHANGE);
}

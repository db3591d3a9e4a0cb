/*
 * Declares the bitmap's properties with their defaults, under the names by which LuaBitmap looks
 * them up in applyProperties and paint.
 */
#include "lua/gui/LuaBitmapProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaBitmapProperties::LuaBitmapProperties() : LuaComponentProperties(LuaComponentKinds::BITMAP)
{
    // Alpha 64 of 255 makes the default background white at about a quarter opacity.
    const int32_t background[4] = {255, 255, 255, 64};
    // The default is of image type but holds no image; LuaBitmap then shows a cleared picture.
    add("image", Property(true,
                          "Image displayed in the bitmap. When using an image, the bitmap  is scaled to the "
                          "dimensions of the image.",
                          LuaValue(LuaValue::IMAGE), true));
    add("opacity", Property(true,
                            "Opacity of this bitmap. A value in [0, 1], 0 means transparent and 1 means fully "
                            "opaque.",
                            LuaValue(1.0f), true));
    add("backgroundColour",
        Property(true,
                 "Background colour for this bitmap, a table in the form { r, g, b, a }. Updating the colour "
                 "clears the bitmap with the same colour.",
                 LuaValueArray::fromInt4(background), true));
}

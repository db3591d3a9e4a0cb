/*
 * Turns the script's property values into a ready juce picture and sends mouse actions back to the
 * script. applyProperties rebuilds picture and opacity on each update and paint only draws them,
 * but paint reads the background colour straight from the properties. The mouse handlers all end
 * in fireMouseEvent, with zero deltas except for the wheel.
 */
#include "lua/gui/LuaBitmap.h"

#include <algorithm>

#include "base/Log.h"
#include "image/ImageBuffer.h"
#include "lua/gui/LuaBitmapProperties.h"
#include "lua/gui/LuaComponentKinds.h"

namespace {

// Transparent, and at least 1 x 1 because a juce::Image needs positive dimensions.
juce::Image clearedPicture(int width, int height)
{
    return juce::Image(juce::Image::ARGB, std::max(1, width), std::max(1, height), true);
}

// Premultiplied, as the picture stores its pixels.
juce::PixelARGB premultipliedPixel(const unsigned char* rgba)
{
    // The products are truncated: 200 at alpha 128 gives 100.39, stored as 100.
    const float alpha = float(rgba[3]) / 255.0f;
    return juce::PixelARGB(rgba[3], juce::uint8(float(rgba[0]) * alpha), juce::uint8(float(rgba[1]) * alpha),
                           juce::uint8(float(rgba[2]) * alpha));
}

juce::PixelARGB greyPixel(unsigned char grey)
{
    return juce::PixelARGB(255, grey, grey, grey);
}

} // namespace

LuaBitmap::LuaBitmap(LuaApiContext* context) : LuaComponent(context, std::make_unique<LuaBitmapProperties>())
{
    // JUCE caches what paint draws, so a change shows only after the repaint() in applyProperties.
    setBufferedToImage(true);
}

LuaBitmap::~LuaBitmap() = default;

bool LuaBitmap::applyProperties()
{
    const RefPtr<ImageBuffer> image = LuaComponent::properties().get("image").value().getImage();
    if (image.get() != heldImage.get())
        heldImage = image;
    if (heldImage)
    {
        // The size goes into the properties too, so that buildPicture still finds it in width()
        // and height() once the image is taken away.
        setBounds(x(), y(), int(heldImage->width()), int(heldImage->height()));
        setWidth(int(heldImage->width()));
        setHeight(int(heldImage->height()));
    }
    // Rebuilt even when the image is the same object, as its pixels may have changed.
    shownPicture = buildPicture();
    shownOpacity = std::clamp(LuaComponent::properties().get("opacity").value().getFloat(), 0.0f, 1.0f);
    repaint();
    return true;
}

juce::Image LuaBitmap::buildPicture() const
{
    if (!heldImage)
        return clearedPicture(width(), height());
    const ImageType type = heldImage->type();
    if (type != LDR_RGBA && type != LDR_MONO)
    {
        Log::error("HDR image displaying not yet supported in lua");
        return clearedPicture(width(), height());
    }
    const int w = int(heldImage->width());
    const int h = int(heldImage->height());
    juce::Image picture = clearedPicture(w, h);
    // The picture has one pixel even for an empty image, which has none to copy.
    if (w == 0 || h == 0)
        return picture;
    juce::Image::BitmapData data(picture, juce::Image::BitmapData::writeOnly);
    const unsigned char* pixels = heldImage->pixels();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
        {
            // Stored rows run from the bottom up: with h = 2, row 0 lands at y = 1.
            auto* target = reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(c, h - 1 - r));
            const size_t at = size_t(r) * size_t(w) + size_t(c);
            *target = type == LDR_RGBA ? premultipliedPixel(pixels + 4 * at) : greyPixel(pixels[at]);
        }
    return picture;
}

void LuaBitmap::paint(juce::Graphics& g)
{
    const LuaValueArray& colour = LuaComponent::properties().get("backgroundColour").arrayValue();
    // Missing entries count as 0, so { r, g, b } gives a fully transparent background; larger
    // numbers keep their low byte, so 256 becomes 0.
    auto byteAt = [&colour](size_t i) { return juce::uint8(i < colour.size() ? colour.at(i).getInt() & 0xff : 0); };
    g.fillAll(juce::Colour(byteAt(0), byteAt(1), byteAt(2), byteAt(3)));
    // Fades the picture only; the background is already filled.
    g.setOpacity(shownOpacity);
    g.drawImageAt(shownPicture, 0, 0);
}

void LuaBitmap::fireMouse(int eventType, const juce::MouseEvent& event)
{
    // The event may be relative to another component.
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    fireMouseEvent(eventType, at.x, at.y, 0.0f, 0.0f);
}

void LuaBitmap::mouseMove(const juce::MouseEvent& event)
{
    fireMouse(LuaComponentKinds::MOUSE_MOVE, event);
}

void LuaBitmap::mouseEnter(const juce::MouseEvent& event)
{
    fireMouse(LuaComponentKinds::MOUSE_ENTER, event);
}

void LuaBitmap::mouseExit(const juce::MouseEvent& event)
{
    fireMouse(LuaComponentKinds::MOUSE_EXIT, event);
}

void LuaBitmap::mouseDown(const juce::MouseEvent& event)
{
    fireMouse(LuaComponentKinds::MOUSE_DOWN, event);
}

void LuaBitmap::mouseDrag(const juce::MouseEvent& event)
{
    fireMouse(LuaComponentKinds::MOUSE_DRAG, event);
}

void LuaBitmap::mouseUp(const juce::MouseEvent& event)
{
    fireMouse(LuaComponentKinds::MOUSE_UP, event);
}

void LuaBitmap::mouseDoubleClick(const juce::MouseEvent& event)
{
    fireMouse(LuaComponentKinds::MOUSE_DOUBLE_CLICK, event);
}

void LuaBitmap::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    fireMouseEvent(LuaComponentKinds::MOUSE_WHEEL_MOVE, at.x, at.y, wheel.deltaX, wheel.deltaY);
}

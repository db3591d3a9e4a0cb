/*
 * Paints a button into a bitmap of its own, copies that to the user area and answers mouse events
 * from the rectangle the drawing left behind. renderButton stores zoom and pan, derives the screen
 * rectangle through p2s and has drawInto paint the pixels. underMouse and ProcessMouse test
 * against that stored rectangle, so a drawing has to come before a hit test; until then its four
 * sides are zero.
 */
#include "cbutton.h"

namespace {

// The fill of an active button that does not take its head colour.
constexpr ButtonColor kActiveFill {255, 170, 24, 255};
constexpr ButtonColor kBottomLine {62, 62, 62, 76};
constexpr Int32 kHeadStripWidth = 9;
constexpr Int32 kHeadStripLabelOffset = 11;

void setColor(GeClipMap& map, const ButtonColor& c)
{
    map.SetColor(c.r, c.g, c.b, c.a);
}

} // namespace

cButton::cButton(const String& label, Int32 px, Int32 py, Int32 w, Int32 h, Int64 buttonId)
    : text(label), x(px), y(py), width(w), height(h), id(Int32(buttonId))
{
}

// Scales, shifts, then cuts to a whole pixel: 10 at zoom 2 and pan 5 gives 25.
Point2 cButton::p2s(double px, double py) const
{
    return Point2(double(Int32(px * zoomFactor + panX)), double(Int32(py * zoomFactor + panY)));
}

ButtonColor cButton::drawnFill() const
{
    ButtonColor c = !active ? backColor : style == 3 ? headColor : kActiveFill;
    c.a = dimmed(c.a);
    return c;
}

ButtonColor cButton::drawnHead() const
{
    ButtonColor c = headColor;
    c.a = dimmed(c.a);
    return c;
}

ButtonColor cButton::drawnLine() const
{
    ButtonColor c = kBottomLine;
    c.a = dimmed(c.a);
    return c;
}

// The bar grows more translucent as it fills: alpha 255 at progress 0, 191 at 0.5, 127 at 1.
ButtonColor cButton::drawnProgress() const
{
    return ButtonColor {177, 222, 200, Int32((1.0 - 0.5 * progress) * 255.0)};
}

ButtonColor cButton::drawnText() const
{
    ButtonColor c = textColor;
    c.a = dimmed(c.a);
    return c;
}

void cButton::drawInto(GeClipMap& map) const
{
    const Int32 w = Int32(width), h = Int32(height);
    map.BeginDraw();
    map.SetDrawMode(GE_CM_DRAWMODE_BLEND, Int32(opacity * 255.0));
    BaseContainer font;
    GeClipMap::GetDefaultFont(0, &font);
    map.SetFont(&font, autoFontSize ? 0.6 * height : fontSize);
    // The order matters from here on: the strip lies over the fill, the bottom line over both,
    // then the progress bar and last the label.
    setColor(map, drawnFill());
    map.FillRect(0, 0, w, h);
    Int32 offset = 0;
    if (headStrip)
    {
        setColor(map, drawnHead());
        map.FillRect(0, 0, kHeadStripWidth, h);
        offset = kHeadStripLabelOffset;
    }
    setColor(map, drawnLine());
    map.Line(0, h - 1, w, h - 1);
    if (style == 2 && progress != 0.0)
    {
        setColor(map, drawnProgress());
        map.FillRect(0, h - 2, Int32(progress * width), h);
    }
    setColor(map, drawnText());
    const Int32 ty = Int32(0.5 * (height - map.GetTextHeight()));
    const Int32 tx = alignLeft == 0.0 ? Int32(0.5 * (width - map.GetTextWidth(text) - offset)) : offset;
    map.TextAt(tx, ty, text);
    map.EndDraw();
}

void cButton::renderButton(GeUserArea* area, double zoom, double px, double py)
{
    if (!visible || area == nullptr)
        return;
    zoomFactor = zoom;
    panX = px;
    panY = py;
    // The rectangle follows the zoom, while the bitmap below keeps the unscaled width and height.
    const Point2 topLeft = p2s(x, y), bottomRight = p2s(x + width, y + height);
    screenLeft = topLeft.x;
    screenTop = topLeft.y;
    screenRight = bottomRight.x;
    screenBottom = bottomRight.y;
    const Int32 w = Int32(width), h = Int32(height);
    if (w <= 0 || h <= 0)
        return;
    AutoAlloc<BaseBitmap> bitmap;
    GeClipMap* map = GeClipMap::Alloc();
    if (bitmap && map != nullptr && bitmap->Init(w, h, 32) == IMAGERESULT_OK && map->Init(bitmap) == IMAGERESULT_OK)
    {
        drawInto(*map);
        area->DrawBitmap(bitmap, Int32(screenLeft), Int32(screenTop), w, h, 0, 0, w, h, 769);
    }
    GeClipMap::Free(map);
}

bool cButton::underMouse(const MouseEvent& event)
{
    if (!visible)
        return false;
    mousePos = Point2(event.GetX(), event.GetY());
    return screenRect().Contains(mousePos) != 0;
}

bool cButton::ProcessMouse(const MouseEvent& event, double, double, double)
{
    if (!visible)
        return false;
    // Stored before the press check, so that plain moves update the pointer position too.
    mousePos = Point2(event.GetX(), event.GetY());
    const bool left = event.LeftDown() != 0, right = event.RightDown() != 0;
    if (!left && !right)
        return false;
    const bool hit = screenRect().Contains(mousePos) != 0;
    if (hit)
    {
        // Toggling keeps separate left and right states; otherwise either press sets active, and
        // clearing it is left to the owner.
        if (toggleMode)
        {
            if (left)
                active = !active;
            if (right)
                rightActive = !rightActive;
        }
        else
            active = 1;
    }
    // A press that missed is recorded as well.
    pressPos = mousePos;
    return hit;
}

/*
 * Turns mouse events into a region's rectangle and draws that rectangle with its texts. The extent
 * keeps its sign from the drag, so whatever needs a real corner or size normalises it first with
 * min, max or abs.
 */
#include "cRegion.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr Int32 kStateDrawing = 3;
// Boxes smaller than this in both directions are not drawn.
constexpr Int32 kSmallestDrawn = 3;

struct Corners
{
    Int32 x1, y1, x2, y2;
};

Corners cornersOf(const cRegion& r, double offsetX, double offsetY)
{
    return Corners {Int32(r.x + offsetX), Int32(r.y + offsetY), Int32(r.x + r.width + offsetX), Int32(r.y + r.height + offsetY)};
}

} // namespace

Int32 cRegion::ProcessMouseOnBox(MouseEvent& event, double, double, double)
{
    const Point2 p(event.GetX(), event.GetY());
    if (event.LeftDown())
    {
        state = kStateDrawing;
        // A press records just the point. The old rectangle stays until the pointer moves away
        // from it, so a click without movement changes no extent.
        pressPos = p;
        return 1;
    }
    if (event.LeftIsDown() && state == kStateDrawing && p != pressPos)
    {
        x = Int32(pressPos.x);
        y = Int32(pressPos.y);
        // The pointer distance is divided by the zoom: 200 pixels at zoom 2 give a width of 100.
        // The zoom must not be 0.
        width = Int32((p.x - pressPos.x) / zoom);
        height = Int32((p.y - pressPos.y) / zoom);
        editing = 1;
    }
    else if (event.LeftUp())
    {
        state = 0;
        editing = 0;
    }
    return 0;
}

bool cRegion::mouseOverFuncBox(double px, double py, double margin) const
{
    // A region dragged to the left or upwards has a negative extent: test its normalised box.
    const double left = std::min(x, x + width), right = std::max(x, x + width);
    const double top = std::min(y, y + height), bottom = std::max(y, y + height);
    return left - margin <= px && px <= right + margin && top - margin <= py && py <= bottom + margin;
}

String cRegion::label(double offsetX, double offsetY) const
{
    if (width == 0 || height == 0 || !editing)
        return String();
    // With x 300 and width -200 the corners are 300 and 100, so the smaller one is printed as the
    // left edge.
    const Corners c = cornersOf(*this, offsetX, offsetY);
    return String("Region:(") + String::IntToString(std::min(c.x1, c.x2)) + String(", ") + String::IntToString(std::min(c.y1, c.y2)) +
           String(") ") + String("size:(") + String::IntToString(std::abs(width)) + String(", ") + String::IntToString(std::abs(height)) +
           String(") ");
}

void cRegion::drawAsBox(GeUserArea* area, double, double offsetX, double offsetY, const String& extra) const
{
    // Both extents must be small to skip the box: 1 by 50 is still drawn as a thin strip.
    if (area == nullptr || (std::abs(width) < kSmallestDrawn && std::abs(height) < kSmallestDrawn))
        return;
    const Corners c = cornersOf(*this, offsetX, offsetY);
    area->DrawSetPen(Vector64(0, 255, 0));
    area->DrawLine(c.x1, c.y1, c.x2, c.y1);
    area->DrawLine(c.x2, c.y1, c.x2, c.y2);
    area->DrawLine(c.x2, c.y2, c.x1, c.y2);
    area->DrawLine(c.x1, c.y2, c.x1, c.y1);
    area->DrawSetTextCol(Vector64(0.5, 0.85, 0.65), COLOR_TRANS);
    const String text = label(offsetX, offsetY);
    if (!text.GetStdString().empty())
        area->DrawText(text, std::min(c.x1, c.x2), std::min(c.y1, c.y2) - 16);
    if (!extra.GetStdString().empty())
        area->DrawText(extra, std::min(c.x1, c.x2), std::max(c.y1, c.y2) + 4);
}

String regionSamplesText(const cRegion& region, Int32 bufferWidth, Int32 bufferHeight, uint32_t samples, uint32_t maxSamples)
{
    // The product is formed in float, as large extents could overflow Int32. The zero test also
    // guards the division below.
    const float area = float(region.width) * float(region.height);
    if (area == 0.0f)
        return String();
    // A quarter of the image gives a ratio of 4, so 10 samples read as 40; abs covers a single
    // negative extent.
    const float ratio = std::abs(float(bufferWidth) * float(bufferHeight) / area);
    return String("spp/maxspp:") + String::IntToString(Int64(ratio * float(samples))) + String(" / ") +
           String::IntToString(Int64(ratio * float(maxSamples)));
}

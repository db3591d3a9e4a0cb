// The graph area's drawing: background, grid, boxes, the paste preview, connection lines, the
// connection being dragged, the lasso, the diagnostic overlay and the palette. Boxes and lines
// outside the drawn region are not drawn.
#include <algorithm>
#include <cmath>

#include "NodeGraphArea.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/ShaderTree.h"

namespace {

// Pixel coordinates of the line culling stay within this.
constexpr double kLimit = 1e9;

Vector64 scaled(const Vector64& c, double s)
{
    return Vector64(c.x * s, c.y * s, c.z * s);
}

} // namespace

void NodeGraphArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg)
{
    const Int32 reason = msg.GetInt32(7);
    if (reason == 1648838211 || reason == 1649165891)
        return;
    OffScreenOn();
    viewSize = {double(x2 - x1), double(y2 - y1)};
    if (backBitmap == nullptr)
        return;
    // Painting is limited to the bitmap's size where it has one, so a bitmap smaller than the area
    // sets the limit.
    const Int32 W = std::min(GetWidth(), backBitmap->GetBw() > 0 ? backBitmap->GetBw() : GetWidth());
    const Int32 H = std::min(GetHeight(), backBitmap->GetBh() > 0 ? backBitmap->GetBh() : GetHeight());
    // Line ends follow the boxes, so they are brought up to date before anything is drawn.
    calculate();
    DrawSetPen(scaled(nodePrefs().nodeBackgroundColor, 1.0));
    DrawRectangle(0, 0, W, H);
    drawGrid();
    const PixelRect region {x1, y1, x2, y2};
    renderGuiBoxes(region);
    if (mouseMode == MouseMode::CopyDrag)
        for (const auto& t : tempBoxes)
        {
            // Records hold positions relative to the pointer, so adding the pointer's graph
            // position makes the outlines follow it.
            const GraphPoint a = p2s(t->pos + s2p(mousePos)), b = p2s(t->pos + t->size + s2p(mousePos));
            DrawRectangle(Int32(a.x), Int32(a.y), Int32(b.x), Int32(b.y));
        }
    if (LOGOUT.load() != 0)
        drawGuiBoxInfo(H);
    // Drawn after the boxes, so lines run over them; the dragged connection, the lasso and the
    // palette follow on top.
    drawConnectionLines(region);
    if (mouseMode == MouseMode::NewConnection || mouseMode == MouseMode::MovingConnection)
    {
        // The drag colour is kept in 0 to 255 while the pen takes 0 to 1, so 255 becomes 1.
        DrawSetPen(scaled(dragLineColor, 1 / 255.0));
        drawSpline(dragLineStart, dragLineEnd);
    }
    DrawSetPen(Vector64(1, 1, 1));
    if (mouseMode == MouseMode::Lasso)
        DrawBorder(6, Int32(pressPos.x), Int32(pressPos.y), Int32(mousePos.x), Int32(mousePos.y));
    if (paletteShown)
        drawButtons();
}

namespace {

String addressText(const void* p)
{
    return String::HexToString(UInt64(reinterpret_cast<uintptr_t>(p)));
}

String shadersLine(BaseList2D* node)
{
    return String("Shaders of ") + node->GetName() + String(" ") + getShadersInMaterial(node);
}

} // namespace

// Builds the texts without drawing them; drawGuiBoxInfo puts them on screen. The local list hides
// the member of the same name, so the count of connections has to be read through this->lines.
std::vector<NodeGraphArea::InfoLine> NodeGraphArea::guiBoxInfo(Int32 bottom) const
{
    std::vector<InfoLine> lines;
    // The boxes drawn as selected (select all marks boxes without listing them).
    std::vector<const cFuncBox*> selected;
    for (const cFuncBox* b : boxes)
        if (b->isSelected())
            selected.push_back(b);
    String summary = String(" selboxes:") + String::IntToString(Int32(selected.size()));
    // Details are given only when exactly one box is selected; with none or several, only the
    // counts remain.
    const cFuncBox* only = selected.size() == 1 ? selected.front() : nullptr;
    BaseList2D* hostNode = only != nullptr ? only->getC4Dnode() : nullptr;
    if (only != nullptr)
    {
        summary += only->name + String(" ") + String("blink:") + addressText(only->hostLink);
        summary += hostNode != nullptr ? String(" C4D:") + hostNode->GetName() + String(":") + addressText(hostNode) : String(" C4D:0");
        summary += String(" apiNode:") + addressText(only->apiNode.get()) + String(" matLink:") + addressText(only->matLink);
        if (only->isMaterial)
            summary += String(" [MAT]");
    }
    summary += String(" nodes:") + String::IntToString(Int32(boxes.size())) + String(" lines:") + String::IntToString(Int32(this->lines.size()));
    lines.push_back({summary, bottom - 60});
    if (hostNode != nullptr)
        lines.push_back({shadersLine(hostNode), bottom - 40});
    if (tempMaterial != nullptr)
        lines.push_back({shadersLine(tempMaterial), bottom - 20});
    return lines;
}

void NodeGraphArea::drawGuiBoxInfo(Int32 bottom)
{
    DrawSetTextCol(Vector64(0, 0, 0), COLOR_TRANS);
    for (const InfoLine& line : guiBoxInfo(bottom))
        DrawText(line.text, 10, line.y);
}

void NodeGraphArea::drawGrid()
{
    const double g = nodePrefs().gridVisibility;
    const Vector64 bg = nodePrefs().nodeBackgroundColor;
    for (Int32 i = 0; i <= 100; ++i)
    {
        const double v = -1000 + 20.0 * i;
        DrawSetPen(scaled(bg, i == 50 ? 0.5 * (1 - g) : (1 - g)));
        const GraphPoint a = p2s({v, -1000}), b = p2s({v, 1000});
        DrawLine(Int32(a.x), Int32(a.y), Int32(b.x), Int32(b.y));
        const GraphPoint c = p2s({-1000, v}), d = p2s({1000, v});
        DrawLine(Int32(c.x), Int32(c.y), Int32(d.x), Int32(d.y));
    }
}

void NodeGraphArea::renderGuiBoxes(const PixelRect& region)
{
    // List order is stacking order: a later box covers an earlier one, which getNodeUnderMouse
    // relies on.
    for (cFuncBox* b : boxes)
    {
        if (!cacheBoxPictures)
            b->renderBox(this, zoom, pan.x, pan.y, false);
        else if (!b->shown)
            b->dropPicture();
        else
        {
            // A box out of view is placed as its drawing would place it, and drawn nowhere.
            b->place(zoom, pan);
            // The bounds depend on the current zoom and pan, so place has to come first. A box
            // outside the region gives up its kept picture, and the region may be smaller than the
            // whole view.
            if (b->drawnBounds().meets(region))
                b->renderBox(this, zoom, pan.x, pan.y, true);
            else
                b->dropPicture();
        }
    }
}

namespace {

// The pixels a curve's stroke may touch: the hull of its control points, grown by the width
// and antialiasing of the pen; everything for a curve that is not finite.
PixelRect splineBounds(const GraphPoint& a, const GraphPoint& b)
{
    constexpr double kMargin = 3;
    // Has to stay the same formula as in drawSpline; otherwise the hull would not enclose the
    // curve and visible lines could be skipped.
    const double d = std::fabs(0.5 * (b.x - a.x));
    // The control points can lie beyond both ends. From x 300 back to x 100, d is 100 and the
    // control points sit at 400 and 0, so the bounds run from -3 to 403 with the margin.
    const double left = std::min({a.x, b.x, a.x + d, b.x - d}) - kMargin, right = std::max({a.x, b.x, a.x + d, b.x - d}) + kMargin;
    // The control points share the heights of the two ends, so the ends alone give the vertical
    // range.
    const double top = std::min(a.y, b.y) - kMargin, bottom = std::max(a.y, b.y) + kMargin;
    // Clamped before the conversion, because a double outside the range of Int32 has no defined
    // integer value; 1e9 still fits.
    const auto pixel = [](double v) { return Int32(std::clamp(v, -kLimit, kLimit)); };
    // Tested before pixel is used, since clamping would let a NaN through to the conversion.
    if (!(std::isfinite(left) && std::isfinite(right) && std::isfinite(top) && std::isfinite(bottom)))
        return {Int32(-kLimit), Int32(-kLimit), Int32(kLimit), Int32(kLimit)};
    // Rounds outwards, so a partly covered pixel still counts.
    return {pixel(std::floor(left)), pixel(std::floor(top)), pixel(std::ceil(right)), pixel(std::ceil(bottom))};
}

} // namespace

void NodeGraphArea::drawConnectionLines(const PixelRect& region)
{
    for (cConnectLine& l : lines)
    {
        if (!l.visible)
            continue;
        DrawSetPen(l.hovered ? Vector64(0.95, 0.65, 0) : Vector64(0.8, 0.8, 0.8));
        l.calcDivisionPoints(zoom);
        // With cacheBoxPictures off, every visible line is drawn whatever the region, as the boxes
        // are.
        if (!cacheBoxPictures || splineBounds(l.start, l.end).meets(region))
            drawSpline(l.start, l.end);
    }
}

// Draws one cubic curve whose control points lie half the horizontal distance out from the ends,
// at the same heights. It therefore leaves the start towards the right and enters the end from the
// left, even when the end lies further left. With both ends at the same x it becomes a straight
// vertical line.
void NodeGraphArea::drawSpline(const GraphPoint& a, const GraphPoint& b)
{
    const double d = std::fabs(0.5 * (b.x - a.x));
    // Two control points and the end point as x, y pairs; the start is passed separately, so the
    // count is 6 values.
    const Float p[6] = {a.x + d, a.y, b.x - d, b.y, b.x, b.y};
    DrawBezier(a.x, a.y, p, 6, false, false);
}

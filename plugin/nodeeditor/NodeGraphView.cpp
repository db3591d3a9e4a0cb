// The graph area's view: drawing, framing and arranging, the recalculation of line ends and
// engine links, and the pointer and key input.
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "NodeCatalogue.h"
#include "NodeGraphArea.h"
#include "core/ApiChecker.h"
#include "core/ChangeFlush.h"
#include "core/HostParameters.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "core/LiveState.h"
#include "core/Logging.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"

namespace {

// The drag loops sleep this long between two polls of the pointer, so that a held button does not
// keep the processor busy.
constexpr Int32 kDragPauseMs = 10;
// In pixels of the area. A palette button becomes a dragged node, and a ctrl-drag becomes a copy,
// only beyond this distance from the press, so a slightly shaky click stays a click.
constexpr double kDragThreshold = 10;
// A line taken off its input pin and released no farther than this from the press is put back
// instead of removed.
constexpr double kPickUpThreshold = 11;
// Pixel coordinates of the line culling stay within this.
constexpr double kLimit = 1e9;

// Boxes whose edges merely touch count as meeting, and a size of zero is allowed. A selection
// rectangle that is still a single point therefore already meets the box under it.
bool intersect(const cFuncBox& a, const cFuncBox& b)
{
    return a.pos.x <= b.pos.x + b.size.x && b.pos.x <= a.pos.x + a.size.x && a.pos.y <= b.pos.y + b.size.y && b.pos.y <= a.pos.y + a.size.y;
}

Vector64 scaled(const Vector64& c, double s)
{
    return Vector64(c.x * s, c.y * s, c.z * s);
}

} // namespace

// The order here is the stacking order: background, grid, boxes, lines, the line being dragged,
// the selection rectangle and the palette on top. Line ends are computed before any of it, because
// a box may have moved or the view changed since the last drawing.
void NodeGraphArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg)
{
    const Int32 reason = msg.GetInt32(7);
    if (reason == 1648838211 || reason == 1649165891)
        return;
    OffScreenOn();
    // Set before the bitmap check, so the size that frameAll and the palette scrolling read is
    // updated even when nothing can be drawn yet.
    viewSize = {double(x2 - x1), double(y2 - y1)};
    if (backBitmap == nullptr)
        return;
    // The fill stays within both the area and its back bitmap; a bitmap that reports no width or
    // height leaves the area's own size as the limit.
    const Int32 W = std::min(GetWidth(), backBitmap->GetBw() > 0 ? backBitmap->GetBw() : GetWidth());
    const Int32 H = std::min(GetHeight(), backBitmap->GetBh() > 0 ? backBitmap->GetBh() : GetHeight());
    calculate();
    DrawSetPen(scaled(nodePrefs().nodeBackgroundColor, 1.0));
    DrawRectangle(0, 0, W, H);
    drawGrid();
    const PixelRect region {x1, y1, x2, y2};
    renderGuiBoxes(region);
    if (mouseMode == 12)
        for (const auto& t : tempBoxes)
        {
            // The copies' positions serve as offsets from the pointer here: a copy at {10, 0} is
            // outlined ten graph units to the right of it, wherever the pointer goes.
            const GraphPoint a = p2s(t->pos + s2p(mousePos)), b = p2s(t->pos + t->size + s2p(mousePos));
            DrawRectangle(Int32(a.x), Int32(a.y), Int32(b.x), Int32(b.y));
        }
    if (LOGOUT.load() != 0)
        drawGuiBoxInfo(H);
    drawConnectionLines(region);
    if (mouseMode == 6 || mouseMode == 7)
    {
        // The drag colour is kept in the range 0 to 255, while the pen takes 0 to 1, hence the
        // division: {0, 0, 255} becomes {0, 0, 1}.
        DrawSetPen(scaled(dragLineColor, 1 / 255.0));
        drawSpline(dragLineStart, dragLineEnd);
    }
    DrawSetPen(Vector64(1, 1, 1));
    if (mouseMode == 1)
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

// Builds up to three lines of text, placed 60, 40 and 20 pixels above the bottom. The details of a
// box and its shaders appear only when exactly one box is selected; with none or several, the
// first line gives just the counts.
std::vector<NodeGraphArea::InfoLine> NodeGraphArea::guiBoxInfo(Int32 bottom) const
{
    std::vector<InfoLine> lines;
    // The boxes drawn as selected (select all marks boxes without listing them).
    std::vector<const cFuncBox*> selected;
    for (const cFuncBox* b : boxes)
        if (b->isSelected())
            selected.push_back(b);
    String summary = String(" selboxes:") + String::IntToString(Int32(selected.size()));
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

// With kept pictures, a hidden box and one outside the region give their pictures up, so memory is
// held only for boxes in view. With them switched off, every box goes to renderBox whatever the
// region, which gives the reference the cached drawing can be compared with.
void NodeGraphArea::renderGuiBoxes(const PixelRect& region)
{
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
            // The bounds are asked for after place, so that they belong to the current zoom and
            // pan and not to those of an earlier drawing.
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
    // Covers the pen's width and its soft edge, which reach beyond the curve itself.
    constexpr double kMargin = 3;
    // This must stay the same handle length as in drawSpline, or curves would be culled while
    // still partly in view. For a = {100, 50} and b = {40, 90}, d is 30, the control points lie at
    // x = 130 and x = 10, and the bounds run from 7 to 133 across and 47 to 93 down.
    const double d = std::fabs(0.5 * (b.x - a.x));
    const double left = std::min({a.x, b.x, a.x + d, b.x - d}) - kMargin, right = std::max({a.x, b.x, a.x + d, b.x - d}) + kMargin;
    // The control points share their y with the ends, so the ends alone bound the curve
    // vertically.
    const double top = std::min(a.y, b.y) - kMargin, bottom = std::max(a.y, b.y) + kMargin;
    // Clamping comes before the cast, because converting a double beyond the range of Int32 is
    // undefined; 1e9 fits.
    const auto pixel = [](double v) { return Int32(std::clamp(v, -kLimit, kLimit)); };
    if (!(std::isfinite(left) && std::isfinite(right) && std::isfinite(top) && std::isfinite(bottom)))
        return {Int32(-kLimit), Int32(-kLimit), Int32(kLimit), Int32(kLimit)};
    // Rounding goes outwards on all four sides, so a pixel that is only partly covered still
    // counts.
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
        // Done for every visible line, also for one outside the region that is not drawn, so that
        // the division points of all visible lines belong to the same zoom and the same ends.
        l.calcDivisionPoints(zoom);
        if (!cacheBoxPictures || splineBounds(l.start, l.end).meets(region))
            drawSpline(l.start, l.end);
    }
}

// Both control points are moved horizontally by half the distance between the ends: the curve
// leaves a to the right and enters b from the left, even when b lies left of a. With equal x the
// offset is zero and the curve is a straight vertical line.
void NodeGraphArea::drawSpline(const GraphPoint& a, const GraphPoint& b)
{
    const double d = std::fabs(0.5 * (b.x - a.x));
    // DrawBezier takes the start point on its own, then the two control points and the end as x, y
    // pairs.
    const Float p[6] = {a.x + d, a.y, b.x - d, b.y, b.x, b.y};
    DrawBezier(a.x, a.y, p, 6, false, false);
}

// Rebuilds what is derived from boxes and lines: the source of each connected pin, the screen ends
// of the lines and the boxes' engine links. Code that reads pin sources or tests lines against the
// pointer calls this first when boxes, lines or the view may have changed.
void NodeGraphArea::calculate()
{
    std::unordered_map<Int32, cFuncBox*> byId;
    byId.reserve(boxes.size());
    for (cFuncBox* b : boxes)
    {
        // All pins are cleared before any line is looked at, so a pin whose line has gone does not
        // keep its former source.
        b->resetPinConn();
        // Should two boxes carry the same id, emplace keeps the first in the list.
        byId.emplace(b->id, b);
    }
    auto boxOf = [&](Int32 id) -> cFuncBox* {
        const auto found = byId.find(id);
        return found != byId.end() ? found->second : nullptr;
    };
    for (cConnectLine& l : lines)
    {
        cFuncBox* from = boxOf(l.from);
        cFuncBox* to = boxOf(l.to);
        if (from == nullptr || to == nullptr)
            continue;
        if (!from->shown || !to->shown)
        {
            // Visibility is only taken away here, not given back. A line hidden while the user
            // drags it off its pin therefore stays hidden through the redraws of that drag.
            l.visible = 0;
            continue;
        }
        cPin* pin = to->getPin(l.pin);
        if (pin == nullptr)
            continue;
        // Ends sit four graph units outside the pins, to the right of the output and to the left
        // of the input. The offset grows with the zoom: at 1.3 it is 5.2 pixels.
        l.start = p2s(from->getPinAbsPos(-1)) + GraphPoint {4 * zoom, 0};
        l.end = p2s(to->getPinAbsPos(l.pin)) - GraphPoint {4 * zoom, 0};
        // This points into the source box itself, so it must not be followed once that box is
        // gone; the next calculate sets it anew.
        pin->source = &from->outPin;
        pin->sourceId = from->id;
    }
    refreshEngineLinks();
}

namespace {

// The link points at the element in the manager's own list and is good only as long as that
// element stays in place.
struct ShaderLink
{
    MatLink* link;
    KeptNode node;
};

// Every recorded host node with the first link whose recorded nodes hold it and that link's
// engine node for it, as the manager's search by recorded nodes and the link's lookup find them
// one at a time: each link's entries up to the first without engine node, first match kept.
std::unordered_map<const BaseList2D*, ShaderLink> shaderLinks(MatManager& manager)
{
    std::unordered_map<const BaseList2D*, ShaderLink> found;
    for (MatLink& l : manager.links)
        for (const NodeLink& e : l.nodes)
        {
            if (e.node == nullptr)
                break;
            found.emplace(e.hostNode, ShaderLink {&l, e.node});
        }
    return found;
}

} // namespace

// Matches boxes with engine nodes again. One pass over the manager's links builds a table, so each
// shader box needs a single lookup instead of a search through all links. Without a manager, or
// for a box without a host node, the previous values stay.
void NodeGraphArea::refreshEngineLinks()
{
    if (matManager == nullptr)
        return;
    const std::unordered_map<const BaseList2D*, ShaderLink> shaders = shaderLinks(*matManager);
    for (cFuncBox* b : boxes)
    {
        BaseList2D* node = b->getC4Dnode();
        if (node == nullptr)
            continue;
        // Both start empty and are stored even when nothing is found, so a box whose node is no
        // longer recorded loses its old link and engine node.
        MatLink* link = nullptr;
        KeptNode engineNode;
        if (b->isMaterial)
        {
            link = matManager->getLink(node);
            engineNode = link != nullptr ? link->materialNode : KeptNode();
        }
        else if (const auto shader = shaders.find(node); shader != shaders.end())
        {
            link = shader->second.link;
            engineNode = shader->second.node;
        }
        // Evaluated before apiNode is overwritten: the preview is asked for when a box goes from
        // no engine node to having one, not again at each drawing.
        const bool found = b->apiNode == nullptr && engineNode != nullptr;
        b->apiNode = engineNode;
        b->matLink = link;
        if (found)
            assignToPreview(b);
    }
}

// Compares each host node's change counter with the one seen last and refreshes only the boxes
// that differ: preview, pins and disabled state. Boxes connected to a changed one are gathered and
// given a new preview afterwards.
Int32 NodeGraphArea::checkUpdates()
{
    std::vector<cFuncBox*> connected;
    for (cFuncBox* b : boxes)
    {
        BaseList2D* node = b->getC4Dnode();
        if (node == nullptr)
            continue;
        const UInt32 dirty = node->GetDirty(DIRTYFLAGS_ALL);
        if (dirty == b->lastDirty)
            continue;
        assignToPreview(b);
        findConnectedBoxes(b, connected);
        if (b->isMaterial && b->matLink != nullptr)
        {
            // Rebuilding a material's pins is reserved for a change of its kind; other edits of
            // the material leave them alone.
            const Int32 kind = getParameterLong(*node, 2509, 0);
            if (kind != b->lastMaterialKind)
            {
                changePinsOfMaterials(b);
                b->pinDuzenle(0);
                b->lastMaterialKind = kind;
            }
        }
        if (!b->isMaterial)
        {
            // Boxes of these two types get their pins detected again at each change of the node,
            // not only when the box is made.
            if (b->type == ID_GRADIENT_TEXTURE || b->type == ID_HOST_LAYER_SHADER)
            {
                detectPinsOfShaders(b);
                b->pinDuzenle(0);
            }
            b->disabled = getParameterBool(*node, 991, 0) ? 1 : 0;
        }
        // The value stored is the one read at the top, before the steps above. Should one of them
        // change the node again, the next call sees a difference and handles it.
        b->lastDirty = dirty;
    }
    for (cFuncBox* b : connected)
    {
        assignToPreview(b);
        // Clearing the mark keeps the end of a drag from asking for the same preview a second
        // time.
        b->previewDirty.store(0);
    }
    return 1;
}

// A showPreview of -1 leaves all boxes as they are and only recalculates. Line ends are computed
// once, after every box has its new layout.
void NodeGraphArea::applyAllBoxes(Int32 selectedOnly, Int32 showPreview)
{
    for (cFuncBox* b : boxes)
        if ((!selectedOnly || b->selected) && b->shown && showPreview != -1)
        {
            b->showPreview = showPreview;
            b->pinDuzenle(1);
        }
    calculate();
}

// Fits the boxes into the view beside the palette and centres them there. For boxes spanning 400
// by 200 from the origin, a view of 1000 by 600 and a palette 200 wide, zoom is min(800 / 400, 600
// / 200) = 2 and pan is {500 - 400 + 100, 300 - 200} = {200, 100}: the boxes fill x from 200 to
// 1000 and y from 100 to 500.
void NodeGraphArea::frameAll(Int32 selectedOnly)
{
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (cFuncBox* b : boxes)
    {
        if (selectedOnly && !b->selected)
            continue;
        if (!any)
            minX = b->pos.x, minY = b->pos.y, maxX = b->pos.x + b->size.x, maxY = b->pos.y + b->size.y;
        minX = std::min(minX, b->pos.x), minY = std::min(minY, b->pos.y);
        maxX = std::max(maxX, b->pos.x + b->size.x), maxY = std::max(maxY, b->pos.y + b->size.y);
        any = true;
    }
    const double w = maxX - minX, h = maxY - minY;
    // With no box, or bounds without width or height, there is nothing to divide by, and the view
    // stays as it is.
    if (!any || w == 0 || h == 0)
        return;
    const double side = nodePrefs().sideMenu ? paletteWidth : 0;
    zoom = std::min((viewSize.x - side) / w, viewSize.y / h);
    pan = {0.5 * viewSize.x - zoom * (minX + 0.5 * w) + side / 2, 0.5 * viewSize.y - zoom * (minY + 0.5 * h)};
    Redraw();
}

// Makes one pass in the order of the lines and moves only the reading box, only sideways: with a
// source at x = 100 and 80 wide, the overlapping box goes to x = 200.
void NodeGraphArea::arrangeBoxes()
{
    for (const cConnectLine& l : lines)
    {
        cFuncBox* from = findBoxByID(l.from);
        cFuncBox* to = findBoxByID(l.to);
        if (from != nullptr && to != nullptr && intersect(*from, *to))
            to->pos.x = from->pos.x + from->size.x + 20;
    }
}

// Places the sources of each box in a column to its left, then does the same for each source. The
// visited set ends cycles and leaves a source shared by several boxes where it was placed first.
void NodeGraphArea::autoArrange(cFuncBox* root)
{
    std::set<cFuncBox*> visited;
    std::function<void(cFuncBox*)> arrange = [&](cFuncBox* box) {
        if (box == nullptr || !visited.insert(box).second)
            return;
        double y = box->pos.y;
        for (cPin& p : box->pins)
        {
            cFuncBox* source = p.kind == PIN_INPUT && p.sourceId != -1 ? findBoxByID(p.sourceId) : nullptr;
            if (source == nullptr || visited.count(source))
                continue;
            // For a box at x = 500 and a source 120 wide, the source goes to x = 360. A source 60
            // high placed at y = 100 puts the next one at y = 170.
            source->pos = {box->pos.x - source->size.x - 20, y};
            arrange(source);
            y += source->size.y + 10;
        }
    };
    // Must come first: the walk follows the pins' source ids, which calculate fills from the
    // lines.
    calculate();
    arrange(root);
}

// Returns the index of the line that ends at the given pin and writes its source box's id to from.
// Without such a line it returns -1 and leaves from untouched. The index holds only until the list
// of lines changes.
Int32 NodeGraphArea::isBoxesConnected(Int32& from, Int32 to, Int32 pin) const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].to == to && lines[i].pin == pin)
        {
            from = lines[i].from;
            return Int32(i);
        }
    return -1;
}

// Takes a point in screen coordinates and needs current line ends and division points. The nearest
// line closer than 10 wins, the earlier one on a tie. As a side effect just that line is marked
// hovered; a result of -1 matches no index and clears every mark.
Int32 NodeGraphArea::checkLinesUnderMouse(const GraphPoint& p)
{
    Int32 best = 10, result = -1;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const Int32 d = lines[i].isOverLine(p);
        if (d != -1 && d < best)
        {
            best = d;
            result = Int32(i);
        }
    }
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].hovered = Int32(i) == result ? 1 : 0;
    return result;
}

// Follows the pin sources set by the last calculate, from the root towards the boxes that feed it;
// the visited set stops at cycles. The root is added to selectedBoxes too, which is why the mouse
// handling looks for it there before adding it.
void NodeGraphArea::selectChildBoxes(cFuncBox* root, Int32 flag)
{
    std::set<cFuncBox*> visited;
    std::function<void(cFuncBox*)> walk = [&](cFuncBox* box) {
        if (box == nullptr || !visited.insert(box).second)
            return;
        box->selectBox(flag);
        selectedBoxes.push_back(box);
        for (cPin& p : box->pins)
            if (p.source != nullptr)
                walk(p.source->owner);
    };
    walk(root);
}

// Records the box and announces it once; selecting the same box again sends nothing. Passing null
// clears the record silently, so a caller that wants the change announced sends the message
// itself. A box with neither an engine node nor a host node is not recorded.
void NodeGraphArea::boxSelected(cFuncBox* box)
{
    if (box == nullptr)
    {
        lastSelectedBox = nullptr;
        return;
    }
    if (box == lastSelectedBox)
        return;
    if (liveState() != nullptr && liveState()->engineStarted)
        liveState()->checker.collectApiNodes(String("boxSelected"));
    lastSelectedBox = nullptr;
    if (box->apiNode != nullptr || box->getC4Dnode() != nullptr)
    {
        lastSelectedBox = box;
        SpecialEventAdd(MSG_NODE_SELECTION_CHANGED, 0, 0);
    }
}

Int32 NodeGraphArea::makeConnection(cFuncBox* box, Int32 index, Int32 fromId)
{
    cPin* pin = box != nullptr ? box->getPin(index) : nullptr;
    dragSourceBox = findBoxByID(fromId);
    if (pin == nullptr || dragSourceBox == nullptr)
        return 0;
    // The pin and the source must share at least one category bit: a mask of 6 accepts category 2
    // and refuses category 1.
    if ((pin->categoryMask & dragSourceBox->category) == 0)
        return 0;
    const Int32 made = connectBoxes(fromId, box->id, index, 1);
    if (made && liveState() != nullptr && liveState()->engineStarted)
        ApiUpdate(true, String("nodegraph3"));
    mouseMode = 0;
    return made;
}

Int32 NodeGraphArea::makeConnection(cFuncBox* box, const GraphPoint& g, Int32 fromId)
{
    if (box == nullptr)
        return 0;
    const Int32 index = box->getPinIdx(box->findPinUnderMouse(g, 1.5));
    return index == -1 ? 0 : makeConnection(box, index, fromId);
}

// Links a dropped box to what lies under the graph point p. Another box comes first, and the lines
// are then not tried even if no connection is made; otherwise the box is put into the line under
// the point.
Int32 NodeGraphArea::makeAutoConnect(cFuncBox* box, const GraphPoint& p)
{
    if (box == nullptr)
        return 1;
    cFuncBox* target = nullptr;
    for (cFuncBox* b : boxes)
        if (b != box && b->shown && b->mouseOverFuncBox(p.x, p.y, 1.5))
        {
            target = b;
            break;
        }
    if (target != nullptr)
    {
        if (makeConnection(target, p, box->id))
            box->pos.x = target->pos.x - box->size.x - 10;
        return 1;
    }
    calculate();
    for (cConnectLine& l : lines)
        l.calcDivisionPoints(zoom);
    const Int32 index = checkLinesUnderMouse(p2s(p));
    if (index == -1)
        return 1;
    // A copy, because making the connections below may change the list that a reference would
    // point into.
    const cConnectLine line = lines[size_t(index)];
    cFuncBox* from = findBoxByID(line.from);
    cFuncBox* to = findBoxByID(line.to);
    if (from == nullptr || to == nullptr)
        return 1;
    const GraphPoint mid = (s2p(line.start) + s2p(line.end)) * 0.5;
    // The box is centred on the line's middle horizontally, with its top at that height. For ends
    // at {100, 40} and {300, 80} and a box 80 wide, the position is {160, 60}.
    box->pos = {mid.x - 0.5 * box->size.x, mid.y};
    makeConnection(to, line.pin, box->id);
    makeConnection(box, 0, from->id);
    return 1;
}

// Returns false when the button is up or the state cannot be read, and then leaves the event
// untouched. The release sent after a drag loop therefore carries the last position seen while the
// button was held.
bool NodeGraphArea::readPointer(Int32 channel, NodePointer& event)
{
    BaseContainer state;
    if (!GetInputState(BFM_INPUT_MOUSE, channel, state) || state.GetInt32(BFM_INPUT_VALUE) == 0)
        return false;
    Int32 x = Int32(state.GetFloat(BFM_INPUT_X)), y = Int32(state.GetFloat(BFM_INPUT_Y));
    Global2Local(&x, &y);
    event.x = x;
    event.y = y;
    return true;
}

Bool NodeGraphArea::InputEvent(const BaseContainer& msg)
{
    const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
    const Int32 device = msg.GetInt32(BFM_INPUT_DEVICE);
    const Int32 qualifier = msg.GetInt32(BFM_INPUT_QUALIFIER);
    // The modifiers are read here and not by the drag loops, so during a drag they keep the state
    // they had at the press.
    ctrlDown = qualifier & QCTRL;
    altDown = qualifier & QALT;
    shiftDown = qualifier & QSHIFT;
    NodePointer event;
    if (device == BFM_INPUT_MOUSE)
    {
        Int32 x = Int32(msg.GetFloat(BFM_INPUT_X)), y = Int32(msg.GetFloat(BFM_INPUT_Y));
        Global2Local(&x, &y);
        mousePos = {double(x), double(y)};
        event.x = x;
        event.y = y;
    }
    if (device == BFM_INPUT_KEYBOARD)
    {
        switch (channel)
        {
        case 'A':
            if (!ctrlDown)
                return false;
            selectAll(shiftDown ? 0 : 1);
            break;
        case 'S':
            if (qualifier != 0)
                return false;
            frameAll(1);
            break;
        case 'H':
            if (qualifier != 0)
                return false;
            frameAll(0);
            break;
        case 'C':
            if (!ctrlDown)
                return false;
            copySelBoxes();
            break;
        case 'V':
            if (!ctrlDown)
                return false;
            pasteTempBoxes();
            break;
        case KEY_DELETE:
            deleteSelBoxes();
            break;
        default:
            return false;
        }
        Redraw();
        return true;
    }
    if (device != BFM_INPUT_MOUSE)
        return false;
    if (channel == BFM_INPUT_MOUSEWHEEL)
    {
        const Int32 w = msg.GetInt32(BFM_INPUT_VALUE);
        // The graph point under the pointer, cut to whole units, is held in place by setting pan
        // after the zoom. With zoom 1, pan {0, 0} and the pointer at {250, 100}, a step to 1.1
        // gives pan {-25, -10}.
        const GraphPoint anchor {std::trunc((mousePos.x - pan.x) / zoom), std::trunc((mousePos.y - pan.y) / zoom)};
        zoomAnchor = anchor;
        if (paletteShown && findButtonUnderMouse(event.x, event.y) != nullptr)
        {
            const double d = 0.15 * w;
            // Scrolling stops in one direction once paletteScroll has reached paletteTop, and in
            // the other once the palette's bottom is within the view.
            if ((w > 0 && paletteScroll < paletteTop) || (w < 0 && paletteBottom > viewSize.y))
            {
                paletteScroll += d;
                updateButtons();
                Redraw();
            }
            return true;
        }
        if (w > 0 && zoom < 2)
            zoom += 0.1;
        else if (w < 0 && zoom > 0.2)
            zoom -= 0.1;
        pan = mousePos - zoomAnchor * zoom;
        for (cFuncBox* b : boxes)
            b->pinDuzenle(0);
        Redraw();
        return false;
    }
    if (channel < BFM_INPUT_MOUSELEFT || channel > BFM_INPUT_MOUSEMIDDLE)
        return false;
    event.channel = channel;
    event.press = true;
    event.doubleClick = msg.GetBool(BFM_INPUT_DOUBLECLICK);
    // Cleared at each press, so that a command picked in an earlier drag cannot create a node at
    // the end of this one.
    pickedCommand = 0;
    if (PaletteButton* button = paletteShown ? processButtonInputs(event) : nullptr)
    {
        pressPos = mousePos;
        paletteDrag(button, event);
        return true;
    }
    if (nodePrefs().autoHideMenu && nodePrefs().sideMenu && paletteShown && mousePos.x > paletteWidth)
        enableButtons(0);
    dragButtonLoop(event);
    return true;
}

// Runs the whole drag inside one input event: one press, a held event per poll, then one release.
// The position, pan and zoom at the press are stored first, since panning and zooming are computed
// from them and not from the previous step.
void NodeGraphArea::dragButtonLoop(const NodePointer& press)
{
    pressPos = mousePos;
    panAtPress = pan;
    startZoom = zoom;
    processMouseInputs(press);
    NodePointer held = press;
    held.press = false;
    held.doubleClick = false;
    held.held = true;
    while (readPointer(press.channel, held))
    {
        mousePos = {double(held.x), double(held.y)};
        processMouseInputs(held);
        Redraw();
        GeSleep(kDragPauseMs);
    }
    NodePointer release = held;
    release.held = false;
    release.release = true;
    processMouseInputs(release);
    GeShowMouse(2);
    Redraw();
}

void NodeGraphArea::paletteDrag(PaletteButton* button, const NodePointer& press)
{
    NodePointer held = press;
    held.press = false;
    held.held = true;
    // Buttons of this style are painted across: the pressed button's value is given to each button
    // of the same style the pointer passes over.
    if (button->style == 3)
    {
        const Int32 value = button->active;
        while (readPointer(press.channel, held))
        {
            mousePos = {double(held.x), double(held.y)};
            PaletteButton* over = findButtonUnderMouse(held.x, held.y);
            if (over != nullptr && over != button && over->style == 3)
                over->active = value;
            updateButtons();
            Redraw();
            GeSleep(kDragPauseMs);
        }
        Redraw();
        return;
    }
    while (readPointer(press.channel, held))
    {
        mousePos = {double(held.x), double(held.y)};
        if (mousePos.distance(pressPos) > kDragThreshold)
        {
            GeShowMouse(10);
            mouseMode = 5;
        }
        if (mouseMode == 5)
        {
            calculate();
            for (cConnectLine& l : lines)
                l.calcDivisionPoints(zoom);
            checkLinesUnderMouse(mousePos);
            const GraphPoint g = s2p(mousePos);
            getNodeUnderMouse(g.x, g.y, 1);
        }
        Redraw();
        GeSleep(kDragPauseMs);
    }
    GeShowMouse(2);
    // A node is asked for only if the drag really started, a command was picked and the pointer
    // has left the palette's buttons. The test needs mouseMode, so the mode is reset after it.
    if (findButtonUnderMouse(Int32(mousePos.x), Int32(mousePos.y)) == nullptr && mouseMode == 5 && pickedCommand != 0)
        SpecialEventAdd(MSG_NODE_CREATE_AT_POINTER, UInt(pickedCommand), 0);
    mouseMode = 0;
    Redraw();
}

// One step of the pointer's state machine, kept in mouseMode between calls: 1 draws the selection
// rectangle, 6 pulls a new line from an output, 7 moves an existing line, 9 pans, 10 zooms, 12
// drags copies and 13 drags a material out. The order of the blocks matters, as many return early
// and so keep the event from those below.
Int32 NodeGraphArea::processMouseInputs(const NodePointer& event)
{
    const GraphPoint g = s2p({double(event.x), double(event.y)});
    dragLineEnd = mousePos;
    cFuncBox* box = mouseMode != 1 ? getNodeUnderMouse(g.x, g.y, 4) : nullptr;
    if (event.middle(&NodePointer::press))
        mouseMode = 9;
    else if (event.right(&NodePointer::press) && altDown)
    {
        mouseMode = 10;
        zoomAnchor = g;
    }
    else if (event.left(&NodePointer::press) && IsHotkeyDown(13563))
        mouseMode = 9;
    else if (event.left(&NodePointer::press) && IsHotkeyDown(13564))
    {
        mouseMode = 10;
        zoomAnchor = g;
    }
    if (mouseMode == 9 || mouseMode == 10)
    {
        if (event.release)
            mouseMode = 0;
        else if (mouseMode == 9 && event.held)
            pan = panAtPress + mousePos - pressPos;
        else if (mouseMode == 10)
        {
            // Right and up enlarge, left and down shrink. Going 60 pixels right and 20 up from
            // zoom 1 adds 0.005 * 80 = 0.4, giving 1.4. Pan then keeps the point under the press
            // where it was.
            zoom = std::clamp(startZoom + 0.005 * ((mousePos.x - pressPos.x) - (mousePos.y - pressPos.y)), 0.1, 5.0);
            pan = pressPos - zoomAnchor * zoom;
        }
        return 1;
    }
    if (ctrlDown && altDown && mouseMode != 13 && event.left(&NodePointer::held) && box != nullptr && box->isMaterial)
    {
        if (box->getC4Dnode() == nullptr)
            return 1;
        GeShowMouse(10);
        mouseMode = 13;
        if (liveState() != nullptr)
            liveState()->draggedMaterial = box->getC4DMaterial();
    }
    if (ctrlDown && !altDown && mouseMode != 12 && event.left(&NodePointer::held))
    {
        // Until the threshold is passed the event ends here, so the selected boxes do not move
        // before the copying starts.
        if (mousePos.distance(pressPos) <= kDragThreshold)
            return 1;
        mouseMode = 12;
        GeShowMouse(11);
        copySelBoxes();
    }
    if (mouseMode == 1)
    {
        if (event.left(&NodePointer::held))
        {
            const GraphPoint a = s2p(pressPos), b = s2p(mousePos);
            cFuncBox lasso;
            // The smaller corner and absolute sizes let the rectangle be pulled in any direction.
            // The box made here only lends its position and size to intersect.
            lasso.pos = {std::min(a.x, b.x), std::min(a.y, b.y)};
            lasso.size = {std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
            // The selection is built anew at each step, so boxes the rectangle no longer meets are
            // deselected.
            selectedBoxes.clear();
            for (cFuncBox* b2 : boxes)
            {
                const bool in = b2->shown && intersect(lasso, *b2);
                b2->selectBox(in ? 1 : 0);
                if (in)
                    selectedBoxes.push_back(b2);
            }
            return 1;
        }
        if (event.left(&NodePointer::release))
        {
            mouseMode = 0;
            Int32 count = 0;
            cFuncBox* only = nullptr;
            for (cFuncBox* b2 : boxes)
                if (b2->selected)
                    ++count, only = b2;
            if (count == 1)
                boxSelected(only);
            else if (count == 0)
            {
                boxSelected(nullptr);
                // Sent here because boxSelected sends nothing for null. When several boxes are
                // caught, no message is sent.
                SpecialEventAdd(MSG_NODE_SELECTION_CHANGED, 0, 0);
            }
            return 1;
        }
    }
    // Pressing on a box that is already selected keeps the whole selection, so that several boxes
    // can be dragged together.
    if ((event.left(&NodePointer::press) || event.right(&NodePointer::press)) && (box == nullptr || !box->selected))
        selectAll(0);
    if (event.right(&NodePointer::press))
        SpecialEventAdd(MSG_NODE_POPUP, UInt(box != nullptr ? box->id : 0), 0);
    Int32 handled = 0;
    if (event.left(&NodePointer::press) && event.doubleClick)
    {
        calculate();
        for (cConnectLine& l : lines)
            l.calcDivisionPoints(zoom);
        const Int32 index = checkLinesUnderMouse(mousePos);
        if (index != -1)
        {
            // Copied so that its ends stay readable whatever the two calls do to the list.
            const cConnectLine l = lines[size_t(index)];
            disconnectBoxes(l.from, l.to, l.pin, 1);
            removeConnection(index);
            Redraw();
            return 1;
        }
    }
    if (mouseMode == 7 && event.left(&NodePointer::release))
    {
        mouseMode = 0;
        Int32 result = 0;
        if (mousePos.distance(pressPos) > kPickUpThreshold)
        {
            Int32 from = -1;
            const Int32 index = isBoxesConnected(from, dragToId, dragToPin);
            if (index != -1)
                removeConnection(index);
            // Beyond the threshold the old connection is cut first; a pin under the pointer then
            // receives the same source below. Released over empty space, the line is simply gone.
            disconnectBoxes(dragFromId, dragToId, dragToPin, 1);
            result = 1;
        }
        else if (remLineNo >= 0 && remLineNo < Int32(lines.size()))
            lines[size_t(remLineNo)].visible = 1;
        if (box != nullptr && makeConnection(box, g, dragFromId))
            result = 1;
        return result;
    }
    if (box != nullptr)
    {
        // The first lookup has a tolerance, so that pins at the rim can be caught from just
        // outside the box. Selecting the box itself needs a hit without tolerance.
        cFuncBox* exact = getNodeUnderMouse(g.x, g.y, 0);
        if (event.press && (event.channel == 1 || event.channel == 2))
        {
            handled = 1;
            cPin* pin = box->findPinUnderMouse(g, 1.2);
            if (pin != nullptr)
                pin->active = 1;
            if (pin == nullptr)
            {
                if (exact != nullptr)
                {
                    exact->selectBox(1);
                    if (event.channel == 1 && selectChildren)
                        selectChildBoxes(exact, 1);
                    if (std::find(selectedBoxes.begin(), selectedBoxes.end(), exact) == selectedBoxes.end())
                        selectedBoxes.push_back(exact);
                    boxSelected(exact);
                }
                else
                    selectAll(0);
            }
            else
            {
                pinIndex = box->getPinIdx(pin);
                if (event.channel == 1 && pin->kind == PIN_INPUT)
                {
                    Int32 from = -1;
                    const Int32 index = isBoxesConnected(from, box->id, pinIndex);
                    if (index != -1)
                    {
                        remLineNo = index;
                        mouseMode = 7;
                        dragFromId = from;
                        dragToId = box->id;
                        dragToPin = pinIndex;
                        if (cFuncBox* source = findBoxByID(from))
                            dragLineStart = p2s(source->getPinAbsPos(-1));
                        // The line is only hidden for now and stays in the list; the release
                        // decides whether it is removed or shown again.
                        lines[size_t(index)].visible = 0;
                        return 1;
                    }
                }
                else if (event.channel == 1 && pin == &box->outPin)
                {
                    mouseMode = 6;
                    dragSourceBox = box;
                    dragFromId = box->id;
                    dragFromPin = -1;
                    dragLineStart = p2s(box->getPinAbsPos(-1));
                    return 1;
                }
                else if (event.channel == 1 && event.doubleClick && pin->kind == PIN_VALUE)
                    return 1;
            }
        }
        if (mouseMode == 6 && event.left(&NodePointer::held))
        {
            dragLineEnd = mousePos;
            dragLineColor = Vector64(255, 255, 255);
            if (cPin* over = box->findPinUnderMouse(g, 1.5))
            {
                // The free end snaps to the pin. Blue means that the pin's mask accepts the
                // source, by the same test makeConnection applies, and yellow that it does not.
                dragLineEnd = over->screenPos;
                const bool fits = dragSourceBox != nullptr && (over->categoryMask & dragSourceBox->category) != 0;
                dragLineColor = fits ? Vector64(0, 0, 255) : Vector64(255, 255, 0);
            }
        }
        if (mouseMode == 6 && event.left(&NodePointer::release))
        {
            mouseMode = 0;
            if (makeConnection(box, g, dragFromId))
                return 1;
        }
        if (event.release)
            writeBoxValuesToC4D();
    }
    if (mouseMode == 6 && event.left(&NodePointer::held))
    {
        if (box != nullptr && box != dragSourceBox && box != expandedBox)
        {
            // A box under a dragged line is opened so that its pins can be reached, and goes back
            // to its former state when the pointer moves on to empty space. The box the line comes
            // from is left as it is.
            expandedBox = box;
            box->setSate(BOX_OPEN);
        }
        else if (box == nullptr && expandedBox != nullptr)
        {
            expandedBox->restoreSate();
            expandedBox = nullptr;
        }
    }
    else if (mouseMode != 6)
        expandedBox = nullptr;
    if (event.left(&NodePointer::press) && box == nullptr)
    {
        selectAll(0);
        mouseMode = 1;
    }
    if (mouseMode != 12 && mouseMode != 13)
    {
        Int32 count = 0;
        for (cFuncBox* b : boxes)
            count += b->selected;
        for (cFuncBox* b : boxes)
            if (b->selected)
                b->ProcessMouseOnBox(event.forBox(), zoom, pan, count <= 1 ? 1 : 0);
    }
    if (event.release)
    {
        if (mouseMode == 12)
        {
            // Pasting comes before the reset, which discards the copies it reads.
            pasteTempBoxes();
            resetTempBoxes();
        }
        if (mouseMode == 6)
            mouseMode = 0;
        if (mouseMode != 1)
            mouseMode = 0;
        // Previews marked as outdated during the drag are asked for once, now that the button is
        // up.
        for (cFuncBox* b : boxes)
            if (b->selected && b->previewDirty.load())
                assignToPreview(b);
        // Retired boxes are freed last, as nothing after this follows a pointer to a box.
        freeRetiredBoxes();
    }
    return box != nullptr ? handled : 0;
}

Int32 NodeGraphArea::Message(const BaseContainer& msg, BaseContainer& result)
{
    if (msg.GetId() == HostFourCC("cinf"))
    {
        Int32 x = msg.GetInt32(3), y = msg.GetInt32(4);
        Screen2Local(&x, &y);
        mousePos = {double(x), double(y)};
        if (nodePrefs().autoHideMenu && nodePrefs().sideMenu && x > 0 && x < 100 && mouseMode == 0)
            enableButtons(1);
        // While a drag is running, the pointer's shape and the hover marks are left to the drag.
        if (mouseMode == 0)
        {
            const GraphPoint g = s2p(mousePos);
            cFuncBox* box = getNodeUnderMouse(g.x, g.y, 4);
            if (box != nullptr)
            {
                String text;
                // The handles are tested before the pins, so where they overlap the resize handle
                // wins, then the state button.
                if (box->isOverScalingBmp(g.x, g.y))
                    result.SetInt32(1, 18), text = String("Change Size");
                else if (box->isOverStateBmp(g.x, g.y))
                    result.SetInt32(1, 21), text = String("Change State");
                else if (cPin* pin = box->findPinUnderMouse(g, 1.2))
                {
                    result.SetInt32(1, 19);
                    text = pin->kind == PIN_OUTPUT ? pin->name : String("Input:") + pin->name;
                }
                result.SetId(2);
                result.SetBool(3, false);
                result.SetString(20, box->name);
                result.SetString(2, text);
                result.SetString(10, String("RESULT_HELP1"));
                if (box->needsRedraw)
                    Redraw();
                // An id is kept and not a pointer: if the box is deleted before the pointer leaves
                // it, the lookup finds nothing and there is no highlight to clear.
                hoverBoxId = box->id;
            }
            else
            {
                result.SetInt32(1, 2);
                if (cFuncBox* left = findBoxByID(hoverBoxId))
                {
                    left->highlightPin(nullptr);
                    Redraw();
                }
                hoverBoxId = -1;
            }
        }
    }
    return GeUserArea::Message(msg, result);
}

// The graph area's layout: the line ends and engine links recalculated before every drawing,
// the preview switch applied to boxes, framing and arranging.
#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>

#include "NodeGraphArea.h"
#include "core/MyPrefs.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"

// Keeps what is derived from the boxes and lines in step with them, and moves boxes or the view on
// request. The lines are the record of the connections: calculate copies them into the input pins,
// and autoArrange then walks those pins from a box to its sources. Engine nodes are looked up
// afresh on each calculate, since they can appear after their box. Boxes whose edges merely touch
// count as overlapping, both for arrangeBoxes and for the lasso.
bool intersect(const cFuncBox& a, const cFuncBox& b)
{
    return a.pos.x <= b.pos.x + b.size.x && b.pos.x <= a.pos.x + a.size.x && a.pos.y <= b.pos.y + b.size.y && b.pos.y <= a.pos.y + a.size.y;
}

// Resets the pins of all boxes before reading any line, so each pin's source comes from the
// present lines. A line naming an unknown box or pin is passed over.
void NodeGraphArea::calculate()
{
    std::unordered_map<Int32, cFuncBox*> byId;
    byId.reserve(boxes.size());
    for (cFuncBox* b : boxes)
    {
        b->resetPinConn();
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
        // Hides the line and records no source at its pin, so autoArrange does not follow it.
        if (!from->shown || !to->shown)
        {
            l.visible = 0;
            continue;
        }
        cPin* pin = to->getPin(l.pin);
        if (pin == nullptr)
            continue;
        // The line ends stand 4 graph units off the pins, scaled with the view: 8 pixels at zoom
        // 2.
        l.start = p2s(from->getPinAbsPos(-1)) + GraphPoint {4 * zoom, 0};
        l.end = p2s(to->getPinAbsPos(l.pin)) - GraphPoint {4 * zoom, 0};
        // Points into the source box itself, so it holds only while that box lives.
        pin->source = &from->outPin;
        pin->sourceId = from->id;
    }
    refreshEngineLinks();
}

namespace {

// The link points into the manager's own list, so an entry must not outlive a change to that list;
// refreshEngineLinks builds the map and drops it within one call.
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

void NodeGraphArea::refreshEngineLinks()
{
    if (matManager == nullptr)
        return;
    // Built once per refresh, so each box costs one lookup instead of a search through all links.
    const std::unordered_map<const BaseList2D*, ShaderLink> shaders = shaderLinks(*matManager);
    for (cFuncBox* b : boxes)
    {
        BaseList2D* node = b->getC4Dnode();
        if (node == nullptr)
            continue;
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
        // Must be worked out before apiNode is overwritten: the preview is assigned only when a
        // node first appears, not on every refresh.
        const bool found = b->apiNode == nullptr && engineNode != nullptr;
        b->apiNode = engineNode;
        b->matLink = link;
        if (found)
            assignToPreview(b);
    }
}

// A showPreview of -1 changes no box, but calculate still runs.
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

void NodeGraphArea::frameAll(Int32 selectedOnly)
{
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (cFuncBox* b : boxes)
    {
        if (selectedOnly && !b->selected)
            continue;
        // The first box seeds the bounds; starting from the zeros would pull the graph's origin
        // into the frame.
        if (!any)
            minX = b->pos.x, minY = b->pos.y, maxX = b->pos.x + b->size.x, maxY = b->pos.y + b->size.y;
        minX = std::min(minX, b->pos.x), minY = std::min(minY, b->pos.y);
        maxX = std::max(maxX, b->pos.x + b->size.x), maxY = std::max(maxY, b->pos.y + b->size.y);
        any = true;
    }
    const double w = maxX - minX, h = maxY - minY;
    // Without a box or an extent there is nothing to divide by, and the view stays as it is.
    if (!any || w == 0 || h == 0)
        return;
    const double side = nodePrefs().sideMenu ? paletteWidth : 0;
    // The tighter direction decides. Bounds of 400 by 200 from the origin, in a 1000 by 600 view
    // with a 200 wide palette, give min(2, 3) = 2 and a pan of 200, 100, so the boxes fill x 200
    // to 1000.
    zoom = std::min((viewSize.x - side) / w, viewSize.y / h);
    pan = {0.5 * viewSize.x - zoom * (minX + 0.5 * w) + side / 2, 0.5 * viewSize.y - zoom * (minY + 0.5 * h)};
    Redraw();
}

// Makes one pass in line order and moves only the target: a source at x 100, 150 wide, puts it at
// 270.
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

// Keeps root in place and stacks each box's sources in a column to its left, depth first. For a
// root at 500, 0, two sources 120 by 80 go to 360, 0 and 360, 90. The visited set ends loops, and
// a source shared by several boxes keeps its first place.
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
            source->pos = {box->pos.x - source->size.x - 20, y};
            arrange(source);
            y += source->size.y + 10;
        }
    };
    // Has to come first, because arrange reads the sourceId values that calculate fills in.
    calculate();
    arrange(root);
}

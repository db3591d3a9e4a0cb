// Layout and painting of a dialog's gadget tree. Groups are grids (columns given, or rows given
// and the columns following from the count); a column or row whose gadgets ask to scale takes
// an even share of the room left over; a gadget fills its cell when its fit flags say so and
// otherwise keeps its minimum size, aligned as its flags say. A group with weights shares its
// columns (or rows) by them instead; a scroll group shows the part of its grid at its scroll
// position, with bars when the grid is larger. The host's panels (attribute panel, HTML viewer)
// draw as labelled fields, a plug-in's GUI as its own gadgets in its place. Every size and colour
// here is a stand-in choice. A tab group shows the page it names, under a row of tabs or, for a
// cycle, under a drop-down header; a menu-line group lies at the right end of the menu row.
#include <algorithm>
#include <cmath>

#include "BaseBitmap.h"
#include "GeDialog.h"
#include "HostFiles.h"
#include "HostState.h"
#include "HostTheme.h"
#include "HostWindow.h"
#include "SimpleListView.h"
#include "TreeView.h"
#include "iCustomGui.h"

namespace {

using namespace hosttheme;

struct Size
{
    Int32 w = 0, h = 0;
};

// Shares room among the weighted tracks in proportion to their weights (exact in sum); tracks
// past the weights keep their minimum. False when no weight is above 0.
bool shareByWeights(std::vector<Int32>& extent, const std::vector<Float>& weights, Int32 room)
{
    const size_t n = std::min(extent.size(), weights.size());
    Float sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += weights[i];
    // Written as a negation so that a NaN sum is refused too. The extents are still unchanged
    // here, and the caller can fall back to sharing by scale flags.
    if (n == 0 || !(sum > 0.0))
        return false;
    Int32 avail = room;
    for (size_t i = n; i < extent.size(); ++i)
        avail -= extent[i];
    avail = std::max(0, avail);
    Float before = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // Rounds the running edges rather than each share, so the parts add up to avail without a
        // remainder. Room 100 with weights 1, 1, 1 has edges 0, 33, 67, 100 and gives 33, 34, 33.
        const Int32 from = Int32(std::lround(avail * before / sum));
        before += weights[i];
        extent[i] = Int32(std::lround(avail * before / sum)) - from;
    }
    return true;
}

// Measures and paints one gadget tree on a canvas. Painting recurses from paint through
// layoutGroup and layoutCells back to paint for each child, and enters where gadgets landed as it
// goes. Measuring enters nothing, so it can run on a throwaway canvas. The canvas and both lists
// are held by reference and must outlive the painter.
class Painter
{
public:
    Painter(HostCanvas& canvas, std::vector<std::pair<Int32, HostRect>>& laidOut, std::vector<HostPlacedGadget>& placed, GeDialog* owner)
        : canvas_(canvas), laidOut_(laidOut), placed_(placed), owner_(owner)
    {
    }

    // The least size g asks for, frame, title and tab row included where it has them.
    Size measure(const C4DGadget& g);
    // r is in canvas coordinates. g is not const because layout writes scroll limits and track
    // sizes back to it.
    void paint(C4DGadget& g, const HostRect& r);
    // The menu titles from the left; the menu-line group in the room they leave.
    void paintMenu(const BaseContainer& menu, C4DGadget* menuLine, Int32 width);

private:
    Int32 textWidth(const String& s) { return canvas_.textWidth(s.GetStdString()); }
    void label(const String& s, Int32 x, Int32 y, const CanvasColor& c = text());
    void box(const HostRect& r, const CanvasColor& fill, bool raised);
    std::vector<C4DGadget*> visibleChildren(const C4DGadget& g) const;
    Int32 columnsOf(const C4DGadget& g, size_t count) const;
    bool isGroup(const C4DGadget& g) const
    {
        return g.kind == GadgetKind::Root || g.kind == GadgetKind::Group || g.kind == GadgetKind::ScrollGroup || g.kind == GadgetKind::TabGroup ||
               g.kind == GadgetKind::MenuLine;
    }
    // A group's title frames it; a tab page's title is its tab instead.
    static bool titled(const C4DGadget& g)
    {
        return g.kind != GadgetKind::Root && !g.text.GetStdString().empty() && !(g.parent && g.parent->kind == GadgetKind::TabGroup);
    }
    // The part of r inside the groups and views around it.
    HostRect visible(const HostRect& r) const
    {
        if (clips_.empty())
            return r;
        const HostRect& c = clips_.back();
        // The overlap of both rectangles, with sizes cut at 0 when they miss each other. A gadget
        // at x 90 and 40 wide inside a clip from 0 to 100 keeps x 90 and width 10.
        const Int32 x1 = std::max(r.x, c.x), y1 = std::max(r.y, c.y), x2 = std::min(r.x + r.w, c.x + c.w), y2 = std::min(r.y + r.h, c.y + c.h);
        return {x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1)};
    }
    // Where a click reaches the gadget: its place cut to the groups and views around it.
    void place(const C4DGadget& g, const HostRect& r, bool tab)
    {
        const HostRect v = visible(r);
        // A gadget scrolled or cut fully out of sight gets no entry and so no clicks. paint enters
        // a group before its children, so where entries overlap the later one is the inner gadget.
        // The entry points at g itself and is good only while that gadget exists.
        if (v.w > 0 && v.h > 0)
            placed_.push_back(HostPlacedGadget {&g, v, owner_, tab});
    }
    void placeTab(const C4DGadget& g, const HostRect& r) { place(g, r, true); }
    // Keeps the canvas's clip and clips_ in step; the canvas cuts the drawing, clips_ cuts the
    // click places. Pair each call with popClip.
    void pushClip(const HostRect& r)
    {
        canvas_.pushClip(r.x, r.y, r.w, r.h);
        clips_.push_back(visible(r));
    }
    void popClip()
    {
        canvas_.popClip();
        clips_.pop_back();
    }
    void paintTabs(const C4DGadget& g, HostRect& r);
    void paintLines(const String& text, const HostRect& r, const CanvasColor& ink);
    Size measureLeaf(const C4DGadget& g);
    Size measureGrid(const C4DGadget& g);
    void layoutGroup(C4DGadget& g, const HostRect& r);
    void layoutScrolled(C4DGadget& g, const HostRect& view);
    void layoutCells(C4DGadget& g, const HostRect& r);
    void paintLeaf(const C4DGadget& g, const HostRect& r);
    void paintMark(Int32 x, Int32 y, bool on);
    void paintPopup(const C4DGadget& g, const HostRect& r, const CanvasColor& ink);
    void paintColorChooser(const Vector64& c, const HostRect& r, const CanvasColor& ink);
    void paintCustomGui(const C4DGadget& g, const HostRect& r);
    void paintUserArea(GeUserArea& area, const HostRect& r);
    void paintFields(const BaseCustomGui& g, const HostRect& r);
    void paintList(const ListViewGadget& g, const HostRect& r);

    HostCanvas& canvas_;
    // Gadget ids with their full, uncut rectangles, in painting order.
    std::vector<std::pair<Int32, HostRect>>& laidOut_;
    // Click places, already cut to what shows. A held sub-dialog's painter adds to the same list.
    std::vector<HostPlacedGadget>& placed_;
    // The dialog noted as owner in each click place.
    GeDialog* owner_;
    // The back entry is already the overlap of all the clips below it, so visible() needs to look
    // at that one alone.
    std::vector<HostRect> clips_;
};

// Lists the children that take part in the grid, in cell order. A tab group has at most one, the
// shown page. Menu lines are left out because paintMenu places them in the menu row.
std::vector<C4DGadget*> Painter::visibleChildren(const C4DGadget& g) const
{
    std::vector<C4DGadget*> out;
    if (g.kind == GadgetKind::TabGroup)
    {
        if (C4DGadget* page = g.ShownPage())
            out.push_back(page);
        return out;
    }
    for (const auto& c : g.children)
        if (!c->hidden && c->kind != GadgetKind::MenuLine)
            out.push_back(c.get());
    return out;
}

Int32 Painter::columnsOf(const C4DGadget& g, size_t count) const
{
    if (g.columns > 0)
        return g.columns;
    // Rounds up: 7 gadgets in 3 rows give (7 + 2) / 3 = 3 columns. The lower limit of 1 covers an
    // empty group, as callers divide by the result.
    if (g.rows > 0)
        return std::max<Int32>(1, Int32((count + size_t(g.rows) - 1) / size_t(g.rows)));
    return 1;
}

Size Painter::measureLeaf(const C4DGadget& g)
{
    // Stands for static texts and for kinds without a case below.
    Size s {textWidth(g.text) + 8, kLine};
    switch (g.kind)
    {
    case GadgetKind::Button: s = {textWidth(g.text) + 20, kLine + 2}; break;
    case GadgetKind::Checkbox: s = {textWidth(g.text) + 22, kLine}; break;
    case GadgetKind::EditText:
    case GadgetKind::MultiLineText:
    case GadgetKind::EditNumber:
    case GadgetKind::EditNumberArrows:
    case GadgetKind::EditSlider:
    case GadgetKind::Slider: s = {70, kLine}; break;
    case GadgetKind::ComboBox:
    case GadgetKind::PopupButton:
    case GadgetKind::RadioGroup:
    {
        // Sized by the widest entry, not the chosen one, so a new choice does not move the layout.
        // The extra 28 leaves room for the arrow or the radio mark.
        Int32 widest = 0;
        for (const auto& e : g.entries)
            widest = std::max(widest, textWidth(e.second));
        s = {widest + 28, kLine};
        if (g.kind == GadgetKind::RadioGroup)
            s.h = kLine * std::max<Int32>(1, Int32(g.entries.size()));
        break;
    }
    case GadgetKind::SeparatorH: s = {std::max<Int32>(g.initw, 4), 6}; break;
    case GadgetKind::SeparatorV: s = {6, std::max<Int32>(g.inith, 4)}; break;
    case GadgetKind::ColorField: s = {40, kLine}; break;
    case GadgetKind::ListView: s = {100, std::max<Int32>(60, kLine * Int32(static_cast<const ListViewGadget&>(g).lines.size()))}; break;
    case GadgetKind::ColorChooser: s = {140, 3 * kLine}; break;
    case GadgetKind::CustomGui:
        if (const iCustomGui* held = g.HostHeldGui())
        {
            // Measured as a bare grid, without a root's margin, because paintCustomGui lays it out
            // with layoutCells and draws no margin either.
            const Size inner = measureGrid(held->HostRoot());
            s = {std::max(inner.w, const_cast<iCustomGui*>(held)->CustomGuiWidth()), std::max(inner.h, const_cast<iCustomGui*>(held)->CustomGuiHeight())};
        }
        else if (g.customGuiId == CUSTOMGUI_BITMAPBUTTON)
        {
            const auto& button = static_cast<const BitmapButtonCustomGui&>(g);
            s = button.image[0] ? Size {button.image[0]->GetBw() + 4, button.image[0]->GetBh() + 4} : Size {24, 24};
        }
        else if (g.customGuiId == CUSTOMGUI_TREEVIEW)
            s = {150, 80};
        else
            s = {100, kLine};
        break;
    case GadgetKind::UserArea:
        // An area that is missing, or whose GetMinSize returns false, asks for nothing beyond the
        // gadget's own initw and inith.
        s = {0, 0};
        if (g.userArea)
        {
            Int32 w = 0, h = 0;
            if (g.userArea->GetMinSize(w, h))
                s = {w, h};
        }
        break;
    default: break;
    }
    // The gadget's initial size is a lower limit; a longer text still widens it.
    s.w = std::max(s.w, g.initw);
    s.h = std::max(s.h, g.inith);
    return s;
}

Size Painter::measureGrid(const C4DGadget& g)
{
    const auto kids = visibleChildren(g);
    const Int32 cols = columnsOf(g, kids.size());
    // Rounds up: 5 gadgets in 2 columns need (5 + 1) / 2 = 3 rows, and gadget 4 lands in column 4
    // % 2 = 0, row 4 / 2 = 2.
    const Int32 rows = Int32((kids.size() + size_t(cols) - 1) / size_t(cols));
    std::vector<Int32> colW(size_t(cols), 0), rowH(size_t(std::max(rows, 1)), 0);
    for (size_t i = 0; i < kids.size(); ++i)
    {
        const Size k = measure(*kids[i]);
        colW[i % size_t(cols)] = std::max(colW[i % size_t(cols)], k.w);
        rowH[i / size_t(cols)] = std::max(rowH[i / size_t(cols)], k.h);
    }
    Size s;
    for (Int32 w : colW)
        s.w += w;
    for (Int32 h : rowH)
        s.h += h;
    // Gaps lie only between tracks, one fewer than there are tracks. layoutCells takes the same
    // amount off its room.
    s.w += kSpacing * std::max(0, cols - 1);
    s.h += kSpacing * std::max(0, rows - 1);
    return s;
}

Size Painter::measure(const C4DGadget& g)
{
    if (!isGroup(g))
        return measureLeaf(g);
    // For a tab group this sees the shown page alone; the loop below brings in the others.
    Size s = measureGrid(g);
    // A tab group is as large as its largest page, so that changing the page moves nothing.
    if (g.kind == GadgetKind::TabGroup)
        for (const auto& c : g.children)
            if (!c->hidden)
            {
                const Size page = measure(*c);
                s = {std::max(s.w, page.w), std::max(s.h, page.h)};
            }
    // A scroll group needs no more than its minimum visible area; without one it shows all.
    if (g.kind == GadgetKind::ScrollGroup)
        return {g.initw > 0 ? g.initw : s.w, g.inith > 0 ? g.inith : s.h};
    // The frame, title line and tab row added here are what layoutGroup and paintTabs take off
    // again. Change both sides together, or the children get more or less room than they asked
    // for.
    const Int32 frame = g.kind == GadgetKind::Root ? kMargin : (titled(g) ? 2 : 0);
    s.w += 2 * frame;
    s.h += 2 * frame + (titled(g) ? kLine : 0) + (g.kind == GadgetKind::TabGroup ? kTabBar + 2 : 0);
    s.w = std::max(s.w, g.initw);
    s.h = std::max(s.h, g.inith);
    return s;
}

// y is the top of a row kLine high, and the text is centred in that row whatever the font's
// height.
void Painter::label(const String& s, Int32 x, Int32 y, const CanvasColor& c)
{
    canvas_.setColor(c);
    canvas_.text(s.GetStdString(), x, y + (kLine - canvas_.fontHeight()) / 2);
}

void Painter::box(const HostRect& r, const CanvasColor& fill, bool raised)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    canvas_.setColor(fill);
    // Canvas corners are inclusive, hence the - 1: a box at x 10 with width 5 covers 10 to 14.
    canvas_.fillRect(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);
    // Light from the top left makes a box look raised; swapping the two edge colours makes it look
    // sunken. The right and bottom lines come last and own the corners they share with the others.
    canvas_.setColor(raised ? edgeLight() : edgeDark());
    canvas_.line(r.x, r.y, r.x + r.w - 1, r.y);
    canvas_.line(r.x, r.y, r.x, r.y + r.h - 1);
    canvas_.setColor(raised ? edgeDark() : edgeLight());
    canvas_.line(r.x, r.y + r.h - 1, r.x + r.w - 1, r.y + r.h - 1);
    canvas_.line(r.x + r.w - 1, r.y, r.x + r.w - 1, r.y + r.h - 1);
}

void Painter::layoutGroup(C4DGadget& g, const HostRect& outer)
{
    // Shrinks step by step as margin, title and tab row are taken off; what is left belongs to the
    // children.
    HostRect r = outer;
    if (g.kind == GadgetKind::Root)
        r = {r.x + kMargin, r.y + kMargin, r.w - 2 * kMargin, r.h - 2 * kMargin};
    else if (titled(g))
    {
        // The order matters: the frame runs at half the title's height, the background patch then
        // opens a gap in its top line, and the title is written into that gap.
        canvas_.setColor(edgeLight());
        canvas_.strokeRect(r.x, r.y + kLine / 2, r.x + r.w - 1, r.y + r.h - 1);
        canvas_.setColor(background());
        canvas_.fillRect(r.x + 6, r.y, r.x + 10 + textWidth(g.text), r.y + kLine - 1);
        label(g.text, r.x + 8, r.y);
        r = {r.x + 2, r.y + kLine + 2, r.w - 4, r.h - kLine - 4};
    }
    if (g.kind == GadgetKind::TabGroup)
        paintTabs(g, r);
    if (g.kind == GadgetKind::ScrollGroup)
        layoutScrolled(g, r);
    else
        layoutCells(g, r);
}

// Tabs of every page, the shown one raised; a cycle shows the shown page's title with an arrow.
void Painter::paintTabs(const C4DGadget& g, HostRect& r)
{
    const C4DGadget* shown = g.ShownPage();
    if (g.styleFlags == TAB_CYCLE)
    {
        // Wide enough for the title and the arrow and at least 60, but never wider than the group.
        const HostRect header {r.x, r.y, std::min(r.w, std::max(60, (shown ? textWidth(shown->text) : 0) + 28)), kTabBar};
        box(header, button(), true);
        if (shown)
            label(shown->text, header.x + 6, header.y + 1);
        canvas_.setColor(text());
        const double ax = header.x + header.w - 12, ay = header.y + header.h / 2 - 2;
        // Two curve pieces of six numbers each, starting and ending at (ax, ay): a small arrow
        // pointing down, 6 wide.
        const double arrow[] = {ax + 3, ay + 4, ax + 3, ay + 4, ax + 6, ay, ax + 6, ay, ax, ay, ax, ay};
        canvas_.bezier(ax, ay, arrow, 2, true, true);
        // The header's click place names the tab group itself, while in a tab row each tab's place
        // names its page.
        placeTab(g, header);
    }
    else
    {
        Int32 x = r.x;
        for (const auto& c : g.children)
        {
            // Hidden pages leave no gap, as x moves on only past a drawn tab.
            if (c->hidden)
                continue;
            const HostRect tab {x, r.y, textWidth(c->text) + 16, kTabBar};
            box(tab, c.get() == shown ? button() : field(), true);
            label(c->text, tab.x + 8, tab.y + 1, c.get() == shown ? text() : dimText());
            placeTab(*c, tab);
            x += tab.w + 2;
        }
    }
    // Hands the area below the tabs back to layoutGroup through the reference.
    r = {r.x, r.y + kTabBar + 2, r.w, r.h - kTabBar - 2};
}

void Painter::layoutScrolled(C4DGadget& g, const HostRect& r)
{
    const Size content = measureGrid(g);
    // Each bar takes room from the other direction, so the vertical one is tested twice. Content
    // of 120 by 98 in 100 by 100 needs no vertical bar at first; the horizontal bar then takes
    // height, and if it is thicker than 2 the 98 no longer fit and both bars show.
    bool barV = content.h > r.h;
    const bool barH = content.w > r.w - (barV ? kScrollBar : 0);
    barV = barV || content.h > r.h - (barH ? kScrollBar : 0);
    const HostRect view {r.x, r.y, std::max(0, r.w - (barV ? kScrollBar : 0)), std::max(0, r.h - (barH ? kScrollBar : 0))};
    // Left on the gadget with the corrected scroll position, so they describe the latest layout.
    g.viewW = view.w, g.viewH = view.h, g.contentW = content.w, g.contentH = content.h;
    // Pulls back a position that has become too large, for instance after the content shrank.
    // Content 300 in a view of 100 allows offsets from 0 to 200.
    g.scrollX = std::clamp(g.scrollX, 0, std::max(0, content.w - view.w));
    g.scrollY = std::clamp(g.scrollY, 0, std::max(0, content.h - view.h));
    pushClip(view);
    // Moving the grid's origin up and left does the scrolling; the clip cuts off the rest. The
    // grid gets at least the view's size, so scaling gadgets can fill a view larger than the
    // content.
    layoutCells(g, {view.x - g.scrollX, view.y - g.scrollY, std::max(content.w, view.w), std::max(content.h, view.h)});
    popClip();
    const auto bar = [this](const HostRect& track, Int32 along, Int32 shown, Int32 total, Int32 offset, bool vertical) {
        box(track, field(), false);
        // The thumb's share of the track is the visible share of the content, but at least 8 so
        // that it stays visible. The products are taken in Int64, as long contents could overflow
        // Int32.
        const Int32 thumb = std::max(8, Int32(Int64(along) * shown / std::max(1, total)));
        // Maps the largest offset to the end of the track. With track and view 100, content 400
        // and offset 150 the thumb is 25 long and starts at 75 * 150 / 300 = 37.
        const Int32 at = Int32(Int64(along - thumb) * offset / std::max(1, total - shown));
        box(vertical ? HostRect {track.x + 1, track.y + at, track.w - 2, thumb} : HostRect {track.x + at, track.y + 1, thumb, track.h - 2}, button(), true);
    };
    // The bars lie outside the view, so they can be drawn only after its clip is gone.
    if (barV)
        bar({view.x + view.w, view.y, kScrollBar, view.h}, view.h, view.h, content.h, g.scrollY, true);
    if (barH)
        bar({view.x, view.y + view.h, view.w, kScrollBar}, view.w, view.w, content.w, g.scrollX, false);
}

void Painter::layoutCells(C4DGadget& g, const HostRect& r)
{
    const auto kids = visibleChildren(g);
    if (kids.empty())
        return;
    const Int32 cols = columnsOf(g, kids.size());
    const Int32 rows = Int32((kids.size() + size_t(cols) - 1) / size_t(cols));
    std::vector<Int32> colW(size_t(cols), 0), rowH(size_t(rows), 0);
    std::vector<bool> colScale(size_t(cols), false), rowScale(size_t(rows), false);
    std::vector<Size> sizes;
    for (size_t i = 0; i < kids.size(); ++i)
    {
        // Measured once and kept: the second pass needs each gadget's own size as well as its
        // track's.
        sizes.push_back(measure(*kids[i]));
        const size_t c = i % size_t(cols), w = i / size_t(cols);
        colW[c] = std::max(colW[c], sizes.back().w);
        rowH[w] = std::max(rowH[w], sizes.back().h);
        // One scaling gadget is enough to make its whole column scale; rows work the same way.
        colScale[c] = colScale[c] || (kids[i]->flags & BFH_SCALE) != 0;
        rowScale[w] = rowScale[w] || (kids[i]->flags & BFV_SCALE) != 0;
    }
    // Adds spare room to the scaling tracks and never shrinks one, so a grid larger than its room
    // runs over and is clipped.
    const auto share = [](std::vector<Int32>& extent, const std::vector<bool>& scale, Int32 room) {
        Int32 used = 0, scaling = 0;
        for (size_t i = 0; i < extent.size(); ++i)
            used += extent[i], scaling += scale[i] ? 1 : 0;
        Int32 left = room - used;
        for (size_t i = 0; i < extent.size() && left > 0 && scaling > 0; ++i)
            if (scale[i])
            {
                // Divides what is left by the tracks still to come, so no pixel is lost: 10 over
                // three tracks gives 3, then 7 / 2 = 3, then 4.
                const Int32 add = left / scaling--;
                extent[i] += add;
                left -= add;
            }
    };
    // A weighted group shares its columns (or the rows of a one-column group) by the weights.
    const bool byColumns = cols > 1;
    const bool weighted = (g.styleFlags & BFV_GRIDGROUP_ALLOW_WEIGHTS) != 0 && g.kind == GadgetKind::Group;
    // The room for the tracks alone, with the gaps between them taken off.
    const Int32 roomW = r.w - kSpacing * (cols - 1), roomH = r.h - kSpacing * (rows - 1);
    // False when no weight is above 0 as well; the columns then share by their scale flags like
    // those of an unweighted group.
    const bool columnsWeighed = weighted && byColumns && shareByWeights(colW, g.weights, roomW);
    const bool rowsWeighed = weighted && !byColumns && shareByWeights(rowH, g.weights, roomH);
    if (!columnsWeighed)
        share(colW, colScale, roomW);
    // The menu line gives its gadgets what the menu titles leave and cuts them from the right.
    if (g.kind == GadgetKind::MenuLine)
    {
        Int32 left = roomW;
        // Each width is cut to what its left neighbours leave: 60, 60, 20 in a room of 100 become
        // 60, 40, 0.
        for (Int32& w : colW)
            left -= (w = std::min(w, std::max(0, left)));
    }
    if (!rowsWeighed)
        share(rowH, rowScale, roomH);
    // Stored after all sharing, so these are the sizes drawn, whether they came from the weights
    // or from the scale flags.
    if (weighted)
        g.trackSizes = byColumns ? colW : rowH;
    Int32 y = r.y;
    for (Int32 row = 0; row < rows; ++row)
    {
        Int32 x = r.x;
        for (Int32 col = 0; col < cols; ++col)
        {
            const size_t i = size_t(row) * size_t(cols) + size_t(col);
            // The last row may have fewer gadgets than there are columns.
            if (i >= kids.size())
                break;
            C4DGadget& k = *kids[i];
            const HostRect cell {x, y, colW[size_t(col)], rowH[size_t(row)]};
            // Skipping paint also means that the gadget gets no entry in either list, so it cannot
            // be clicked. The step to the next column still counts the gap.
            if (weighted && (cell.w <= 0 || cell.h <= 0))
            {
                // A collapsed column or row shows nothing.
                x += colW[size_t(col)] + kSpacing;
                continue;
            }
            // Starts at the cell's top left with the measured size. Only a menu line cuts the
            // width to the cell, as its columns may be narrower than their gadgets.
            HostRect at {cell.x, cell.y, std::min(sizes[i].w, g.kind == GadgetKind::MenuLine ? cell.w : sizes[i].w), sizes[i].h};
            // The FIT value doubles as the mask for the alignment bits. With all of its bits set
            // the gadget fills the cell; flags that match no case leave it at the top left.
            const Int32 h = k.flags & BFH_FIT, v = k.flags & BFV_FIT;
            if (h == BFH_FIT)
                at.w = cell.w;
            else if (h == BFH_RIGHT)
                at.x = cell.x + cell.w - at.w;
            else if (h == BFH_CENTER)
                at.x = cell.x + (cell.w - at.w) / 2;
            if (v == BFV_FIT)
                at.h = cell.h;
            else if (v == BFV_BOTTOM)
                at.y = cell.y + cell.h - at.h;
            else if (v == BFV_CENTER)
                at.y = cell.y + (cell.h - at.h) / 2;
            paint(k, at);
            // Moves on by the column's width, not the gadget's, which keeps the rows lined up.
            x += colW[size_t(col)] + kSpacing;
        }
        y += rowH[size_t(row)] + kSpacing;
    }
}

void Painter::paint(C4DGadget& g, const HostRect& r)
{
    // The root is not entered, so a click on bare background finds no gadget.
    if (g.kind != GadgetKind::Root)
    {
        laidOut_.emplace_back(g.id, r);
        place(g, r, false);
    }
    // Keeps a gadget and everything inside it from drawing beyond its own rectangle.
    pushClip(r);
    if (isGroup(g))
        layoutGroup(g, r);
    else
        paintLeaf(g, r);
    popClip();
}

void Painter::paintLeaf(const C4DGadget& g, const HostRect& r)
{
    // A disabled gadget differs only in the colour of its text.
    const CanvasColor ink = g.enabled ? text() : dimText();
    switch (g.kind)
    {
    case GadgetKind::StaticText: label(g.text, r.x + 2, r.y, ink); break;
    case GadgetKind::Button:
        box(r, button(), true);
        label(g.text, r.x + (r.w - textWidth(g.text)) / 2, r.y + (r.h - kLine) / 2, ink);
        break;
    case GadgetKind::Checkbox:
        paintMark(r.x, r.y, g.value.GetBool());
        label(g.text, r.x + 18, r.y, ink);
        break;
    case GadgetKind::EditText:
        box(r, field(), false);
        // A value that is not a string yet, such as an unset one, shows as an empty field.
        label(g.value.GetType() == DA_STRING ? g.value.GetString() : String(), r.x + 4, r.y, ink);
        break;
    case GadgetKind::MultiLineText:
        box(r, field(), false);
        paintLines(g.value.GetType() == DA_STRING ? g.value.GetString() : String(), r, ink);
        break;
    case GadgetKind::EditNumber:
    case GadgetKind::EditNumberArrows:
    case GadgetKind::EditSlider:
    case GadgetKind::Slider:
        box(r, field(), false);
        // A text set on the gadget takes precedence over the number.
        label(g.text.GetStdString().empty() ? HostNumberText(g) : g.text, r.x + 4, r.y, ink);
        break;
    case GadgetKind::ComboBox:
    case GadgetKind::PopupButton: paintPopup(g, r, ink); break;
    case GadgetKind::RadioGroup:
        for (size_t i = 0; i < g.entries.size(); ++i)
        {
            const Int32 y = r.y + Int32(i) * kLine;
            // Compares the entry's id with the value, not its position in the list.
            paintMark(r.x, y, g.entries[i].first == g.value.GetInt32());
            label(g.entries[i].second, r.x + 18, y, ink);
        }
        break;
    case GadgetKind::SeparatorH:
        canvas_.setColor(edgeDark());
        canvas_.line(r.x, r.y + r.h / 2, r.x + r.w - 1, r.y + r.h / 2);
        break;
    case GadgetKind::SeparatorV:
        canvas_.setColor(edgeDark());
        canvas_.line(r.x + r.w / 2, r.y, r.x + r.w / 2, r.y + r.h - 1);
        break;
    case GadgetKind::ColorField: box(r, CanvasColor::fromVector(g.value.GetVector()), false); break;
    case GadgetKind::ListView: paintList(static_cast<const ListViewGadget&>(g), r); break;
    case GadgetKind::ColorChooser: paintColorChooser(g.value.GetVector(), r, ink); break;
    case GadgetKind::CustomGui: paintCustomGui(g, r); break;
    case GadgetKind::UserArea:
        if (g.userArea)
            paintUserArea(*g.userArea, r);
        break;
    default: break;
    }
}

// A check box or radio button's box at the row's top left, filled while it is on.
void Painter::paintMark(Int32 x, Int32 y, bool on)
{
    // The box is 12 wide and the filling covers x + 3 to x + 8, 6 pixels, which leaves 3 free on
    // every side.
    box({x, y + 3, 12, 12}, field(), false);
    if (on)
    {
        canvas_.setColor(accent());
        canvas_.fillRect(x + 3, y + 6, x + 8, y + 11);
    }
}

// The chosen entry's text and the arrow that opens the list.
void Painter::paintPopup(const C4DGadget& g, const HostRect& r, const CanvasColor& ink)
{
    box(r, button(), true);
    // When no entry has the current value the button shows its arrow alone.
    for (const auto& e : g.entries)
        if (e.first == g.value.GetInt32())
            label(e.second, r.x + 4, r.y, ink);
    canvas_.setColor(ink);
    const double ax = r.x + r.w - 12, ay = r.y + r.h / 2 - 2;
    const double arrow[] = {ax + 3, ay + 4, ax + 3, ay + 4, ax + 6, ay, ax + 6, ay, ax, ay, ax, ay};
    canvas_.bezier(ax, ay, arrow, 2, true, true);
}

// A swatch of the colour, then a bar and the value of each channel.
void Painter::paintColorChooser(const Vector64& c, const HostRect& r, const CanvasColor& ink)
{
    // A square swatch as wide as the gadget is high; the bars begin 4 to the right of it.
    box({r.x, r.y, r.h, r.h}, CanvasColor::fromVector(c), false);
    const double channel[] = {c.x, c.y, c.z};
    const char* names[] = {"R", "G", "B"};
    const Int32 barX = r.x + r.h + 4, barW = std::max(0, r.w - r.h - 4), rowH = r.h / 3;
    for (int i = 0; i < 3; ++i)
    {
        const Int32 y = r.y + i * rowH;
        box({barX, y + 1, barW, rowH - 2}, field(), false);
        // Values outside 0 to 1 are cut to that range and non-finite ones count as 0, in the bar
        // and in the number beside it. The swatch gets the colour as it is.
        const double v = std::isfinite(channel[i]) ? std::clamp(channel[i], 0.0, 1.0) : 0.0;
        canvas_.setColor(CanvasColor::clamped(i == 0 ? 0.8 : 0.25, i == 1 ? 0.8 : 0.25, i == 2 ? 0.8 : 0.25));
        // The filling stays inside the box's edge: at v = 1 it ends at barX + barW - 2, one short
        // of the right edge line. At 0 nothing is drawn, since inclusive corners would still paint
        // one column.
        if (barW > 2 && v > 0.0)
            canvas_.fillRect(barX + 1, y + 2, barX + 1 + Int32((barW - 3) * v), y + rowH - 3);
        label(String(names[i]) + String(" ") + String::FloatToString(v, -1, 2), barX + 4, y + (rowH - kLine) / 2, ink);
    }
}

void Painter::paintCustomGui(const C4DGadget& g, const HostRect& r)
{
    if (iCustomGui* held = g.HostHeldGui())
    {
        // The sub-dialog's gadgets lie in the gadget's place, in the same picture; where
        // they lie is the sub-dialog's to answer, since its ids are its own.
        std::vector<std::pair<Int32, HostRect>> inner;
        // Shares the canvas and the click list, so one list covers the whole window, but enters
        // the held dialog as owner and collects the rectangles separately.
        Painter sub(canvas_, inner, placed_, held);
        // The sub-painter starts without clips of its own; without this copy its click places
        // would reach beyond the groups around the gadget.
        sub.clips_ = clips_;
        sub.layoutCells(const_cast<C4DGadget&>(held->HostRoot()), r);
        held->HostSetLayout(std::move(inner));
    }
    else if (g.customGuiId == CUSTOMGUI_BITMAPBUTTON)
    {
        const auto& b = static_cast<const BitmapButtonCustomGui&>(g);
        // The second image is used only while the button is on and has one; otherwise the first
        // serves both states. Either may be missing, which leaves a plain box.
        const BaseBitmap* image = b.image[b.GetToggleState() && b.image[1] ? 1 : 0];
        box(r, b.GetToggleState() ? selection() : button(), !b.GetToggleState());
        if (image)
            canvas_.drawBitmap(*image, r.x + (r.w - image->GetBw()) / 2, r.y + (r.h - image->GetBh()) / 2, image->GetBw(), image->GetBh(), 0, 0,
                               image->GetBw(), image->GetBh());
    }
    else if (g.customGuiId == CUSTOMGUI_TREEVIEW)
    {
        // The area's picture spans the whole of r, so the edge is drawn after it.
        paintUserArea(const_cast<TreeViewCustomGui&>(static_cast<const TreeViewCustomGui&>(g)).HostArea(), r);
        box(r, CanvasColor {0, 0, 0, 0}, false);
    }
    else
        paintFields(static_cast<const BaseCustomGui&>(g), r);
}

// A user area draws off screen at its own size, then lands in its place.
void Painter::paintUserArea(GeUserArea& area, const HostRect& r)
{
    // Comes before HostPaint, so the area has its new place and size by the time it draws.
    area.HostPlace(r);
    HostCanvas picture(r.w, r.h);
    area.HostPaint(picture);
    canvas_.drawCanvas(picture, r.x, r.y);
}

// The text's lines from the top, as many as the box holds.
void Painter::paintLines(const String& all, const HostRect& r, const CanvasColor& ink)
{
    const std::string text = all.GetStdString();
    Int32 y = r.y + 1;
    // Runs while from <= size, so an empty text, or the end of a text after a line break, still
    // counts as a line. For "a\nb" from goes 0, 2, 4 and stops past size 3. A line that would not
    // fit in full is left out.
    for (size_t from = 0; from <= text.size() && y + kLine <= r.y + r.h; y += kLine - 4)
    {
        const size_t end = std::min(text.find('\n', from), text.size());
        label(String(text.substr(from, end - from)), r.x + 4, y, ink);
        from = end + 1;
    }
}

void Painter::paintFields(const BaseCustomGui& g, const HostRect& r)
{
    box(r, field(), false);
    const String title = g.HostTitle();
    // A GUI that gives no title has no fields drawn either, just the gadget's own text, dimmed.
    if (title.GetStdString().empty())
    {
        label(g.text, r.x + 4, r.y, dimText());
        return;
    }
    label(title, r.x + 4, r.y, text());
    const auto fields = g.HostFields();
    // The widest label sets where every value box begins, so the boxes line up in a column.
    Int32 labelWidth = 0;
    for (const auto& f : fields)
        labelWidth = std::max(labelWidth, textWidth(f.first));
    Int32 y = r.y + kLine;
    for (const auto& f : fields)
    {
        if (y >= r.y + r.h)
            break;
        label(f.first, r.x + 8, y, dimText());
        // Starts 16 past the label width and ends 4 short of the right edge. A gadget too narrow
        // for that gets width 0, which box() skips.
        box({r.x + 16 + labelWidth, y + 1, std::max(0, r.w - labelWidth - 20), kLine - 2}, background(), false);
        label(f.second, r.x + 20 + labelWidth, y, text());
        y += kLine;
    }
}

void Painter::paintList(const ListViewGadget& g, const HostRect& r)
{
    box(r, field(), false);
    constexpr Int32 kSmallColumn = 18;
    Int32 small = 0, texts = 0;
    // Columns that hold no text have a fixed width; the text columns share the remaining width
    // evenly.
    for (const auto& c : g.columns)
        (c.second == LV_COLUMN_TEXT ? texts : small) += 1;
    // With r.w 220, one small and two text columns each text column gets (220 - 2 - 18) / 2 = 100.
    // Zero text columns must not reach the division.
    const Int32 textW = texts > 0 ? std::max(0, r.w - 2 - small * kSmallColumn) / texts : 0;
    for (size_t i = 0; i < g.lines.size(); ++i)
    {
        const Int32 y = r.y + 1 + Int32(i) * kLine;
        // The list does not scroll: lines that start below the box are not drawn.
        if (y >= r.y + r.h)
            break;
        // focused is a line's position in the list, not its id.
        if (Int32(i) == g.focused)
        {
            canvas_.setColor(selection());
            canvas_.fillRect(r.x + 1, y, r.x + r.w - 2, y + kLine - 1);
        }
        Int32 x = r.x + 1;
        const BaseContainer& data = g.lines[i].second;
        for (const auto& c : g.columns)
        {
            if (c.second == LV_COLUMN_TEXT)
            {
                label(data.GetString(c.first), x + 4, y, text());
                x += textW;
                continue;
            }
            // Other column types show nothing but still take up their width.
            if (c.second == LV_COLUMN_CHECKBOX)
            {
                box({x + 3, y + 3, 12, 12}, background(), false);
                if (data.GetBool(c.first))
                {
                    canvas_.setColor(accent());
                    canvas_.fillRect(x + 6, y + 6, x + 11, y + 11);
                }
            }
            x += kSmallColumn;
        }
    }
}

void Painter::paintMenu(const BaseContainer& menu, C4DGadget* menuLine, Int32 width)
{
    canvas_.setColor(menuBar());
    canvas_.fillRect(0, 0, width - 1, kMenuBar - 1);
    Int32 x = kMargin + 4;
    for (Int32 i = 0; i < menu.GetDataCount(); ++i)
    {
        const GeData* d = menu.GetIndexData(i);
        const BaseContainer* sub = d ? d->GetContainer() : nullptr;
        // Only submenus have a title in the bar; other entries at the top level are passed over.
        if (menu.GetIndexId(i) != MENURESOURCE_SUBMENU || sub == nullptr)
            continue;
        const String title = sub->GetString(MENURESOURCE_SUBTITLE);
        label(title, x, 1);
        x += textWidth(title) + 16;
    }
    if (menuLine == nullptr)
        return;
    // x now stands past the last title, so this is what is left up to the right margin. When the
    // titles fill the bar it is 0 and the menu line gets no width.
    const Int32 room = std::max(0, width - kMargin - x);
    const Int32 w = std::min(room, measure(*menuLine).w);
    paint(*menuLine, HostRect {width - kMargin - w, 1, w, kMenuBar - 2});
}

// Finds the first menu line that is not hidden, depth first. It searches the whole tree, including
// hidden groups and tab pages that are not shown.
C4DGadget* menuLineOf(const C4DGadget& g)
{
    for (const auto& c : g.children)
    {
        if (c->kind == GadgetKind::MenuLine && !c->hidden)
            return c.get();
        if (C4DGadget* inner = menuLineOf(*c))
            return inner;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<HostCanvas> GeDialog::HostPaint()
{
    if (!onMain("GeDialog drawing"))
        return nullptr;
    // Both lists describe one picture only; without this, gadgets that have since been hidden or
    // moved would keep their old places.
    laidOut_.clear();
    placed_.clear();
    // The canvas size depends on text widths, and measuring text needs a canvas, so a one-pixel
    // one does the measuring. It must have the same font size as the real one.
    HostCanvas scratch(1, 1);
    scratch.setFontSize(kFontSize);
    std::vector<std::pair<Int32, HostRect>> ignored;
    std::vector<HostPlacedGadget> ignoredPlaces;
    Painter measurer(scratch, ignored, ignoredPlaces, this);
    const Size min = measurer.measure(*root_);
    C4DGadget* menuLine = menuLineOf(*root_);
    const Int32 menuH = menu_.GetDataCount() > 0 || menuLine ? kMenuBar : 0;
    // The size given on opening is a lower limit; a dialog whose gadgets need more becomes larger.
    const Int32 w = std::max(min.w, openArgs_.width), h = std::max(min.h + menuH, openArgs_.height);
    auto canvas = std::make_unique<HostCanvas>(w, h);
    canvas->setFontSize(kFontSize);
    canvas->clear(background());
    Painter painter(*canvas, laidOut_, placed_, this);
    if (menuH > 0)
        painter.paintMenu(menu_, menuLine, w);
    // The root begins below the menu row, so all entered places are relative to the whole picture,
    // menu included.
    painter.paint(*root_, HostRect {0, menuH, w, h - menuH});
    return canvas;
}

bool GeDialog::HostSavePng(const Filename& file)
{
    // Asked before painting, so a refused file leaves the recorded layout as it was.
    if (!HostFiles::writeAllowed(file, "Saving a dialog picture"))
        return false;
    const std::unique_ptr<HostCanvas> canvas = HostPaint();
    if (!canvas || !canvas->savePng(file.GetString().GetStdString()))
    {
        HostState::get().console("Saving the dialog picture " + file.GetString().GetStdString() + " failed");
        return false;
    }
    return true;
}

// Answers from the latest painting, with the rectangle before clipping. The first entry wins when
// an id occurs twice; a gadget that was not painted, such as one on another tab page, gives a
// default HostRect.
HostRect GeDialog::HostGadgetRect(Int32 id) const
{
    for (const auto& l : laidOut_)
        if (l.first == id)
            return l.second;
    return HostRect();
}

void GeDialog::HostAreaRedrawn(GeUserArea& area)
{
    HostState::get().record("GeUserArea::Redraw", {area.HostRectInWindow().w, area.HostRectInWindow().h});
    // A sub-dialog's areas show in the window of the dialog that holds it.
    GeDialog* top = this;
    // Only the outermost dialog's window is repainted; without an open window the redraw is
    // recorded and nothing more.
    while (top->parent_)
        top = top->parent_;
    if (top->window_)
        top->window_->repaint();
}

// 0 stands for a dialog without a window.
unsigned long GeDialog::HostWindowId() const
{
    return window_ ? window_->id() : 0;
}

bool GeDialog::HostWindowMapped() const
{
    return window_ && window_->mapped();
}

bool GeDialog::HostSaveWindowPng(const Filename& file)
{
    if (!onMain("GeDialog window shot") || !HostFiles::writeAllowed(file, "Saving a window shot"))
        return false;
    if (!window_ || !window_->mapped())
    {
        HostState::get().console("No window to take a shot of: the dialog is not shown");
        return false;
    }
    // Repaints first, so that the shot does not show an older state. Unlike HostSavePng, this
    // takes the picture from the window itself and so needs one that is mapped.
    window_->repaint();
    if (!window_->saveShot(file.GetString().GetStdString()))
    {
        HostState::get().console("Saving the window shot " + file.GetString().GetStdString() + " failed");
        return false;
    }
    return true;
}

// Layout and painting of a dialog's gadget tree. Groups are grids (columns given, or rows given
// and the columns following from the count); a column or row whose gadgets ask to scale takes
// an even share of the room left over; a gadget fills its cell when its fit flags say so and
// otherwise keeps its minimum size, aligned as its flags say. Every size and colour here is a
// stand-in choice.
#include <algorithm>
#include <cmath>

#include "BaseBitmap.h"
#include "GeDialog.h"
#include "HostFiles.h"
#include "HostState.h"
#include "HostTheme.h"
#include "HostWindow.h"
#include "TreeView.h"

namespace {

using namespace hosttheme;

struct Size
{
    Int32 w = 0, h = 0;
};

class Painter
{
public:
    Painter(HostCanvas& canvas, std::vector<std::pair<Int32, HostRect>>& laidOut) : canvas_(canvas), laidOut_(laidOut) {}

    Size measure(const C4DGadget& g);
    void paint(const C4DGadget& g, const HostRect& r);
    void paintMenu(const BaseContainer& menu, Int32 width);

private:
    Int32 textWidth(const String& s) { return canvas_.textWidth(s.GetStdString()); }
    void label(const String& s, Int32 x, Int32 y, const CanvasColor& c = text());
    void box(const HostRect& r, const CanvasColor& fill, bool raised);
    std::vector<const C4DGadget*> visibleChildren(const C4DGadget& g) const;
    Int32 columnsOf(const C4DGadget& g, size_t count) const;
    bool isGroup(const C4DGadget& g) const
    {
        return g.kind == GadgetKind::Root || g.kind == GadgetKind::Group || g.kind == GadgetKind::ScrollGroup || g.kind == GadgetKind::TabGroup;
    }
    Size measureLeaf(const C4DGadget& g);
    void layoutGroup(const C4DGadget& g, const HostRect& r);
    void paintLeaf(const C4DGadget& g, const HostRect& r);

    HostCanvas& canvas_;
    std::vector<std::pair<Int32, HostRect>>& laidOut_;
};

std::vector<const C4DGadget*> Painter::visibleChildren(const C4DGadget& g) const
{
    std::vector<const C4DGadget*> out;
    for (const auto& c : g.children)
        if (!c->hidden)
            out.push_back(c.get());
    // A tab group shows its first page.
    if (g.kind == GadgetKind::TabGroup && out.size() > 1)
        out.resize(1);
    return out;
}

Int32 Painter::columnsOf(const C4DGadget& g, size_t count) const
{
    if (g.columns > 0)
        return g.columns;
    if (g.rows > 0)
        return std::max<Int32>(1, Int32((count + size_t(g.rows) - 1) / size_t(g.rows)));
    return 1;
}

Size Painter::measureLeaf(const C4DGadget& g)
{
    Size s {textWidth(g.text) + 8, kLine};
    switch (g.kind)
    {
    case GadgetKind::Button: s = {textWidth(g.text) + 20, kLine + 2}; break;
    case GadgetKind::Checkbox: s = {textWidth(g.text) + 22, kLine}; break;
    case GadgetKind::EditText:
    case GadgetKind::EditNumber:
    case GadgetKind::EditNumberArrows:
    case GadgetKind::EditSlider:
    case GadgetKind::Slider: s = {70, kLine}; break;
    case GadgetKind::ComboBox:
    case GadgetKind::PopupButton:
    case GadgetKind::RadioGroup:
    {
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
    case GadgetKind::ListView: s = {100, 60}; break;
    case GadgetKind::CustomGui:
        if (g.customGuiId == CUSTOMGUI_BITMAPBUTTON)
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
    s.w = std::max(s.w, g.initw);
    s.h = std::max(s.h, g.inith);
    return s;
}

Size Painter::measure(const C4DGadget& g)
{
    if (!isGroup(g))
        return measureLeaf(g);
    const auto kids = visibleChildren(g);
    const Int32 cols = columnsOf(g, kids.size());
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
    s.w += kSpacing * std::max(0, cols - 1);
    s.h += kSpacing * std::max(0, rows - 1);
    const Int32 frame = g.kind == GadgetKind::Root ? kMargin : (g.text.GetStdString().empty() ? 0 : 2);
    s.w += 2 * frame;
    s.h += 2 * frame + (g.text.GetStdString().empty() || g.kind == GadgetKind::Root ? 0 : kLine) + (g.kind == GadgetKind::TabGroup ? kTabBar : 0);
    s.w = std::max(s.w, g.initw);
    s.h = std::max(s.h, g.inith);
    return s;
}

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
    canvas_.fillRect(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);
    canvas_.setColor(raised ? edgeLight() : edgeDark());
    canvas_.line(r.x, r.y, r.x + r.w - 1, r.y);
    canvas_.line(r.x, r.y, r.x, r.y + r.h - 1);
    canvas_.setColor(raised ? edgeDark() : edgeLight());
    canvas_.line(r.x, r.y + r.h - 1, r.x + r.w - 1, r.y + r.h - 1);
    canvas_.line(r.x + r.w - 1, r.y, r.x + r.w - 1, r.y + r.h - 1);
}

void Painter::layoutGroup(const C4DGadget& g, const HostRect& outer)
{
    HostRect r = outer;
    const bool titled = g.kind != GadgetKind::Root && !g.text.GetStdString().empty();
    if (g.kind == GadgetKind::Root)
        r = {r.x + kMargin, r.y + kMargin, r.w - 2 * kMargin, r.h - 2 * kMargin};
    else if (titled)
    {
        canvas_.setColor(edgeLight());
        canvas_.strokeRect(r.x, r.y + kLine / 2, r.x + r.w - 1, r.y + r.h - 1);
        canvas_.setColor(background());
        canvas_.fillRect(r.x + 6, r.y, r.x + 10 + textWidth(g.text), r.y + kLine - 1);
        label(g.text, r.x + 8, r.y);
        r = {r.x + 2, r.y + kLine + 2, r.w - 4, r.h - kLine - 4};
    }
    const auto kids = visibleChildren(g);
    if (g.kind == GadgetKind::TabGroup)
    {
        Int32 x = r.x;
        for (const auto& c : g.children)
        {
            const HostRect tab {x, r.y, textWidth(c->text) + 16, kTabBar};
            box(tab, c.get() == (kids.empty() ? nullptr : kids[0]) ? button() : field(), true);
            label(c->text, tab.x + 8, tab.y + 1);
            x += tab.w + 2;
        }
        r = {r.x, r.y + kTabBar, r.w, r.h - kTabBar};
    }
    if (kids.empty())
        return;
    const Int32 cols = columnsOf(g, kids.size());
    const Int32 rows = Int32((kids.size() + size_t(cols) - 1) / size_t(cols));
    std::vector<Int32> colW(size_t(cols), 0), rowH(size_t(rows), 0);
    std::vector<bool> colScale(size_t(cols), false), rowScale(size_t(rows), false);
    std::vector<Size> sizes;
    for (size_t i = 0; i < kids.size(); ++i)
    {
        sizes.push_back(measure(*kids[i]));
        const size_t c = i % size_t(cols), w = i / size_t(cols);
        colW[c] = std::max(colW[c], sizes.back().w);
        rowH[w] = std::max(rowH[w], sizes.back().h);
        colScale[c] = colScale[c] || (kids[i]->flags & BFH_SCALE) != 0;
        rowScale[w] = rowScale[w] || (kids[i]->flags & BFV_SCALE) != 0;
    }
    const auto share = [](std::vector<Int32>& extent, const std::vector<bool>& scale, Int32 room) {
        Int32 used = 0, scaling = 0;
        for (size_t i = 0; i < extent.size(); ++i)
            used += extent[i], scaling += scale[i] ? 1 : 0;
        Int32 left = room - used;
        for (size_t i = 0; i < extent.size() && left > 0 && scaling > 0; ++i)
            if (scale[i])
            {
                const Int32 add = left / scaling--;
                extent[i] += add;
                left -= add;
            }
    };
    share(colW, colScale, r.w - kSpacing * (cols - 1));
    share(rowH, rowScale, r.h - kSpacing * (rows - 1));
    Int32 y = r.y;
    for (Int32 row = 0; row < rows; ++row)
    {
        Int32 x = r.x;
        for (Int32 col = 0; col < cols; ++col)
        {
            const size_t i = size_t(row) * size_t(cols) + size_t(col);
            if (i >= kids.size())
                break;
            const C4DGadget& k = *kids[i];
            const HostRect cell {x, y, colW[size_t(col)], rowH[size_t(row)]};
            HostRect at {cell.x, cell.y, sizes[i].w, sizes[i].h};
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
            x += colW[size_t(col)] + kSpacing;
        }
        y += rowH[size_t(row)] + kSpacing;
    }
}

void Painter::paint(const C4DGadget& g, const HostRect& r)
{
    if (g.kind != GadgetKind::Root)
        laidOut_.emplace_back(g.id, r);
    if (isGroup(g))
    {
        canvas_.pushClip(r.x, r.y, r.w, r.h);
        layoutGroup(g, r);
        canvas_.popClip();
        return;
    }
    canvas_.pushClip(r.x, r.y, r.w, r.h);
    paintLeaf(g, r);
    canvas_.popClip();
}

void Painter::paintLeaf(const C4DGadget& g, const HostRect& r)
{
    const CanvasColor ink = g.enabled ? text() : dimText();
    switch (g.kind)
    {
    case GadgetKind::StaticText: label(g.text, r.x + 2, r.y, ink); break;
    case GadgetKind::Button:
        box(r, button(), true);
        label(g.text, r.x + (r.w - textWidth(g.text)) / 2, r.y + (r.h - kLine) / 2, ink);
        break;
    case GadgetKind::Checkbox:
        box({r.x, r.y + 3, 12, 12}, field(), false);
        if (g.value.GetBool())
        {
            canvas_.setColor(accent());
            canvas_.fillRect(r.x + 3, r.y + 6, r.x + 8, r.y + 11);
        }
        label(g.text, r.x + 18, r.y, ink);
        break;
    case GadgetKind::EditText:
    case GadgetKind::EditNumber:
    case GadgetKind::EditNumberArrows:
    case GadgetKind::EditSlider:
    case GadgetKind::Slider:
    {
        box(r, field(), false);
        const GeData& v = g.value;
        const std::string shown = v.GetType() == DA_STRING ? v.GetString().GetStdString()
                                  : v.GetType() == DA_REAL  ? String::FloatToString(v.GetFloat()).GetStdString()
                                  : v.GetType() == DA_LONG  ? std::to_string(v.GetInt32())
                                                            : std::string();
        label(String(shown), r.x + 4, r.y, ink);
        break;
    }
    case GadgetKind::ComboBox:
    case GadgetKind::PopupButton:
    {
        box(r, button(), true);
        for (const auto& e : g.entries)
            if (e.first == g.value.GetInt32())
                label(e.second, r.x + 4, r.y, ink);
        canvas_.setColor(ink);
        const double ax = r.x + r.w - 12, ay = r.y + r.h / 2 - 2;
        const double arrow[] = {ax + 3, ay + 4, ax + 3, ay + 4, ax + 6, ay, ax + 6, ay, ax, ay, ax, ay};
        canvas_.bezier(ax, ay, arrow, 2, true, true);
        break;
    }
    case GadgetKind::RadioGroup:
        for (size_t i = 0; i < g.entries.size(); ++i)
        {
            const Int32 y = r.y + Int32(i) * kLine;
            box({r.x, y + 3, 12, 12}, field(), false);
            if (g.entries[i].first == g.value.GetInt32())
            {
                canvas_.setColor(accent());
                canvas_.fillRect(r.x + 3, y + 6, r.x + 8, y + 11);
            }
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
    case GadgetKind::ColorField:
    {
        const Vector64 c = g.value.GetVector();
        box(r, CanvasColor::fromVector(c), false);
        break;
    }
    case GadgetKind::ListView: box(r, field(), false); break;
    case GadgetKind::CustomGui:
        if (g.customGuiId == CUSTOMGUI_BITMAPBUTTON)
        {
            const auto& b = static_cast<const BitmapButtonCustomGui&>(g);
            const BaseBitmap* image = b.image[b.GetToggleState() && b.image[1] ? 1 : 0];
            box(r, b.GetToggleState() ? selection() : button(), !b.GetToggleState());
            if (image)
                canvas_.drawBitmap(*image, r.x + (r.w - image->GetBw()) / 2, r.y + (r.h - image->GetBh()) / 2, image->GetBw(), image->GetBh(), 0, 0,
                                   image->GetBw(), image->GetBh());
        }
        else if (g.customGuiId == CUSTOMGUI_TREEVIEW)
        {
            GeUserArea& area = const_cast<TreeViewCustomGui&>(static_cast<const TreeViewCustomGui&>(g)).HostArea();
            area.HostPlace(r);
            HostCanvas rows(r.w, r.h);
            area.HostPaint(rows);
            canvas_.drawCanvas(rows, r.x, r.y);
            box(r, CanvasColor {0, 0, 0, 0}, false);
        }
        else
        {
            // Other GUIs draw as a labelled field.
            box(r, field(), false);
            label(g.text, r.x + 4, r.y, dimText());
        }
        break;
    case GadgetKind::UserArea:
        if (g.userArea)
        {
            g.userArea->HostPlace(r);
            HostCanvas area(r.w, r.h);
            g.userArea->HostPaint(area);
            canvas_.drawCanvas(area, r.x, r.y);
        }
        break;
    default: break;
    }
}

void Painter::paintMenu(const BaseContainer& menu, Int32 width)
{
    canvas_.setColor(menuBar());
    canvas_.fillRect(0, 0, width - 1, kMenuBar - 1);
    Int32 x = kMargin + 4;
    for (Int32 i = 0; i < menu.GetDataCount(); ++i)
    {
        const GeData* d = menu.GetIndexData(i);
        const BaseContainer* sub = d ? d->GetContainer() : nullptr;
        if (menu.GetIndexId(i) != MENURESOURCE_SUBMENU || sub == nullptr)
            continue;
        const String title = sub->GetString(MENURESOURCE_SUBTITLE);
        label(title, x, 1);
        x += textWidth(title) + 16;
    }
}

bool hasMenu(const BaseContainer& menu)
{
    return menu.GetDataCount() > 0;
}

} // namespace

std::unique_ptr<HostCanvas> GeDialog::HostPaint()
{
    if (!onMain("GeDialog drawing"))
        return nullptr;
    laidOut_.clear();
    HostCanvas scratch(1, 1);
    scratch.setFontSize(kFontSize);
    std::vector<std::pair<Int32, HostRect>> ignored;
    Painter measurer(scratch, ignored);
    const Size min = measurer.measure(*root_);
    const Int32 menuH = hasMenu(menu_) ? kMenuBar : 0;
    const Int32 w = std::max(min.w, openArgs_.width), h = std::max(min.h + menuH, openArgs_.height);
    auto canvas = std::make_unique<HostCanvas>(w, h);
    canvas->setFontSize(kFontSize);
    canvas->clear(background());
    Painter painter(*canvas, laidOut_);
    if (menuH > 0)
        painter.paintMenu(menu_, w);
    painter.paint(*root_, HostRect {0, menuH, w, h - menuH});
    return canvas;
}

bool GeDialog::HostSavePng(const Filename& file)
{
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
    if (window_)
        window_->repaint();
}

unsigned long GeDialog::HostWindowId() const
{
    return window_ ? window_->id() : 0;
}

bool GeDialog::HostWindowMapped() const
{
    return window_ && window_->mapped();
}

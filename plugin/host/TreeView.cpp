#include "TreeView.h"

#include <algorithm>

#include "HostState.h"
#include "HostTheme.h"

namespace {

constexpr Int32 kIndent = 12;  // a level's indent, and the room of the open mark

bool isTreeColumn(Int32 kind)
{
    return kind == LV_TREE || kind == LV_USERTREE;
}

} // namespace

// The view's own drawing surface: the header, then the rows, each with its columns.
class TreeViewCustomGui::Area : public GeUserArea
{
public:
    explicit Area(TreeViewCustomGui& view) : view_(view) {}

    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) override
    {
        DrawSetPen(COLOR_BG);
        DrawRectangle(x1, y1, x2, y2);
        TreeViewFunctions* f = view_.functions_;
        if (f == nullptr)
            return;
        void* root = view_.root_;
        void* ud = view_.userdata_;
        const Geometry g = view_.geometry(*this);
        for (size_t c = 0; c < view_.columns_.size() && g.headerHeight > 0; ++c)
        {
            DrawInfo info {this, g.columnX[c], 0, g.columnW[c], g.headerHeight};
            SetClippingRegion(info.xpos, info.ypos, info.width, info.height);
            f->DrawHeaderCell(root, ud, view_.columns_[c].first, &info);
            ClearClippingRegion();
        }
        for (size_t i = 0; i < g.rows.size(); ++i)
        {
            void* obj = g.rows[i].first;
            const Int32 y = g.rowY[i], h = g.rowH[i];
            const bool selected = f->IsSelected(root, ud, obj);
            DrawSetPen(selected ? Int32(COLOR_BAR) : (i % 2 ? Int32(COLOR_EDGEDK) : Int32(COLOR_BG)));
            DrawRectangle(0, y, x2, y + h - 1);
            for (size_t c = 0; c < view_.columns_.size(); ++c)
            {
                const Int32 kind = view_.columns_[c].second;
                Int32 cellX = g.columnX[c];
                if (isTreeColumn(kind))
                {
                    cellX += g.rows[i].second * kIndent;
                    if (f->GetDown(root, ud, obj))
                    {
                        DrawSetTextCol(COLOR_TEXT, COLOR_TRANS);
                        DrawText(String(f->IsOpened(root, ud, obj) ? "-" : "+"), cellX, y);
                    }
                    cellX += kIndent;
                }
                if (kind == LV_TREE)
                {
                    DrawSetTextCol(selected ? Int32(COLOR_TEXT_SELECTED) : Int32(COLOR_TEXT), COLOR_TRANS);
                    DrawText(f->GetName(root, ud, obj), cellX, y);
                    continue;
                }
                DrawInfo info {this, cellX, y, std::max<Int32>(0, g.columnX[c] + g.columnW[c] - cellX), h};
                SetClippingRegion(info.xpos, info.ypos, info.width, info.height);
                f->DrawCell(root, ud, obj, view_.columns_[c].first, &info, GeData(Int32(COLOR_BG)));
                ClearClippingRegion();
            }
        }
    }

private:
    TreeViewCustomGui& view_;
};

TreeViewCustomGui::TreeViewCustomGui() : area_(std::make_unique<Area>(*this)) {}

TreeViewCustomGui::~TreeViewCustomGui() = default;

Bool TreeViewCustomGui::SetRoot(void* root, TreeViewFunctions* functions, void* userdata)
{
    root_ = root, functions_ = functions, userdata_ = userdata;
    return true;
}

Bool TreeViewCustomGui::SetLayout(Int32 columns, const BaseContainer& layout)
{
    columns_.clear();
    for (Int32 i = 0; i < columns && i < layout.GetDataCount(); ++i)
        columns_.emplace_back(layout.GetIndexId(i), layout.GetIndexData(i)->GetInt32());
    return true;
}

void TreeViewCustomGui::Refresh()
{
    area_->Redraw();
}

std::vector<std::pair<void*, Int32>> TreeViewCustomGui::HostRows() const
{
    std::vector<std::pair<void*, Int32>> rows;
    if (functions_ == nullptr)
        return rows;
    // A bound on the rows keeps a list that loops back on itself from hanging the host.
    constexpr size_t kMaxRows = 100000;
    std::vector<std::pair<void*, Int32>> stack;
    if (void* first = functions_->GetFirst(root_, userdata_))
        stack.emplace_back(first, 0);
    while (!stack.empty() && rows.size() < kMaxRows)
    {
        const auto [obj, depth] = stack.back();
        stack.pop_back();
        rows.emplace_back(obj, depth);
        if (void* next = functions_->GetNext(root_, userdata_, obj))
            stack.emplace_back(next, depth);
        if (functions_->IsOpened(root_, userdata_, obj))
            if (void* down = functions_->GetDown(root_, userdata_, obj))
                stack.emplace_back(down, depth + 1);
    }
    return rows;
}

TreeViewCustomGui::Geometry TreeViewCustomGui::geometry(GeUserArea& area) const
{
    Geometry g;
    if (functions_ == nullptr)
        return g;
    g.rows = HostRows();
    if (settings.GetBool(TREEVIEW_HAS_HEADER))
        g.headerHeight = area.DrawGetFontHeight() + 4;
    Int32 x = 0;
    for (const auto& c : columns_)
    {
        Int32 w = std::max<Int32>(0, g.headerHeight > 0 ? functions_->GetHeaderColumnWidth(root_, userdata_, c.first, &area) : 0);
        for (const auto& r : g.rows)
        {
            w = std::max(w, functions_->GetColumnWidth(root_, userdata_, r.first, c.first, &area));
            if (c.second == LV_TREE)
                w = std::max(w, (r.second + 1) * kIndent + area.DrawGetTextWidth(functions_->GetName(root_, userdata_, r.first)) + 8);
        }
        g.columnX.push_back(x);
        g.columnW.push_back(w);
        x += w;
    }
    Int32 y = g.headerHeight;
    for (const auto& r : g.rows)
    {
        g.rowY.push_back(y);
        g.rowH.push_back(std::max<Int32>(1, functions_->GetLineHeight(root_, userdata_, r.first, 0, &area)));
        y += g.rowH.back();
    }
    return g;
}

Bool TreeViewCustomGui::HostPress(Int32 x, Int32 y, Int32 channel, Bool doubleClick)
{
    if (!HostState::get().requireMainThread("a tree view press") || functions_ == nullptr)
        return false;
    const Geometry g = geometry(*area_);
    for (size_t i = 0; i < g.rows.size(); ++i)
    {
        if (y < g.rowY[i] || y >= g.rowY[i] + g.rowH[i])
            continue;
        void* obj = g.rows[i].first;
        size_t c = 0;
        while (c + 1 < g.columnX.size() && x >= g.columnX[c + 1])
            ++c;
        const Int32 column = columns_.empty() ? 0 : columns_[c].first;
        BaseContainer msg = HostInput::event(BFM_INPUT_MOUSE, channel, x, y, 1, 0, doubleClick);
        const bool taken = doubleClick ? functions_->DoubleClick(root_, userdata_, obj, column, msg)
                                       : functions_->MouseDown(root_, userdata_, obj, column, msg, channel == BFM_INPUT_MOUSERIGHT);
        if (!taken && !doubleClick)
        {
            const Int32 markX = columns_.empty() ? 0 : g.columnX[c] + g.rows[i].second * kIndent;
            const bool onMark = !columns_.empty() && isTreeColumn(columns_[c].second) && x >= markX && x < markX + kIndent &&
                                functions_->GetDown(root_, userdata_, obj);
            if (onMark)
                functions_->Open(root_, userdata_, obj, !functions_->IsOpened(root_, userdata_, obj));
            else
                functions_->Select(root_, userdata_, obj, SELECTION_NEW);
        }
        HostState::get().record("tree view press", {Int64(i), column, channel, doubleClick ? 1 : 0});
        Refresh();
        return true;
    }
    return false;
}

GeUserArea& TreeViewCustomGui::HostArea()
{
    return *area_;
}

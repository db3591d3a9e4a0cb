#include "TreeView.h"

#include "HostTheme.h"

// The view's own drawing surface: rows, then for each the columns left to right.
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
        Int32 y = 0, row = 0;
        for (const auto& r : view_.HostRows())
        {
            void* obj = r.first;
            const Int32 h = std::max<Int32>(1, f->GetLineHeight(root, ud, obj, 0, this));
            const bool selected = f->IsSelected(root, ud, obj);
            DrawSetPen(selected ? Int32(COLOR_BAR) : (row % 2 ? Int32(COLOR_EDGEDK) : Int32(COLOR_BG)));
            DrawRectangle(0, y, x2, y + h - 1);
            Int32 x = 0;
            for (const auto& c : view_.columns_)
            {
                const Int32 w = c.second == LV_TREE || c.second == LV_USERTREE ? std::max<Int32>(0, x2 + 1 - x)
                                                                                : f->GetColumnWidth(root, ud, obj, c.first, this);
                Int32 cellX = x;
                if (c.second == LV_TREE || c.second == LV_USERTREE)
                {
                    cellX += r.second * 12;
                    if (f->GetDown(root, ud, obj))
                    {
                        DrawSetTextCol(COLOR_TEXT, COLOR_TRANS);
                        DrawText(String(f->IsOpened(root, ud, obj) ? "-" : "+"), cellX, y);
                    }
                    cellX += 12;
                }
                if (c.second == LV_TREE)
                {
                    DrawSetTextCol(selected ? Int32(COLOR_TEXT_SELECTED) : Int32(COLOR_TEXT), COLOR_TRANS);
                    DrawText(f->GetName(root, ud, obj), cellX, y);
                }
                else
                {
                    DrawInfo info;
                    info.frame = this;
                    info.xpos = cellX, info.ypos = y, info.width = std::max<Int32>(0, x + w - cellX), info.height = h;
                    SetClippingRegion(info.xpos, info.ypos, info.width, info.height);
                    f->DrawCell(root, ud, obj, c.first, &info, GeData(Int32(COLOR_BG)));
                    ClearClippingRegion();
                }
                x += w;
            }
            y += h;
            ++row;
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

GeUserArea& TreeViewCustomGui::HostArea()
{
    return *area_;
}

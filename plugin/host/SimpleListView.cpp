/*
 * Edits and reads the lines, columns and focus stored in a dialog's list-view gadget, and turns
 * user actions into calls of the dialog's Command. The object itself holds only a binding: dialog
 * pointer, serial and gadget id. Each public call resolves that binding again through gadget(), so
 * attaching must come first, and a call whose gadget can't be resolved changes no line.
 */
#include "SimpleListView.h"

#include <algorithm>

#include "HostLiveSet.h"
#include "HostState.h"

ListViewGadget* SimpleListView::gadget()
{
    // Liveness is checked before the pointer is followed, because the dialog may have been
    // destroyed since the attach.
    if (dialog_ == nullptr || !HostLiveSet<GeDialog>::alive(dialog_, dialogSerial_) || !HostState::get().requireMainThread("SimpleListView"))
        return nullptr;
    C4DGadget* g = dialog_->HostGadget(id_);
    return g && g->kind == GadgetKind::ListView ? static_cast<ListViewGadget*>(g) : nullptr;
}

Bool SimpleListView::AttachListView(GeDialog* dialog, Int32 id)
{
    // The new binding is stored even when the lookup then fails, so a failed attach replaces an
    // earlier good one.
    dialog_ = dialog;
    dialogSerial_ = dialog ? dialog->HostSerial() : 0;
    id_ = id;
    return gadget() != nullptr;
}

Bool SimpleListView::SetLayout(Int32 columns, const BaseContainer& layout)
{
    ListViewGadget* g = gadget();
    if (g == nullptr)
        return false;
    g->columns.clear();
    // A columns value above the entry count stops at the last entry; zero or less leaves the list
    // without columns.
    for (Int32 i = 0; i < std::min(columns, layout.GetDataCount()); ++i)
        g->columns.emplace_back(layout.GetIndexId(i), layout.GetIndexData(i)->GetInt32());
    return true;
}

Bool SimpleListView::SetItem(Int32 id, const BaseContainer& data)
{
    ListViewGadget* g = gadget();
    if (g == nullptr)
        return false;
    for (auto& line : g->lines)
        if (line.first == id)
        {
            // Replacing in place keeps the line's index, so the focused index still fits.
            line.second = data;
            return true;
        }
    g->lines.emplace_back(id, data);
    return true;
}

Bool SimpleListView::GetItem(Int32 id, BaseContainer* data)
{
    ListViewGadget* g = gadget();
    if (g == nullptr)
        return false;
    for (const auto& line : g->lines)
        if (line.first == id)
        {
            if (data)
                *data = line.second;
            return true;
        }
    return false;
}

Bool SimpleListView::RemoveItem(Int32 id)
{
    ListViewGadget* g = gadget();
    if (g == nullptr)
        return false;
    const auto it = std::find_if(g->lines.begin(), g->lines.end(), [id](const auto& line) { return line.first == id; });
    if (it == g->lines.end())
        return false;
    const Int32 index = Int32(it - g->lines.begin());
    g->lines.erase(it);
    if (g->focused == index)
        g->focused = -1;
    else if (g->focused > index)
        --g->focused;
    return true;
}

Int32 SimpleListView::GetItemCount()
{
    ListViewGadget* g = gadget();
    return g ? Int32(g->lines.size()) : 0;
}

Bool SimpleListView::GetItemLine(Int32 num, Int32* id, BaseContainer* data)
{
    ListViewGadget* g = gadget();
    if (g == nullptr || num < 0 || num >= Int32(g->lines.size()))
        return false;
    if (id)
        *id = g->lines[size_t(num)].first;
    if (data)
        *data = g->lines[size_t(num)].second;
    return true;
}

void SimpleListView::DataChanged()
{
    if (gadget())
        HostState::get().record("SimpleListView::DataChanged", {id_});
}

// Callers must have checked the gadget and the line index. The message carries a pointer to the
// stored line data, not a copy, so it holds only until the lines are changed.
Bool SimpleListView::send(Int32 event, Int32 line, Int32 column)
{
    ListViewGadget* g = gadget();
    BaseContainer msg(id_);
    msg.SetInt32(BFM_ACTION_VALUE, event);
    msg.SetInt32(LV_SIMPLE_ITEM_ID, g->lines[size_t(line)].first);
    msg.SetInt32(LV_SIMPLE_COL_ID, column);
    msg.SetVoid(LV_SIMPLE_DATA, &g->lines[size_t(line)].second);
    return dialog_->Command(id_, msg);
}

Bool SimpleListView::HostFocusLine(Int32 line)
{
    ListViewGadget* g = gadget();
    if (g == nullptr || line < 0 || line >= Int32(g->lines.size()))
        return false;
    g->focused = line;
    send(LV_SIMPLE_FOCUSITEM, line, 0);
    return true;
}

Bool SimpleListView::HostToggleCheck(Int32 line, Int32 column)
{
    ListViewGadget* g = gadget();
    if (g == nullptr || line < 0 || line >= Int32(g->lines.size()))
        return false;
    const auto col = std::find_if(g->columns.begin(), g->columns.end(), [column](const auto& c) { return c.first == column; });
    if (col == g->columns.end() || col->second != LV_COLUMN_CHECKBOX)
        return false;
    BaseContainer& data = g->lines[size_t(line)].second;
    // The flip comes before the message, so Command already reads the new state.
    data.SetBool(column, !data.GetBool(column));
    send(LV_SIMPLE_CHECKBOXCHANGED, line, column);
    return true;
}

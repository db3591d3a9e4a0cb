// The host's simple list view: lines of the plug-in's data shown in a list-view gadget, in the
// columns its layout names (check box, text, bitmap). Its lines live in the gadget, so a list
// view whose dialog went away answers false instead of touching it. The user's check-box
// toggles and focus changes reach the dialog's Command for the gadget, with the event under
// BFM_ACTION_VALUE and the line's item id, the column id and the line's data under 1, 2 and 3.
// Signatures are stand-in choices; every call belongs to the main thread.
#pragma once

#include <vector>

#include "GeDialog.h"

enum : Int32 {
    LV_COLUMN_CHECKBOX = 6514795,
    LV_COLUMN_TEXT = 7633012,
    LV_COLUMN_BMP = 6450544,
    LV_SIMPLE_CHECKBOXCHANGED = 101,
    LV_SIMPLE_FOCUSITEM = 102,
    LV_SIMPLE_ITEM_ID = 1,
    LV_SIMPLE_COL_ID = 2,
    LV_SIMPLE_DATA = 3,
};

// The list-view gadget: its columns (id, type), its lines (item id, data) and the focused line.
class ListViewGadget : public C4DGadget
{
public:
    std::vector<std::pair<Int32, Int32>> columns;
    std::vector<std::pair<Int32, BaseContainer>> lines;
    Int32 focused = -1;  // a line index
};

class SimpleListView
{
public:
    Bool AttachListView(GeDialog* dialog, Int32 id);
    // Entry i of the layout: column id -> column type, in order.
    Bool SetLayout(Int32 columns, const BaseContainer& layout);
    // Replaces the line with the item id, or appends one.
    Bool SetItem(Int32 id, const BaseContainer& data);
    Bool GetItem(Int32 id, BaseContainer* data);
    Bool RemoveItem(Int32 id);
    Int32 GetItemCount();
    // The item id and data of the line with the index.
    Bool GetItemLine(Int32 num, Int32* id, BaseContainer* data);
    void DataChanged();

    // The user's actions on the line with the index: it gets the focus, or its check box in the
    // column flips. False when there is no such line or column.
    Bool HostFocusLine(Int32 line);
    Bool HostToggleCheck(Int32 line, Int32 column);

private:
    ListViewGadget* gadget();
    Bool send(Int32 event, Int32 line, Int32 column);

    GeDialog* dialog_ = nullptr;
    Int64 dialogSerial_ = 0;
    Int32 id_ = 0;
};

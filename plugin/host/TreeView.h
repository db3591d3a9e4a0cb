// The tree view custom GUI (1000475): rows of the plug-in's own entries, walked through its
// TreeViewFunctions from the root it sets, in the columns its layout names. The host draws the
// tree column (indent, open mark, the entry's name) and hands every other cell to DrawCell with
// a user area to draw into; with a header (TREEVIEW_HAS_HEADER) each column's header cell goes to
// DrawHeaderCell. A column is as wide as the widest its rows and header ask for (the tree column
// at least as wide as its widest name). A press on a row is offered to MouseDown (DoubleClick for
// the second press of a double click); unless that takes it, a press on the open mark opens or
// closes the entry and any other selects it alone (Select, SELECTION_NEW). Signatures are
// stand-in choices; every call belongs to the main thread.
#pragma once

#include "GeDialog.h"

// One cell for DrawCell: the area to draw into and the cell's rectangle in it.
struct DrawInfo
{
    GeUserArea* frame = nullptr;
    Int32 xpos = 0, ypos = 0, width = 0, height = 0;
};

// Column kinds of the layout: the tree column; others are drawn by the plug-in.
enum : Int32 { LV_TREE = 0, LV_USER = 9, LV_USERTREE = 10 };

// Settings of the tree view the host reads: a header row.
enum : Int32 { TREEVIEW_HAS_HEADER = HostFourCC("tvhh") };

class TreeViewFunctions
{
public:
    virtual ~TreeViewFunctions() = default;
    virtual void* GetFirst(void* root, void* userdata) = 0;
    virtual void* GetDown(void* root, void* userdata, void* obj) = 0;
    virtual void* GetNext(void* root, void* userdata, void* obj) = 0;
    virtual void* GetPred(void* root, void* userdata, void* obj) { return nullptr; }
    virtual Int32 GetColumnWidth(void* root, void* userdata, void* obj, Int32 col, GeUserArea* area) { return 80; }
    virtual Int32 GetHeaderColumnWidth(void* root, void* userdata, Int32 col, GeUserArea* area) { return 0; }
    virtual Int32 GetLineHeight(void* root, void* userdata, void* obj, Int32 col, GeUserArea* area) { return 16; }
    virtual void DrawCell(void* root, void* userdata, void* obj, Int32 col, DrawInfo* drawinfo, const GeData& bgColor) {}
    virtual void DrawHeaderCell(void* root, void* userdata, Int32 col, DrawInfo* drawinfo) {}
    virtual Bool IsSelected(void* root, void* userdata, void* obj) { return false; }
    virtual void Select(void* root, void* userdata, void* obj, Int32 mode) {}
    virtual Bool IsOpened(void* root, void* userdata, void* obj) { return false; }
    virtual void Open(void* root, void* userdata, void* obj, Bool onoff) {}
    virtual String GetName(void* root, void* userdata, void* obj) { return String(); }
    virtual Int GetId(void* root, void* userdata, void* obj) { return 0; }
    virtual Int32 GetDragType(void* root, void* userdata, void* obj) { return -1; }
    virtual Int32 AcceptDragObject(void* root, void* userdata, void* obj, Int32 dragtype, void* dragobject, Bool& bAllowCopy) { return 0; }
    virtual void InsertObject(void* root, void* userdata, void* obj, Int32 dragtype, void* dragobject, Int32 insertmode, Bool bCopy) {}
    virtual Bool MouseDown(void* root, void* userdata, void* obj, Int32 col, const BaseContainer& msg, Bool rightButton) { return false; }
    virtual Bool DoubleClick(void* root, void* userdata, void* obj, Int32 col, const BaseContainer& msg) { return false; }
};

class TreeViewCustomGui : public BaseCustomGui
{
public:
    TreeViewCustomGui();
    ~TreeViewCustomGui() override;
    Bool SetRoot(void* root, TreeViewFunctions* functions, void* userdata);
    // The columns: entry i of layout is column id -> column kind, in order.
    Bool SetLayout(Int32 columns, const BaseContainer& layout);
    void Refresh();

    // Host side: the visible rows (depth first, open entries expanded) with their depth.
    std::vector<std::pair<void*, Int32>> HostRows() const;
    GeUserArea& HostArea();
    // The user presses a button (1 left, 2 right) at (x, y) of the view; false when no row
    // lies there.
    Bool HostPress(Int32 x, Int32 y, Int32 channel, Bool doubleClick = false);

private:
    class Area;
    struct Geometry
    {
        Int32 headerHeight = 0;
        std::vector<Int32> columnX, columnW;
        std::vector<std::pair<void*, Int32>> rows;
        std::vector<Int32> rowY, rowH;
    };
    Geometry geometry(GeUserArea& area) const;
    std::unique_ptr<Area> area_;
    void* root_ = nullptr;
    void* userdata_ = nullptr;
    TreeViewFunctions* functions_ = nullptr;
    std::vector<std::pair<Int32, Int32>> columns_;  // id, kind
};

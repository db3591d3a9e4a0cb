// The tree view custom GUI (1000475): rows of the plug-in's own entries, walked through its
// TreeViewFunctions from the root it sets, in the columns its layout names. The host draws the
// tree column (indent, open mark, the entry's name) and hands every other cell to DrawCell with
// a user area to draw into. Signatures are stand-in choices; every call belongs to the main
// thread.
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

private:
    class Area;
    std::unique_ptr<Area> area_;
    void* root_ = nullptr;
    void* userdata_ = nullptr;
    TreeViewFunctions* functions_ = nullptr;
    std::vector<std::pair<Int32, Int32>> columns_;  // id, kind
};

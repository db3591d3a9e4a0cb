#include "testing/HostTestFixture.h"

namespace hosttest {

// A list as the texture manager keeps it: entries with a check icon, the name and a path whose
// column grows as cells are drawn; one entry holds children.
struct Listed
{
    std::string name;
    bool opened = false, selected = false;
    Listed* down = nullptr;
    Listed* next = nullptr;
};

class ListFunctions : public TreeViewFunctions
{
public:
    std::vector<Int32> headers;                            // column ids in drawing order
    std::vector<std::pair<std::string, Int32>> pathCells;  // entry, x of its path cell
    std::vector<std::string> selects, downs, doubles;
    Int32 pathWidth = 20;
    bool takeDowns = false;

    void* GetFirst(void* root, void*) override { return static_cast<Listed*>(root)->down; }
    void* GetDown(void*, void*, void* obj) override { return at(obj)->down; }
    void* GetNext(void*, void*, void* obj) override { return at(obj)->next; }
    Bool IsOpened(void*, void*, void* obj) override { return at(obj)->opened; }
    void Open(void*, void*, void* obj, Bool on) override { at(obj)->opened = on; }
    Bool IsSelected(void*, void*, void* obj) override { return at(obj)->selected; }
    void Select(void*, void*, void* obj, Int32 mode) override
    {
        at(obj)->selected = mode != SELECTION_SUB;
        selects.push_back(at(obj)->name + ":" + std::to_string(mode));
    }
    String GetName(void*, void*, void* obj) override { return String(at(obj)->name.c_str()); }
    Int32 GetColumnWidth(void*, void*, void*, Int32 col, GeUserArea*) override { return col == 'chck' ? 16 : (col == 'path' ? pathWidth : 0); }
    Int32 GetHeaderColumnWidth(void*, void*, Int32, GeUserArea* area) override { return area ? area->DrawGetTextWidth(String("8888")) + 4 : 0; }
    void DrawHeaderCell(void*, void*, Int32 col, DrawInfo*) override { headers.push_back(col); }
    void DrawCell(void*, void*, void* obj, Int32 col, DrawInfo* info, const GeData&) override
    {
        if (col != 'path')
            return;
        pathCells.emplace_back(at(obj)->name, info->xpos);
        info->frame->DrawSetTextCol(COLOR_TEXT_LIST, COLOR_TRANS);
        info->frame->DrawText(String("textures/wood.png"), info->xpos, info->ypos);
        pathWidth = std::max(pathWidth, info->frame->DrawGetTextWidth(String("textures/wood.png")) + 4);
    }
    Bool MouseDown(void*, void*, void* obj, Int32, const BaseContainer&, Bool) override
    {
        downs.push_back(at(obj)->name);
        return takeDowns;
    }
    Bool DoubleClick(void*, void*, void* obj, Int32, const BaseContainer&) override
    {
        doubles.push_back(at(obj)->name);
        return false;
    }

private:
    static Listed* at(void* obj) { return static_cast<Listed*>(obj); }
};

class ListDialog : public GeDialog
{
public:
    ListFunctions functions;
    Listed root, wood {"Wood"}, planks {"Planks"}, sky {"Sky image"};
    TreeViewCustomGui* tree = nullptr;

    Bool CreateLayout() override
    {
        root.down = &wood, wood.next = &sky, wood.down = &planks;
        BaseContainer settings;
        settings.SetBool(TREEVIEW_HAS_HEADER, true);
        tree = static_cast<TreeViewCustomGui*>(AddCustomGui(12352, CUSTOMGUI_TREEVIEW, String(), BFH_SCALEFIT | BFV_SCALEFIT, 300, 90, settings));
        BaseContainer layout;
        layout.SetInt32('chck', LV_USER);
        layout.SetInt32('tree', LV_TREE);
        layout.SetInt32('path', LV_USER);
        tree->SetLayout(3, layout);
        return tree->SetRoot(&root, &functions, nullptr);
    }
};

TEST_F(HostTest, TreeViewDrawsItsHeaderAndColumnsAndTakesPresses)
{
    ListDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0));
    d.HostPaint();
    EXPECT_EQ(d.functions.headers, (std::vector<Int32> {'chck', 'tree', 'path'}));
    ASSERT_EQ(d.functions.pathCells.size(), 2u) << "the closed entry's child is not drawn";
    EXPECT_EQ(d.functions.pathCells[0].second, d.functions.pathCells[1].second) << "one column, one place";
    // The check column is as wide as its header asks, more than its rows' 16.
    const Int32 treeX = std::max(16, HostCanvas::textWidthAt("8888", 11.0) + 4), nameX = treeX + 12 + 4;
    const Int32 nameEnd = treeX + 12 + HostCanvas::textWidthAt("Sky image", 11.0);
    EXPECT_GE(d.functions.pathCells[0].second, nameEnd) << "the tree column holds its widest name";

    // The header takes no presses; rows: the name selects, the open mark opens, a taken press
    // selects nothing, a double click is offered as one.
    const Int32 header = HostCanvas::fontHeightAt(11.0) + 4, line = 16;
    const struct
    {
        Int32 x, y;
        bool taken, doubleClick, row;
    } presses[] = {
        {nameX, header / 2, false, false, false}, {nameX, header + line + 3, false, false, true},
        {treeX + 3, header + 3, false, false, true}, {nameX, header + 3, true, false, true},
        {nameX, header + 3, false, true, true},      {nameX, header + 9 * line, false, false, false},
    };
    for (const auto& p : presses)
    {
        d.functions.takeDowns = p.taken;
        EXPECT_EQ(d.tree->HostPress(p.x, p.y, BFM_INPUT_MOUSELEFT, p.doubleClick), p.row) << p.x << "," << p.y;
    }
    EXPECT_EQ(d.functions.selects, std::vector<std::string> {"Sky image:0"});
    EXPECT_TRUE(d.wood.opened);
    EXPECT_EQ(d.functions.downs, (std::vector<std::string> {"Sky image", "Wood", "Wood"}));
    EXPECT_EQ(d.functions.doubles, std::vector<std::string> {"Wood"});
    EXPECT_EQ(d.tree->HostRows().size(), 3u) << "the opened entry shows its child";

    // A click in the dialog's picture reaches the row under it.
    d.functions.takeDowns = false;
    d.HostPaint();
    const HostRect place = d.HostGadgetRect(12352);
    EXPECT_TRUE(d.HostClick(place.x + nameX, place.y + header + line + 3));
    EXPECT_EQ(d.functions.selects.back(), "Planks:0");

    // The selected entry's shader is shown in the attribute manager, as the texture manager asks.
    BaseShader* shader = BaseShader::Alloc(Xbitmap);
    shader->SetName(String("Planks"));
    EXPECT_TRUE(FindInManager(shader));
    EXPECT_FALSE(FindInManager(nullptr));
    EXPECT_EQ(session->recorded("FindInManager").size(), 1u);
    EXPECT_EQ(session->recorded("FindInManager").front().text, "Planks");
    BaseShader::Free(shader);
}

} // namespace hosttest

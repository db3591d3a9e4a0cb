// The node editor window: the graph area of one host material, its menus and popups, the box
// catalogue's walk over a material's shader tree, and the reaction to host and plug-in messages.
// Main thread.
#pragma once

#include <set>

#include "NodeGraphArea.h"

enum : Int32 {
    MSG_NODE_EDITOR_OPEN = 18027,
    MSG_NODE_EDITOR_CLOSED = 18048,
    NODE_EDITOR_AREA = 10304,
};

class NodeEditorDlg : public GeDialog
{
public:
    ~NodeEditorDlg() override;
    Bool CreateLayout() override;
    Bool InitValues() override;
    Bool CoreMessage(Int32 id, const BaseContainer& msg) override;
    Bool Command(Int32 id, const BaseContainer& msg) override;
    Bool AskClose() override;
    void Timer(const BaseContainer&) override {}
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    void displayGraphForMaterial(BaseMaterial* material, Int32 reload, Int32 keep);
    void ResetPreviews();
    void disable();
    void enable() { disabled = 0; }
    void setDoc(BaseDocument* doc);
    void saveBoxDataToC4D();
    void applyPrefs();
    static void setStartPoint(Int32 x, Int32 y);
    void initAll();
    void updateMenu();
    void showPopupMenu(cFuncBox* box);
    void CheckMenuCommands(Int32 id);

    // The box catalogue.
    cFuncBox* createGuiBox(MatLink* link, BaseList2D* node, Int32 type, GraphPoint pos, GraphPoint size);
    cFuncBox* convertC4DNodesToGuiBoxes(MatLink* link, BaseList2D* node, Int32, bool);
    void convertC4DmatToGuiNodes(BaseMaterial* material, Int32 readValues);

    NodeGraphArea* graphArea = nullptr;
    Int32 disabled = 0;
    Int32 displaying = 0;
    double lastZoom = 1;
    Int32 syncStamp = 0;
    BaseMaterial* shownMaterial = nullptr;

private:
    void createMenu();
    void dropped(const BaseContainer& msg);
    // Objects whose descent the walk is in, so that a link back into the tree ends there.
    std::set<BaseList2D*> walking_;
};

// The one node editor, null while none exists.
extern NodeEditorDlg* nodeDlg;

// Opens the node editor on the material (the active document's active material when null);
// an open editor shows the material. The Live Viewer's "open in node editor" calls this.
Bool openNodeEditor(BaseMaterial* material = nullptr);
// Frees the editor after its window closed (core message 18048) and at the end of activity.
void closeNodeEditor();
// The hub's share: 18027 opens, 18048 frees; true when the message was one of these.
bool nodeEditorCoreMessage(Int32 id);

// The node editor's graph area: the boxes and lines of one host material, the selection, the
// copy buffer, the palette, the preview thread and the temporary material that holds shaders
// not yet connected. Every change of a connection is written into the host material with an
// undo step; the layout of each box is kept in its host node's user data. Main thread, except
// the preview hand-off (claimForPreview, finishPreview, boxIsPreviewBusy).
//
// One class, one file per aspect: NodeGraphArea.cpp (the box list, selection, copy and paste,
// deletion), NodeGraphAreaDraw.cpp, NodeGraphAreaLayout.cpp (line ends, engine links, framing,
// arranging), NodeGraphAreaConnections.cpp (connecting from the pointer), NodeGraphAreaInput.cpp
// (keys, wheel, cursor help), NodeGraphAreaMouse.cpp (the pointer's gestures),
// NodeGraphAreaSync.cpp (the host side), NodeGraphAreaPalette.cpp and NodeGraphAreaPreviews.cpp.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "IconPreviewThread.h"
#include "NodeBox.h"

enum : Int32 {
    MSG_NODE_SELECTION_CHANGED = 18063,
    MSG_NODE_POPUP = 18064,
    MSG_NODE_CREATE_AT_POINTER = 18069,
};

// The material dragged out of the editor with Control and Alt, for the Live Viewer to drop;
// null when none.

// The temporary material's name.
extern const char* const kTempMaterialName;

// One copied box.
struct TempBox
{
    explicit TempBox(const cFuncBox& box);
    Int32 showPreview;
    GraphPoint pos, size;
    Int32 type;
    BaseContainer data;
    Int32 category;
    std::vector<cPin> pins;
    Int32 state;
};

// A palette button: a category toggle or an entry, by its button style.
struct PaletteButton
{
    static constexpr Int32 kEntry = 0, kCategoryToggle = 3;
    String name;
    Int32 x = 0, y = 0, w = 0, h = 0;
    Int32 id = 0;
    Int32 category = 0;
    Int32 style = 0;
    Int32 active = 0;
    Int32 rightActive = 0;
    Int32 visible = 1;
    Vector64 headColor;
    bool isCategoryToggle() const { return style == kCategoryToggle; }
    bool underMouse(Int32 px, Int32 py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

// What a palette button is drawn in: its background and its text, readable on it.
struct PaletteColours
{
    Vector64 back, text;
};
PaletteColours paletteButtonColours(const PaletteButton& b, bool active);

// The state of the pointer's buttons in one event.
struct NodePointer
{
    Int32 x = 0, y = 0;
    Int32 channel = 0;  // 1 left, 2 right, 3 middle
    bool press = false, held = false, release = false, doubleClick = false;
    bool left(bool NodePointer::*phase) const { return channel == 1 && this->*phase; }
    bool right(bool NodePointer::*phase) const { return channel == 2 && this->*phase; }
    bool middle(bool NodePointer::*phase) const { return channel == 3 && this->*phase; }
    cFuncBox::PointerEvent forBox() const;
};

// The gesture in progress, with what starts and ends it; every gesture ends in Idle.
enum class MouseMode : Int32 {
    Idle = 0,
    Lasso = 1,             // left press on empty space, until any release
    PaletteDrag = 5,       // a palette entry dragged beyond 10 pixels, until its release
    NewConnection = 6,     // left press on an output pin, until any release
    MovingConnection = 7,  // left press on a connected input, until the left release
    Pan = 9,               // middle press, or left press with the pan hotkey
    Zoom = 10,             // right press with Alt, or left press with the zoom hotkey
    CopyDrag = 12,         // left drag with Control beyond 10 pixels; the release pastes
    MaterialDrag = 13,     // left drag with Control and Alt on a material box
};

// The two boxes' rectangles overlap or touch (edges included).
bool intersect(const cFuncBox& a, const cFuncBox& b);

class NodeGraphArea : public GeUserArea
{
public:
    NodeGraphArea();
    ~NodeGraphArea() override;

    Bool Init() override;
    Bool GetMinSize(Int32& w, Int32& h) override;
    void Sized(Int32 w, Int32 h) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    Bool InputEvent(const BaseContainer& msg) override;
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    // Editing operations.
    void setDoc(BaseDocument* d) { doc = d; }
    BaseDocument* getDoc() const { return doc; }
    cFuncBox* findBoxByID(Int32 id) const;
    cPin* findNode(Int32 boxId, Int32 pin) const;
    Int32 getFreeID() const;
    cFuncBox* findBoxByBaseList(BaseList2D* node) const;
    cFuncBox* addFuncBox(MatLink* link, BaseList2D* node, Int32 type, Int32 showPreview, GraphPoint pos, GraphPoint size, Int32 previewSize,
                         const std::vector<cPin>& pins, Int32 category);
    void findConnectedBoxes(cFuncBox* box, std::vector<cFuncBox*>& list) const;
    void selectAll(Int32 flag);
    cFuncBox* getSelBox() const;
    cFuncBox* getNodeUnderMouse(double x, double y, Int32 margin);
    void copySelBoxes();
    void resetTempBoxes() { tempBoxes.clear(); }
    void pasteTempBoxes();
    Int32 getCopyedBoxCount() const { return Int32(tempBoxes.size()); }
    void deleteSelBoxes();
    Int32 fonkBoxSil(Int32 id);
    void deleteUnSyncedBoxes(Int32 stamp);
    void renameSelBoxes();
    void resetNodes();
    void setZoomPan(double z, double) { zoom = z, Redraw(); }
    GraphPoint s2p(const GraphPoint& p) const { return {(p.x - pan.x) / zoom, (p.y - pan.y) / zoom}; }
    GraphPoint p2s(const GraphPoint& p) const { return {p.x * zoom + pan.x, p.y * zoom + pan.y}; }
    GraphPoint lastMousePos() const { return mousePos; }
    GraphPoint lastRealPos() const { return s2p(mousePos); }
    void applyPrefs();

    // Host synchronisation.
    void writeBoxValuesToC4D();
    void readBoxValuesFromC4D();
    void changePinsOfMaterials(cFuncBox* box);
    void detectPinsOfShaders(cFuncBox* box);
    Int32 connectBoxes(Int32 from, Int32 to, Int32 pin, Int32 writeHost);
    BaseList2D* addLinkC4DshaderToNode(cFuncBox* owner, cFuncBox* target, BaseList2D* shader, Int32 type, Int32 paramId);
    void disconnectBoxes(Int32 from, Int32 to, Int32 pin, Int32 fixOwners);
    void removeConnection(Int32 index);
    void removeConnectedLines(Int32 boxId);
    void correctOwners() { getTempMaterial(); }
    BaseList2D* findOwnerOfShader(BaseList2D* node) const;
    void updateC4Dmaterial();
    void checkMatLinks();
    std::vector<BaseMaterial*> getMaterials() const;
    BaseMaterial* getTempMaterial();
    void createTempMaterial();
    void deleteTempMaterial();
    void delTempFromScene();

    // View.
    double getZoom() const { return zoom; }
    void calculate();
    // Every box's material link and engine node looked up again (the manager's links move when
    // it adds one); a box that found its engine node is queued for its preview.
    void refreshEngineLinks();
    Int32 checkUpdates();
    void applyAllBoxes(Int32 selectedOnly, Int32 showPreview);
    void frameAll(Int32 selectedOnly);
    // The diagnostic overlay, drawn while the log switch ("setlog") is on: the selection and
    // the counts at bottom - 60, the shaders of the one selected box's host node at bottom - 40
    // and those of the temporary material at bottom - 20.
    struct InfoLine
    {
        String text;
        Int32 y;
    };
    std::vector<InfoLine> guiBoxInfo(Int32 bottom) const;
    void drawGuiBoxInfo(Int32 bottom);
    void arrangeBoxes();
    void autoArrange(cFuncBox* box);
    Int32 isBoxesConnected(Int32& from, Int32 to, Int32 pin) const;
    Int32 checkLinesUnderMouse(const GraphPoint& p);
    void selectChildBoxes(cFuncBox* box, Int32 flag);
    void boxSelected(cFuncBox* box);
    Int32 makeConnection(cFuncBox* box, Int32 pinIndex, Int32 fromId);
    Int32 makeConnection(cFuncBox* box, const GraphPoint& g, Int32 fromId);
    Int32 makeAutoConnect(cFuncBox* box, const GraphPoint& p);
    Int32 processMouseInputs(const NodePointer& event);

    // Previews.
    void assignToPreview(cFuncBox* box);
    void refreshPreviews();
    IconPreviewThread* preview() const { return previewThread.get(); }
    // Preview thread: takes the box's preview hand-off and copies what the preview needs; null
    // when the box is gone or its pictures are in use (then inUse is set).
    cFuncBox* claimForPreview(Int32 id, PreviewJob& job, bool& inUse);
    void finishPreview(cFuncBox* box, const BaseBitmap* picture);

    // Palette.
    void initCommands();
    void createSideButtons(Int32 x, Int32 y);
    void enableButtons(Int32 on);
    void updateButtons();
    void drawButtons();
    PaletteButton* processButtonInputs(const NodePointer& event);
    PaletteButton* findButtonUnderMouse(Int32 x, Int32 y);

    BaseDocument* doc = nullptr;
    std::vector<cFuncBox*> boxes;
    std::vector<cFuncBox*> selectedBoxes;
    std::vector<cConnectLine> lines;
    std::vector<std::unique_ptr<TempBox>> tempBoxes;
    struct Command
    {
        String name;
        Int32 id;
        Int32 category;
    };
    std::vector<Command> commands;
    std::vector<PaletteButton> buttons;
    Int32 paletteShown = 0;
    // The entries' width: the preferred button size, or what the longest name needs.
    Int32 paletteWidth = 0;
    double paletteScroll = -1.0, paletteTop = 0, paletteBottom = 0;
    Int32 pickedCommand = 0;
    Int32 soloCategory = -1;
    BaseLink* tempMaterialLink = nullptr;
    BaseMaterial* tempMaterial = nullptr;
    double zoom = 1;
    GraphPoint pan;
    GraphPoint mousePos, pressPos, panAtPress, zoomAnchor, dragLineStart, dragLineEnd;
    double startZoom = 1;
    GraphPoint viewSize;
    MouseMode mouseMode = MouseMode::Idle;
    Int32 ctrlDown = 0, altDown = 0, shiftDown = 0;
    Int32 pinIndex = 0;
    cFuncBox* dragSourceBox = nullptr;
    Int32 dragFromId = -1, dragToId = -1, dragFromPin = 0, dragToPin = 0;
    Vector64 dragLineColor {255, 255, 255};
    cFuncBox* expandedBox = nullptr;
    Int32 hoverBoxId = -1;
    Int32 selectChildren = 0;
    cFuncBox* lastSelectedBox = nullptr;
    Int32 remLineNo = -1;
    BaseBitmap* backBitmap = nullptr;
    // Boxes keep their pictures between drawings and only what lies in the drawn region is
    // drawn. Off: every box and line is drawn afresh (the reference the drawing must match).
    bool cacheBoxPictures = true;

private:
    // What the pointer on a box did with the event: nothing, handled it, or ended it handled.
    enum class BoxOutcome { Unhandled, Handled, Ended };

    void giveNewHostNode(cFuncBox* box, Int32 type);
    void destroyBox(cFuncBox* box);
    void linkShaderInHost(cFuncBox* source, cFuncBox* target, Int32 paramId);
    void freeRetiredBoxes();
    Bool keyInput(Int32 key, Int32 qualifier);
    Bool wheelInput(Int32 notches, Int32 x, Int32 y);
    void dragButtonLoop(const NodePointer& press);
    void paletteDrag(PaletteButton* button, const NodePointer& press);
    void dragPaletteCategory(PaletteButton* button, NodePointer held);
    bool readPointer(Int32 channel, NodePointer& event);
    // The line under the pixel point after every line end is recalculated, -1 when none; the
    // line found is marked hovered.
    Int32 lineUnderPixel(const GraphPoint& p);

    // The gestures of processMouseInputs, in the order it offers them an event. A bool answer
    // is true when the event ends there, handled.
    void enterNavigation(const NodePointer& event, const GraphPoint& g);
    void followNavigation(const NodePointer& event);
    bool startMaterialDrag(const NodePointer& event, cFuncBox* box);
    bool startCopyDrag(const NodePointer& event);
    bool followLasso(const NodePointer& event);
    bool removeLineUnderPointer();
    Int32 dropMovedConnection(cFuncBox* box, const GraphPoint& g);
    BoxOutcome pointerOnBox(const NodePointer& event, cFuncBox* box, const GraphPoint& g);
    bool pressOnBox(const NodePointer& event, cFuncBox* box, cFuncBox* exact, const GraphPoint& g);
    void selectPressedBox(const NodePointer& event, cFuncBox* exact);
    bool pickUpConnection(cFuncBox* box);
    void startNewConnection(cFuncBox* box);
    void followNewConnection(cFuncBox* box, const GraphPoint& g);
    void followExpandedBox(const NodePointer& event, cFuncBox* box);
    void passToSelectedBoxes(const NodePointer& event);
    void endGesture();

    void drawGrid();
    void renderGuiBoxes(const PixelRect& region);
    void drawConnectionLines(const PixelRect& region);
    void drawSpline(const GraphPoint& a, const GraphPoint& b);

    // Guards the box list and the preview jobs against the preview thread's lookups.
    mutable std::mutex boxesMutex_;
    // What each queued box's preview is made from, copied when it was queued.
    std::map<Int32, PreviewJob> jobs_;
    std::unique_ptr<IconPreviewThread> previewThread;
    // Boxes taken out of the graph whose pictures were still in use; freed once they are not.
    std::vector<cFuncBox*> retired_;
};

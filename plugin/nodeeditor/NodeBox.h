// The node editor's value types: a box (one host material or shader), its pins and the curved
// connection lines between an output pin and an input pin. Geometry is in graph units; a box
// keeps the zoom and pan of its last drawing for its own conversions (pixel = graph x zoom + pan).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/KeptItem.h"

class MatLink;
class GeClipMap;

// A point of the plane (graph units or area pixels).
struct GraphPoint
{
    double x = 0, y = 0;
    GraphPoint operator+(const GraphPoint& o) const { return {x + o.x, y + o.y}; }
    GraphPoint operator-(const GraphPoint& o) const { return {x - o.x, y - o.y}; }
    GraphPoint operator*(double s) const { return {x * s, y * s}; }
    GraphPoint operator/(double s) const { return {x / s, y / s}; }
    double distance(const GraphPoint& o) const;
};

// The palette group of a box; an input pin holds a mask of the groups it accepts.
enum NodeCategory : Int32 {
    CAT_GENERATOR = 1,
    CAT_TEXTURE = 2,
    CAT_MAP = 4,
    CAT_TRANSFORM = 8,
    CAT_PROJECTION = 16,
    CAT_MATERIAL = 32,
    CAT_EMISSION = 64,
    CAT_MEDIUM = 128,
    CAT_DISPLACEMENT = 256,
    CAT_C4D = 512,
    CAT_ALL = 0xFFFF,
};

// 0 open, 1 compact (header only, small preview), 2 collapsed (header only, inputs hidden).
enum BoxState : Int32 { BOX_OPEN = 0, BOX_COMPACT = 1, BOX_COLLAPSED = 2 };

enum : Int32 { PIN_INPUT = 1, PIN_OUTPUT = 2, PIN_VALUE = 3 };

class cFuncBox;

class cPin
{
public:
    cPin() = default;
    cPin(const String& name, Int32 kind) : name(name), kind(kind) {}
    cPin(const String& name, Int32 kind, cFuncBox* owner, Int64 paramId) : name(name), paramId(paramId), kind(kind), owner(owner) {}
    cPin(const String& name, Int32 kind, cFuncBox* owner, Int64 paramId, Int32 categoryMask)
        : name(name), paramId(paramId), kind(kind), categoryMask(categoryMask), owner(owner)
    {
    }

    void resetConn();
    void setInput(Int32 boxId) { sourceId = boxId; }

    String name;
    Int64 paramId = 0;
    Int32 kind = 0;
    Int32 sourceId = -1;
    Int32 categoryMask = CAT_TEXTURE | CAT_MAP;
    Int32 textSize = 11;
    Int32 active = 0;
    Int32 visible = 1;
    Int32 enabled = 1;
    Int32 highlighted = 0;
    GraphPoint relPos;
    double rowHeight = 0;
    double hitRadius = 8;
    double zoom = 1;
    GraphPoint screenPos;
    GraphPoint offset;
    cPin* source = nullptr;
    cFuncBox* owner = nullptr;
};

class cConnectLine
{
public:
    cConnectLine() = default;
    cConnectLine(Int32 from, Int32 to, Int32 pin) : from(from), to(to), pin(pin) {}

    static GraphPoint calcBezier(const GraphPoint& p0, const GraphPoint& p1, const GraphPoint& p2, const GraphPoint& p3, double t);
    // Samples the curve from start to end: 25 points, tangents scaled by s.
    void calcDivisionPoints(double s);
    // The distance to the nearest sample truncated, when below 8; else -1.
    Int32 isOverLine(const GraphPoint& p) const;

    Int32 from = -1, to = -1, pin = -1;
    GraphPoint start, end;
    Int32 visible = 1;
    Int32 hovered = 0;
    std::vector<GraphPoint> points;
};

// Text cut from the end until it is narrower than maxWidth - 12 pixels, no ellipsis; whole when
// it fits.
String clipText(const GeClipMap& map, double maxWidth, const String& text);

// A rectangle of area pixels, both corners inside.
struct PixelRect
{
    Int32 x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool empty() const { return x2 < x1 || y2 < y1; }
    bool meets(const PixelRect& o) const { return !empty() && !o.empty() && x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
    // Grown to hold the rectangle from (x, y) of w by h pixels.
    void add(Int32 x, Int32 y, Int32 w, Int32 h);
};

// Everything a box's picture (body, header, frame, title, pin stripes and labels, preview
// backdrop) is drawn from, in picture pixels. The picture is drawn from this record alone, so a
// box whose record equals the one its kept picture was drawn from draws the same picture again.
struct BoxLook
{
    // An input pin's stripe and label.
    struct PinRow
    {
        Int32 shade[3] = {0, 0, 0};
        Int32 stripe[4] = {0, 0, 0, 0};
        Int32 text[3] = {0, 0, 0};
        GraphPoint offset;  // the pin in the picture
        double room = 0;    // the label's width before clipping
        String name;
        bool operator==(const PinRow& o) const;
    };

    Int32 width = 0, height = 0;
    double zoom = 0;
    Int32 alpha = 255;
    Int32 fill[3] = {0, 0, 0};
    Int32 head[3] = {0, 0, 0};
    Int32 headerBottom = 0;
    Int32 frame[3] = {0, 0, 0};
    Int32 titleX = 0;
    double titleRoom = 0;
    String title;
    std::vector<PinRow> rows;
    bool backdrop = false;
    Int32 backdropRect[4] = {0, 0, 0, 0};

    bool operator==(const BoxLook& o) const;
    bool operator!=(const BoxLook& o) const { return !(*this == o); }
};

class cFuncBox
{
public:
    cFuncBox();
    cFuncBox(Int32 type, Int32 id, double x, double y, double w, double h, Int32 category);
    ~cFuncBox();
    cFuncBox(const cFuncBox&) = delete;
    cFuncBox& operator=(const cFuncBox&) = delete;

    GraphPoint p2s(double x, double y) const { return {x * zoom + pan.x, y * zoom + pan.y}; }
    GraphPoint p2s(const GraphPoint& p) const { return p2s(p.x, p.y); }

    void setC4Dnode(BaseList2D* node);
    BaseList2D* getC4Dnode() const;
    BaseMaterial* getC4DMaterial() const;

    Int32 getPinCount() const { return Int32(pins.size()); }
    cPin* getPin(Int32 i);
    Int32 getPinType(Int32 i);
    Int32 getPinIdx(const cPin* pin) const;
    void setInputToNode(Int32 i, Int32 boxId) { pins[size_t(i)].setInput(boxId); }
    void resetPinConn();
    GraphPoint getPinAbsPos(Int32 i) const;
    GraphPoint getPinRelPosition(Int32 i) const;

    cPin* findPinUnderMouse(const GraphPoint& p, double scale, double* distance = nullptr);
    void highlightPin(cPin* pin);
    void selectBox(Int32 flag);
    bool isSelected() const { return selected != 0; }
    bool mouseOverFuncBox(double x, double y, double margin) const;
    bool isOverScalingBmp(double x, double y) const;
    bool isOverStateBmp(double x, double y) const;

    void setSate(Int32 s);
    Int32 getSate() const { return state; }
    void restoreSate();
    void switchStates();
    void processState(Int32 s);

    void pinDuzenle(Int32 adjustHeight);
    void applyColors();
    void changePreviewSize(double s);

    // Draws the box at the view (pixel = graph x zoom + pan). With reusePicture the box keeps
    // its picture and draws the kept one again while its look is unchanged; without, the
    // picture is drawn afresh and the kept one is left as it is.
    void renderBox(GeUserArea* area, double zoom, double panX, double panY, bool reusePicture = false);
    // What the drawing stores for the hit tests and handles (the view, the pins' pixel places and
    // radii, the handles), without drawing.
    void place(double zoom, const GraphPoint& pan);
    // The pixels the drawing at the placed view may touch: the body, the preview and the icons.
    PixelRect drawnBounds() const;
    // The record the box's picture is drawn from, at the placed view.
    BoxLook look() const;
    // Frees the kept picture (a box out of view).
    void dropPicture();
    bool hasPicture() const { return picture_ != nullptr; }
    // The resize and state handles' places, as the drawing sets them.
    void placeHandles();
    // One pointer event on a selected box: move, resize or state switch; 1 for a handled left press.
    struct PointerEvent
    {
        Int32 x = 0, y = 0;
        bool leftPress = false, leftHeld = false, leftRelease = false, leftDouble = false;
    };
    Int32 ProcessMouseOnBox(const PointerEvent& event, double zoom, const GraphPoint& pan, Int32 allowResize);

    Int32 id = 0;
    Int32 type = 0;
    Int32 category = CAT_TEXTURE;
    GraphPoint pos, size;
    String name;
    Int32 selected = 0;
    Int32 state = BOX_OPEN, previousState = BOX_OPEN;
    double savedWidth = 0, savedHeight = 0, savedPreviewSize = 0;
    double headerHeight = 16.5;
    double pinStep = 0;
    Int32 inputCount = 0;
    Int32 showPreview = 0;
    Int32 previewVisible = 0;
    double previewSize = 128;
    GraphPoint previewPos;
    std::atomic<Int32> previewDirty {0};
    // The hand-off of the preview bitmaps between the preview thread and the drawing.
    std::atomic<Int32> previewBusy {0};
    // Counts the pictures handed into previewBitmap; the drawing copies one only once.
    std::atomic<Int32> previewVersion {0};
    BaseBitmap* previewBitmap = nullptr;
    BaseBitmap* previewDrawBitmap = nullptr;
    BaseLink* hostLink = nullptr;
    BaseDocument* doc = nullptr;
    KeptNode apiNode;
    MatLink* matLink = nullptr;
    Int32 isMaterial = 0;
    Int32 disabled = 0;
    Int32 shown = 1;
    Vector64 headColor {60, 59, 59};
    Int32 needsRedraw = 0;
    double zoom = 1;
    GraphPoint pan;
    GraphPoint resizeIconPos, stateIconPos;
    double resizeIconSize = 8, stateIconSize = 8;
    Int32 dragMode = 0;
    GraphPoint dragStart, mousePos, dragStartPos, dragStartSize;
    UInt32 lastDirty = 0;
    Int32 lastMaterialKind = 0;
    Int32 syncStamp = 0;
    cPin outPin;
    std::vector<cPin> pins;

    // Takes previewBusy when it is clear; true when taken.
    bool claimPreview();
    void releasePreview() { previewBusy.store(0); }

    // Pictures drawn by every box since the process started (a kept picture drawn again does
    // not count).
    static Int64 picturesDrawn();

private:
    void init();
    // The kept picture, drawn afresh when it was drawn from another look; null when no picture
    // can be made.
    BaseBitmap* keptPicture(const BoxLook& look);
    // Whether the pin (-1 the output) gets its icon and label drawn.
    bool pinDrawn(Int32 i, const cPin& p) const;

    BaseBitmap* picture_ = nullptr;
    BoxLook pictureLook_;
    // The previewVersion that previewDrawBitmap holds.
    Int32 drawnPreviewVersion_ = -1;
};

// The preference colour of a category (0 to 1), null for one without: the category itself, or
// with anyBit its first bit in the order materials, generators, textures, maps, transforms,
// projections, emissions, mediums, displacements.
const Vector64* categoryColour(Int32 category, bool anyBit);

// The node editor's preferences, or their defaults when the plug-in has none loaded.
class MyPrefs;
const MyPrefs& nodePrefs();

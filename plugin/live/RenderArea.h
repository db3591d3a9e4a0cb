// The live viewer's image area: the user area that shows the engine's image centred on black
// with a grey frame, the letterbox lines of the render safe frame, the information overlay with
// its render-pass buttons, a status and a failure line, and the render regions; its pointer
// input chooses the displayed pass, edits regions, cycles the overlay's level, picks materials
// (Ctrl+left copies, Ctrl+right pastes), the focus (Ctrl+middle) and colours, and navigates.
// Main thread only; other threads reach it through core messages or a threaded redraw.
#pragma once

#include <mutex>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/RenderInfo.h"
#include "cRegion.h"
#include "widgets/MouseEvent.h"
#include "widgets/cbutton.h"

// The viewer's pick mode: 0 none, 1 focus, 2 material, 3 colour picking.
extern Int32 pickMode;

// The three images of the information overlay; the window owns them.
struct OverlayImages
{
    const BaseBitmap* line = nullptr;
    const BaseBitmap* gpu = nullptr;
    const BaseBitmap* memory = nullptr;
};

// The overlay's size factor: the area's width clamped to 800 ... 1200 over the bar's width.
double overlayScale(Int32 areaWidth, Int32 barWidth);
// Above 1000 ms seconds with "sec", else milliseconds with "ms.".
String time2str(double milliseconds);
// A device bar's name: "GeForce " taken out, "[P]" for a device on the render priority and its
// compute model over ten in brackets.
String deviceBarName(const char* name, bool usesPriority, uint32_t computeModel);
// The failure line's hint: the node count above 32,000 wins over triangles above 17,000,000.
String failureHint(Int64 triangles, Int64 nodes);

class cRenderArea : public GeUserArea
{
public:
    cRenderArea();
    ~cRenderArea() override;

    Bool Init() override;
    Bool GetMinSize(Int32& w, Int32& h) override;
    void Sized(Int32 w, Int32 h) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    Bool InputEvent(const BaseContainer& msg) override;
    // The last stage of the input: camera, object and image navigation.
    Bool navigate(const BaseContainer& msg);
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    void checkBuffer();
    Point2 convMouse2BufferPos(Point2 p) const;
    Point2 calculateScreenPickPoint(Point2 p) const;
    Point2 getMouseCoord(const BaseContainer& msg) const;
    void calcSafeArea(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    // The overlay and its pass buttons.
    void drawRenderInfo(float progress, Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void drawButtons(Int32 x, Int32 y);
    cButton* addButton(const String& text, Int32 x, Int32 y, Int32 width, Int32 height, Int32 id);
    bool processMouseInputs(MouseEvent& event);
    // Render regions.
    void SwitchRenderRegion(Int32);
    bool editRegions(const BaseContainer& msg, Int32 button);
    bool editRegionsWithMouse(MouseEvent& event);
    cRegion* getRegionUnderMouse(Int32 x, Int32 y, Int32 margin);
    void drawRegions();

    // From any thread: the text is kept under a lock and drawn by the next redraw.
    void setExportMessage(const String& text);
    String exportMessageText();

    BaseBitmap* viewBitmap = nullptr;
    MouseEvent mouseEvent;
    Int32 drawCount = 0;
    double panX = 0.0, panY = 0.0;
    Int32 fitSafeFrame = 1;
    Int32 lockedWidth = 100, lockedHeight = 100;
    Int32 areaWidth = 0, areaHeight = 0;
    Int32 safeBand = 0;
    Int32 safeHeight = 0;
    Point2 bufferPos, screenPickPoint, mousePos;
    BaseContainer fontSettings;
    Vector64 pickedColor;
    RenderInfo renderInfo;
    GeDynamicArray<cButton> buttons;
    double buttonScale = 1.0;
    Int32 pressX = 0, pressY = 0;
    // The engine's pick at the last press and its kind (0 nothing, 1 a mesh of a linked host
    // object, 2 another mesh); its depth steers the navigation.
    Zizuza::ApiRenderEngine::PickIntersection pick {};
    Int32 pressHit = 0;
    OverlayImages overlay;
    // The top of the last drawn info bar and the bottom of the bar stack, for tests.
    Int32 infoBarTop = 0, stackTop = 0;

    // The status line's text from the controller's export stage, timers and counts.
    static String statusLineText();

private:
    bool lockResolution() const;
    void drawImage(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void drawStatus();
    void drawStatusLine();
    // Draws the bar bitmap scaled at (x, y) and returns its scaled height.
    Int32 drawBar(BaseBitmap* bar, Int32 y, double s);
    // The overlay's bars at scale s; each stack grows upwards from stackY and moves it.
    bool drawStatisticsBar(float progress, Int32 y2, double s, Int32 infoLevel);
    void drawMemoryBars(double s, Int32& stackY, Int32& buttonX);
    void drawDeviceBars(double s, Int32& stackY);
    bool pickColour();
    void showPickedMaterial(BaseMaterial* material);
    bool ctrlPick(Int32 button);
    bool modePick(Bool& answer);

    std::mutex exportMessageMutex_;
    String exportMessage_;
};

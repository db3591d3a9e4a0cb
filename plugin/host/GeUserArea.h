// A user area: a gadget of a dialog that the plug-in draws and that takes the pointer and keys
// itself. The host lays it out, tells it its size (Sized), and has it draw (DrawMsg) into an
// off-screen image that becomes part of the dialog's picture, a PNG or a window. Drawing calls
// work only inside DrawMsg; every call belongs to the main thread.
#pragma once

#include <atomic>

#include "BaseContainer.h"
#include "HostCanvas.h"
#include "HostInput.h"

// Host colour ids the plug-in names; 999 is no colour (a text drawn without background).
enum : Int32 {
    COLOR_TRANS = 999,
    COLOR_BG = 1000,
    COLOR_TEXT = 1003,
    COLOR_EDGELT = 1006,
    COLOR_EDGEDK = 1007,
    COLOR_TEXT_SELECTED = 1157,
    COLOR_TEXT_LIST = 1159,
    COLOR_BAR = 1267,
};

class GeDialog;
class BaseBitmap;
class Filename;

// A rectangle of pixels: left, top, width, height.
struct HostRect
{
    Int32 x = 0, y = 0, w = 0, h = 0;
    bool contains(Int32 px, Int32 py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class GeUserArea
{
public:
    GeUserArea();
    virtual ~GeUserArea();
    GeUserArea(const GeUserArea&) = delete;
    GeUserArea& operator=(const GeUserArea&) = delete;

    virtual Bool Init() { return true; }
    virtual Bool InitValues() { return true; }
    virtual Bool GetMinSize(Int32& w, Int32& h) { return false; }
    virtual void Sized(Int32 w, Int32 h) {}
    virtual void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) {}
    virtual Bool InputEvent(const BaseContainer& msg) { return false; }
    virtual Int32 Message(const BaseContainer& msg, BaseContainer& result) { return 0; }
    virtual void Timer(const BaseContainer& msg) {}
    virtual Bool CoreMessage(Int32 id, const BaseContainer& msg) { return true; }

    // A redraw request. From another thread only with threaded set: the request is handed to
    // the main loop, which redraws the area if it still exists then.
    void Redraw(Bool threaded = false);
    Int32 GetWidth() const { return width_; }
    Int32 GetHeight() const { return height_; }
    GeDialog* GetDialog() const { return dialog_; }
    Int32 HostRedrawCount() const { return redraws_; }

    // Drawing. The host always draws off screen, so the switch only answers true. Pens and
    // colours are clamped into their range; coordinates are area pixels.
    Bool OffScreenOn();
    Bool OffScreenOn(Int32 x, Int32 y, Int32 w, Int32 h);
    void SetClippingRegion(Int32 x, Int32 y, Int32 w, Int32 h);
    void ClearClippingRegion();
    void DrawSetPen(const Vector64& color);
    void DrawSetPen(Int32 colorid);
    // Background 999 draws text on no background.
    void DrawSetTextCol(const Vector64& fg, Int32 bg);
    void DrawSetTextCol(Int32 fg, Int32 bg);
    void DrawSetTextCol(const Vector64& fg, const Vector64& bg);
    // Stand-in choice: every font is the host's one font at 11 pixels, font 4 at 14.
    void DrawSetFont(Int32 fontid);
    // Both corners are inside.
    void DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    // (x, y) is the text's top left corner.
    void DrawText(const String& txt, Int32 x, Int32 y, Int32 flags = 0);
    // The part (x, y, w, h) of the bitmap into (wx, wy, ww, wh), scaled, with its alpha. The
    // mode flags (256, 257, 769 ...) are recorded only: the host always draws with the alpha.
    void DrawBitmap(BaseBitmap* bmp, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x, Int32 y, Int32 w, Int32 h, Int32 mode);
    // Border 6 is a dotted rectangle in the pen; the others a raised (16) or sunken (18, and
    // any other) edge in the theme's edge colours.
    void DrawBorder(Int32 type, Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    // Cubic segments from (sx, sy): p holds count numbers, six per segment (two control points
    // and the end point).
    void DrawBezier(Float sx, Float sy, const Float* p, Int32 count, Bool closed, Bool filled);
    Int32 DrawGetTextWidth(const String& text) const;
    Int32 DrawGetFontHeight() const;

    // Input: the state of a device and channel now (see HostInput.h): during a scripted
    // gesture each call reads its next sample, past its end the release; the pointer position
    // in window coordinates. False off the main thread.
    Bool GetInputState(Int32 askdevice, Int32 askchannel, BaseContainer& res);
    // Stand-in choice: no events wait between the host's deliveries.
    Bool GetInputEvent(Int32 askdevice, BaseContainer& res) { return false; }
    // Drops what was scripted or typed for this area and not yet delivered.
    void KillEvents();
    // Window coordinates to area pixels and back; screen coordinates likewise.
    Bool Global2Local(Int32* x, Int32* y) const;
    Bool Local2Global(Int32* x, Int32* y) const;
    Bool Screen2Local(Int32* x, Int32* y) const;
    Bool Local2Screen(Int32* x, Int32* y) const;
    // The position of a drag or cursor message (or of an input event) in area pixels.
    Bool GetDragPosition(const BaseContainer& msg, Int32* x, Int32* y) const;
    // To the dialog's Message (an action message then reaches its Command).
    Bool SendParentMessage(const BaseContainer& msg);
    // The pointer's shape over the area by host pointer id (40, 41 ...). Stand-in choice: the
    // shape is recorded as "mouse pointer" and not drawn.
    void SetMousePointer(Int32 pointer);

    // Host side.
    const HostRect& HostRectInWindow() const { return rect_; }
    // Lays the area at rect of its dialog's window; tells it its new size when it changed.
    void HostPlace(const HostRect& rect);
    // Runs DrawMsg into the canvas (the area's size); the draw reason goes under id 7 of msg.
    void HostPaint(HostCanvas& canvas, Int32 reason = 0);
    // The area drawn alone at its size, as a PNG in the sandbox; false (with a console line) when
    // refused, failed, or the area has no size yet.
    bool HostSavePng(const Filename& file);

private:
    friend class GeDialog;
    bool drawing(const char* what) const;
    void redrawOnMain();

    GeDialog* dialog_ = nullptr;
    Int32 width_ = 0, height_ = 0;
    HostRect rect_;
    std::atomic<Int32> redraws_ {0};
    Int64 serial_ = 0;
    HostCanvas* canvas_ = nullptr;
    CanvasColor pen_;
    CanvasColor textColor_;
    CanvasColor textBackground_ {0, 0, 0, 0};
    double fontSize_ = 11.0;
    Int32 clipDepth_ = 0;
};

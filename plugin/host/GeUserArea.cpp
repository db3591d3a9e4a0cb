/*
 * Runs a user area for its dialog: places it, paints it through DrawMsg and serves its drawing,
 * coordinate and input calls. HostPaint sets canvas_ for the length of one DrawMsg, and the calls
 * that touch pixels ask drawing() for it first. Pens, text colours and font size are kept in
 * members between those calls, and HostPaint resets them at the start of each paint.
 */
#include "GeUserArea.h"

#include <cmath>

#include "BaseBitmap.h"
#include "GeDialog.h"
#include "HostFiles.h"
#include "HostLiveSet.h"
#include "HostState.h"
#include "HostTheme.h"
#include "MainLoop.h"

namespace {

CanvasColor penOf(const Vector64& c)
{
    return CanvasColor::fromVector(c);
}

} // namespace

// The serial is kept beside the address because a new area can be built where a deleted one stood.
GeUserArea::GeUserArea() : serial_(HostLiveSet<GeUserArea>::add(this)) {}

GeUserArea::~GeUserArea()
{
    HostLiveSet<GeUserArea>::remove(this, serial_);
}

void GeUserArea::Redraw(Bool threaded)
{
    if (HostState::get().isMainThread())
    {
        redrawOnMain();
        return;
    }
    // Without the threaded flag a call from another thread is handed to requireMainThread and
    // nothing is redrawn.
    if (!threaded)
    {
        HostState::get().requireMainThread("GeUserArea::Redraw");
        return;
    }
    // Drawing belongs to the main thread: the request waits in its loop.
    const Int64 serial = serial_;
    // The serial is captured by value: reading serial_ inside the call would touch an area that
    // may be gone. Only after alive() agrees is the area used.
    MainLoop::get().postCall([this, serial] {
        if (HostLiveSet<GeUserArea>::alive(this, serial))
            redrawOnMain();
    });
}

// Requests are not merged: three posted redraws raise the count by three. The count rises even
// when no dialog is attached.
void GeUserArea::redrawOnMain()
{
    ++redraws_;
    if (dialog_)
        dialog_->HostAreaRedrawn(*this);
}

void GeUserArea::HostPlace(const HostRect& rect)
{
    const bool resized = rect.w != width_ || rect.h != height_;
    rect_ = rect;
    // The new size is stored before Sized runs, so an override that asks GetWidth gets the new
    // value. A move at the same size updates rect_ without calling Sized.
    width_ = rect.w, height_ = rect.h;
    if (resized)
        Sized(width_, height_);
}

void GeUserArea::HostPaint(HostCanvas& canvas, Int32 reason)
{
    if (!HostState::get().requireMainThread("GeUserArea drawing"))
        return;
    canvas_ = &canvas;
    pen_ = hosttheme::text();
    textColor_ = hosttheme::text();
    // Alpha 0 stands for no background; DrawText then skips its fill.
    textBackground_ = CanvasColor {0, 0, 0, 0};
    fontSize_ = hosttheme::kFontSize;
    canvas.setFontSize(fontSize_);
    BaseContainer msg;
    msg.SetInt32(7, reason);
    // The corners are inclusive: a canvas 100 pixels wide gives x2 = 99.
    DrawMsg(0, 0, canvas.width() - 1, canvas.height() - 1, msg);
    // Drops a clip that DrawMsg left set. This must come before canvas_ is cleared: without a
    // canvas ClearClippingRegion returns early, clipDepth_ stays above zero and the loop would not
    // end.
    while (clipDepth_ > 0)
        ClearClippingRegion();
    canvas_ = nullptr;
}

bool GeUserArea::HostSavePng(const Filename& file)
{
    if (!HostFiles::writeAllowed(file, "Saving a user area picture"))
        return false;
    HostCanvas canvas(width_, height_);
    if (canvas.valid())
        HostPaint(canvas);
    // The canvas is tested twice so that an invalid one is not painted, yet ends in the same
    // failure message as a failed write.
    if (!canvas.valid() || !canvas.savePng(file.GetString().GetStdString()))
    {
        HostState::get().console("Saving the user area picture " + file.GetString().GetStdString() + " failed");
        return false;
    }
    return true;
}

// Guards each use of canvas_ that needs a running paint; what is the caller's name, put at the
// front of the violation text.
bool GeUserArea::drawing(const char* what) const
{
    if (canvas_ != nullptr)
        return true;
    HostState::get().violation(std::string(what) + " called outside DrawMsg");
    return false;
}

Bool GeUserArea::OffScreenOn()
{
    return true;
}

Bool GeUserArea::OffScreenOn(Int32, Int32, Int32, Int32)
{
    return true;
}

void GeUserArea::SetClippingRegion(Int32 x, Int32 y, Int32 w, Int32 h)
{
    if (!drawing("GeUserArea::SetClippingRegion"))
        return;
    // A new region replaces the last one.
    ClearClippingRegion();
    canvas_->pushClip(x, y, w, h);
    ++clipDepth_;
}

// Pops until the depth is zero, keeping pushes and pops on the canvas paired. As SetClippingRegion
// calls this first, the depth does not pass one.
void GeUserArea::ClearClippingRegion()
{
    if (!drawing("GeUserArea::ClearClippingRegion"))
        return;
    for (; clipDepth_ > 0; --clipDepth_)
        canvas_->popClip();
}

// Only stores the colour, so it needs no canvas, but a pen set outside DrawMsg is lost when the
// next paint resets it.
void GeUserArea::DrawSetPen(const Vector64& color)
{
    pen_ = penOf(color);
}

void GeUserArea::DrawSetPen(Int32 colorid)
{
    pen_ = hosttheme::colorOf(colorid);
}

void GeUserArea::DrawSetTextCol(const Vector64& fg, Int32 bg)
{
    textColor_ = penOf(fg);
    textBackground_ = hosttheme::colorOf(bg);
}

void GeUserArea::DrawSetTextCol(Int32 fg, Int32 bg)
{
    textColor_ = hosttheme::colorOf(fg);
    textBackground_ = hosttheme::colorOf(bg);
}

void GeUserArea::DrawSetTextCol(const Vector64& fg, const Vector64& bg)
{
    textColor_ = penOf(fg);
    textBackground_ = penOf(bg);
}

void GeUserArea::DrawSetFont(Int32 fontid)
{
    fontSize_ = fontid == 4 ? 14.0 : hosttheme::kFontSize;
    // Outside a paint only the member changes, which still affects DrawGetTextWidth and
    // DrawGetFontHeight.
    if (canvas_)
        canvas_->setFontSize(fontSize_);
}

void GeUserArea::DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
    if (!drawing("GeUserArea::DrawRectangle"))
        return;
    canvas_->setColor(pen_);
    canvas_->fillRect(x1, y1, x2, y2);
}

void GeUserArea::DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
    if (!drawing("GeUserArea::DrawLine"))
        return;
    canvas_->setColor(pen_);
    canvas_->line(x1, y1, x2, y2);
}

void GeUserArea::DrawText(const String& txt, Int32 x, Int32 y, Int32 flags)
{
    if (!drawing("GeUserArea::DrawText"))
        return;
    const std::string text = txt.GetStdString();
    canvas_->setFontSize(fontSize_);
    if (textBackground_.a > 0.0)
    {
        canvas_->setColor(textBackground_);
        // The far corner is inside the rectangle, hence the minus one: text 30 pixels wide at x =
        // 10 fills 10 to 39.
        canvas_->fillRect(x, y, x + canvas_->textWidth(text) - 1, y + canvas_->fontHeight() - 1);
    }
    canvas_->setColor(textColor_);
    canvas_->text(text, x, y);
}

void GeUserArea::DrawBitmap(BaseBitmap* bmp, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x, Int32 y, Int32 w, Int32 h, Int32 mode)
{
    if (!drawing("GeUserArea::DrawBitmap") || bmp == nullptr)
        return;
    canvas_->drawBitmap(*bmp, wx, wy, ww, wh, x, y, w, h);
}

void GeUserArea::DrawBorder(Int32 type, Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
    if (!drawing("GeUserArea::DrawBorder"))
        return;
    if (type == 6)
    {
        canvas_->setColor(pen_);
        canvas_->dashedRect(x1, y1, x2, y2);
        return;
    }
    // A raised edge is light at the top and left and dark at the bottom and right; the other types
    // swap the two.
    const bool raised = type == 16;
    canvas_->setColor(raised ? hosttheme::edgeLight() : hosttheme::edgeDark());
    canvas_->line(x1, y1, x2, y1);
    canvas_->line(x1, y1, x1, y2);
    canvas_->setColor(raised ? hosttheme::edgeDark() : hosttheme::edgeLight());
    canvas_->line(x1, y2, x2, y2);
    canvas_->line(x2, y1, x2, y2);
}

void GeUserArea::DrawBezier(Float sx, Float sy, const Float* p, Int32 count, Bool closed, Bool filled)
{
    if (!drawing("GeUserArea::DrawBezier") || p == nullptr || count < 6)
        return;
    canvas_->setColor(pen_);
    // Whole segments only: 12 numbers give two, and 14 also give two, as the division drops the
    // rest.
    canvas_->bezier(sx, sy, p, count / 6, closed, filled);
}

// Measures from the stored font size without a canvas, so it also works outside DrawMsg.
Int32 GeUserArea::DrawGetTextWidth(const String& text) const
{
    return HostCanvas::textWidthAt(text.GetStdString(), fontSize_);
}

Int32 GeUserArea::DrawGetFontHeight() const
{
    return HostCanvas::fontHeightAt(fontSize_);
}

Bool GeUserArea::GetInputState(Int32 askdevice, Int32 askchannel, BaseContainer& res)
{
    if (!HostState::get().requireMainThread("GeUserArea::GetInputState"))
        return false;
    HostInput::get().state(askdevice, askchannel, res);
    return true;
}

void GeUserArea::KillEvents()
{
    HostInput::get().endGesture();
}

// Shifts by the area's corner in place; a null pointer skips that coordinate. With rect_.x at 20,
// window x 50 becomes 30.
Bool GeUserArea::Global2Local(Int32* x, Int32* y) const
{
    if (x)
        *x -= rect_.x;
    if (y)
        *y -= rect_.y;
    return true;
}

Bool GeUserArea::Local2Global(Int32* x, Int32* y) const
{
    if (x)
        *x += rect_.x;
    if (y)
        *y += rect_.y;
    return true;
}

// Stand-in choice: the window lies at the screen's origin.
Bool GeUserArea::Screen2Local(Int32* x, Int32* y) const
{
    return Global2Local(x, y);
}

Bool GeUserArea::Local2Screen(Int32* x, Int32* y) const
{
    return Local2Global(x, y);
}

Bool GeUserArea::GetDragPosition(const BaseContainer& msg, Int32* x, Int32* y) const
{
    // A drag message gives the pointer on the screen; an input event in the window.
    const bool onScreen = msg.GetData(BFM_DRAG_SCREENX).GetType() != GeData::DA_NIL_ID;
    // The presence of the screen x decides the source for both coordinates. Input positions are
    // floats and lose their fraction: 12.7 becomes 12.
    if (x)
        *x = onScreen ? msg.GetInt32(BFM_DRAG_SCREENX) : Int32(msg.GetFloat(BFM_INPUT_X));
    if (y)
        *y = onScreen ? msg.GetInt32(BFM_DRAG_SCREENY) : Int32(msg.GetFloat(BFM_INPUT_Y));
    return onScreen ? Screen2Local(x, y) : Global2Local(x, y);
}

// True means only that a dialog was there to receive the message; its result is dropped.
Bool GeUserArea::SendParentMessage(const BaseContainer& msg)
{
    if (dialog_ == nullptr)
        return false;
    BaseContainer result;
    dialog_->Message(msg, result);
    return true;
}

void GeUserArea::SetMousePointer(Int32 pointer)
{
    if (HostState::get().requireMainThread("GeUserArea::SetMousePointer"))
        HostState::get().record("mouse pointer", {pointer});
}

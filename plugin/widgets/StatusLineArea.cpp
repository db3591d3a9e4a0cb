/*
 * Draws one line of text, cut anew at each paint to the current width; setText() and Sized()
 * therefore only ask for a redraw.
 */
#include "widgets/StatusLineArea.h"

#include "widgets/TextFit.h"

void StatusLineArea::setText(const String& text)
{
    whole = text;
    Redraw();
}

Bool StatusLineArea::GetMinSize(Int32& w, Int32& h)
{
    // Zero width keeps a long text from widening the dialog.
    w = 0;
    h = DrawGetFontHeight() + 2;
    return true;
}

void StatusLineArea::Sized(Int32, Int32)
{
    Redraw();
}

void StatusLineArea::cut()
{
    shown = String(textCutAtWord(whole.GetStdString(), GetWidth(), [this](const std::string& s) { return DrawGetTextWidth(String(s)); }));
}

void StatusLineArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&)
{
    OffScreenOn();
    cut();
    DrawSetPen(COLOR_BG);
    DrawRectangle(x1, y1, x2, y2);
    DrawSetTextCol(COLOR_TEXT, COLOR_TRANS);
    DrawText(shown, 0, (GetHeight() - DrawGetFontHeight()) / 2);
}

Int32 StatusLineArea::Message(const BaseContainer& msg, BaseContainer& result)
{
    // shown dates from the last paint, so the bubble help appears only if that paint shortened the
    // text.
    if (msg.GetId() == BFM_GETCURSORINFO && shown.GetStdString() != whole.GetStdString())
    {
        result.SetId(BFM_GETCURSORINFO);
        result.SetString(RESULT_BUBBLEHELP, whole);
        return true;
    }
    return GeUserArea::Message(msg, result);
}

#include "widgets/StatusLineArea.h"

namespace {

const char* const kEllipsis = "\xe2\x80\xa6";

// Where the text's last word before `end` ends: the last non-blank before the last blank at or
// before `end`; npos when no word comes before such a blank.
size_t lastWordEnd(const std::string& text, size_t end)
{
    const size_t blank = text.rfind(' ', end);
    if (blank == std::string::npos)
        return std::string::npos;
    const size_t word = text.find_last_not_of(' ', blank);
    return word == std::string::npos ? std::string::npos : word + 1;
}

} // namespace

std::string textCutAtWord(const std::string& text, Int32 width, const std::function<Int32(const std::string&)>& widthOf)
{
    if (widthOf(text) <= width)
        return text;
    for (size_t end = lastWordEnd(text, text.size()); end != std::string::npos && end > 0; end = lastWordEnd(text, end - 1))
    {
        const std::string cut = text.substr(0, end) + kEllipsis;
        if (widthOf(cut) <= width)
            return cut;
    }
    return widthOf(kEllipsis) <= width ? std::string(kEllipsis) : std::string();
}

void StatusLineArea::setText(const String& text)
{
    whole = text;
    Redraw();
}

Bool StatusLineArea::GetMinSize(Int32& w, Int32& h)
{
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
    if (msg.GetId() == BFM_GETCURSORINFO && shown.GetStdString() != whole.GetStdString())
    {
        result.SetId(BFM_GETCURSORINFO);
        result.SetString(RESULT_BUBBLEHELP, whole);
        return true;
    }
    return GeUserArea::Message(msg, result);
}

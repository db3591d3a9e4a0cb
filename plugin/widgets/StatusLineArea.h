// One line of status text in whatever room its dialog gives it. A host's static text is cut
// wherever its gadget ends, mid-word ("[RENDERING] Total export Tim" in a menu line); this line
// shows the words that fit followed by an ellipsis instead, and offers the whole text as its
// bubble help. Main thread.
#pragma once

#include <functional>
#include <string>

#include "c4d.h"

// The text when it is no wider than the width, else its words that fit (the text up to a
// blank, blanks before the cut dropped) followed by "…"; "…" alone when no word fits, and
// nothing when even that does not. Words are never split, so no UTF-8 sequence is either.
std::string textCutAtWord(const std::string& text, Int32 width, const std::function<Int32(const std::string&)>& widthOf);

class StatusLineArea : public GeUserArea
{
public:
    // The text shown from now on; the line redraws.
    void setText(const String& text);
    // The whole text, and what the line showed of it at its width when it last drew.
    const String& text() const { return whole; }
    const String& shownText() const { return shown; }

    Bool GetMinSize(Int32& w, Int32& h) override;
    void Sized(Int32 w, Int32 h) override;
    // Cuts the text to the width it draws at, then draws it.
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    // The host's cursor information: the whole text while the line shows only part of it.
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

private:
    String whole;
    String shown;

    void cut();
};

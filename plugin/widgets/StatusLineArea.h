// One line of status text in whatever room its dialog gives it. A host's static text is cut
// wherever its gadget ends, mid-word ("[RENDERING] Total export Tim" in a menu line); this line
// shows the words that fit followed by an ellipsis instead, and offers the whole text as its
// bubble help. Main thread.
#pragma once

#include "c4d.h"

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

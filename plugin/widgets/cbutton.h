// A small button that a user area draws itself: a filled rectangle with a label, optionally a
// coloured strip at its left edge and a progress bar along its bottom edge, translucent when
// dimmed. It keeps its rectangle of the last drawing for hit tests; what a press means (a radio
// group of passes, a set of filters) is its owner's business. Owners keep buttons by value.
#pragma once

#include "MouseEvent.h"
#include "c4d.h"

struct ButtonColor
{
    Int32 r = 0, g = 0, b = 0, a = 255;
    bool operator==(const ButtonColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

class cButton
{
public:
    cButton() = default;
    cButton(const String& label, Int32 px, Int32 py, Int32 w, Int32 h, Int64 buttonId);

    // Components on the 0 to 255 scale; alpha 255.
    void setBackColor(const Vector64& c) { backColor = colorOf(c); }
    void setTextColor(const Vector64& c) { textColor = colorOf(c); }
    void setHeadColor(const Vector64& c) { headColor = colorOf(c); }

    // Owner units to area pixels with the transform of the last drawing.
    Point2 p2s(double px, double py) const;
    void renderButton(GeUserArea* area, double zoom, double panX, double panY);
    // Stores the event's position; whether the rectangle of the last drawing holds it.
    bool underMouse(const MouseEvent& event);
    // True when a left or right press landed on the button; the numbers are not used.
    bool ProcessMouse(const MouseEvent& event, double zoom, double panX, double panY);

    // The colours of a drawing, with the opacity applied to their alphas.
    ButtonColor drawnFill() const;
    ButtonColor drawnHead() const;
    ButtonColor drawnLine() const;
    ButtonColor drawnProgress() const;
    ButtonColor drawnText() const;
    // Draws the button into a map of width × height pixels.
    void drawInto(GeClipMap& map) const;

    String text;
    String helpText, helpTitle;
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    double zoomFactor = 1.0, panX = 0.0, panY = 0.0;
    double opacity = 1.0;
    double screenLeft = 0.0, screenTop = 0.0, screenRight = 0.0, screenBottom = 0.0;
    double progress = 0.0;
    double fontSize = 11.0;
    double alignLeft = 0.0;
    Int32 id = 0;
    Int32 category = 0;
    ButtonColor backColor {55, 55, 55, 255};
    ButtonColor textColor {220, 220, 220, 255};
    ButtonColor headColor {55, 55, 55, 255};
    // 2 shows the progress; 3 fills with the head colour while active.
    Int32 style = 2;
    Int32 visible = 1;
    Int32 active = 0;
    Int32 rightActive = 0;
    Int32 autoFontSize = 1;
    Int32 headStrip = 0;
    Int32 toggleMode = 0;
    Point2 pressPos, mousePos;

private:
    static ButtonColor colorOf(const Vector64& c) { return ButtonColor {Int32(c.x), Int32(c.y), Int32(c.z), 255}; }
    Int32 dimmed(Int32 alpha) const { return Int32(double(alpha) * opacity); }
    wxRect screenRect() const { return wxRect(Int32(screenLeft), Int32(screenTop), Int32(screenRight), Int32(screenBottom)); }
};

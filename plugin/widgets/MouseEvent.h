// The pointer-event state of the plug-in's own drawing surfaces (the live viewer's image area,
// its pass buttons and render regions, the node editor): per button a press, a held (drag) and
// a release flag, told apart by the button of the event before. Beside it a plane point of
// doubles and an integer rectangle whose edges are inside.
#pragma once

#include "c4d.h"

struct Point2
{
    double x = 0.0, y = 0.0;

    Point2() = default;
    Point2(double px, double py) : x(px), y(py) {}
    Point2 operator+(const Point2& o) const { return Point2(x + o.x, y + o.y); }
    Point2 operator-(const Point2& o) const { return Point2(x - o.x, y - o.y); }
    Point2 operator*(const double& s) const { return Point2(x * s, y * s); }
    double len() const;
    // A NaN component always differs.
    bool operator!=(const Point2& o) const { return !(x == o.x) || !(y == o.y); }
};

// Two corners, given as left, top, right, bottom; both edges are inside.
struct wxRect
{
    Int32 top = 0, left = 0, bottom = 0, right = 0;

    wxRect(Int32 l, Int32 t, Int32 r, Int32 b) : top(t), left(l), bottom(b), right(r) {}
    Int32 Contains(Point2 p) const
    {
        return double(left) <= p.x && p.x <= double(right) && double(top) <= p.y && p.y <= double(bottom);
    }
};

class MouseEvent
{
public:
    enum : Int32 { BUTTON_NONE = 0, BUTTON_LEFT = 0xF000, BUTTON_RIGHT = 0xF001, BUTTON_MIDDLE = 0xF002 };

    // A host input message at the position the caller computed for it. Channels other than
    // the three buttons (moves, wheel, keys) end the held button and keep every flag.
    void process(const BaseContainer& msg, Point2 pos);
    // The release of the current button.
    void up();
    void resetKey();

    double GetX() const { return x; }
    double GetY() const { return y; }
    Int32 LeftDown() const { return leftDown && !leftIsDown; }
    Int32 RightDown() const { return rightDown && !rightIsDown; }
    Int32 MiddleDown() const { return middleDown && !middleIsDown; }
    Int32 LeftIsDown() const { return leftIsDown; }
    Int32 RightIsDown() const { return rightIsDown; }
    Int32 MiddleIsDown() const { return middleIsDown; }
    Int32 LeftUp() const { return leftUp; }
    Int32 RightUp() const { return rightUp; }
    Int32 MiddleUp() const { return middleUp; }
    Int32 LeftDClick() const { return leftDClick; }
    bool buttonDown() const { return LeftDown() || RightDown() || MiddleDown(); }
    bool buttonIsDown() const { return LeftIsDown() || RightIsDown() || MiddleIsDown(); }
    Int32 ButtonUp() const { return leftUp | middleUp | rightUp; }

    Int32 button = BUTTON_NONE;
    Int32 previousButton = BUTTON_NONE;
    // 1 left, 2 middle, 3 right.
    Int32 buttonNumber = 0;
    double x = 0.0, y = 0.0;
    Int32 leftDown = 0, leftIsDown = 0, leftUp = 0, leftDClick = 0;
    Int32 rightDown = 0, rightIsDown = 0, rightUp = 0;
    Int32 middleDown = 0, middleIsDown = 0, middleUp = 0;
};

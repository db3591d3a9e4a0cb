/*
 * Turns host input messages into press, held and release flags by comparing each message's button
 * with the one before. Left, left, up(), left gives leftDown, leftIsDown, leftUp and leftDown
 * again, because up() clears the button that process() compares with.
 */
#include "MouseEvent.h"

#include <cmath>

double Point2::len() const
{
    return std::sqrt(x * x + y * y);
}

void MouseEvent::resetKey()
{
    leftDown = leftIsDown = leftUp = leftDClick = 0;
    rightDown = rightIsDown = rightUp = 0;
    middleDown = middleIsDown = middleUp = 0;
}

void MouseEvent::process(const BaseContainer& msg, Point2 pos)
{
    const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL, 0);
    x = pos.x;
    y = pos.y;
    // Must be saved before button is overwritten, or a held button could not be told from a new
    // press.
    previousButton = button;
    button = BUTTON_NONE;
    switch (channel)
    {
    case BFM_INPUT_MOUSELEFT:
        button = BUTTON_LEFT;
        buttonNumber = 1;
        resetKey();
        leftDown = previousButton == BUTTON_NONE;
        leftIsDown = previousButton == BUTTON_LEFT;
        leftDClick = msg.GetBool(BFM_INPUT_DOUBLECLICK) ? 1 : 0;
        break;
    case BFM_INPUT_MOUSERIGHT:
        button = BUTTON_RIGHT;
        buttonNumber = 3;
        resetKey();
        rightDown = previousButton == BUTTON_NONE;
        rightIsDown = previousButton == BUTTON_RIGHT;
        break;
    case BFM_INPUT_MOUSEMIDDLE:
        button = BUTTON_MIDDLE;
        buttonNumber = 2;
        resetKey();
        middleDown = previousButton == BUTTON_NONE;
        middleIsDown = previousButton == BUTTON_MIDDLE;
        break;
    default:
        break;
    }
}

void MouseEvent::up()
{
    switch (button)
    {
    case BUTTON_LEFT:
        resetKey();
        leftUp = 1;
        break;
    case BUTTON_RIGHT:
        resetKey();
        rightUp = 1;
        break;
    case BUTTON_MIDDLE:
        resetKey();
        middleUp = 1;
        break;
    default:
        break;
    }
    // Cleared only after the switch has used it to pick the release flag; with no button held, the
    // flags stay as they were.
    button = BUTTON_NONE;
}

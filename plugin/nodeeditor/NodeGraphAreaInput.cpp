// The graph area's input events: the keys, the wheel, a button press handed to the palette or
// to the pointer's gestures, and the host's cursor and bubble-help query.
#include <cmath>

#include "NodeGraphArea.h"
#include "core/MyPrefs.h"

// Sorts the host's events and turns pointer positions into local coordinates that the other
// handlers share through mousePos. Keys and wheel steps are finished at once, while a button press
// stays inside InputEvent until the button is let go, because paletteDrag and dragButtonLoop poll
// the mouse themselves. The palette gets a press first, and the graph's gestures run only when no
// palette button takes it. Between presses, Message answers the host's cursor queries and
// remembers the hovered box in hoverBoxId.
Bool NodeGraphArea::InputEvent(const BaseContainer& msg)
{
    const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
    const Int32 device = msg.GetInt32(BFM_INPUT_DEVICE);
    const Int32 qualifier = msg.GetInt32(BFM_INPUT_QUALIFIER);
    // Stored before the device is tested, because keyInput reads these flags too. The drag loops
    // do not refresh them, so a gesture keeps the qualifiers of its press.
    ctrlDown = qualifier & QCTRL;
    altDown = qualifier & QALT;
    shiftDown = qualifier & QSHIFT;
    if (device == BFM_INPUT_KEYBOARD)
        return keyInput(channel, qualifier);
    if (device != BFM_INPUT_MOUSE)
        return false;
    Int32 x = Int32(msg.GetFloat(BFM_INPUT_X)), y = Int32(msg.GetFloat(BFM_INPUT_Y));
    Global2Local(&x, &y);
    mousePos = {double(x), double(y)};
    if (channel == BFM_INPUT_MOUSEWHEEL)
        return wheelInput(msg.GetInt32(BFM_INPUT_VALUE), x, y);
    if (channel < BFM_INPUT_MOUSELEFT || channel > BFM_INPUT_MOUSEMIDDLE)
        return false;
    NodePointer event;
    event.x = x;
    event.y = y;
    event.channel = channel;
    event.press = true;
    event.doubleClick = msg.GetBool(BFM_INPUT_DOUBLECLICK);
    // Cleared before each press, so paletteDrag can only post a command that this press picked; a
    // category toggle leaves it 0.
    pickedCommand = 0;
    if (PaletteButton* button = paletteShown ? processButtonInputs(event) : nullptr)
    {
        pressPos = mousePos;
        paletteDrag(button, event);
        return true;
    }
    // A press right of the palette hides it under auto-hide; Message brings it back when the idle
    // pointer is at x 1 to 99.
    if (nodePrefs().autoHideMenu && nodePrefs().sideMenu && paletteShown && mousePos.x > paletteWidth)
        enableButtons(0);
    dragButtonLoop(event);
    return true;
}

// "A" needs Control; "S" and "H" act only without any qualifier.
Bool NodeGraphArea::keyInput(Int32 key, Int32 qualifier)
{
    switch (key)
    {
    case 'A':
        if (!ctrlDown)
            return false;
        selectAll(shiftDown ? 0 : 1);
        break;
    case 'S':
        if (qualifier != 0)
            return false;
        frameAll(1);
        break;
    case 'H':
        if (qualifier != 0)
            return false;
        frameAll(0);
        break;
    case 'C':
        if (!ctrlDown)
            return false;
        copySelBoxes();
        break;
    case 'V':
        if (!ctrlDown)
            return false;
        pasteTempBoxes();
        break;
    case KEY_DELETE:
        deleteSelBoxes();
        break;
    default:
        return false;
    }
    // Only a key that was acted on gets here; the others return false and stay with the host.
    Redraw();
    return true;
}

// Over the palette the wheel scrolls it; elsewhere it zooms by a tenth a notch about the whole
// graph point under the pointer, and leaves the event to the host.
Bool NodeGraphArea::wheelInput(Int32 notches, Int32 x, Int32 y)
{
    const GraphPoint anchor {std::trunc((mousePos.x - pan.x) / zoom), std::trunc((mousePos.y - pan.y) / zoom)};
    zoomAnchor = anchor;
    if (paletteShown && findButtonUnderMouse(x, y) != nullptr)
    {
        // Scrolling up stops once the first entry reaches paletteTop, scrolling down once the last
        // one ends inside the view. A value of 120 moves the list by 18 pixels.
        const double d = 0.15 * notches;
        if ((notches > 0 && paletteScroll < paletteTop) || (notches < 0 && paletteBottom > viewSize.y))
        {
            paletteScroll += d;
            updateButtons();
            Redraw();
        }
        return true;
    }
    // The limit is tested before the step, so a zoom of 1.95 still goes to 2.05.
    if (notches > 0 && zoom < 2)
        zoom += 0.1;
    else if (notches < 0 && zoom > 0.2)
        zoom -= 0.1;
    // Solves mousePos = pan + anchor * zoom for pan. With the pointer at 205, pan 0 and zoom going
    // from 1 to 1.1, pan becomes 205 - 225.5 = -20.5.
    pan = mousePos - zoomAnchor * zoom;
    for (cFuncBox* b : boxes)
        b->pinDuzenle(0);
    Redraw();
    return false;
}

Int32 NodeGraphArea::Message(const BaseContainer& msg, BaseContainer& result)
{
    if (msg.GetId() == HostFourCC("cinf"))
    {
        Int32 x = msg.GetInt32(3), y = msg.GetInt32(4);
        Screen2Local(&x, &y);
        mousePos = {double(x), double(y)};
        if (nodePrefs().autoHideMenu && nodePrefs().sideMenu && x > 0 && x < 100 && mouseMode == MouseMode::Idle)
            enableButtons(1);
        if (mouseMode == MouseMode::Idle)
        {
            const GraphPoint g = s2p(mousePos);
            cFuncBox* box = getNodeUnderMouse(g.x, g.y, 4);
            if (box != nullptr)
            {
                String text;
                // The two corner symbols are tested before the pins, so they win where a pin lies
                // within reach of the same point.
                if (box->isOverScalingBmp(g.x, g.y))
                    result.SetInt32(1, 18), text = String("Change Size");
                else if (box->isOverStateBmp(g.x, g.y))
                    result.SetInt32(1, 21), text = String("Change State");
                else if (cPin* pin = box->findPinUnderMouse(g, 1.2))
                {
                    result.SetInt32(1, 19);
                    text = pin->kind == PIN_OUTPUT ? pin->name : String("Input:") + pin->name;
                }
                result.SetId(2);
                result.SetBool(3, false);
                result.SetString(20, box->name);
                result.SetString(2, text);
                result.SetString(10, String("RESULT_HELP1"));
                if (box->needsRedraw)
                    Redraw();
                hoverBoxId = box->id;
            }
            else
            {
                result.SetInt32(1, 2);
                // The box is looked up by id, so one removed since the last query gives null
                // instead of a stale pointer.
                if (cFuncBox* left = findBoxByID(hoverBoxId))
                {
                    left->highlightPin(nullptr);
                    Redraw();
                }
                hoverBoxId = -1;
            }
        }
    }
    return GeUserArea::Message(msg, result);
}

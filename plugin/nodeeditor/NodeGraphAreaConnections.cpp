// Connecting from the pointer: the line under a point, connections made by a drop on a pin,
// and a box dropped from the palette connected to the pin or spliced into the line under it.
#include "NodeGraphArea.h"
#include "core/ChangeFlush.h"
#include "core/LiveState.h"

// Turns pointer positions into connections, trying the pins of a box first and the lines second.
// Both ways end in makeConnection with a pin index, which checks the categories and has
// connectBoxes write the result to the host. Picking a line needs current line ends, so
// lineUnderPixel recalculates them before checkLinesUnderMouse chooses the nearest. An input pin
// is identified by box id and pin index, and the lookup by that pair sets its from argument only
// when it finds a line.
Int32 NodeGraphArea::isBoxesConnected(Int32& from, Int32 to, Int32 pin) const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].to == to && lines[i].pin == pin)
        {
            from = lines[i].from;
            return Int32(i);
        }
    return -1;
}

Int32 NodeGraphArea::checkLinesUnderMouse(const GraphPoint& p)
{
    // Only distances below 10 count, and a tie keeps the earlier line: 12, 4, 4 gives index 1.
    Int32 best = 10, result = -1;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const Int32 d = lines[i].isOverLine(p);
        if (d != -1 && d < best)
        {
            best = d;
            result = Int32(i);
        }
    }
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].hovered = Int32(i) == result ? 1 : 0;
    return result;
}

Int32 NodeGraphArea::lineUnderPixel(const GraphPoint& p)
{
    calculate();
    for (cConnectLine& l : lines)
        l.calcDivisionPoints(zoom);
    return checkLinesUnderMouse(p);
}

Int32 NodeGraphArea::makeConnection(cFuncBox* box, Int32 index, Int32 fromId)
{
    cPin* pin = box != nullptr ? box->getPin(index) : nullptr;
    dragSourceBox = findBoxByID(fromId);
    if (pin == nullptr || dragSourceBox == nullptr)
        return 0;
    // The categories are bits: a mask of 6 accepts categories 2 and 4 but not 8.
    if ((pin->categoryMask & dragSourceBox->category) == 0)
        return 0;
    const Int32 made = connectBoxes(fromId, box->id, index, 1);
    if (made && liveState() != nullptr && liveState()->engineStarted)
        ApiUpdate(true, String("nodegraph3"));
    mouseMode = MouseMode::Idle;
    return made;
}

Int32 NodeGraphArea::makeConnection(cFuncBox* box, const GraphPoint& g, Int32 fromId)
{
    if (box == nullptr)
        return 0;
    const Int32 index = box->getPinIdx(box->findPinUnderMouse(g, 1.5));
    return index == -1 ? 0 : makeConnection(box, index, fromId);
}

Int32 NodeGraphArea::makeAutoConnect(cFuncBox* box, const GraphPoint& p)
{
    if (box == nullptr)
        return 1;
    cFuncBox* target = nullptr;
    for (cFuncBox* b : boxes)
        if (b != box && b->shown && b->mouseOverFuncBox(p.x, p.y, 1.5))
        {
            target = b;
            break;
        }
    if (target != nullptr)
    {
        // Places the box 10 units left of its target: with the target at x 300 and a width of 80
        // it goes to 210.
        if (makeConnection(target, p, box->id))
            box->pos.x = target->pos.x - box->size.x - 10;
        return 1;
    }
    const Int32 index = lineUnderPixel(p2s(p));
    if (index == -1)
        return 1;
    // Copied, because the connections made below change the list of lines.
    const cConnectLine line = lines[size_t(index)];
    cFuncBox* from = findBoxByID(line.from);
    cFuncBox* to = findBoxByID(line.to);
    if (from == nullptr || to == nullptr)
        return 1;
    // Line ends are in pixels and box positions in graph units, hence the conversion.
    const GraphPoint mid = (s2p(line.start) + s2p(line.end)) * 0.5;
    box->pos = {mid.x - 0.5 * box->size.x, mid.y};
    // Splices the box in: A to B becomes A to box, through its pin 0, and box to B.
    makeConnection(to, line.pin, box->id);
    makeConnection(box, 0, from->id);
    return 1;
}

// The graph area's pointer gestures: the loop that follows a held button, the palette drag, and
// the gesture state machine that processMouseInputs runs over each press, held position and
// release (pan, zoom, lasso, connecting, moving and removing connections, copy-drag, material
// drag, and the boxes' own moving and resizing).
#include <algorithm>
#include <cmath>

#include "NodeGraphArea.h"
#include "core/LiveState.h"

namespace {

constexpr Int32 kDragPauseMs = 10;
constexpr double kDragThreshold = 10;
constexpr double kPickUpThreshold = 11;
constexpr Int32 kPanHotkey = 13563, kZoomHotkey = 13564;
constexpr Int32 kArrowCursor = 2, kDragCursor = 10, kCopyCursor = 11;

NodePointer heldFrom(const NodePointer& press)
{
    NodePointer held = press;
    held.press = false;
    held.doubleClick = false;
    held.held = true;
    return held;
}

} // namespace

bool NodeGraphArea::readPointer(Int32 channel, NodePointer& event)
{
    BaseContainer state;
    if (!GetInputState(BFM_INPUT_MOUSE, channel, state) || state.GetInt32(BFM_INPUT_VALUE) == 0)
        return false;
    Int32 x = Int32(state.GetFloat(BFM_INPUT_X)), y = Int32(state.GetFloat(BFM_INPUT_Y));
    Global2Local(&x, &y);
    event.x = x;
    event.y = y;
    return true;
}

void NodeGraphArea::dragButtonLoop(const NodePointer& press)
{
    pressPos = mousePos;
    panAtPress = pan;
    startZoom = zoom;
    processMouseInputs(press);
    NodePointer held = heldFrom(press);
    while (readPointer(press.channel, held))
    {
        mousePos = {double(held.x), double(held.y)};
        processMouseInputs(held);
        Redraw();
        GeSleep(kDragPauseMs);
    }
    NodePointer release = held;
    release.held = false;
    release.release = true;
    processMouseInputs(release);
    GeShowMouse(kArrowCursor);
    Redraw();
}

// A category toggle carries its value to every other toggle the pointer crosses.
void NodeGraphArea::dragPaletteCategory(PaletteButton* button, NodePointer held)
{
    const Int32 value = button->active;
    while (readPointer(held.channel, held))
    {
        mousePos = {double(held.x), double(held.y)};
        PaletteButton* over = findButtonUnderMouse(held.x, held.y);
        if (over != nullptr && over != button && over->isCategoryToggle())
            over->active = value;
        updateButtons();
        Redraw();
        GeSleep(kDragPauseMs);
    }
    Redraw();
}

void NodeGraphArea::paletteDrag(PaletteButton* button, const NodePointer& press)
{
    NodePointer held = press;
    held.press = false;
    held.held = true;
    if (button->isCategoryToggle())
    {
        dragPaletteCategory(button, held);
        return;
    }
    while (readPointer(press.channel, held))
    {
        mousePos = {double(held.x), double(held.y)};
        if (mousePos.distance(pressPos) > kDragThreshold)
        {
            GeShowMouse(kDragCursor);
            mouseMode = MouseMode::PaletteDrag;
        }
        if (mouseMode == MouseMode::PaletteDrag)
        {
            lineUnderPixel(mousePos);
            const GraphPoint g = s2p(mousePos);
            getNodeUnderMouse(g.x, g.y, 1);
        }
        Redraw();
        GeSleep(kDragPauseMs);
    }
    GeShowMouse(kArrowCursor);
    if (findButtonUnderMouse(Int32(mousePos.x), Int32(mousePos.y)) == nullptr && mouseMode == MouseMode::PaletteDrag && pickedCommand != 0)
        SpecialEventAdd(MSG_NODE_CREATE_AT_POINTER, UInt(pickedCommand), 0);
    mouseMode = MouseMode::Idle;
    Redraw();
}

// Each gesture below sees the event in turn until one ends it; the order decides which wins
// when several could take the same event (a pan over a box moves the view, not the box).
Int32 NodeGraphArea::processMouseInputs(const NodePointer& event)
{
    const GraphPoint g = s2p({double(event.x), double(event.y)});
    dragLineEnd = mousePos;
    cFuncBox* box = mouseMode != MouseMode::Lasso ? getNodeUnderMouse(g.x, g.y, 4) : nullptr;
    enterNavigation(event, g);
    if (mouseMode == MouseMode::Pan || mouseMode == MouseMode::Zoom)
    {
        followNavigation(event);
        return 1;
    }
    if (startMaterialDrag(event, box) || startCopyDrag(event))
        return 1;
    if (mouseMode == MouseMode::Lasso && followLasso(event))
        return 1;
    const bool leftPress = event.left(&NodePointer::press), rightPress = event.right(&NodePointer::press);
    if ((leftPress || rightPress) && (box == nullptr || !box->selected))
        selectAll(0);
    if (rightPress)
        SpecialEventAdd(MSG_NODE_POPUP, UInt(box != nullptr ? box->id : 0), 0);
    if (leftPress && event.doubleClick && removeLineUnderPointer())
        return 1;
    if (mouseMode == MouseMode::MovingConnection && event.left(&NodePointer::release))
        return dropMovedConnection(box, g);
    Int32 handled = 0;
    if (box != nullptr)
    {
        const BoxOutcome outcome = pointerOnBox(event, box, g);
        if (outcome == BoxOutcome::Ended)
            return 1;
        handled = outcome == BoxOutcome::Handled ? 1 : 0;
    }
    followExpandedBox(event, box);
    if (leftPress && box == nullptr)
    {
        selectAll(0);
        mouseMode = MouseMode::Lasso;
    }
    if (mouseMode != MouseMode::CopyDrag && mouseMode != MouseMode::MaterialDrag)
        passToSelectedBoxes(event);
    if (event.release)
        endGesture();
    return box != nullptr ? handled : 0;
}

void NodeGraphArea::enterNavigation(const NodePointer& event, const GraphPoint& g)
{
    const bool leftPress = event.left(&NodePointer::press);
    if (event.middle(&NodePointer::press) || (leftPress && IsHotkeyDown(kPanHotkey)))
        mouseMode = MouseMode::Pan;
    else if ((event.right(&NodePointer::press) && altDown) || (leftPress && IsHotkeyDown(kZoomHotkey)))
    {
        mouseMode = MouseMode::Zoom;
        zoomAnchor = g;
    }
}

// The zoom keeps the graph point under the press where it was.
void NodeGraphArea::followNavigation(const NodePointer& event)
{
    if (event.release)
        mouseMode = MouseMode::Idle;
    else if (mouseMode == MouseMode::Pan && event.held)
        pan = panAtPress + mousePos - pressPos;
    else if (mouseMode == MouseMode::Zoom)
    {
        zoom = std::clamp(startZoom + 0.005 * ((mousePos.x - pressPos.x) - (mousePos.y - pressPos.y)), 0.1, 5.0);
        pan = pressPos - zoomAnchor * zoom;
    }
}

// The Live Viewer drops the material where the pointer enters it.
bool NodeGraphArea::startMaterialDrag(const NodePointer& event, cFuncBox* box)
{
    if (!ctrlDown || !altDown || mouseMode == MouseMode::MaterialDrag || !event.left(&NodePointer::held) || box == nullptr || !box->isMaterial)
        return false;
    if (box->getC4Dnode() == nullptr)
        return true;
    GeShowMouse(kDragCursor);
    mouseMode = MouseMode::MaterialDrag;
    if (liveState() != nullptr)
        liveState()->draggedMaterial = box->getC4DMaterial();
    return false;
}

// A Control-drag shorter than the threshold neither copies nor moves anything.
bool NodeGraphArea::startCopyDrag(const NodePointer& event)
{
    if (!ctrlDown || altDown || mouseMode == MouseMode::CopyDrag || !event.left(&NodePointer::held))
        return false;
    if (mousePos.distance(pressPos) <= kDragThreshold)
        return true;
    mouseMode = MouseMode::CopyDrag;
    GeShowMouse(kCopyCursor);
    copySelBoxes();
    return false;
}

// While held, the lasso selects exactly the shown boxes it meets; the release reports the
// selection when it is one box or none.
bool NodeGraphArea::followLasso(const NodePointer& event)
{
    if (event.left(&NodePointer::held))
    {
        const GraphPoint a = s2p(pressPos), b = s2p(mousePos);
        cFuncBox lasso;
        lasso.pos = {std::min(a.x, b.x), std::min(a.y, b.y)};
        lasso.size = {std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
        selectedBoxes.clear();
        for (cFuncBox* box : boxes)
        {
            const bool in = box->shown && intersect(lasso, *box);
            box->selectBox(in ? 1 : 0);
            if (in)
                selectedBoxes.push_back(box);
        }
        return true;
    }
    if (!event.left(&NodePointer::release))
        return false;
    mouseMode = MouseMode::Idle;
    Int32 count = 0;
    cFuncBox* only = nullptr;
    for (cFuncBox* box : boxes)
        if (box->selected)
            ++count, only = box;
    if (count == 1)
        boxSelected(only);
    else if (count == 0)
    {
        boxSelected(nullptr);
        SpecialEventAdd(MSG_NODE_SELECTION_CHANGED, 0, 0);
    }
    return true;
}

// A double click on a line removes its connection from the host and the graph.
bool NodeGraphArea::removeLineUnderPointer()
{
    const Int32 index = lineUnderPixel(mousePos);
    if (index == -1)
        return false;
    const cConnectLine l = lines[size_t(index)];
    disconnectBoxes(l.from, l.to, l.pin, 1);
    removeConnection(index);
    Redraw();
    return true;
}

// Let go within the threshold the picked-up connection stays; farther away it is removed, and a
// release on a fitting input connects the source there instead.
Int32 NodeGraphArea::dropMovedConnection(cFuncBox* box, const GraphPoint& g)
{
    mouseMode = MouseMode::Idle;
    Int32 result = 0;
    if (mousePos.distance(pressPos) > kPickUpThreshold)
    {
        Int32 from = -1;
        const Int32 index = isBoxesConnected(from, dragToId, dragToPin);
        if (index != -1)
            removeConnection(index);
        disconnectBoxes(dragFromId, dragToId, dragToPin, 1);
        result = 1;
    }
    else if (remLineNo >= 0 && remLineNo < Int32(lines.size()))
        lines[size_t(remLineNo)].visible = 1;
    if (box != nullptr && makeConnection(box, g, dragFromId))
        result = 1;
    return result;
}

NodeGraphArea::BoxOutcome NodeGraphArea::pointerOnBox(const NodePointer& event, cFuncBox* box, const GraphPoint& g)
{
    cFuncBox* exact = getNodeUnderMouse(g.x, g.y, 0);
    const bool pressed = event.press && (event.channel == 1 || event.channel == 2);
    if (pressed && pressOnBox(event, box, exact, g))
        return BoxOutcome::Ended;
    if (mouseMode == MouseMode::NewConnection && event.left(&NodePointer::held))
        followNewConnection(box, g);
    if (mouseMode == MouseMode::NewConnection && event.left(&NodePointer::release))
    {
        mouseMode = MouseMode::Idle;
        if (makeConnection(box, g, dragFromId))
            return BoxOutcome::Ended;
    }
    if (event.release)
        writeBoxValuesToC4D();
    return pressed ? BoxOutcome::Handled : BoxOutcome::Unhandled;
}

// A press on a pin starts a connection from an output or picks up the one ending at an input;
// a press elsewhere on the box selects it.
bool NodeGraphArea::pressOnBox(const NodePointer& event, cFuncBox* box, cFuncBox* exact, const GraphPoint& g)
{
    cPin* pin = box->findPinUnderMouse(g, 1.2);
    if (pin == nullptr)
    {
        selectPressedBox(event, exact);
        return false;
    }
    pin->active = 1;
    pinIndex = box->getPinIdx(pin);
    if (event.channel != 1)
        return false;
    if (pin->kind == PIN_INPUT)
        return pickUpConnection(box);
    if (pin == &box->outPin)
    {
        startNewConnection(box);
        return true;
    }
    return event.doubleClick && pin->kind == PIN_VALUE;
}

void NodeGraphArea::selectPressedBox(const NodePointer& event, cFuncBox* exact)
{
    if (exact == nullptr)
    {
        selectAll(0);
        return;
    }
    exact->selectBox(1);
    if (event.channel == 1 && selectChildren)
        selectChildBoxes(exact, 1);
    if (std::find(selectedBoxes.begin(), selectedBoxes.end(), exact) == selectedBoxes.end())
        selectedBoxes.push_back(exact);
    boxSelected(exact);
}

// The line ending at the pressed input is hidden while its end follows the pointer.
bool NodeGraphArea::pickUpConnection(cFuncBox* box)
{
    Int32 from = -1;
    const Int32 index = isBoxesConnected(from, box->id, pinIndex);
    if (index == -1)
        return false;
    remLineNo = index;
    mouseMode = MouseMode::MovingConnection;
    dragFromId = from;
    dragToId = box->id;
    dragToPin = pinIndex;
    if (cFuncBox* source = findBoxByID(from))
        dragLineStart = p2s(source->getPinAbsPos(-1));
    lines[size_t(index)].visible = 0;
    return true;
}

void NodeGraphArea::startNewConnection(cFuncBox* box)
{
    mouseMode = MouseMode::NewConnection;
    dragSourceBox = box;
    dragFromId = box->id;
    dragFromPin = -1;
    dragLineStart = p2s(box->getPinAbsPos(-1));
}

// Over a pin the dragged line snaps to it, blue when the pin takes the source, yellow when not.
void NodeGraphArea::followNewConnection(cFuncBox* box, const GraphPoint& g)
{
    dragLineEnd = mousePos;
    dragLineColor = Vector64(255, 255, 255);
    if (cPin* over = box->findPinUnderMouse(g, 1.5))
    {
        dragLineEnd = over->screenPos;
        const bool fits = dragSourceBox != nullptr && (over->categoryMask & dragSourceBox->category) != 0;
        dragLineColor = fits ? Vector64(0, 0, 255) : Vector64(255, 255, 0);
    }
}

// A box a new connection is dragged over opens, and goes back to its state when the pointer
// leaves it for empty space; the box of a successful release stays open.
void NodeGraphArea::followExpandedBox(const NodePointer& event, cFuncBox* box)
{
    if (mouseMode != MouseMode::NewConnection)
    {
        expandedBox = nullptr;
        return;
    }
    if (!event.left(&NodePointer::held))
        return;
    if (box != nullptr && box != dragSourceBox && box != expandedBox)
    {
        expandedBox = box;
        box->setSate(BOX_OPEN);
    }
    else if (box == nullptr && expandedBox != nullptr)
    {
        expandedBox->restoreSate();
        expandedBox = nullptr;
    }
}

// The selected boxes move and resize themselves; resizing only while one box is selected.
void NodeGraphArea::passToSelectedBoxes(const NodePointer& event)
{
    Int32 count = 0;
    for (cFuncBox* b : boxes)
        count += b->selected;
    for (cFuncBox* b : boxes)
        if (b->selected)
            b->ProcessMouseOnBox(event.forBox(), zoom, pan, count <= 1 ? 1 : 0);
}

// A lasso left by another button's release stays until its own.
void NodeGraphArea::endGesture()
{
    if (mouseMode == MouseMode::CopyDrag)
    {
        pasteTempBoxes();
        resetTempBoxes();
    }
    if (mouseMode != MouseMode::Lasso)
        mouseMode = MouseMode::Idle;
    for (cFuncBox* b : boxes)
        if (b->selected && b->previewDirty.load())
            assignToPreview(b);
    freeRetiredBoxes();
}

// The mouse gestures of the graph editor panel: a press chooses the state, drags and the release
// act by it. Ctrl is the command key here: Ctrl+left on empty canvas cuts, Ctrl+click toggles an
// item, Ctrl during a wire drag offers multi-connect; menus open on the right button.

#include "ui/grapheditor/NodeGraphEditorPanel.h"

#include <algorithm>
#include <cmath>

#include "base/ResourceData.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/UndoManager.h"
#include "ui/grapheditor/ConnectionCutter.h"
#include "ui/grapheditor/ConnectorComponent.h"
#include "ui/grapheditor/NodeGraphEditor.h"
#include "ui/grapheditor/NodeItemComponent.h"
#include "ui/grapheditor/NodeLasso.h"
#include "ui/grapheditor/OurToolTipWindow.h"
#include "ui/grapheditor/PinComponent.h"
#include "ui/inspector/MultiConnectPopupMenu.h"

namespace nodeGraphEditorGesturesDetail
{
// Below this zoom pressOnConnector refuses wires and pressOnCanvas starts no cut, so Ctrl+left on
// empty canvas falls through to the lasso.
constexpr float pinThresholdZoom = 0.35f;
// In graph units, measured along x alone, and exclusive: an input 150 units aside snaps, one
// exactly 200 aside does not.
constexpr float snapDistance = 200.0f;
constexpr int cutterCursorSlot = 50;
// In pixels, inclusive: a right press that moved 3 pixels still opens a menu on release, one that
// moved 4 pans.
constexpr int popupDragSlack = 3;
constexpr int autoRepeatMilliseconds = 100;

bool isPopupPress(const juce::MouseEvent& event)
{
    return event.mods.isRightButtonDown();
}

// Null when the pin belongs to no item or to an item that is not a node; the kind is checked
// before the static cast.
Node* outputNode(const PinComponent& output)
{
    NodeItem* item = output.getOutputItem();
    return item != nullptr && item->isNode() ? static_cast<Node*>(item) : nullptr;
}

// Ends the panel's hold of the change manager's lock for a modal loop, and takes it again.
class LockReleased
{
public:
    // Accepts null and a hold that is not locked at the moment. Both are stored as null, so the
    // destructor takes back only a lock that this object gave up.
    explicit LockReleased(ChangeManager::LockHold* held) : lock(held != nullptr && held->owns_lock() ? held : nullptr)
    {
        if (lock != nullptr)
            lock->unlock();
    }
    // Runs on every way out of the scope, an exception included, so the caller gets its hold back
    // in the state it had.
    ~LockReleased()
    {
        if (lock != nullptr)
            lock->lock();
    }
    LockReleased(const LockReleased&) = delete;
    LockReleased& operator=(const LockReleased&) = delete;

private:
    ChangeManager::LockHold* lock;
};
} // namespace nodeGraphEditorGesturesDetail

using namespace nodeGraphEditorGesturesDetail;

bool NodeGraphEditorPanel::pinsTakePresses() const
{
    return zoom >= pinThresholdZoom;
}

// Runs the press handlers in order until one takes the press; each sets the state that mouseDrag
// and mouseUp go by. Handlers work on the point in graph coordinates, except the overview, which
// is laid out in view pixels.
void NodeGraphEditorPanel::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    auto lock = ChangeManager::holdLock();
    const juce::Point<float> at = viewToGraph(event.position);
    // Boxes and pins before wires: a wire drawn across a box (a box below the node it feeds has
    // its own output wire climb back through its label) would otherwise take the press meant
    // for the box, and the drag would pull the connection off its pin where the user wanted the
    // box moved. Wires keep every press outside boxes and pins.
    if (pressOnOverview(event) || pressOnItemOrPin(event, at) || pressOnConnector(event, at))
        return;
    if (isPopupPress(event))
        popupPress(event, at);
    else
        pressOnCanvas(event, at);
}

// Turns the overview point back into a graph point, then solves view = graph * zoom + viewOffset
// for the offset that puts it in the middle. In a panel 900 wide at zoom 1, graph x 100 gives 450
// - 100 = 350.
void NodeGraphEditorPanel::centreOnOverviewPoint(juce::Point<float> at)
{
    viewOffset = {float(getWidth()) / 2 - (at.x - overviewOffset.x) / overviewScale * zoom,
                  float(getHeight()) / 2 - (at.y - overviewOffset.y) / overviewScale * zoom};
    repaint();
}

// The overview is a square in the panel's top left corner. It is asked first, so a left press
// there never reaches a box or wire drawn under it.
bool NodeGraphEditorPanel::pressOnOverview(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown() || event.position.x > overviewSize || event.position.y > overviewSize)
        return false;
    centreOnOverviewPoint(event.position);
    state = MAP_STATE;
    return true;
}

// Takes hold of an existing wire without changing it yet: the connection comes off at the first
// drag step, so a press alone leaves it in place.
bool NodeGraphEditorPanel::pressOnConnector(const juce::MouseEvent& event, juce::Point<float> at)
{
    if (!event.mods.isLeftButtonDown() || !pinsTakePresses())
        return false;
    // Backwards, so that of two overlapping wires the later entry wins; boxes are searched the
    // same way.
    for (auto entry = connectorEntries.rbegin(); entry != connectorEntries.rend(); ++entry)
        if (entry->connector->hitTest(at.x, at.y))
        {
            // The wire belongs to its entry and is only borrowed here. Both pins set with no owned
            // connector is how wireStep recognises an existing wire that still has to come off.
            ownedPendingConnector.reset();
            pendingConnector = entry->connector.get();
            pendingInputPin = entry->input;
            pendingOutputPin = entry->output;
            state = CONNECTOR_STATE;
            return true;
        }
    return false;
}

bool NodeGraphEditorPanel::pressOnItemOrPin(const juce::MouseEvent& event, juce::Point<float> at)
{
    for (auto entry = itemEntries.rbegin(); entry != itemEntries.rend(); ++entry)
    {
        NodeItemComponent& component = *entry->second;
        // The pin is asked before the box's own hit test, so a pin starts a wire even where the
        // box would also accept the press.
        if (PinComponent* pin = component.findPinAt(at))
        {
            startWireDrag(*pin);
            state = CONNECTOR_STATE;
            return true;
        }
        if (!component.hitTest(at.x, at.y) || !NodeItemComponent::acceptsMouseDown(event))
            continue;
        pressedItem = &component;
        ChangeManager* changes = ChangeManager::instance();
        // A press on a selected item leaves the selection alone, since it may begin a drag of the
        // whole selection. The flag makes itemDragEnd apply the click at the release if no drag
        // followed.
        if (changes != nullptr && changes->isSelected(component.getItem()))
            pressedItemWasSelected = true;
        else
            selectByClick(component.getItem(), event);
        dragStart = at;
        // Comes after the selection change, so a box selected by this very press is marked too.
        // moveSelectedItems adds the whole drag distance to these marks.
        for (const auto& selected : itemEntries)
            if (changes != nullptr && changes->isSelected(selected.first))
                selected.second->markDragStart();
        state = ITEM_STATE;
        return true;
    }
    return false;
}

void NodeGraphEditorPanel::pressOnCanvas(const juce::MouseEvent& event, juce::Point<float> at)
{
    // Tested before the plain left press, which would otherwise take Ctrl+left for a lasso.
    if (pinsTakePresses() && event.mods.isLeftButtonDown() && event.mods.isCommandDown())
    {
        const juce::Image cursor = resourceImage(cutterCursorSlot);
        if (cursor.isValid())
            setMouseCursor(juce::MouseCursor(cursor, 1, 15));
        cutter->begin(at);
        state = CUTTER_STATE;
    }
    else if (event.mods.isLeftButtonDown())
    {
        // With Shift, the items selected now are remembered and lassoStep leaves them alone;
        // without it the set stays empty and the selection is cleared, so the lasso decides about
        // every box.
        lassoKeptItems.clear();
        ChangeManager* changes = ChangeManager::instance();
        if (event.mods.isShiftDown())
        {
            for (const auto& entry : itemEntries)
                if (entry.second->isSelected())
                    lassoKeptItems.insert(entry.first);
        }
        else if (changes != nullptr)
            changes->clearSelection();
        lasso->begin(at);
        dragStart = at;
        state = LASSO_STATE;
    }
    else if (event.mods.isMiddleButtonDown())
    {
        // panStep moves the view by the difference from this point, so it has to be set before the
        // first drag.
        lastMousePosition = event.getPosition();
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        state = PAN_STATE;
    }
}

// Only prepares the right button's gesture: the release opens a menu, unless panStep has turned
// the gesture into a pan. An unselected box is selected first, while a box already in the
// selection keeps the others selected with it.
void NodeGraphEditorPanel::popupPress(const juce::MouseEvent& event, juce::Point<float> at)
{
    lastMousePosition = event.getPosition();
    pressedItem = nullptr;
    for (auto entry = itemEntries.rbegin(); entry != itemEntries.rend(); ++entry)
        if (entry->second->hitTest(at.x, at.y))
        {
            pressedItem = entry->second.get();
            ChangeManager* changes = ChangeManager::instance();
            if (changes != nullptr && !changes->isSelected(pressedItem->getItem()))
                selectByClick(pressedItem->getItem(), event);
            break;
        }
    state = RMB_STATE;
}

// Shift is tested first, so Shift+Ctrl adds and never toggles. With c selected, Shift on a gives
// {a, c}; Ctrl on a then gives {c}; a plain click on b gives {b}.
void NodeGraphEditorPanel::selectByClick(NodeItem* item, const juce::MouseEvent& event)
{
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr || item == nullptr)
        return;
    if (event.mods.isShiftDown())
        changes->select(item, true, true);
    else if (event.mods.isCtrlDown())
    {
        if (changes->isSelected(item))
            changes->deselect(item);
        else
            changes->select(item, true, true);
    }
    else
        changes->setSelection({item}, {}, true, true);
}

// pendingConnector is a plain pointer to the connector being dragged. Here it points to one the
// panel owns; after pressOnConnector it points to one owned by a connector entry. Replacing the
// owned connector destroys the previous one.
void NodeGraphEditorPanel::setPendingConnector(std::unique_ptr<ConnectorComponent> connector)
{
    ownedPendingConnector = std::move(connector);
    pendingConnector = ownedPendingConnector.get();
}

// Sets exactly one of the two pending pins. The empty one tells updateWireDrag and finishWireDrag
// which kind of pin to look for.
void NodeGraphEditorPanel::startWireDrag(PinComponent& pin)
{
    pendingInputPin = pin.isInput() ? &pin : nullptr;
    pendingOutputPin = pin.isInput() ? nullptr : &pin;
    setPendingConnector(std::make_unique<ConnectorComponent>(*this, pin.getColour()));
    pendingConnector->setBothEnds(pin.getPosition());
}

void NodeGraphEditorPanel::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    auto lock = ChangeManager::holdLock();
    // Lends the lock to runMultiConnect, which gives it up while its menu runs. The pointer refers
    // to a local variable, so it is cleared before this method returns.
    gestureLock = &lock;
    const juce::Point<float> at = viewToGraph(event.position);
    switch (state)
    {
    case MAP_STATE:
        centreOnOverviewPoint(event.position);
        break;
    case CONNECTOR_STATE:
        autoScroll(event);
        wireStep(event);
        break;
    case ITEM_STATE:
        autoScroll(event);
        // Converted again instead of using the point from above, because autoScroll may just have
        // changed viewOffset; the old point would leave the boxes behind the pointer by that step.
        // The lasso does the same.
        if (pressedItem != nullptr && NodeItemComponent::acceptsMouseDrag(event))
            moveSelectedItems(viewToGraph(event.position));
        break;
    case CUTTER_STATE:
        cutterStep(at);
        break;
    case LASSO_STATE:
        autoScroll(event);
        lassoStep(viewToGraph(event.position));
        break;
    case PAN_STATE:
    case RMB_STATE:
        panStep(event);
        break;
    default:
        break;
    }
    gestureLock = nullptr;
}

// Moves the canvas while the pointer is in the margin or outside the panel, by a quarter of the
// depth at each step. With a width of 900 the margin is 15: x = 5 gives dx = -10 and the offset
// grows by 2.5, x = 895 gives dx = 10 and it shrinks by 2.5.
void NodeGraphEditorPanel::autoScroll(const juce::MouseEvent& event)
{
    const int width = getWidth();
    const int height = getHeight();
    // A quarter of the size caps the margin, so a panel 40 wide has margins of 10 and still a
    // quiet middle of 20.
    const int mx = std::min(width / 4, 15);
    const int my = std::min(height / 4, 15);
    const float x = event.position.x;
    const float y = event.position.y;
    const float dx = std::min(x - float(mx), 0.0f) + std::max(x - float(mx) - float(std::max(width - 2 * mx, 0)), 0.0f);
    const float dy = std::min(y - float(my), 0.0f) + std::max(y - float(my) - float(std::max(height - 2 * my, 0)), 0.0f);
    if (dx == 0.0f && dy == 0.0f)
    {
        // Back in the quiet middle, the repeated drag events must stop as well.
        juce::Desktop::getInstance().beginDragAutoRepeat(0);
        return;
    }
    viewOffset -= juce::Point<float>(dx, dy) * 0.25f;
    // A pointer held still sends no drag events of its own; the repeats keep the canvas moving.
    juce::Desktop::getInstance().beginDragAutoRepeat(autoRepeatMilliseconds);
    repaint();
}

// Disconnects the wire and carries on with a new, owned one held by the pin farther from the grab
// point. Distances and colour are read first, as the old component does not outlive the
// disconnection.
void NodeGraphEditorPanel::takeConnectionOff(juce::Point<float> at)
{
    const auto [toStart, toEnd] = pendingConnector->getDistancesToEnds(at.x, at.y);
    const juce::Colour colour = pendingConnector->getColour();
    // The change events delete the wire's own component.
    pendingConnector = nullptr;
    pendingInputPin->getPin()->connectTo(nullptr, 4);
    setPendingConnector(std::make_unique<ConnectorComponent>(*this, colour));
    // The wire starts at its output. Grabbed three quarters along, it is nearer the input, so the
    // input end comes loose; at equal distances the output end does.
    if (toStart > toEnd)
    {
        pendingInputPin = nullptr;
        pendingConnector->setStartPoint(pendingOutputPin->getPosition());
    }
    else
    {
        pendingOutputPin = nullptr;
        pendingConnector->setStartPoint(pendingInputPin->getPosition());
    }
}

void NodeGraphEditorPanel::wireStep(const juce::MouseEvent& event)
{
    // True only at the first drag step of an existing wire. Afterwards one pin is null and the
    // connector is owned, so the connection is not taken off twice.
    if (pendingInputPin != nullptr && pendingOutputPin != nullptr && pendingConnector != nullptr &&
        ownedPendingConnector == nullptr)
        takeConnectionOff(viewToGraph(event.position));
    if (pendingConnector == nullptr && pendingInputPin == nullptr && pendingOutputPin == nullptr)
        return;
    updateWireDrag(event);
}

void NodeGraphEditorPanel::updateWireDrag(const juce::MouseEvent& event)
{
    if (pendingConnector == nullptr)
        return;
    const juce::Point<float> at = viewToGraph(event.position);
    // The loose end follows the pointer first; the snap at the end of this method overrides it if
    // a pin is found.
    pendingConnector->setEndPoint(at);
    NodeItemComponent* target = nullptr;
    for (auto entry = itemEntries.rbegin(); entry != itemEntries.rend() && target == nullptr; ++entry)
        if (entry->second->hitTest(at.x, at.y) || entry->second->findPinAt(at) != nullptr)
            target = entry->second.get();
    if (target == nullptr)
    {
        dragTooltip->hideTip();
        return;
    }
    // Multi-connect starts from an output only. If the box under the pointer does not allow it,
    // the flag is false and the drag goes on to ordinary snapping.
    if (pendingOutputPin != nullptr && event.mods.isCommandDown())
    {
        multiConnectUsed = canMultiConnect(*pendingOutputPin, *target);
        if (multiConnectUsed)
        {
            runMultiConnect(*target);
            return;
        }
    }
    else
        multiConnectUsed = false;

    PinComponent* candidate = nullptr;
    float best = snapDistance;
    if (pendingOutputPin != nullptr)
    {
        Node* source = outputNode(*pendingOutputPin);
        // Looks for the compatible input nearest in x, ignoring height, so the pointer can be
        // anywhere on the box. The strict comparison keeps the first of two equally near pins.
        for (PinComponent* input : target->getPinComponents())
        {
            const float distance = std::abs(at.x - input->getPosition().x);
            if (distance < best && input->getPin() != nullptr && input->getPin()->canConnectTo(source, true))
            {
                candidate = input;
                best = distance;
            }
        }
    }
    else if (pendingInputPin != nullptr && pendingInputPin->getPin() != nullptr)
    {
        // The same search from the other side: the wire hangs on an input, and that input judges
        // each output's node.
        for (PinComponent* output : target->getOutputPinComponents())
        {
            const float distance = std::abs(at.x - output->getPosition().x);
            if (distance < best && pendingInputPin->getPin()->canConnectTo(outputNode(*output), true))
            {
                candidate = output;
                best = distance;
            }
        }
    }
    if (candidate == nullptr)
        return;
    const juce::String name = candidate->getName();
    const juce::Point<int> screen = getScreenPosition();
    // From graph units to screen pixels: graph x 100 at zoom 0.5, view offset 450 and panel at
    // screen x 20 gives 50 + 450 + 20 = 520.
    dragTooltip->showTip(int(candidate->getPosition().x * zoom + viewOffset.x + float(screen.x)),
                         int(candidate->getPosition().y * zoom + viewOffset.y + float(screen.y)),
                         name.isEmpty() ? juce::String("input") : name);
    // finishWireDrag looks for a pin at the wire's end, not under the pointer. Ending the wire on
    // the pin is what makes a release 150 units aside connect.
    pendingConnector->setEndPoint(candidate->getPosition());
}

// Ends the wire drag before the menu opens, so the rest of the mouse gesture finds nothing
// pending. Called with multiConnectUsed set, which keeps finishWireDrag from making a single
// connection as well.
void NodeGraphEditorPanel::runMultiConnect(NodeItemComponent& target)
{
    // Bound first, because finishWireDrag clears pendingOutputPin.
    PinComponent& source = *pendingOutputPin;
    finishWireDrag();
    // No case in mouseDrag or mouseUp handles this state, so the button's release after the menu
    // connects nothing.
    state = UNKNOWN_STATE;
    std::vector<std::pair<NodePin*, NodeItem*>> connections;
    {
        MultiConnectPopupMenu menu(*this, source, target);
        {
            // Client threads edit on while the menu is open; the connections are made after it.
            LockReleased released(gestureLock);
            menu.run(connections);
        }
        // Back under the lock. An entry whose item is null or not a node disconnects its pin.
        for (const auto& [pin, item] : connections)
            pin->connectTo(item != nullptr && item->isNode() ? static_cast<Node*>(item) : nullptr, 4);
    }
}

// Connects if the wire's end lies on a fitting pin, then clears the whole pending state in any
// case. Dropping a wire that was taken off on empty canvas therefore leaves it disconnected.
void NodeGraphEditorPanel::finishWireDrag()
{
    if (!multiConnectUsed && pendingConnector != nullptr)
    {
        const juce::Point<float> end = pendingConnector->getEndPoint();
        PinComponent* found = nullptr;
        for (const auto& entry : itemEntries)
            if ((found = entry.second->findPinAt(end)) != nullptr)
                break;
        PinComponent* taken = nullptr;
        // Pairs only an input with an output: a wire held by an input needs an output here, one
        // held by an output needs an input. Any other find leaves taken null and nothing is
        // connected.
        if (found != nullptr && pendingInputPin != nullptr && !found->isInput())
            taken = pendingOutputPin = found;
        else if (found != nullptr && pendingInputPin == nullptr && found->isInput())
            taken = pendingInputPin = found;
        if (taken != nullptr && pendingInputPin != nullptr && pendingOutputPin != nullptr)
        {
            pendingConnector->setEndPoint(taken->getPosition());
            NodePin* pin = pendingInputPin->getPin();
            Node* source = outputNode(*pendingOutputPin);
            // Asked again although snapping asked before: the end may simply have been dropped on
            // a pin that snapping had refused.
            if (pin != nullptr && source != nullptr && pin->canConnectTo(source, true))
                pin->connectTo(source, 4);
        }
    }
    dragTooltip->hideTip();
    // Destroys only a connector made for the drag. An existing wire that was clicked but not
    // dragged belongs to its entry and stays.
    ownedPendingConnector.reset();
    pendingConnector = nullptr;
    pendingInputPin = nullptr;
    pendingOutputPin = nullptr;
    multiConnectUsed = false;
}

// Places each selected item at its marked start plus the total drag, so steps do not add up
// rounding errors. With dragStart (0, 0) and the pointer at (64, 32), an item that started at
// (-200, 0) goes to (-136, 32).
void NodeGraphEditorPanel::moveSelectedItems(juce::Point<float> graphPoint)
{
    const juce::Point<float> delta = graphPoint - dragStart;
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr)
        return;
    std::vector<std::pair<NodeItem*, juce::Point<float>>> moves;
    for (const auto& entry : itemEntries)
        if (changes->isSelected(entry.first))
            moves.emplace_back(entry.first, entry.second->getDragStartCentre() + delta);
    // Each drag step is a transaction of its own, merged with the one before until itemDragEnd
    // resets the merge; the whole drag is then one undo step.
    UndoManager::beginMergeableTransaction(this, 0, 0);
    for (const auto& [item, centre] : moves)
    {
        // Has to precede setPosition, while the item still has its old position.
        UndoManager::recordPositionChange(item, 0);
        item->setPosition({centre.x, centre.y});
    }
    UndoManager::endTransaction(0);
}

// Only marks wires; cutterEnd disconnects them. A marked wire stays marked when the stroke moves
// back off it, and the lookup in cutPins comes first, so each pin is listed once.
void NodeGraphEditorPanel::cutterStep(juce::Point<float> at)
{
    cutter->addPoint(at);
    for (ConnectorEntry& entry : connectorEntries)
    {
        NodePin* pin = entry.input->getPin();
        if (std::find(cutPins.begin(), cutPins.end(), pin) != cutPins.end() || !cutter->cuts(*entry.connector))
            continue;
        entry.connector->setPendingStyle(false, true);
        cutPins.push_back(pin);
    }
}

// Compares each box with the selection as it stands and changes only the differences. A box the
// lasso touched and then left is deselected again, unless Shift kept it from before.
void NodeGraphEditorPanel::lassoStep(juce::Point<float> at)
{
    // Both corners are in graph units, so the first one stays on its place in the graph when
    // autoScroll moves the view.
    lasso->setCorners(dragStart, at);
    std::vector<NodeItem*> deselected, selected;
    for (const auto& entry : itemEntries)
    {
        if (lassoKeptItems.count(entry.first) != 0)
            continue;
        const bool inside = lasso->touches(*entry.second);
        if (entry.second->isSelected() && !inside)
            deselected.push_back(entry.first);
        else if (!entry.second->isSelected() && inside)
            selected.push_back(entry.first);
    }
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr)
        return;
    // The panel and the outliner answer once for the whole step.
    const ChangeManager::SelectionBatch batch(*changes);
    for (NodeItem* item : deselected)
        changes->deselect(item);
    for (NodeItem* item : selected)
        changes->select(item, true, true);
}

void NodeGraphEditorPanel::panStep(const juce::MouseEvent& event)
{
    // Applies to the right button only; the middle button pans from the first pixel. Returning
    // without updating lastMousePosition loses nothing: the step that passes the slack moves the
    // view by the whole distance from the press.
    if (event.getDistanceFromDragStart() <= popupDragSlack && isPopupPress(event))
        return;
    pressedItem = nullptr;
    // A right drag leaves RMB_STATE here for good, so its release opens no menu even if the
    // pointer came back to where it was pressed.
    state = PAN_STATE;
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    viewOffset += (event.getPosition() - lastMousePosition).toFloat();
    lastMousePosition = event.getPosition();
    repaint();
}

void NodeGraphEditorPanel::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    // Stops the repeats autoScroll may have started, before a menu can open.
    juce::Desktop::getInstance().beginDragAutoRepeat(0);
    if (state == RMB_STATE)
    {
        // The menus are modal: the change manager's lock is not held while they are open.
        NodeItem* item = pressedItem != nullptr ? pressedItem->getItem() : nullptr;
        if (pressedItem != nullptr)
        {
            pressedItem = nullptr;
            showItemMenu(event, item);
        }
        else
            showPanelMenu(event);
        return;
    }
    auto lock = ChangeManager::holdLock();
    switch (state)
    {
    case CONNECTOR_STATE:
        finishWireDrag();
        break;
    case ITEM_STATE:
        itemDragEnd(event);
        break;
    case CUTTER_STATE:
        cutterEnd();
        break;
    case LASSO_STATE:
        lasso->end();
        break;
    case PAN_STATE:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    default:
        break;
    }
}

// Finishes a press on a box, dragged or not. The pressed item and its flag are copied and cleared
// before a graph is opened or the selection changes, so the next press starts fresh.
void NodeGraphEditorPanel::itemDragEnd(const juce::MouseEvent& event)
{
    if (pressedItem == nullptr)
        return;
    updateOverview();
    // Without this the next drag could merge into this one and a single undo would take back both.
    UndoManager::resetMerge();
    NodeItemComponent* pressed = pressedItem;
    const bool wasSelected = pressedItemWasSelected;
    pressedItemWasSelected = false;
    pressedItem = nullptr;
    if (event.getNumberOfClicks() == 2)
        openGraph(*pressed);
    else if (wasSelected && !event.mouseWasDraggedSinceMouseDown())
        selectByClick(pressed->getItem(), event);
}

// Does nothing for an item that is not a graph, or when the panel sits in no NodeGraphEditor. The
// kind is checked before the cast.
void NodeGraphEditorPanel::openGraph(NodeItemComponent& component)
{
    NodeItem* item = component.getItem();
    auto* editor = findParentComponentOfClass<NodeGraphEditor>();
    if (item == nullptr || !item->isGraph() || editor == nullptr)
        return;
    NodeGraph* nested = static_cast<NodeGraph*>(item);
    if (nested->isInspectable())
        editor->openGraph(nested);
}

void NodeGraphEditorPanel::cutterEnd()
{
    cutter->end();
    // Takes the list over, so the next stroke starts with no marked pins. A moved-from vector has
    // no guaranteed content, hence the explicit clear.
    const std::vector<NodePin*> pins = std::move(cutPins);
    cutPins.clear();
    for (NodePin* pin : pins)
        pin->connectTo(nullptr, 0);
    // The disconnections evaluate nothing: one flush after them lets render targets and previews
    // drop the cut connections.
    if (!pins.empty())
        ChangeManager::update();
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

// The graph editor's mouse gestures, driven with the toolkit's mouse events in process.

#include "ui/grapheditor/NodeGraphEditorPanel.h"

#include <cmath>
#include <functional>

#include "nodes/ChangeManager.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "ui/grapheditor/ConnectionCutter.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"
#include "ui/grapheditor/NodeGraphEditor.h"
#include "ui/grapheditor/NodeLasso.h"
#include "ui/grapheditor/OurToolTipWindow.h"
#include "nodes/RootNodeGraph.h"

namespace nodeGraphEditorGesturesTest
{
using namespace graphEditorTest;

const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys middle(juce::ModifierKeys::middleButtonModifier);
// The left-button flag stays set beside the key flag, so a press with Shift or Ctrl still reads as
// a left press.
const juce::ModifierKeys shiftLeft(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys ctrlLeft(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

// Press, drags and release in panel pixels, as the toolkit hands them to the panel.
class Mouse
{
public:
    // The panel is held by reference: once it is reset, this Mouse must not be used again, and
    // showAtZoomOne builds a new one for the next panel.
    explicit Mouse(NodeGraphEditorPanel& shown) : panel(shown) {}

    void press(juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1)
    {
        // The state is stored before event() is called, because event() reads the press point, the
        // click count and moved, while drag and release fall back on held.
        downAt = at;
        held = mods;
        this->clicks = clicks;
        moved = false;
        panel.mouseDown(event(at, mods));
    }
    void drag(juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        // Once the pointer has left the press point the gesture counts as moved, even if it comes
        // back: a drag 5 pixels out and back again still reports a drag at the release.
        moved = moved || at.getDistanceFrom(downAt) > 0.0f;
        // A drag without modifiers of its own repeats those of the press: the default argument has
        // no flags set, so its raw value is 0.
        panel.mouseDrag(event(at, mods.getRawFlags() != 0 ? mods : held));
    }
    void release(juce::Point<float> at) { panel.mouseUp(event(at, held)); }
    void click(juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1)
    {
        press(at, mods, clicks);
        release(at);
    }

private:
    NodeGraphEditorPanel& panel;
    juce::Point<float> downAt;
    juce::ModifierKeys held;
    int clicks = 1;
    bool moved = false;

    // Positions are in the panel's own coordinates, since the panel is both the event's component
    // and its originator. Event time and press time are the same instant, so an event reports no
    // time held down.
    juce::MouseEvent event(juce::Point<float> at, juce::ModifierKeys mods) const
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &panel, &panel, now, downAt, now, clicks, moved);
    }
};

class GraphEditorGestureTest : public GraphEditorTest
{
protected:
    std::unique_ptr<Mouse> mouse;

    // Must run before mouse, view() or the pin helpers are used, as they need the panel. At zoom 1
    // a distance in pixels equals the same distance in graph units, so the tests can add a pixel
    // drag straight to a node's position.
    NodeGraphEditorPanel& showAtZoomOne()
    {
        showPanel();
        panel->setView(1.0f, {500.0f, 400.0f});
        mouse = std::make_unique<Mouse>(*panel);
        return *panel;
    }

    // Boxes, pins and wires report graph units while gestures take pixels, so points taken from
    // them pass through here. The result holds for the current view: after a setView the point
    // must be converted again.
    juce::Point<float> view(juce::Point<float> graphPoint) const { return panel->graphToView(graphPoint); }
    juce::Point<float> centreOf(const NodeItem* item) const { return view(box(item).getCentre()); }
    juce::Point<float> pinAt(const NodeItem* item, size_t input) const
    {
        return view(box(item).getPinComponents()[input]->getPosition());
    }
    juce::Point<float> outputOf(const NodeItem* item) const
    {
        return view(box(item).getOutputPinComponents()[0]->getPosition());
    }
    // The order matters, since the tests compare whole vectors, and it is not the order of the
    // clicks: selecting c and then a is expected to give {a, c}.
    std::vector<NodeItem*> selection() const
    {
        std::vector<NodeItem*> items;
        changes().selectedItems(items);
        return items;
    }
};

TEST_F(GraphEditorGestureTest, ClicksReplaceAddToOrToggleTheSelection)
{
    Node* a = node(*root, TV_FLOAT, "a", {-200, 0});
    Node* b = node(*root, TV_FLOAT, "b", {0, 0});
    Node* c = node(*root, TV_FLOAT, "c", {200, 0});
    showAtZoomOne();
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        NodeItem* clicked;
        std::vector<NodeItem*> expected;
    };
    // The cases build on each other and must run in this order. The selection goes from nothing to
    // {c}, {a, c}, {a, b, c}, {b, c}, stays at {b, c} through the Shift click, and the last plain
    // click narrows it to {b}.
    const Case cases[] = {
        {"a plain click on an unselected box replaces the selection", left, c, {c}},
        {"Shift adds", shiftLeft, a, {a, c}},
        {"Ctrl adds an unselected box", ctrlLeft, b, {a, b, c}},
        {"Ctrl takes a selected one off", ctrlLeft, a, {b, c}},
        {"Shift on a selected box keeps the selection", shiftLeft, b, {b, c}},
        {"a plain click on a selected box among others leaves it alone", left, b, {b}},
    };
    // Leaves nothing selected, so the first case does not depend on what creating the nodes or
    // showing the panel selected.
    changes().setSelection({a, b}, {}, true, true);
    changes().clearSelection();
    for (const Case& c : cases)
    {
        mouse->click(centreOf(c.clicked), c.mods);
        EXPECT_EQ(selection(), c.expected) << c.what;
    }
}

// A box below the node it feeds: its output wire climbs back through its own label, and ends in
// the reader's first pin, which sits over the reader's icon well. A press inside a box takes the
// box though a wire crosses it there; pins take wires; the wire takes what lies outside boxes.
TEST_F(GraphEditorGestureTest, APressInsideABoxTakesTheBoxWhereAWireCrossesItAndTheWireOnlyOutside)
{
    // What the press is expected to grab. It also picks the checks below: a box moves, a pin
    // starts a second wire, a connection comes loose.
    enum class Takes
    {
        reader,
        feeder,
        wireFromThePin,
        connection,
    };
    struct Case
    {
        const char* what;
        // The press point from the fixture: the wire, the reader and the feeder in graph units.
        std::function<juce::Point<float>(const ConnectorComponent&, const NodeItemComponent&,
                                         const NodeItemComponent&)>
            press;
        Takes takes;
    };
    // The wire's point at the height, searched along its curve.
    const auto wireAtHeight = [](const ConnectorComponent& wire, float y) {
        // Samples the curve every quarter unit and keeps the point nearest in height, the earliest
        // on a tie. Where the curve crosses y the answer is within about an eighth of a unit of
        // it. Where it does not reach y the closest point still comes back, and the asserts below
        // judge it.
        const juce::Path& curve = wire.getCurve();
        juce::Point<float> best = wire.getStartPoint();
        for (float along = 0; along <= curve.getLength(); along += 0.25f)
            if (const juce::Point<float> p = curve.getPointAlongPath(along); std::abs(p.y - y) < std::abs(best.y - y))
                best = p;
        return best;
    };
    const Case cases[] = {
        {"the feeder's label, under its own output wire",
         [&](const ConnectorComponent& wire, const NodeItemComponent&, const NodeItemComponent& feeder) {
             return wireAtHeight(wire, feeder.getCentre().y);
         },
         Takes::feeder},
        {"the reader's icon well, under the wire that enters its first pin",
         [&](const ConnectorComponent& wire, const NodeItemComponent& reader, const NodeItemComponent&) {
             return wireAtHeight(wire, reader.getCentre().y + 4);
         },
         Takes::reader},
        {"the reader's first pin, where the wire ends",
         [](const ConnectorComponent& wire, const NodeItemComponent&, const NodeItemComponent&) {
             // A little off the wire's end, so the press tests the pin's area and not one exact
             // point; findPinAt below confirms that it is still on the pin.
             return wire.getEndPoint() + juce::Point<float>(2, 3);
         },
         Takes::wireFromThePin},
        {"the free stretch of wire between the boxes",
         [](const ConnectorComponent& wire, const NodeItemComponent&, const NodeItemComponent&) {
             const juce::Path& curve = wire.getCurve();
             // Half of the length along the curve, not the middle of the straight line between the
             // ends, so the point lies on the wire however it bends.
             return curve.getPointAlongPath(curve.getLength() * 0.5f);
         },
         Takes::connection},
    };
    const juce::Point<float> dragBy(150, 30);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case builds its own nodes and panel, since the gesture before it may have moved a
        // box or broken the connection.
        Node* reader = node(*root, TV_MIXER, "reader", {0, -100});
        Node* feeder = node(*root, TV_FLOAT, "feeder", {-40, 60});
        reader->pin(P_AMOUNT).connectTo(feeder, 4);
        showAtZoomOne();
        ConnectorComponent* wire = panel->findConnector(&reader->pin(P_AMOUNT));
        ASSERT_NE(wire, nullptr);
        const juce::Point<float> at = c.press(*wire, box(reader), box(feeder));
        // The point is what the case says: on the wire, and inside the box or on the pin.
        if (c.takes != Takes::wireFromThePin)
            ASSERT_TRUE(wire->hitTest(at.x, at.y)) << at.toString();
        // Graph units, as for hitTest and findPinAt; the mouse alone needs pixels. No box may lie
        // under the connection's point, so nullptr is the expected answer there.
        const NodeItemComponent* under = panel->findComponentAt(at);
        if (c.takes == Takes::wireFromThePin)
            ASSERT_EQ(box(reader).findPinAt(at), box(reader).getPinComponents()[0]) << at.toString();
        else
            ASSERT_EQ(under, c.takes == Takes::reader   ? &box(reader)
                             : c.takes == Takes::feeder ? &box(feeder)
                                                        : nullptr)
                << at.toString();
        // The well is taken as a square at the box's left end, as wide as the box is high: for a
        // box at x 0 and 20 high, x must be below 20.
        if (c.takes == Takes::reader)
            ASSERT_LT(at.x, box(reader).getPosition().x + box(reader).getSize().y) << "inside the icon well";

        mouse->press(view(at), left);
        // A pin and a wire both lead to CONNECTOR_STATE. The pending connector tells them apart: a
        // new one from the pin, the existing one from the wire.
        EXPECT_EQ(panel->getState(), c.takes == Takes::reader || c.takes == Takes::feeder ? ITEM_STATE : CONNECTOR_STATE);
        if (c.takes == Takes::wireFromThePin)
        {
            ASSERT_NE(panel->getPendingConnector(), nullptr);
            EXPECT_NE(panel->getPendingConnector(), wire) << "a new wire, not the connection";
            // The new wire is anchored on the input pin itself, not at the press point 2 and 3
            // units away from it.
            EXPECT_EQ(panel->getPendingConnector()->getStartPoint(), box(reader).getPinComponents()[0]->getPosition());
        }
        if (c.takes == Takes::connection)
            EXPECT_EQ(panel->getPendingConnector(), wire);
        // Thirds of the drag: (50, 10), (100, 20), (150, 30). The release repeats the last point,
        // so it adds no movement.
        for (int step = 1; step <= 3; ++step)
            mouse->drag(view(at + dragBy * float(step) / 3));
        mouse->release(view(at + dragBy));

        // The grabbed box alone moves, by the whole drag: the reader from (0, -100) to (150, -70),
        // or the feeder from (-40, 60) to (110, 90). The tolerance absorbs the rounding of the
        // thirds and of the trip through pixels.
        const Vec2f readerAt = c.takes == Takes::reader ? Vec2f{150, -70} : Vec2f{0, -100};
        const Vec2f feederAt = c.takes == Takes::feeder ? Vec2f{110, 90} : Vec2f{-40, 60};
        for (const auto& [item, expected] : {std::pair<Node*, Vec2f>{reader, readerAt}, {feeder, feederAt}})
        {
            EXPECT_NEAR(item->position().x, expected.x, 1e-3f) << item->name();
            EXPECT_NEAR(item->position().y, expected.y, 1e-3f) << item->name();
        }
        // Dropping a wire drawn from the pin leaves the old connection in place; dropping the
        // grabbed connection itself removes it. The answer is read from the pin, because the wire
        // component may be gone by now.
        EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem() == feeder, c.takes != Takes::connection);
        EXPECT_EQ(panel->getPendingConnector(), nullptr);
        // The panel goes first, so that no box or wire is left showing a node that has been
        // destroyed.
        panel.reset();
        root->destroyItem(reader, true);
        root->destroyItem(feeder, true);
    }
}

TEST_F(GraphEditorGestureTest, ThreeItemsDraggedOverManyStepsComeBackWithOneUndo)
{
    // The undo history is shared by the whole process, so it is emptied here; entries left from
    // earlier would make the canUndo() check at the end fail.
    UndoManager::reset();
    Node* a = node(*root, TV_FLOAT, "a", {-200, 0});
    Node* b = node(*root, TV_FLOAT, "b", {0, 0});
    Node* c = node(*root, TV_FLOAT, "c", {200, 0});
    showAtZoomOne();
    changes().setSelection({a, b, c}, {}, true, true);
    const juce::Point<float> start = centreOf(b);
    // A press on one of the selected boxes keeps all three selected while the drag goes on. A
    // plain click without movement would narrow the selection to b.
    mouse->press(start, left);
    for (int step = 1; step <= 10; ++step)
        mouse->drag(start + juce::Point<float>(float(step) * 7, float(step) * 3));
    mouse->release(start + juce::Point<float>(70, 30));
    // Ten steps of (7, 3) add up to (70, 30): a goes from x -200 to -130, c from y 0 to 30.
    // Sampling a and c shows that the boxes not under the pointer follow too.
    EXPECT_FLOAT_EQ(a->position().x, -130.0f);
    EXPECT_FLOAT_EQ(c->position().y, 30.0f);
    EXPECT_EQ(selection().size(), 3u) << "a drag keeps the selection";
    ASSERT_TRUE(UndoManager::undo());
    for (const auto& [item, x] : {std::pair<Node*, float>{a, -200}, {b, 0}, {c, 200}})
    {
        EXPECT_FLOAT_EQ(item->position().x, x) << item->name();
        EXPECT_FLOAT_EQ(item->position().y, 0.0f) << item->name();
    }
    // With nothing left to undo, the ten drag steps and three boxes must have made a single entry.
    EXPECT_FALSE(UndoManager::canUndo());
}

TEST_F(GraphEditorGestureTest, AWireSnapsToACompatibleInputWithin200UnitsAsideAndConnects)
{
    // 200.25: a point 200 units aside, after the round trip through panel pixels in floats.
    for (const float aside : {150.0f, 200.25f})
    {
        Node* source = node(*root, TV_FLOAT, "source", {0, -200});
        // A long name makes the box wide enough to point 200 units beside its first input.
        Node* reader = node(*root, TV_MIXER, std::string(90, 'w'), {0, 100});
        showAtZoomOne();
        const juce::Point<float> amount = box(reader).getPinComponents()[0]->getPosition();
        mouse->press(outputOf(source), left);
        // Over the reader's box, to the side of its first input (the only one a float takes).
        const juce::Point<float> over = view({amount.x + aside, box(reader).getCentre().y});
        // Both distances must land on the box, so that the sideways distance decides the outcome
        // and not whether a box is under the pointer.
        ASSERT_NE(panel->findComponentAt(panel->viewToGraph(over)), nullptr) << aside;
        mouse->drag(over);
        // Read before the release, because the pending connector is gone afterwards. A snapped
        // wire ends exactly on the pin instead of at the pointer, so 150 gives equality and 200.25
        // does not.
        const bool snapped = panel->getPendingConnector()->getEndPoint() == amount;
        mouse->release(over);
        EXPECT_EQ(snapped, aside < 200.0f) << aside;
        EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem() == source, aside < 200.0f) << aside;
        EXPECT_EQ(panel->getPendingConnector(), nullptr);
        panel.reset();
        root->destroyItem(reader, true);
        root->destroyItem(source, true);
    }
}

TEST_F(GraphEditorGestureTest, AConnectionGrabbedNearItsInputEndAndDroppedOnEmptySpaceDisconnects)
{
    Node* source = node(*root, TV_FLOAT, "source", {0, -200});
    Node* reader = node(*root, TV_MIXER, "reader", {0, 200});
    reader->pin(P_AMOUNT).connectTo(source, 4);
    showAtZoomOne();
    ConnectorComponent* wire = panel->findConnector(&reader->pin(P_AMOUNT));
    ASSERT_NE(wire, nullptr);
    // Three quarters of the way down the wire: nearer its input end.
    const juce::Point<float> grab = wire->getStartPoint() + (wire->getEndPoint() - wire->getStartPoint()) * 0.75f;
    // The grab point lies on the straight line between the ends while the wire may bend, so the
    // hit is checked first: a press beside the wire would start another gesture.
    ASSERT_TRUE(wire->hitTest(grab.x, grab.y));
    mouse->press(view(grab), left);
    EXPECT_EQ(panel->getState(), CONNECTOR_STATE);
    // Both boxes stand at x 0, so x 400 is empty canvas and well beyond the 200 units over which a
    // wire snaps to an input.
    mouse->drag(view({400, 0}));
    mouse->release(view({400, 0}));
    // Two things must go: the connection in the graph, seen from the pin, and the component that
    // drew it, looked up afresh in the panel.
    EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), nullptr);
    EXPECT_EQ(panel->findConnector(&reader->pin(P_AMOUNT)), nullptr);
}

TEST_F(GraphEditorGestureTest, ACtrlStrokeAcrossTwoWiresCutsBothAtReleaseWithOneFlush)
{
    // Counts the notifications, so two cuts announced one by one would show up as 2.
    struct Flushes : UpdateObserver
    {
        int count = 0;
        void update() override { ++count; }
    } flushes;
    Node* one = node(*root, TV_FLOAT, "one", {-100, -200});
    Node* two = node(*root, TV_FLOAT, "two", {100, -200});
    Node* first = node(*root, TV_MIXER, "first", {-100, 200});
    Node* second = node(*root, TV_MIXER, "second", {100, 200});
    first->pin(P_AMOUNT).connectTo(one, 4);
    second->pin(P_AMOUNT).connectTo(two, 4);
    showAtZoomOne();
    // Added after the nodes are connected and shown, so that updates sent during the setup are not
    // counted, and removed again before the local observer goes out of scope.
    changes().addUpdateObserver(&flushes);
    mouse->press(view({-300, 0}), ctrlLeft);
    EXPECT_EQ(panel->getState(), CUTTER_STATE);
    // Twelve steps of 50 along y 0, half way between the sources at -200 and the readers at 200,
    // carry the stroke across both wires, near x -100 and x 100.
    for (float x = -250; x <= 300; x += 50)
        mouse->drag(view({x, 0}));
    // Back off the wires: they stay marked.
    mouse->drag(view({300, -300}));
    EXPECT_NE(first->pin(P_AMOUNT).connectedItem(), nullptr) << "cut only at the release";
    mouse->release(view({300, -300}));
    changes().removeUpdateObserver(&flushes);
    EXPECT_EQ(first->pin(P_AMOUNT).connectedItem(), nullptr);
    EXPECT_EQ(second->pin(P_AMOUNT).connectedItem(), nullptr);
    EXPECT_EQ(flushes.count, 1);
    EXPECT_TRUE(panel->connectors().empty());
    EXPECT_FALSE(panel->getCutter().isActive());
}

TEST_F(GraphEditorGestureTest, AShiftLassoKeepsTheEarlierSelectionAndAPlainOneClearsIt)
{
    Node* kept = node(*root, TV_FLOAT, "kept", {-300, 0});
    Node* a = node(*root, TV_FLOAT, "a", {0, 0});
    Node* b = node(*root, TV_FLOAT, "b", {150, 0});
    showAtZoomOne();
    changes().setSelection({kept}, {}, true, true);
    // The selection's observers hear once for every step that changed it, not once for each box.
    struct : SelectionObserver
    {
        int changes = 0;
        void selectionChanged(bool) override { ++changes; }
    } observer;
    changes().addSelectionObserver(&observer);
    // From (-60, -60) to (250, 60) the lasso takes in a and b, while kept lies outside it at x
    // -300.
    mouse->press(view({-60, -60}), shiftLeft);
    ASSERT_EQ(panel->getState(), LASSO_STATE);
    mouse->drag(view({250, 60}));
    EXPECT_EQ(selection(), (std::vector<NodeItem*>{kept, a, b}));
    EXPECT_EQ(observer.changes, 1) << "two boxes selected in one step";
    // Back over a alone: b leaves, kept stays though the lasso never touched it.
    mouse->drag(view({60, 60}));
    // One unit lower the lasso still holds the same boxes, so the count stays at 2: one for a and
    // b entering together, one for b leaving.
    mouse->drag(view({60, 61}));
    mouse->release(view({60, 61}));
    EXPECT_EQ(selection(), (std::vector<NodeItem*>{kept, a}));
    EXPECT_EQ(observer.changes, 2) << "a step that changes nothing tells nothing";
    // Removed before the plain lasso, whose changes are not part of the count, and before the
    // local observer is destroyed.
    changes().removeSelectionObserver(&observer);
    EXPECT_FALSE(panel->getLasso().isActive());

    // The press itself clears the selection, which is why it is checked before any drag. Starting
    // at x 100 leaves a outside, so b is the one box taken.
    mouse->press(view({100, -60}), left);
    EXPECT_TRUE(selection().empty()) << "a plain lasso starts with an empty selection";
    mouse->drag(view({250, 60}));
    mouse->release(view({250, 60}));
    EXPECT_EQ(selection(), (std::vector<NodeItem*>{b}));
}

TEST_F(GraphEditorGestureTest, ARightDragOfThreePixelsStaysAMenuPressAndOfFourPans)
{
    showAtZoomOne();
    const juce::Point<float> at{600, 500};
    // The 3-pixel press gets no release, since that release belongs to the menu; the next round
    // sets the view again and starts with a new press.
    for (const auto& [distance, pans] : {std::pair<float, bool>{3, false}, {4, true}})
    {
        panel->setView(1.0f, {500.0f, 400.0f});
        mouse->press(at, right);
        ASSERT_EQ(panel->getState(), RMB_STATE);
        mouse->drag(at + juce::Point<float>(distance, 0));
        EXPECT_EQ(panel->getState(), pans ? PAN_STATE : RMB_STATE) << distance;
        // The pan covers the whole distance from the press, 500 + 4 = 504, so the pixels spent on
        // reaching the limit are not lost.
        EXPECT_FLOAT_EQ(panel->getViewOffset().x, pans ? 504.0f : 500.0f) << distance;
        // The release of a pan opens no menu.
        if (pans)
            mouse->release(at + juce::Point<float>(distance, 0));
    }
    // A middle drag pans at once.
    panel->setView(1.0f, {500.0f, 400.0f});
    // Moves of 1 and 2 pixels are below the right button's limit of 4, yet the offset follows at
    // once, from (500, 400) to (501, 402).
    mouse->press(at, middle);
    mouse->drag(at + juce::Point<float>(1, 2));
    EXPECT_EQ(panel->getViewOffset(), juce::Point<float>(501.0f, 402.0f));
    mouse->release(at);
}

TEST_F(GraphEditorGestureTest, DraggingNearTheEdgeScrollsTheCanvasAQuarterOfTheOvershoot)
{
    showAtZoomOne();
    mouse->press({500, 400}, left);
    const juce::Point<float> before = panel->getViewOffset();
    // At x 5 the offset grows by 2.5, a quarter of 10, so the scrolling margin reaches 15 pixels
    // in from the left edge.
    mouse->drag({5, 400});
    EXPECT_EQ(panel->getViewOffset(), before + juce::Point<float>(2.5f, 0.0f));
    // Each drag event scrolls again, even where the pointer has not moved on that axis: x is still
    // 5 and adds another 2.5 to make 5, while y 795 takes off 2.5 near the lower edge.
    mouse->drag({5, 795});
    EXPECT_EQ(panel->getViewOffset(), before + juce::Point<float>(5.0f, -2.5f));
    mouse->release({5, 795});
}

TEST_F(GraphEditorGestureTest, BelowZoom035PinsAndWiresTakeNoPressesAndCtrlLassos)
{
    Node* source = node(*root, TV_FLOAT, "source", {0, -200});
    Node* reader = node(*root, TV_MIXER, "reader", {0, 200});
    reader->pin(P_AMOUNT).connectTo(source, 4);
    showAtZoomOne();
    // Kept in graph units, 200 below the wire's start, because view() gives a different pixel for
    // it once the zoom changes.
    const juce::Point<float> midWire = panel->findConnector(&reader->pin(P_AMOUNT))->getStartPoint() +
                                       juce::Point<float>(0, 200);
    panel->setView(0.34f, {500.0f, 400.0f});
    mouse->press(view(midWire), left);
    EXPECT_EQ(panel->getState(), LASSO_STATE);
    mouse->release(view(midWire));
    mouse->press(view({400, 0}), ctrlLeft);
    EXPECT_EQ(panel->getState(), LASSO_STATE);
    mouse->release(view({400, 0}));
    // The limit itself belongs to the upper side: at exactly 0.35 Ctrl cuts, at 0.34 it lassos.
    // Each press is released before the next, so the state read is that of its own press.
    panel->setView(0.35f, {500.0f, 400.0f});
    mouse->press(view({400, 0}), ctrlLeft);
    EXPECT_EQ(panel->getState(), CUTTER_STATE);
    mouse->release(view({400, 0}));
}

TEST_F(GraphEditorGestureTest, ADoubleClickOnASubGraphOpensItInATabOfItsEditor)
{
    // The nodes are made in the project's scene graph, which the editor's first tab shows.
    NodeGraph* scene = ProjectManager::instance()->project->sceneGraph.get();
    NodeGraph* group = scene->createGraph(GT_STANDARD, 0, "group", false, {0, 0});
    Node* plain = scene->createNode(TV_FLOAT, 0, "plain", false, true, {300, 0});
    NodeGraphEditor editor;
    editor.setSize(1000, 800);
    NodeGraphEditorPanel& shown = *editor.currentPanel();
    shown.setView(1.0f, {500.0f, 400.0f});
    // The fixture's mouse is tied to the fixture's own panel, so the editor's panel needs a Mouse
    // of its own.
    Mouse clicks(shown);
    const juce::Point<float> onPlain = shown.graphToView(shown.findComponent(plain)->getCentre());
    clicks.click(onPlain, left);
    // A double click arrives as a full single click followed by a press with a count of 2, so both
    // are sent in that order.
    clicks.click(onPlain, left, 2);
    EXPECT_EQ(editor.getTabs().getNumTabs(), 1) << "a node opens nothing";
    const juce::Point<float> onGroup = shown.graphToView(shown.findComponent(group)->getCentre());
    clicks.click(onGroup, left);
    clicks.click(onGroup, left, 2);
    ASSERT_EQ(editor.getTabs().getNumTabs(), 2);
    // Asked of the editor again, because shown still refers to the first tab's panel.
    EXPECT_EQ(editor.currentPanel()->getGraph(), group);
}
} // namespace nodeGraphEditorGesturesTest

/*
 * Drives a graph editor panel with synthetic wheel events, key presses and graph edits, and checks
 * the view, boxes and wires it then holds. The shared fixture supplies the root graph, the panel
 * and the selection. A test needs showPanel, or a panel made by hand, before it uses the panel;
 * nodes made earlier are picked up at that point, later ones reach it as changes. Edits go through
 * nodes, pins and graphs, and the panel is expected to have followed without a message loop
 * running. Expected places on screen come from graphToView, which applies the current zoom and
 * offset.
 */
#include "ui/grapheditor/NodeGraphEditorPanel.h"

#include <atomic>
#include <thread>

#include "nodes/ApplicationSettings.h"
#include "nodes/GraphEditing.h"
#include "nodes/UndoManager.h"
#include "ui/GuiTestSupport.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"

namespace nodeGraphEditorPanelTest
{
using namespace graphEditorTest;

// Calls the panel's handler directly, so no window, focus or message loop is needed. The point is
// in the panel's own coordinates, because the panel is both the event's component and its
// originator.
void wheel(NodeGraphEditorPanel& panel, juce::Point<float> at, float deltaX, float deltaY,
           juce::ModifierKeys mods = {})
{
    // The three flags say that the wheel is not reversed, not smooth and not inertial, so the
    // deltas stand for plain wheel notches.
    const juce::MouseWheelDetails details{deltaX, deltaY, false, false, false};
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &panel, &panel, now, at, now, 0, false);
    panel.mouseWheelMove(event, details);
}

// The wire into the input pin, with its ends where the pins are.
void expectWireAtPins(NodeGraphEditorPanel& panel, NodePin* input)
{
    // Looked up afresh on each call, because an edit may have replaced the connector since the
    // last check.
    ConnectorComponent* wire = panel.findConnector(input);
    // A failed ASSERT returns from this helper alone; the calling test goes on with its next
    // statement.
    ASSERT_NE(wire, nullptr) << input->name();
    for (const NodeGraphEditorPanel::ConnectorEntry& entry : panel.connectors())
        if (entry.connector.get() == wire)
        {
            // Both ends are compared exactly: a wire's ends are expected to be copies of the pins'
            // positions, not values computed separately.
            EXPECT_EQ(wire->getEndPoint(), entry.input->getPosition()) << input->name();
            EXPECT_EQ(wire->getStartPoint(), entry.output->getPosition()) << input->name();
        }
}

TEST_F(GraphEditorTest, ANewPanelAndItsOverviewSquare)
{
    // Made by hand instead of with showPanel, so that zoom and offset can be read before the panel
    // has any size.
    panel = std::make_unique<NodeGraphEditorPanel>(root.get());
    EXPECT_EQ(panel->getZoom(), 1.0f);
    EXPECT_EQ(panel->getViewOffset(), juce::Point<float>(100, 0));

    struct Case
    {
        // The scale is the square less its margin on both sides, divided by the 100 units shown:
        // (100 - 2 * 3) / 100 = 0.94, (50 - 2 * 2.5) / 100 = 0.45 and (300 - 2 * 3) / 100 = 2.94.
        int width, height;
        float size, scale, margin;
    };
    // The empty graph's overview maps (0, 0)-(100, 100) into the inner area.
    const Case cases[] = {{1000, 800, 100, 0.94f, 3}, {1000, 50, 50, 0.45f, 2.5f}, {3000, 2000, 300, 2.94f, 3}};
    for (const Case& c : cases)
    {
        // The same panel is resized from case to case, so the offset checked after the loop has
        // also lived through two later sizes.
        panel->setSize(c.width, c.height);
        EXPECT_EQ(panel->getOverviewSize(), c.size) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(panel->getOverviewScale(), c.scale) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(panel->getOverviewOffset().x, c.margin) << c.width << "x" << c.height;
    }
    // The first size scrolled the items' box, with a margin of 30, into view once, right of the
    // overview square (100 wide at the first size).
    EXPECT_EQ(panel->getViewOffset(), juce::Point<float>(130, 30));
}

TEST_F(GraphEditorTest, WheelZoomsAboutTheMouseOrScrollsByThePreference)
{
    showPanel();
    const juce::Point<float> mouse(400, 300);
    // At zoom 1 a step in must leave the offset alone too; otherwise the view would creep at the
    // limit although the zoom stays put.
    const juce::Point<float> start = panel->getViewOffset();
    wheel(*panel, mouse, 0, 1);
    EXPECT_EQ(panel->getZoom(), 1.0f) << "no zoom beyond 1";
    EXPECT_EQ(panel->getViewOffset(), start);

    // The graph point is taken before the step and mapped back after it. It lands on the mouse
    // again only if zoom and offset changed together.
    const juce::Point<float> under = panel->viewToGraph(mouse);
    wheel(*panel, mouse, 0, -1);
    // 0.6065 is e to the power -0.5, the factor for one full step out.
    EXPECT_NEAR(panel->getZoom(), 0.6065f, 1e-4f);
    EXPECT_NEAR(panel->graphToView(under).x, mouse.x, 1e-3f) << "the point under the mouse stays put";
    EXPECT_NEAR(panel->graphToView(under).y, mouse.y, 1e-3f);

    // Over the overview square: about the panel's centre; at its edge exactly, about the mouse.
    const juce::Point<float> centre(500, 400);
    const juce::Point<float> atCentre = panel->viewToGraph(centre);
    // The point (50, 50) lies inside the 100 pixel square at the top left, where the mouse marks a
    // place in the overview and not in the graph view, so the centre is held instead.
    wheel(*panel, {50, 50}, 0, -1);
    EXPECT_NEAR(panel->graphToView(atCentre).x, centre.x, 1e-2f);
    // x = 100 is the first column outside the square: its right edge is exclusive.
    const juce::Point<float> edge(100, 50);
    const juce::Point<float> atEdge = panel->viewToGraph(edge);
    wheel(*panel, edge, 0, -1);
    EXPECT_NEAR(panel->graphToView(atEdge).x, edge.x, 1e-2f);

    // Never below 0.05.
    for (int i = 0; i < 10; ++i)
        wheel(*panel, mouse, 0, -1);
    EXPECT_FLOAT_EQ(panel->getZoom(), 0.05f);

    const float zoom = panel->getZoom();
    juce::Point<float> offset = panel->getViewOffset();
    // Both axes move by 128 pixels per unit of delta: 0.5 gives 64 and -1 gives -128. The pixels
    // are added to the view offset, whatever the zoom.
    wheel(*panel, mouse, 0.5f, -1, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ(panel->getZoom(), zoom) << "Ctrl and the preference 1: the wheel scrolls";
    EXPECT_EQ(panel->getViewOffset(), offset + juce::Point<float>(64, -128));

    guiTest::setLocalPreference(A_NODE_GRAPH_EDITOR_SCROLL_ACTION, 2);
    offset = panel->getViewOffset();
    wheel(*panel, mouse, 0, 1);
    EXPECT_EQ(panel->getViewOffset(), offset + juce::Point<float>(0, 128)) << "the preference 2 scrolls";
    // The zoom still stands at the lower limit 0.05 here, so a step in is bound to show as a
    // larger value.
    wheel(*panel, mouse, 0, 1, juce::ModifierKeys::ctrlModifier);
    EXPECT_GT(panel->getZoom(), zoom) << "and zooms with Ctrl";

    panel->setEnabled(false);
    offset = panel->getViewOffset();
    wheel(*panel, mouse, 0, 1);
    EXPECT_EQ(panel->getViewOffset(), offset) << "a disabled panel ignores the wheel";
    // The preference lives outside the panel, so it is put back to the value 1 that the first half
    // of this test relied on.
    guiTest::setLocalPreference(A_NODE_GRAPH_EDITOR_SCROLL_ACTION, 1);
}

TEST_F(GraphEditorTest, ZoomToFitCentresTheBoxesAndShowItemScrollsTheLeastAtZoomOne)
{
    showPanel();
    // The empty graph fits the box (0, 0)-(100, 100).
    const struct
    {
        int width, height;
        float zoom;
        juce::Point<float> offset;
    } empty[] = {{1000, 800, 1.0f, {450, 350}}, {50, 40, 0.4f, {5, 0}}};
    for (const auto& c : empty)
    {
        panel->setSize(c.width, c.height);
        // The box centre (50, 50) goes to the panel's centre. At 1000 x 800 the zoom stops at 1
        // and the offset is 500 - 50 and 400 - 50. At 50 x 40 the height decides: 40 / 100 = 0.4,
        // and the offset is 25 - 20 = 5 and 20 - 20 = 0.
        panel->zoomToFit();
        EXPECT_FLOAT_EQ(panel->getZoom(), c.zoom) << c.width << "x" << c.height;
        EXPECT_EQ(panel->getViewOffset(), c.offset) << c.width << "x" << c.height;
    }

    // A very wide spread fits below the wheel's least zoom; a wheel step either way then gives it.
    panel->setSize(1000, 800);
    // Item positions are box centres, so the spread is centred on x = 50000 and fitting it into
    // 1000 pixels takes a zoom of about 0.01.
    node(*root, TV_FLOAT, "left", {0, 0});
    node(*root, TV_FLOAT, "right", {100000, 0});
    for (const float step : {-1.0f, 1.0f})
    {
        // Fitted again for each direction, since the wheel step before has lifted the zoom to
        // 0.05.
        panel->zoomToFit();
        EXPECT_LT(panel->getZoom(), 0.05f);
        EXPECT_NEAR(panel->graphToView({50000, 0}).x, 500.0f, 1e-2f) << "centred";
        // One step in from about 0.01 still falls short of 0.05, and a step out would go lower
        // yet, so both directions end on the limit.
        wheel(*panel, {500, 400}, 0, step);
        EXPECT_FLOAT_EQ(panel->getZoom(), 0.05f) << "step " << step;
    }

    // Shown at zoom 1, moved the least that brings the box 30 pixels inside the panel.
    const struct
    {
        Vec2f at;
        float zoom;
        // The view before the call. The expected corner for the first case is 1000 - 30 - 75 = 895
        // and 800 - 30 - 25 = 745; for the last it is 500 - 37.5 and 400 - 12.5, half a box from
        // its centre. The near margin is 30 from the panel's edge even though the overview square
        // covers that corner.
        juce::Point<float> offset;
        juce::Rectangle<float> onScreen;
    } shown[] = {
        {{2000, 2000}, 0.5f, {0, 0}, {895, 745, 75, 25}},        // right and below: at the far margins
        {{-3000, -2000}, 0.5f, {0, 0}, {30, 30, 75, 25}},        // left and above: at the near ones
        {{0, 0}, 1.0f, {500, 400}, {462.5f, 387.5f, 75, 25}},    // in view already: it stays put
    };
    for (const auto& c : shown)
    {
        TestNode* item = node(*root, TV_FLOAT, "s", c.at); // 75 x 25
        // Sets a known start for each case; two of them begin at 0.5 to show that the item is
        // brought up at zoom 1.
        panel->setView(c.zoom, c.offset);
        panel->showItem(item);
        EXPECT_EQ(panel->getZoom(), 1.0f);
        const juce::Point<float> corner = panel->graphToView(box(item).getPosition());
        // At zoom 1 a graph unit is one pixel, so the box's 75 x 25 can be used unscaled.
        EXPECT_EQ(juce::Rectangle<float>(corner.x, corner.y, 75, 25), c.onScreen) << c.at.x << "," << c.at.y;
        // Removed again, so that the arranging below works on the two spread nodes alone.
        root->destroyItem(item, false);
    }

    // Arranged: laid out anew, then every box in view.
    panel->arrangeItems(false);
    for (NodeItemComponent* component : panel->itemComponents())
    {
        // Both corners are mapped through the view, so the check holds at whatever zoom the
        // arranging has chosen.
        const juce::Point<float> low = panel->graphToView(component->getPosition());
        const juce::Point<float> high = panel->graphToView(component->getPosition() + component->getSize());
        EXPECT_TRUE(panel->getLocalBounds().toFloat().contains(juce::Rectangle<float>(low, high)))
            << component->getItem()->name();
    }
}

TEST_F(GraphEditorTest, DeleteKeysDeleteTheSelectionUnlessThePanelIsDisabled)
{
    TestNode* a = node(*root, TV_FLOAT, "a", {0, 0});
    TestNode* b = node(*root, TV_FLOAT, "b", {0, 100});
    showPanel(400, 300);
    const juce::Colour panelColour(0xff454545);
    // The expected dimming: the grey 69 darkened by 0.4 is 69 / 1.4, about 49, and 80 percent of
    // that over the original gives about 53. The checks allow a difference of 1 for rounding.
    const juce::Colour dimmed = panelColour.overlaidWith(panelColour.darker(0.4f).withAlpha(0.8f));

    changes().select(a, false, true);
    // Returning false lets the key travel on to other handlers, so the panel must neither delete
    // nor claim it.
    EXPECT_FALSE(panel->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey))) << "not consumed";
    EXPECT_NE(panel->findComponent(a), nullptr);
    EXPECT_TRUE(panel->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(panel->findComponent(a), nullptr);

    changes().select(b, false, true);
    panel->setEnabled(false);
    EXPECT_FALSE(panel->keyPressed(juce::KeyPress(juce::KeyPress::numberPadDelete)));
    EXPECT_NE(panel->findComponent(b), nullptr) << "a disabled panel ignores the keys";
    // A pixel near the bottom right corner. The check after enabling finds the bare panel colour
    // there, so what differs here is the overlay alone.
    const juce::Colour overlay(argbAt(paintedPanel(), 390, 290));
    EXPECT_NEAR(overlay.getRed(), dimmed.getRed(), 1) << "and is drawn dimmed: " << overlay.toDisplayString(true);
    EXPECT_NEAR(overlay.getBlue(), dimmed.getBlue(), 1);

    panel->setEnabled(true);
    EXPECT_EQ(argbAt(paintedPanel(), 390, 290), 0xff454545u);
    // The selection of b has outlasted the disabled spell: the same key now deletes it without a
    // new select.
    EXPECT_TRUE(panel->keyPressed(juce::KeyPress(juce::KeyPress::numberPadDelete)));
    EXPECT_EQ(panel->findComponent(b), nullptr);
}

TEST_F(GraphEditorTest, ASelectedBoxAmongOverlappingOnesIsDrawnOnTopAndHitFirst)
{
    TestNode* under = node(*root, TV_FLOAT, "under", {0, 0});
    TestNode* over = node(*root, TV_FLOAT, "over", {10, 0});
    showPanel();
    // The boxes are centred 10 apart and at least 75 wide, so x = 5 lies in both and the drawing
    // order alone decides the hit.
    EXPECT_EQ(panel->findComponentAt({5, 0}), &box(over)) << "the later box is on top";
    changes().select(under, false, true);
    // The component list is in drawing order, its last entry on top; selecting a box moves it to
    // the back of the list.
    EXPECT_EQ(panel->itemComponents().back(), &box(under));
    EXPECT_EQ(panel->findComponentAt({5, 0}), &box(under));
    changes().select(over, false, true);
    EXPECT_EQ(panel->findComponentAt({5, 0}), &box(over));
    // The second select added to the selection. With both selected, the one selected last is on
    // top.
    EXPECT_TRUE(box(under).isSelected() && box(over).isSelected());
}

TEST_F(GraphEditorTest, EditsThroughTheNodeSystemKeepBoxesAndWiresInStep)
{
    TestNode* a = node(*root, TV_FLOAT, "a", {0, 0});
    TestNode* m = node(*root, TV_MIXER, "m", {0, 200});
    TestNode* m2 = node(*root, TV_MIXER, "m2", {0, 400});
    m->pin(P_AMOUNT).connectTo(a, 0);
    m2->pin(P_AMOUNT).connectTo(m, 0);
    // The sub-graph is one box in this panel. Its input linkers appear as pins of that box,
    // ordered by their x positions 0 and 100.
    NodeGraph* g = root->createGraph(GT_STANDARD, 0, "g", false, {300, 200});
    Node* in1 = linker(*g, false, PT_FLOAT, 0, "in1");
    Node* in2 = linker(*g, false, PT_FLOAT, 100, "in2");
    Node* out = linker(*g, true, PT_FLOAT, 0, "out");
    in1->pinByIndex(0)->connectTo(a, 0);
    showPanel();
    // Four boxes, a, m, m2 and g: the linkers inside g get none. The three wires are a to m, m to
    // m2 and a to in1.
    ASSERT_EQ(panel->itemComponents().size(), 4u);
    ASSERT_EQ(panel->connectors().size(), 3u);
    expectWireAtPins(*panel, in1->pinByIndex(0));

    // Added, connected and moved.
    TestNode* b = node(*root, TV_RGB, "b", {200, 0});
    ASSERT_NE(panel->findComponent(b), nullptr);
    m->pin(P_TEXTURE).connectTo(b, 0);
    expectWireAtPins(*panel, &m->pin(P_TEXTURE));
    b->setPosition({260, -40});
    // An item's position is the centre of its box, not its corner.
    EXPECT_EQ(box(b).getCentre(), juce::Point<float>(260, -40));
    expectWireAtPins(*panel, &m->pin(P_TEXTURE));

    // Renamed: wider about the same centre, the wires following its output.
    const float narrow = box(a).getSize().x;
    a->setName(std::string(40, 'w'));
    EXPECT_GT(box(a).getSize().x, narrow);
    // The corner has to move left by half the added width for the centre to stay.
    EXPECT_EQ(box(a).getCentre(), juce::Point<float>(0, 0));
    expectWireAtPins(*panel, &m->pin(P_AMOUNT));

    // Pins changed: every wire of the node made again, those to its readers too.
    std::vector<Node::DynamicPinDescription> extra{{&m->pin(P_AMOUNT).info(), "extra", true}};
    // The node's pin components are replaced by this, so a wire that kept its old ones would point
    // at deleted objects.
    m->setDynamicPins(extra, false);
    EXPECT_EQ(box(m).getPinComponents().size(), 7u);
    expectWireAtPins(*panel, &m->pin(P_AMOUNT));
    expectWireAtPins(*panel, &m->pin(P_TEXTURE));
    // This wire starts at m's output, not at one of its inputs, so it is the one that is easily
    // missed.
    expectWireAtPins(*panel, &m2->pin(P_AMOUNT));

    // A wire from a sub-graph's output linker ends at the sub-graph's box.
    m2->pin(P_AMOUNT).connectTo(out, 0);
    EXPECT_EQ(panel->findConnector(&m2->pin(P_AMOUNT)) != nullptr, true);
    for (const auto& entry : panel->connectors())
    {
        if (entry.input->getPin() == &m2->pin(P_AMOUNT))
        {
            // The linker has no box here, so the wire has to start at the output pin that g's box
            // shows for it.
            EXPECT_EQ(entry.output->getOwnerComponent(), &box(g));
        }
    }

    // An input linker sorted between two: its pin between theirs, the wires at the new places.
    in2->pinByIndex(0)->connectTo(m, 0);
    // Copied as a point, since the connector itself may be replaced when the pins are made again.
    const juce::Point<float> in2WireEnd = panel->findConnector(in2->pinByIndex(0))->getEndPoint();
    Node* middle = linker(*g, false, PT_FLOAT, 50, "middle");
    // The list holds input pins: in1, middle and in2 are counted, the output linker is not.
    ASSERT_EQ(box(g).getPinComponents().size(), 3u);
    EXPECT_EQ(box(g).getPinComponents()[1]->getNode(), middle);
    expectWireAtPins(*panel, in1->pinByIndex(0));
    expectWireAtPins(*panel, in2->pinByIndex(0));
    // With two inputs in2 sat at 2/3 of the box's width; as the last of three it sits at 3/4.
    EXPECT_NE(panel->findConnector(in2->pinByIndex(0))->getEndPoint(), in2WireEnd) << "the wire moved with its pin";
    middle->pinByIndex(0)->connectTo(a, 0);
    expectWireAtPins(*panel, middle->pinByIndex(0));
    // x = -10 sorts before in1 at 0, so a plain move of a linker reorders the pins of the box
    // outside.
    in2->setPosition({-10, 0});
    EXPECT_EQ(box(g).getPinComponents()[0]->getNode(), in2) << "moved to the front of the linker order";
    expectWireAtPins(*panel, in1->pinByIndex(0));
    expectWireAtPins(*panel, in2->pinByIndex(0));

    // A value put into an input linker's pin takes the outer wire away.
    ASSERT_NE(panel->findConnector(in1->pinByIndex(0)), nullptr);
    // The new node becomes the source of in1 inside the pin, so the wire from a no longer has
    // anything to show.
    ASSERT_NE(in1->pinByIndex(0)->createNode(TV_FLOAT, 0, "own", false, true, {0, 0}), nullptr);
    EXPECT_EQ(panel->findConnector(in1->pinByIndex(0)), nullptr);

    // Deleted: its box and the wires at its inputs and output go.
    const size_t wires = panel->connectors().size();
    root->destroyItem(a, false);
    EXPECT_EQ(panel->findComponent(a), nullptr);
    EXPECT_EQ(panel->findConnector(&m->pin(P_AMOUNT)), nullptr);
    EXPECT_EQ(panel->findConnector(middle->pinByIndex(0)), nullptr);
    // The two are a to m and a to middle. The wires from b to m, from out to m2 and from m to in2
    // stay.
    EXPECT_EQ(panel->connectors().size(), wires - 2);
    g->destroyItem(middle, false);
    EXPECT_EQ(box(g).getPinComponents().size(), 2u);
    root->destroyItem(g, false);
    // m2 itself is still there, but its source was a linker inside g and went with the graph.
    EXPECT_EQ(panel->findConnector(&m2->pin(P_AMOUNT)), nullptr);
    // Painting walks the boxes and wires that are left, which would touch a deleted item if one
    // had been kept.
    paintedPanel();
}

TEST_F(GraphEditorTest, ADeletedSelectionLeavesTheBoxesAndWiresOfWhatStaysAndComesBackWithUndo)
{
    // A chain a0 <- a1 <- ... with a reader outside; the middle of the chain is deleted at once.
    std::vector<TestNode*> chain;
    for (int i = 0; i < 12; ++i)
    {
        chain.push_back(node(*root, TV_MIXER, "a" + std::to_string(i), {float(i) * 150, 0}));
        if (i > 0)
            chain[size_t(i)]->pin(P_AMOUNT).connectTo(chain[size_t(i) - 1], 0);
    }
    TestNode* colour = node(*root, TV_RGB, "colour", {0, 200});
    for (TestNode* mixer : chain)
        mixer->pin(P_TEXTURE).connectTo(colour, 0);
    showPanel();
    // Eleven links between twelve mixers, plus one colour wire for each mixer.
    ASSERT_EQ(panel->connectors().size(), 11u + 12u);
    // a2 to a9, eight nodes in one run, so most of their wires join two items that both go.
    const std::vector<NodeItem*> doomed(chain.begin() + 2, chain.end() - 2);
    changes().setSelection(doomed, {}, false, true);
    // Declared after the graph is built, so undo covers the deletion and not the set-up. As a
    // local object it also shuts the manager down when a failed ASSERT leaves the test early.
    struct UndoOn
    {
        UndoOn() { UndoManager::reset(); }
        ~UndoOn() { UndoManager::shutdown(); }
    } undoOn;

    GraphEditing::deleteItems(doomed, true);
    // 13 boxes less 8: a0, a1, a10, a11 and the colour node.
    ASSERT_EQ(panel->itemComponents().size(), 5u);
    for (NodeItemComponent* component : panel->itemComponents())
        EXPECT_NE(component->getItem(), nullptr);
    // a0 <- a1 and a10 <- a11 stay, with the four colour wires of a0, a1, a10 and a11.
    EXPECT_EQ(panel->connectors().size(), 2u + 4u);
    for (TestNode* kept : {chain[0], chain[1], chain[10], chain[11]})
        expectWireAtPins(*panel, &kept->pin(P_TEXTURE));
    expectWireAtPins(*panel, &chain[1]->pin(P_AMOUNT));
    expectWireAtPins(*panel, &chain[11]->pin(P_AMOUNT));
    EXPECT_EQ(panel->findConnector(&chain[10]->pin(P_AMOUNT)), nullptr) << "its source went";
    const juce::Image afterDelete = paintedPanel();

    ASSERT_TRUE(UndoManager::undo());
    // Run before the counts are read, so that changes held back by the undo have reached the
    // panel.
    ChangeManager::update();
    EXPECT_EQ(panel->itemComponents().size(), 13u);
    EXPECT_EQ(panel->connectors().size(), 11u + 12u);
    // Walks the panel's own entries instead of the chain, whose pointers to the deleted nodes must
    // not be used any more.
    for (const NodeGraphEditorPanel::ConnectorEntry& entry : panel->connectors())
        expectWireAtPins(*panel, entry.input->getPin());
    ASSERT_TRUE(UndoManager::redo());
    EXPECT_EQ(panel->itemComponents().size(), 5u);
    EXPECT_EQ(panel->connectors().size(), 6u);

    // Outside a batch a single deletion still takes its box and wires at once.
    root->destroyItem(chain[1], false);
    EXPECT_EQ(panel->itemComponents().size(), 4u);
    EXPECT_EQ(panel->connectors().size(), 4u);
    paintedPanel();
}

TEST_F(GraphEditorTest, ADuplicateItemKeepsOneBoxThatGoesWithTheItem)
{
    TestNode* a = node(*root, TV_FLOAT, "dup", {0, 0});
    showPanel();
    NodeItemComponent* first = panel->findComponent(a);
    ChangeEvent again;
    again.type = ITEM_ADDED;
    again.owner = root.get();
    again.item = a;
    // Sends the panel a second notice for an item that it already shows, without changing the
    // graph.
    panel->notify(again, nullptr);
    EXPECT_EQ(appTest::countLinesContaining("Adding duplicate item dup"), 1);
    EXPECT_EQ(panel->itemComponents().size(), 1u);
    // The first box must survive as the same object, because wires and callers may hold pointers
    // to it.
    EXPECT_EQ(panel->findComponent(a), first);
    root->destroyItem(a, false);
    EXPECT_TRUE(panel->itemComponents().empty()) << "no box left on the deleted item";
    paintedPanel();
}

TEST_F(GraphEditorTest, AClientThreadEditsTheGraphWhileThePanelPaints)
{
    showPanel(600, 400);
    std::atomic<bool> done{false};
    // Edits come from this second thread while the panel is read for painting, so notifications
    // and painting meet in any order.
    std::thread client([&] {
        for (int round = 0; round < 40; ++round)
        {
            TestNode* source = node(*root, TV_FLOAT, "s" + std::to_string(round), {float(round * 10), 0});
            TestNode* reader = node(*root, TV_MIXER, "r" + std::to_string(round), {float(round * 10), 100});
            reader->pin(P_AMOUNT).connectTo(source, 0);
            source->setPosition({float(round * 10), -50});
            // Half of the sources are deleted right after their wire was made and moved, while a
            // paint may be using both.
            if (round % 2 == 0)
                root->destroyItem(source, false);
        }
        // Set last, so the painting goes on until the final edit is in.
        done = true;
    });
    // The message thread keeps painting meanwhile, as the toolkit would.
    while (!done)
        paintedPanel();
    // The counts below need the thread to have finished, and a std::thread destroyed while still
    // joinable ends the process.
    client.join();
    // 40 rounds make 80 nodes and 40 wires; the 20 even rounds delete a source and with it a wire,
    // which leaves 60 and 20.
    EXPECT_EQ(panel->itemComponents().size(), 60u);
    EXPECT_EQ(panel->connectors().size(), 20u);
    EXPECT_TRUE(guiTest::handlePostedMessages()) << "the client's repaint requests reach the message thread";
}
} // namespace nodeGraphEditorPanelTest

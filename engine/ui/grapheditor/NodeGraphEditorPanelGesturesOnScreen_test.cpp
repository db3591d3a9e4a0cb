// The graph editor's mouse gestures and menus in a window on a virtual display, driven with
// xdotool as a user would: clicks with Shift and Ctrl, item drags, wire drags that snap, connect
// and come off, cuts, lassos, the right button's menu and pan, scrolling at the edge, sub-graph
// tabs and the multi-connect menu. Screenshots go to the temporary folder (grapheditor_*.png).

#include "ui/grapheditor/NodeGraphEditorPanel.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "nodes/ChangeManager.h"
#include "nodes/LinkerNode.h"
#include "nodes/NodePin.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "ui/grapheditor/GraphEditorScreenSupport.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"
#include "ui/grapheditor/NodeGraphEditor.h"
#include "ui/grapheditor/OurToolTipWindow.h"
#include "nodes/RootNodeGraph.h"

namespace nodeGraphEditorGesturesOnScreenTest
{
using namespace graphEditorScreenTest;
using namespace liveGraphTest;

constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

// The text button of the title in a window on the screen (the multi-connect menu's), or null.
juce::TextButton* shownButton(const juce::String& title)
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* top = desktop.getComponent(i); top->isShowing())
            if (auto* button = findChild<juce::TextButton>(*top, title))
                return button;
    return nullptr;
}

void collectToggles(juce::Component& parent, std::vector<juce::ToggleButton*>& toggles)
{
    for (juce::Component* child : parent.getChildren())
    {
        if (auto* toggle = dynamic_cast<juce::ToggleButton*>(child))
            toggles.push_back(toggle);
        collectToggles(*child, toggles);
    }
}

// Clicks the component from the message loop, inside a modal loop too.
void clickFromLoop(juce::Component& component)
{
    auto click = std::make_shared<PointerGesture>(component);
    click->click(component.getLocalBounds().getCentre());
    startGesture(click);
}

class GesturesOnScreenTest : public GuiAppTest
{
protected:
    std::unique_ptr<NodeGraph> root;
    std::unique_ptr<PaintCountingPanel> panel;
    std::unique_ptr<TestWindow> window;

    void SetUp() override
    {
        GuiAppTest::SetUp();
        UndoManager::reset();
        root = graphEditorTest::makeTestGraph("root");
    }

    void TearDown() override
    {
        window.reset();
        panel.reset();
        root.reset();
        GuiAppTest::TearDown();
    }

    static ChangeManager& changes() { return *ChangeManager::instance(); }

    Node* node(NodeType type, const std::string& name, juce::Point<float> at)
    {
        return root->createNode(type, 0, name, false, true, {at.x, at.y});
    }

    // An input of the graph, empty.
    static Node* floatInput(NodeGraph& graph, float x, const std::string& name)
    {
        return graph.createNode(linkerType(false, PT_FLOAT), 0, name, false, false, {x, 0});
    }

    // The graph's origin in the middle of the panel at zoom 1, so that graph units are pixels.
    void show()
    {
        panel = std::make_unique<PaintCountingPanel>(root.get());
        window = std::make_unique<TestWindow>(*panel, 900, 700);
        panel->setView(1.0f, {450.0f, 350.0f});
    }

    NodeItemComponent& box(const NodeItem* item) const { return *panel->findComponent(item); }
    juce::Point<int> at(juce::Point<float> graphPoint) const { return panel->graphToView(graphPoint).roundToInt(); }
    juce::Point<int> centreOf(const NodeItem* item) const { return at(box(item).getCentre()); }
    juce::Point<int> outputOf(const NodeItem* item) const
    {
        return at(box(item).getOutputPinComponents()[0]->getPosition());
    }

    static std::set<NodeItem*> selection()
    {
        std::vector<NodeItem*> items;
        changes().selectedItems(items);
        return {items.begin(), items.end()};
    }

    // Presses the left button over the first point, moves through the others and leaves the
    // button held.
    bool pressAndMove(juce::Point<int> from, const std::vector<juce::Point<int>>& through)
    {
        PointerGesture gesture(*panel);
        gesture.move(from).press();
        for (juce::Point<int> point : through)
            gesture.move(point);
        return gesture.perform();
    }

    bool release(int button = 1)
    {
        PointerGesture gesture(*panel);
        gesture.release(button);
        return gesture.perform();
    }

    static std::vector<juce::Point<int>> steps(juce::Point<int> from, juce::Point<int> to, int count)
    {
        std::vector<juce::Point<int>> points;
        for (int step = 1; step <= count; ++step)
            points.push_back(from + (to - from) * step / count);
        return points;
    }
};

TEST_F(GesturesOnScreenTest, ShiftAndCtrlClicksSelectAndThreeItemsDraggedComeBackWithOneUndo)
{
    Node* a = node(TV_FLOAT, "a", {-200, 0});
    Node* b = node(TV_FLOAT, "b", {0, 0});
    Node* c = node(TV_FLOAT, "c", {200, 0});
    show();
    struct Case
    {
        const char* what;
        const char* keys;
        NodeItem* clicked;
        std::set<NodeItem*> expected;
    };
    const Case cases[] = {
        {"a plain click replaces the selection", "", c, {c}},
        {"Shift adds", "shift", a, {a, c}},
        {"Ctrl adds an unselected box", "ctrl", b, {a, b, c}},
        {"Ctrl takes a selected one off", "ctrl", a, {b, c}},
        {"and puts it back", "ctrl", a, {a, b, c}},
    };
    for (const Case& each : cases)
    {
        clickAt(*panel, centreOf(each.clicked), 1, each.keys);
        EXPECT_EQ(selection(), each.expected) << each.what;
    }
    panel->freshScreenshot("clicked");

    // b pressed and dragged in eight steps: all three move by the whole way, and come back with
    // one undo.
    const juce::Point<int> start = centreOf(b);
    ASSERT_TRUE(pressAndMove(start, steps(start, start + juce::Point<int>(64, 32), 8)));
    ASSERT_TRUE(release());
    panel->freshScreenshot("dragged");
    EXPECT_EQ(selection(), (std::set<NodeItem*>{a, b, c})) << "a drag keeps the selection";
    for (const auto& [item, x] : {std::pair<Node*, float>{a, -136}, {b, 64}, {c, 264}})
    {
        EXPECT_FLOAT_EQ(item->position().x, x) << item->name();
        EXPECT_FLOAT_EQ(item->position().y, 32.0f) << item->name();
    }
    ASSERT_TRUE(UndoManager::undo());
    for (const auto& [item, x] : {std::pair<Node*, float>{a, -200}, {b, 0}, {c, 200}})
        EXPECT_EQ(juce::Point<float>(item->position().x, item->position().y), juce::Point<float>(x, 0)) << item->name();
    EXPECT_FALSE(UndoManager::canUndo()) << "one undo step for the whole drag";
}

TEST_F(GesturesOnScreenTest, AWireSnapsToAnInput150UnitsAsideNot200AndComesOffNearItsInputEnd)
{
    Node* source = node(TV_FLOAT, "source", {-100, -200});
    // A long name makes the box wide enough to point 200 units beside its first input.
    Node* reader = node(TV_MIXER, std::string(90, 'w'), {0, 100});
    show();
    const juce::Point<float> amount = box(reader).getPinComponents()[0]->getPosition();
    const float amountX = panel->graphToView(amount).x;
    for (const float aside : {200.0f, 150.0f})
    {
        // The pointer's graph x lies that far from the pin's, at least: pixels are whole.
        const int x = int(std::ceil(amountX + aside));
        const juce::Point<int> over(x, centreOf(reader).y);
        ASSERT_EQ(panel->findComponentAt(panel->viewToGraph(over.toFloat())), &box(reader)) << aside;
        ASSERT_TRUE(pressAndMove(outputOf(source), steps(outputOf(source), over, 4))) << aside;
        ASSERT_EQ(panel->getState(), CONNECTOR_STATE);
        const bool snapped = panel->getPendingConnector()->getEndPoint() == amount;
        EXPECT_EQ(snapped, aside < 200.0f) << aside;
        if (snapped)
        {
            EXPECT_TRUE(panel->getDragTooltip().isVisible());
            EXPECT_EQ(panel->getDragTooltip().getTipText(), juce::String(reader->pin(P_AMOUNT).name()));
            panel->freshScreenshot("wire_snapped");
        }
        ASSERT_TRUE(release());
        EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem() == source, aside < 200.0f) << aside;
        EXPECT_EQ(panel->getPendingConnector(), nullptr);
        EXPECT_FALSE(panel->getDragTooltip().isVisible());
    }

    // Three quarters down the new wire, nearer its input end; dropped on empty space.
    ConnectorComponent* wire = panel->findConnector(&reader->pin(P_AMOUNT));
    ASSERT_NE(wire, nullptr);
    const juce::Path& curve = wire->getCurve();
    const juce::Point<int> grab = at(curve.getPointAlongPath(curve.getLength() * 0.75f));
    const juce::Point<float> grabbed = panel->viewToGraph(grab.toFloat());
    ASSERT_TRUE(wire->hitTest(grabbed.x, grabbed.y));
    ASSERT_GT(wire->getDistancesToEnds(grabbed.x, grabbed.y).first, wire->getDistancesToEnds(grabbed.x, grabbed.y).second);
    const juce::Point<int> empty = at({300, -100});
    ASSERT_EQ(panel->findComponentAt(panel->viewToGraph(empty.toFloat())), nullptr);
    ASSERT_TRUE(pressAndMove(grab, steps(grab, empty, 4)));
    panel->freshScreenshot("wire_taken_off");
    ASSERT_TRUE(release());
    EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), nullptr);
    EXPECT_EQ(panel->findConnector(&reader->pin(P_AMOUNT)), nullptr);
}

// The box below the node it feeds, dragged by its label where its own output wire climbs back
// through it: the box moves and the connection stays (this window has no undo for a lost one).
TEST_F(GesturesOnScreenTest, ABoxDraggedByItsLabelUnderItsOwnOutputWireMovesAndKeepsItsConnection)
{
    Node* reader = node(TV_MIXER, "reader", {0, -100});
    Node* feeder = node(TV_FLOAT, "feeder", {-40, 60});
    reader->pin(P_AMOUNT).connectTo(feeder, 4);
    show();
    ConnectorComponent* wire = panel->findConnector(&reader->pin(P_AMOUNT));
    ASSERT_NE(wire, nullptr);
    const juce::Point<int> label = centreOf(feeder);
    const juce::Point<float> pressed = panel->viewToGraph(label.toFloat());
    ASSERT_TRUE(wire->hitTest(pressed.x, pressed.y)) << "the wire crosses the label";
    ASSERT_TRUE(pressAndMove(label, steps(label, label + juce::Point<int>(120, 40), 4)));
    EXPECT_EQ(panel->getState(), ITEM_STATE);
    ASSERT_TRUE(release());
    panel->freshScreenshot("box_dragged_under_wire");
    EXPECT_EQ(juce::Point<float>(feeder->position().x, feeder->position().y), juce::Point<float>(80, 100));
    EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), feeder);
    EXPECT_NE(panel->findConnector(&reader->pin(P_AMOUNT)), nullptr);
}

TEST_F(GesturesOnScreenTest, ACtrlStrokeCutsTwoWiresAtReleaseAShiftLassoKeepsTheSelectionAndTheEdgeScrolls)
{
    Node* one = node(TV_FLOAT, "one", {-150, -200});
    Node* two = node(TV_FLOAT, "two", {150, -200});
    Node* first = node(TV_MIXER, "first", {-150, 150});
    Node* second = node(TV_MIXER, "second", {150, 150});
    Node* kept = node(TV_FLOAT, "kept", {-250, 250});
    first->pin(P_AMOUNT).connectTo(one, 4);
    second->pin(P_AMOUNT).connectTo(two, 4);
    show();

    // Across both wires and back off them: they stay marked, and go at the release.
    {
        const HeldKeys held("ctrl", ctrl);
        std::vector<juce::Point<int>> stroke;
        for (float x = -250; x <= 300; x += 50)
            stroke.push_back(at({x, 0}));
        stroke.push_back(at({300, -80}));
        ASSERT_TRUE(pressAndMove(at({-300, 0}), stroke));
        EXPECT_EQ(panel->getState(), CUTTER_STATE);
        EXPECT_NE(first->pin(P_AMOUNT).connectedItem(), nullptr) << "cut only at the release";
        panel->freshScreenshot("cutter");
        ASSERT_TRUE(release());
    }
    EXPECT_EQ(first->pin(P_AMOUNT).connectedItem(), nullptr);
    EXPECT_EQ(second->pin(P_AMOUNT).connectedItem(), nullptr);
    EXPECT_TRUE(panel->connectors().empty());

    // Over both upper boxes and back over the first: the box selected before stays selected.
    clickAt(*panel, centreOf(kept));
    ASSERT_EQ(selection(), std::set<NodeItem*>{kept});
    {
        const HeldKeys held("shift", shift);
        ASSERT_TRUE(pressAndMove(at({-250, -260}), {at({250, -140}), at({0, -140})}));
        EXPECT_EQ(panel->getState(), LASSO_STATE);
        panel->freshScreenshot("lasso");
        ASSERT_TRUE(release());
    }
    EXPECT_EQ(selection(), (std::set<NodeItem*>{kept, one}));

    // Held still 5 pixels from the left edge, the canvas keeps moving right a quarter of the 10
    // pixels into the 15 pixel margin, every time the toolkit repeats the drag.
    ASSERT_TRUE(pressAndMove({450, 600}, {{5, 600}}));
    const float before = panel->getViewOffset().x;
    EXPECT_TRUE(pumpUntil([&] { return panel->getViewOffset().x >= before + 4 * 2.5f; }))
        << "the canvas stopped at " << panel->getViewOffset().x << " from " << before;
    EXPECT_FLOAT_EQ(std::fmod(panel->getViewOffset().x - before, 2.5f), 0.0f);
    EXPECT_EQ(panel->getViewOffset().y, 350.0f);
    ASSERT_TRUE(release());
}

TEST_F(GesturesOnScreenTest, ARightDragOfThreePixelsOpensTheCanvasMenuAndOneOfFourPans)
{
    show();
    // The right button pressed, dragged 3 pixels and released: the canvas menu, its "Textures"
    // sub-menu opened with the pointer, "RGB color" clicked.
    const juce::Point<int> pressed(500, 400);
    const juce::Point<int> released = pressed - juce::Point<int>(3, 0);
    std::vector<std::string> topLevel, textures;
    actWhen([] { return shownMenuItem("Textures").item != nullptr && applicationHasKeys(); },
            [&] {
                const ShownMenuItem shown = shownMenuItem("Textures");
                collectMenuTitles(*shown.menu, topLevel);
                auto hover = std::make_shared<PointerGesture>(*shown.item);
                hover->move(shown.item->getLocalBounds().getCentre());
                startGesture(hover);
            },
            "the canvas menu on the screen");
    actWhen([] { return shownMenuItem("RGB color").item != nullptr; },
            [&] {
                const ShownMenuItem shown = shownMenuItem("RGB color");
                collectMenuTitles(*shown.menu, textures);
                screenshot("canvas_menu");
                clickClosingFromLoop(*shown.item);
            },
            "the Textures sub-menu", 300);
    {
        // Leftwards: the pointer's way to a point passes the pixel to its right.
        PointerGesture right(*panel);
        right.move(pressed).press(3).move(released).release(3);
        ASSERT_TRUE(right.perform());
    }
    const std::vector<std::string> expected = {">Generators",       ">Mappings",      "Alpha image", "Gaussian spectrum",
                                               "Greysale color",    "Greyscale image", "RGB color",   "RGB image"};
    EXPECT_EQ(textures, expected) << "sub-menus first, then the entries, both in byte order";
    // "Paste", greyed with an empty clipboard, is no item a user can reach.
    ASSERT_FALSE(topLevel.empty());
    EXPECT_EQ(topLevel.back(), "Import\xe2\x80\xa6");
    const auto firstEntry = std::find_if(topLevel.begin(), topLevel.end(), [](const std::string& t) { return t[0] != '>'; });
    EXPECT_TRUE(std::is_sorted(topLevel.begin(), firstEntry));
    EXPECT_TRUE(std::none_of(firstEntry, topLevel.end(), [](const std::string& t) { return t[0] == '>'; }))
        << "no sub-menu after an entry";
    std::vector<Node*> created;
    root->findNodes(NT_TEX_RGB, created, false);
    ASSERT_EQ(created.size(), 1u);
    const juce::Point<float> where = panel->viewToGraph(released.toFloat());
    EXPECT_EQ(juce::Point<float>(created[0]->position().x, created[0]->position().y), where) << "at the release";
    panel->freshScreenshot("created");

    // 4 pixels pan, and no menu opens: the release would not come back before it closed.
    const juce::Point<float> offset = panel->getViewOffset();
    PointerGesture pan(*panel);
    pan.move(pressed).press(3).move(pressed - juce::Point<int>(4, 0)).release(3);
    ASSERT_TRUE(pan.perform());
    EXPECT_EQ(panel->getViewOffset(), offset - juce::Point<float>(4, 0));
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ(panel->getState(), PAN_STATE);
}

TEST_F(GesturesOnScreenTest, ADoubleClickOnASubGraphBoxOpensItInATabAndOnANodeDoesNothing)
{
    NodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
    NodeGraph* group = scene.createGraph(GT_STANDARD, 0, "group", false, {0, 0});
    Node* plain = scene.createNode(TV_FLOAT, 0, "plain", false, true, {250, 0});
    NodeGraphEditor editor;
    window = std::make_unique<TestWindow>(editor, 900, 700);
    NodeGraphEditorPanel& shown = *editor.currentPanel();
    shown.setView(1.0f, {450.0f, 350.0f});
    MouseEventWatch watch(editor);
    // Both clicks in one command: the toolkit counts them by the server's times.
    auto doubleClick = [&](const NodeItem* item) {
        moveTo(shown, shown.graphToView(shown.findComponent(item)->getCentre()).roundToInt());
        xdotool("click --repeat 2 --delay 60 1");
    };
    doubleClick(plain);
    EXPECT_TRUE(pumpUntil([&] { return watch.releases >= 2; }) && handlePostedMessages());
    EXPECT_EQ(editor.getTabs().getNumTabs(), 1) << "a node opens nothing";
    EXPECT_EQ(selection(), std::set<NodeItem*>{plain});
    // The second release opens the tab, which takes the panel out of the editor before the
    // editor hears of the release: the tab is what comes back.
    doubleClick(group);
    ASSERT_TRUE(pumpUntil([&] { return editor.getTabs().getNumTabs() == 2; }));
    ASSERT_NE(editor.currentPanel(), nullptr);
    EXPECT_EQ(editor.currentPanel()->getGraph(), group);
    settledScreenshot("subgraph_tab");
    window.reset();
}

class MultiConnectOnScreenTest : public GesturesOnScreenTest
{
protected:
    // A wire from the source's output dragged onto the target's box with Ctrl held: the menu
    // opens there and runs until the steps below close it.
    void dragWithCtrlOnto(const NodeItem* source, const NodeItem* target)
    {
        const HeldKeys held("ctrl", ctrl);
        const juce::Point<int> from = outputOf(source);
        ASSERT_TRUE(pressAndMove(from, steps(from, centreOf(target), 3)));
        EXPECT_EQ(panel->getState(), UNKNOWN_STATE) << "the menu ended the wire drag";
    }

    // Once the menu is up the user looks at it, lets the button go and acts in the menu.
    void inTheMenu(std::function<void()> look, std::function<void()> act)
    {
        auto letGo = std::make_shared<PointerGesture>(*panel);
        letGo->release();
        actWhen([] { return shownButton("Connect") != nullptr && applicationHasKeys(); },
                [look, letGo] {
                    look();
                    startGesture(letGo);
                },
                "the multi-connect menu", 300);
        actWhen([letGo] { return letGo->arrived(); }, std::move(act), "the button let go over the menu");
    }

    static std::vector<juce::ToggleButton*> shownToggles()
    {
        std::vector<juce::ToggleButton*> toggles;
        if (juce::TextButton* connect = shownButton("Connect"))
            collectToggles(*connect->getTopLevelComponent(), toggles);
        return toggles;
    }
};

TEST_F(MultiConnectOnScreenTest, CtrlOverABoxWithTwoInputsOffersBothAndEmptyThenConnectFillsTheFreeOne)
{
    Node* source = node(TV_FLOAT, "source", {-150, -200});
    Node* feeder = node(TV_FLOAT, "feeder", {150, -200});
    NodeGraph* pair = root->createGraph(GT_STANDARD, 0, "pair", false, {0, 100});
    Node* filled = floatInput(*pair, 0, "filled");
    Node* unfed = floatInput(*pair, 100, "free");
    filled->pinByIndex(0)->connectTo(feeder, 0);
    show();

    size_t toggles = 0, previews = 0;
    std::map<std::string, bool> afterEmpty;
    inTheMenu(
        [&] {
            toggles = shownToggles().size();
            previews = panel->getPreviewConnectors().size();
            screenshot("multi_connect");
        },
        [] { clickFromLoop(*shownButton("Empty")); });
    actWhen([&] { return previews > 0 && panel->getPreviewConnectors().size() == 1; },
            [&] {
                for (juce::ToggleButton* toggle : shownToggles())
                    afterEmpty[toggle->getButtonText().toStdString()] = toggle->getToggleState();
                screenshot("multi_connect_empty");
                clickClosingFromLoop(*shownButton("Connect"));
            },
            "\"Empty\" leaving one preview wire", 300);
    dragWithCtrlOnto(source, pair);
    EXPECT_EQ(toggles, 2u);
    EXPECT_EQ(previews, 2u) << "every compatible input, previewed";
    EXPECT_EQ(afterEmpty, (std::map<std::string, bool>{{"filled", false}, {"free", true}}));
    EXPECT_EQ(unfed->pinByIndex(0)->connectedItem(), source);
    EXPECT_EQ(filled->pinByIndex(0)->connectedItem(), feeder);
    EXPECT_TRUE(panel->getPreviewConnectors().empty());
    for (PinComponent* input : box(pair).getPinComponents())
        EXPECT_FALSE(input->isHighlighted());
    panel->freshScreenshot("multi_connected");
}

TEST_F(MultiConnectOnScreenTest, A101InputBoxListsItsTogglesInColumnsOf20AndEscapeConnectsNothing)
{
    Node* source = node(TV_FLOAT, "source", {0, -200});
    NodeGraph* wide = root->createGraph(GT_STANDARD, 0, "wide", false, {0, 100});
    std::vector<Node*> inputs;
    for (int i = 0; i < 101; ++i)
        inputs.push_back(floatInput(*wide, float(i), "in" + std::to_string(i)));
    show();

    std::map<int, int> columns;
    inTheMenu(
        [&] {
            for (juce::ToggleButton* toggle : shownToggles())
                ++columns[toggle->getScreenX()];
            screenshot("multi_connect_101");
        },
        [] { xdotool("key Escape"); });
    dragWithCtrlOnto(source, wide);
    std::vector<int> heights;
    for (const auto& [x, count] : columns)
        heights.push_back(count);
    EXPECT_EQ(heights, (std::vector<int>{20, 20, 20, 20, 20, 1}));
    for (Node* input : inputs)
        EXPECT_EQ(input->pinByIndex(0)->connectedItem(), nullptr) << input->name();
    EXPECT_TRUE(panel->getPreviewConnectors().empty());
}
} // namespace nodeGraphEditorGesturesOnScreenTest

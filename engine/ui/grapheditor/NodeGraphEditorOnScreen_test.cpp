// The graph editor panel in a window on a virtual display, driven with xdotool as a user would.

#include "ui/grapheditor/NodeGraphEditorPanel.h"

#include "app/ApplicationActions.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "ui/grapheditor/GraphEditorScreenSupport.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"
#include "ui/GuiTestSupport.h"
#include "ui/grapheditor/NodeItemComponent.h"
#include "ui/grapheditor/PinComponent.h"

namespace nodeGraphEditorOnScreenTest
{
using namespace guiTest;
using namespace graphEditorScreenTest;
using namespace liveGraphTest;

// Connects the first pin of the reader whose type the source's output has.
void connectFirstFitting(Node& reader, Node& source)
{
    // A pin that holds its own value item counts as free, since a connection may take that value's
    // place. Pins already wired to another node are passed over, so two calls on the same reader
    // fill two different pins.
    for (uint32_t i = 0; i < reader.pinCount(); ++i)
        if (NodePin* pin = reader.pinByIndex(i);
            (pin->connectedItem() == nullptr || pin->ownedItem() != nullptr) && pin->canConnectTo(&source, true))
        {
            // The wire starts at the source's output 0, and the search stops at once so that one
            // call makes one wire.
            pin->connectTo(&source, 0);
            return;
        }
    // This failure is not fatal: the caller goes on without the wire, and the message names both
    // nodes.
    ADD_FAILURE() << "no pin of " << reader.name() << " takes " << source.name();
}

// Allows a difference of 2 in each of red, green and blue, as blending may round differently, but
// none in alpha. For an expected 0xffbaa348, 0xffbca348 passes (red is 2 higher) and 0xffbda348
// does not.
bool closeTo(juce::uint32 argb, juce::uint32 expected)
{
    const juce::Colour a(argb), b(expected);
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
           std::abs(a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() == b.getAlpha();
}

// Each test gets its own graph, panel and window. The raw node pointers own nothing: the nodes
// belong to the root graph, so the pointers mean nothing once TearDown has reset it.
class GraphEditorOnScreenTest : public GuiAppTest
{
protected:
    std::unique_ptr<NodeGraph> root;
    std::unique_ptr<PaintCountingPanel> panel;
    std::unique_ptr<TestWindow> window;
    Node* plain = nullptr;
    Node* mixer = nullptr;
    Node* diffuse = nullptr;
    Node* dirt = nullptr;

    void SetUp() override
    {
        GuiAppTest::SetUp();
        root = graphEditorTest::makeTestGraph("root");
        // The graph is filled before the panel exists, so the panel's constructor has to find
        // these items and wires by itself, not through change events.
        buildFixture();
        panel = std::make_unique<PaintCountingPanel>(root.get());
        window = std::make_unique<TestWindow>(*panel, 800, 600);
    }

    void TearDown() override
    {
        // The reverse of the building order: the window shows the panel and the panel observes the
        // graph, so each goes before what it refers to.
        window.reset();
        panel.reset();
        root.reset();
        GuiAppTest::TearDown();
    }

    // Nodes without pins, with 5 and with many, a sub-graph with 1 input and 6 outputs, an
    // annotation, and float, texture and material wires.
    void buildFixture()
    {
        plain = root->createNode(TV_FLOAT, 0, "Plain", false, true, {-250, -150});
        mixer = root->createNode(TV_MIXER, 0, "Mixer", false, true, {-250, 0});
        mixer->pin(P_AMOUNT).connectTo(plain, 0);
        Node* texture = root->createNode(NT_TEX_RGB, 0, "Colour", false, true, {50, -150});
        diffuse = root->createNode(NT_MAT_DIFFUSE, 0, "Diffuse", false, true, {50, 0});
        connectFirstFitting(*diffuse, *texture);
        dirt = root->createNode(NT_TEX_DIRT, 0, "Dirt", false, true, {450, -150});
        Node* other = root->createNode(NT_MAT_DIFFUSE, 0, "Other", false, true, {450, 0});
        connectFirstFitting(*other, *dirt);
        // Takes both diffuse nodes. The second connectFirstFitting call skips the pin that the
        // first one filled.
        Node* mix = root->createNode(NT_MAT_MIX, 0, "Mix", false, true, {250, 150});
        connectFirstFitting(*mix, *diffuse);
        connectFirstFitting(*mix, *other);
        // The linker inside the group reads from the plain node outside it. In the root's panel
        // the linker has no box of its own, so this wire has to end at the group's box.
        NodeGraph* group = root->createGraph(GT_STANDARD, 0, "Group", false, {-500, 150});
        group->createNode(linkerType(false, PT_FLOAT), 0, "in", false, false, {0, 0})->pinByIndex(0)->connectTo(plain, 0);
        for (int i = 0; i < 6; ++i)
            group->createNode(linkerType(true, PT_FLOAT), 0, "out" + std::to_string(i), false, false, {float(i), 0});
        // Far to the right, so that the view at zoom 1 is a small part of the overview.
        root->createNode(TV_FLOAT, 0, "Far", false, true, {1800, 300});
        Node* note = root->createNode(NT_ANNOTATION, 0, "Note", false, true, {100, 300});
        note->attributes().valueById(A_VALUE).setString("An annotation's text wraps below its box.");
    }

    static ChangeManager& changes() { return *ChangeManager::instance(); }
    // Dereferences the lookup unchecked, so the item must be one that the panel shows at that
    // moment.
    NodeItemComponent& box(const NodeItem* item) { return *panel->findComponent(item); }

    juce::Point<int> onScreen(juce::Point<float> graphPoint) const
    {
        // The result is relative to the panel, not to the display, which is what moveTo expects
        // along with the panel.
        return panel->graphToView(graphPoint).roundToInt();
    }

    // A click on an empty place gives the panel the keys, as a user's would.
    void focusPanel()
    {
        // The spot is near the bottom right corner of the 800 by 600 panel, far from the overview
        // square in the top left one.
        clickAt(*panel, {780, 590});
        ASSERT_TRUE(pumpUntil([&] { return panel->hasKeyboardFocus(false) && applicationHasKeys(); }));
    }

    void centreOn(const NodeItem* item)
    {
        // At zoom 1 a graph point shows at itself plus the offset. A box centred at (-250, 0)
        // gives the offset (650, 300) and so lands at (400, 300), the middle of the panel.
        panel->setView(1.0f, juce::Point<float>(400, 300) - box(item).getCentre());
    }
};

TEST_F(GraphEditorOnScreenTest, ShowsTheGraphAndReadsBackItsColoursFromTheScreen)
{
    EXPECT_TRUE(box(plain).getPinComponents().empty());
    EXPECT_EQ(box(dirt).getPinComponents().size(), 5u);
    EXPECT_EQ(box(dirt).getSize().x, 120.0f) << "5 pins and a short name";
    panel->freshScreenshot("panel");

    // The diffuse node near the middle, the visible area's corner in the overview on whole pixels.
    const float scale = panel->getOverviewScale();
    // The visible area's corner shows in the overview at overview - viewOffset * scale. Solving
    // that for a corner cut to whole pixels gives the offset set below, so the outline covers full
    // pixels and its colour isn't smeared over two rows.
    const juce::Point<float> overview = panel->getOverviewOffset();
    const juce::Point<float> centre = box(diffuse).getCentre();
    const juce::Point<float> corner((overview - juce::Point<float>(400, 300) * scale + centre * scale).toInt().toFloat());
    panel->setView(1.0f, (overview - corner) / scale);
    changes().select(diffuse, false, true);

    // The top edge of a box lies on a half pixel at zoom 1; the 2 pixel outline covers its row.
    const juce::Point<float> top = panel->graphToView(box(diffuse).getPosition());
    // Probes the outline above the box's centre, away from the corners; floor picks the pixel row
    // that holds the top edge.
    const juce::Point<int> outline(int(panel->graphToView(box(diffuse).getCentre()).x), int(std::floor(top.y)));
    const juce::Point<int> window = panel->getScreenPosition();
    juce::Image shot;
    // The screenshot covers the whole display, so the panel's screen position is added to each
    // local point.
    auto onShot = [&](juce::Point<int> local) { return shot.getPixelAt(window.x + local.x, window.y + local.y).getARGB(); };
    // Painting happens some time after the selection, so a new screenshot is taken on each try
    // until the outline's colour appears.
    ASSERT_TRUE(pumpUntil([&] {
        shot = screenshot("selected");
        return shot.isValid() && onShot(outline) == 0xff9f7f00u;
    })) << "the selected box's outline never reached the screen";

    // In an 800 by 600 panel the side is 100 and the margin 3. Column 98 thus lies right of the
    // items, which end at 97, and left of the black frame in column 99.
    const int side = int(panel->getOverviewSize());
    EXPECT_EQ(onShot({side - 2, 5}), 0xff454545u) << "the overview square, in its margin";
    const juce::Point<float> origin = overview - panel->getViewOffset() * scale;
    // The panel clamps the outline to at least 1 pixel from the square's edge. A corner beyond 1.5
    // shows that the clamp didn't move this edge.
    ASSERT_GT(origin.y, 1.5f);
    ASSERT_NEAR(origin.y, std::round(origin.y), 1e-3f);
    // Four pixels along the top edge from the left corner, so that the probe meets the horizontal
    // line alone.
    const juce::Point<int> visibleEdge(int(std::round(origin.x)) + 4, int(std::round(origin.y)));
    EXPECT_TRUE(closeTo(onShot(visibleEdge), 0xffbaa348u))
        << "the visible area's outline: " << std::hex << onShot(visibleEdge);
}

TEST_F(GraphEditorOnScreenTest, WheelZoomsAboutThePointerOrTheCentreOverTheOverview)
{
    const juce::Point<int> pointer(520, 380);
    const juce::Point<float> under = panel->viewToGraph(pointer.toFloat());
    // Button 5 is one wheel step down and button 4 one step up, as X reports the wheel.
    clickAt(*panel, pointer, 5);
    ASSERT_TRUE(pumpUntil([&] { return panel->getZoom() < 1.0f; })) << "the wheel zooms out";
    EXPECT_NEAR(panel->graphToView(under).x, float(pointer.x), 1.0f);
    EXPECT_NEAR(panel->graphToView(under).y, float(pointer.y), 1.0f);
    panel->freshScreenshot("zoomed_out");

    // Zoom is capped at 1, so zooming in can only be seen because the first half of the test has
    // left it below 1.
    const float zoom = panel->getZoom();
    const juce::Point<float> centre(400, 300);
    const juce::Point<float> atCentre = panel->viewToGraph(centre);
    // The point (40, 40) lies inside the 100 pixel overview square, where the wheel takes the
    // panel's middle as its fixed point instead of the pointer.
    clickAt(*panel, {40, 40}, 4);
    ASSERT_TRUE(pumpUntil([&] { return panel->getZoom() > zoom; })) << "the wheel zooms in over the overview";
    EXPECT_NEAR(panel->graphToView(atCentre).x, centre.x, 1.0f);
    EXPECT_NEAR(panel->graphToView(atCentre).y, centre.y, 1.0f);
    panel->freshScreenshot("zoomed_in");
}

TEST_F(GraphEditorOnScreenTest, DeleteAndKeypadDeleteDeleteTheSelectionAndBackspaceDoesNot)
{
    const size_t boxes = panel->itemComponents().size();
    centreOn(mixer);
    // The click that gives the panel the keys selects what it lands on: the selection comes after
    // it.
    focusPanel();
    changes().setSelection({plain}, {}, false, true);
    panel->freshScreenshot("before_delete");
    pressKeysAndWait(*panel, "Delete");
    EXPECT_EQ(panel->itemComponents().size(), boxes - 1);
    // The wire ran from the deleted plain node into the mixer, which is still there, so it must go
    // although its input pin stays.
    EXPECT_EQ(panel->findConnector(&mixer->pin(P_AMOUNT)), nullptr) << "its wires went with it";

    focusPanel();
    changes().setSelection({mixer}, {}, false, true);
    pressKeysAndWait(*panel, "BackSpace");
    EXPECT_NE(panel->findComponent(mixer), nullptr) << "Backspace does nothing";
    EXPECT_TRUE(changes().isSelected(mixer));
    pressKeysAndWait(*panel, "KP_Delete");
    EXPECT_EQ(panel->findComponent(mixer), nullptr);
    EXPECT_EQ(panel->itemComponents().size(), boxes - 2);
    panel->freshScreenshot("deleted");
}

TEST_F(GraphEditorOnScreenTest, APinShowsItsNameInATooltip)
{
    // Without a parent component the tooltip is a window of its own on the display; it shows after
    // 200 ms.
    juce::TooltipWindow tips(nullptr, 200);
    centreOn(mixer);
    PinComponent& amount = *box(mixer).getPinComponents()[0];
    moveTo(*panel, onScreen(amount.getPosition()));
    ASSERT_TRUE(pumpUntil([&] { return tips.isShowing(); })) << "no tooltip over the pin";
    EXPECT_EQ(tips.getTipFor(*panel), juce::String(mixer->pin(P_AMOUNT).name()));
    panel->freshScreenshot("tooltip");
    moveTo(*panel, {700, 550});
    EXPECT_EQ(panel->getTooltip(), "") << "none away from the pins";
}
// The panel is the graph editor that the paste action finds under the pointer.
TEST_F(GraphEditorOnScreenTest, ACopyPastedOverThePanelLandsUnderThePointerWithItsWire)
{
    centreOn(mixer);
    changes().select(mixer, false, true);
    ASSERT_EQ(ApplicationActions::copySelectedItems(), 1);
    const juce::Point<int> pointer(600, 450);
    // The pointer has to be in place before the paste, as no position is passed and the paste goes
    // where the pointer is.
    moveTo(*panel, pointer);
    const size_t boxes = panel->itemComponents().size();
    ApplicationActions::pasteFromClipboardInto(nullptr, ApplicationActions::noPosition());
    ASSERT_EQ(panel->itemComponents().size(), boxes + 1);
    // Newly selected boxes move to the end of the panel's list, so the copy is found there.
    NodeItemComponent& pasted = *panel->itemComponents().back();
    ASSERT_NE(pasted.getItem(), mixer);
    ASSERT_TRUE(changes().isSelected(pasted.getItem())) << "the copy, selected, is drawn last";
    EXPECT_NEAR(panel->graphToView(pasted.getCentre()).x, float(pointer.x), 1.0f);
    EXPECT_NEAR(panel->graphToView(pasted.getCentre()).y, float(pointer.y), 1.0f);
    auto& copy = static_cast<Node&>(*pasted.getItem());
    // The plain node wasn't copied, so the copy's input must lead to the original one.
    EXPECT_EQ(copy.pin(P_AMOUNT).connectedItem(), plain);
    EXPECT_NE(panel->findConnector(&copy.pin(P_AMOUNT)), nullptr) << "its wire from the plain node";
    panel->freshScreenshot("pasted");
}
} // namespace nodeGraphEditorOnScreenTest

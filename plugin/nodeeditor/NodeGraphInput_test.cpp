// Gestures played through the host on the editor's graph area, as a user makes them.
#include <algorithm>

#include "DescriptionCustomGui.h"
#include "core/HostParameters.h"
#include "core/ShaderTree.h"
#include "nodeeditor/NodeEditorTestSupport.h"
#include "core/MyPrefs.h"
#include "widgets/TextContrast.h"

namespace plugintest {

namespace {

GestureSample at(const GraphPoint& p, bool held = true)
{
    return {Int32(p.x), Int32(p.y), held};
}

} // namespace

class NodeGraphInputTest : public NodeEditorTest
{
protected:
    NodeGraphArea* area = nullptr;
    cFuncBox* material = nullptr;
    cFuncBox* rgb = nullptr;
    cFuncBox* medium = nullptr;

    void SetUp() override
    {
        NodeEditorTest::SetUp();
        area = &openEditor();
        area->resetNodes();
        material = create(*area, ID_ZIZUZA_MATERIAL, {420, 40});
        rgb = create(*area, 1029504, {200, 40});
        medium = create(*area, 1029510, {200, 250});
        paint();
    }
    void paint() { dlg->HostPaint(); }
    bool gesture(std::vector<GestureSample> samples, Int32 channel = BFM_INPUT_MOUSELEFT, Int32 qualifier = 0, bool doubleClick = false)
    {
        const bool used = session->playGesture(*dlg, NODE_EDITOR_AREA, channel, samples, qualifier, doubleClick);
        session->runPending();
        paint();
        return used;
    }
    // A drag from the first point to the second in steps, released at the end.
    static std::vector<GestureSample> drag(const GraphPoint& from, const GraphPoint& to)
    {
        std::vector<GestureSample> s;
        for (int i = 0; i <= 8; ++i)
            s.push_back(at(from + (to - from) * (i / 8.0)));
        s.push_back(at(to, false));
        return s;
    }
    BaseList2D* diffuseLink() { return getParameterLink(material->getC4Dnode(), 2517); }
    PaletteButton& button(const char* name)
    {
        auto it = std::find_if(area->buttons.begin(), area->buttons.end(), [&](const PaletteButton& b) { return b.name == String(name); });
        EXPECT_NE(it, area->buttons.end()) << name;
        return *it;
    }
    static GraphPoint centre(const PaletteButton& b) { return {b.x + b.w / 2.0, b.y + b.h / 2.0}; }
    cFuncBox* boxOfType(Int32 type)
    {
        for (cFuncBox* b : area->boxes)
            if (b->type == type)
                return b;
        return nullptr;
    }
};

// Connecting by dragging an output onto an input; a medium into a texture pin connects
// nothing; picking the connection up and letting it go more than 11 pixels away removes it;
// a double click on a line removes it. Every change is in the host and undone by its undo.
TEST_F(NodeGraphInputTest, ConnectPickUpAndDoubleClickEditTheHostLinks)
{
    ASSERT_TRUE(gesture(drag(medium->outPin.screenPos, material->pins[0].screenPos)));
    EXPECT_TRUE(area->lines.empty()) << "a category mismatch connects nothing";
    EXPECT_EQ(diffuseLink(), nullptr);

    gesture(drag(rgb->outPin.screenPos, material->pins[0].screenPos));
    ASSERT_EQ(area->lines.size(), 1u);
    EXPECT_EQ(diffuseLink(), rgb->getC4Dnode());
    EXPECT_EQ(area->mouseMode, MouseMode::Idle);

    // Picked up and dropped on empty space more than 11 pixels away: removed.
    const GraphPoint input = material->pins[0].screenPos;
    gesture(drag(input, input + GraphPoint {-30, 160}));
    EXPECT_TRUE(area->lines.empty());
    EXPECT_EQ(diffuseLink(), nullptr);
    EXPECT_TRUE(doc->DoUndo());
    EXPECT_NE(diffuseLink(), nullptr) << "the host's undo brings the link back";

    // Connected again, then a double click on the line.
    BaseMaterial* host = material->getC4DMaterial();
    dlg->displayGraphForMaterial(host, 1, 0);
    material = area->findBoxByBaseList(host);
    ASSERT_NE(material, nullptr);
    paint();
    ASSERT_EQ(area->lines.size(), 1u);
    const GraphPoint onLine = area->lines[0].points[12];
    gesture({at(onLine, false)}, BFM_INPUT_MOUSELEFT, 0, true);
    EXPECT_TRUE(area->lines.empty());
    EXPECT_EQ(diffuseLink(), nullptr);
}

// A picked-up connection let go within 11 pixels of its input stays as it was; dropped on
// another input that takes its source it moves there: still one line, the first input's host
// link gone and the second's set.
TEST_F(NodeGraphInputTest, APickedUpConnectionStaysNearItsInputOrMovesToAnother)
{
    ASSERT_EQ(area->connectBoxes(rgb->id, material->id, 0, 1), 1);
    paint();
    const GraphPoint input = material->pins[0].screenPos;
    gesture(drag(input, input + GraphPoint {6, 4}));
    ASSERT_EQ(area->lines.size(), 1u);
    EXPECT_EQ(area->lines[0].visible, 1) << "shown again";
    EXPECT_EQ(diffuseLink(), rgb->getC4Dnode());

    size_t other = 1;
    const auto takesRgb = [&](const cPin& p) { return p.kind == PIN_INPUT && p.enabled && (p.categoryMask & rgb->category) != 0; };
    while (other < material->pins.size() && !takesRgb(material->pins[other]))
        ++other;
    ASSERT_LT(other, material->pins.size());
    const cPin& target = material->pins[other];
    gesture(drag(input, target.screenPos));
    ASSERT_EQ(area->lines.size(), 1u);
    EXPECT_EQ(area->lines[0].pin, Int32(other));
    EXPECT_EQ(area->lines[0].from, rgb->id);
    EXPECT_EQ(diffuseLink(), nullptr);
    EXPECT_EQ(getParameterLink(material->getC4Dnode(), Int32(target.paramId)), rgb->getC4Dnode());
    EXPECT_EQ(area->mouseMode, MouseMode::Idle);
}

// Panning and zooming by the pointer: a middle drag, or a left drag with the pan hotkey, moves
// the view by the drag; a right drag with Alt, or a left drag with the zoom hotkey, zooms by the
// drag's distance right and up (0.005 a pixel, within 0.1 and 5) about the graph point under the
// press. The box the press lands on is neither selected nor moved.
TEST_F(NodeGraphInputTest, PanAndZoomDragsMoveTheViewAndNotTheBox)
{
    struct Case
    {
        const char* name;
        Int32 channel, qualifier, hotkey;
        GraphPoint by;
        double zoom;  // 0: a pan
    };
    const Case cases[] = {
        {"middle drag", BFM_INPUT_MOUSEMIDDLE, 0, 0, {30, -20}, 0},
        {"pan hotkey", BFM_INPUT_MOUSELEFT, 0, 13563, {-25, 35}, 0},
        {"Alt right drag", BFM_INPUT_MOUSERIGHT, QALT, 0, {40, -60}, 1.5},
        {"zoom hotkey", BFM_INPUT_MOUSELEFT, 0, 13564, {-30, 10}, 0.8},
        {"zoomed in to the limit", BFM_INPUT_MOUSERIGHT, QALT, 0, {600, -600}, 5.0},
        {"zoomed out to the limit", BFM_INPUT_MOUSELEFT, 0, 13564, {-300, 300}, 0.1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        area->zoom = 1;
        area->pan = {5, 7};
        area->selectAll(0);
        paint();
        const GraphPoint boxPos = rgb->pos;
        const GraphPoint anchor = rgb->pos + GraphPoint {40, 10};
        const GraphPoint press = area->p2s(anchor);
        if (c.hotkey != 0)
            session->holdHotkey(c.hotkey, true);
        gesture(drag(press, press + c.by), c.channel, c.qualifier);
        if (c.hotkey != 0)
            session->holdHotkey(c.hotkey, false);
        if (c.zoom == 0)
        {
            EXPECT_DOUBLE_EQ(area->zoom, 1);
            EXPECT_DOUBLE_EQ(area->pan.x, 5 + c.by.x);
            EXPECT_DOUBLE_EQ(area->pan.y, 7 + c.by.y);
        }
        else
        {
            EXPECT_NEAR(area->zoom, c.zoom, 1e-9);
            const GraphPoint kept = area->p2s(anchor);
            EXPECT_NEAR(kept.x, press.x, 1e-6);
            EXPECT_NEAR(kept.y, press.y, 1e-6);
        }
        EXPECT_FALSE(rgb->selected);
        EXPECT_DOUBLE_EQ(rgb->pos.x, boxPos.x);
        EXPECT_DOUBLE_EQ(rgb->pos.y, boxPos.y);
        EXPECT_EQ(area->mouseMode, MouseMode::Idle);
    }
}

// Control and Alt held while a material box is dragged hand its host material to the Live
// Viewer to drop (when it runs); the graph stays as it was: no copy, the box where it was. The
// same drag on a shader box moves the box.
TEST_F(NodeGraphInputTest, AControlAltDragOfAMaterialLeavesTheGraph)
{
    for (cFuncBox* box : {material, rgb})
    {
        SCOPED_TRACE(box->name.GetStdString());
        area->selectAll(0);
        paint();
        const GraphPoint before = box->pos;
        const GraphPoint inside = area->p2s(box->pos + GraphPoint {40, 10});
        gesture(drag(inside, inside + GraphPoint {80, 120}), BFM_INPUT_MOUSELEFT, QCTRL | QALT);
        const GraphPoint moved = box == material ? GraphPoint {0, 0} : GraphPoint {80, 120} * (1 / area->zoom);
        EXPECT_DOUBLE_EQ(box->pos.x, before.x + moved.x);
        EXPECT_DOUBLE_EQ(box->pos.y, before.y + moved.y);
        EXPECT_EQ(area->boxes.size(), 3u);
        EXPECT_EQ(area->mouseMode, MouseMode::Idle);
    }
}

// A lasso selects the boxes it crosses; a Control-drag under 10 pixels does nothing, a longer
// one drops a copy of the selection.
TEST_F(NodeGraphInputTest, LassoAndControlDrag)
{
    gesture(drag({180, 20}, {560, 200}));
    EXPECT_TRUE(material->selected && rgb->selected);
    EXPECT_FALSE(medium->selected);
    EXPECT_EQ(area->selectedBoxes.size(), 2u);

    const GraphPoint before = rgb->pos;
    const GraphPoint inside = area->p2s(rgb->pos + GraphPoint {40, 10});
    gesture(drag(inside, inside + GraphPoint {5, 5}), BFM_INPUT_MOUSELEFT, QCTRL);
    EXPECT_EQ(area->boxes.size(), 3u);
    EXPECT_DOUBLE_EQ(rgb->pos.x, before.x);
    EXPECT_DOUBLE_EQ(rgb->pos.y, before.y);

    gesture(drag(inside, inside + GraphPoint {60, 300}), BFM_INPUT_MOUSELEFT, QCTRL);
    EXPECT_EQ(area->boxes.size(), 5u) << "the two selected boxes copied";
    EXPECT_EQ(area->getCopyedBoxCount(), 0) << "a copy-drag empties the copy buffer";
}

// The palette: a left press toggles a category, a right press solos it, a right press on
// another moves the solo, a second right press leaves it; an entry dragged into the graph
// posts 18069 and the box made connects to the pin under the drop; dropped on a line it
// splits the line; a drag under 10 pixels makes nothing.
TEST_F(NodeGraphInputTest, ThePaletteFiltersAndCreatesConnectedBoxes)
{
    ASSERT_EQ(area->paletteShown, 1);
    const auto visible = [&](const char* name) { return button(name).visible != 0; };
    gesture({at(centre(button("Tex")), false)});
    EXPECT_FALSE(visible("Float") || visible("Rgb Spectrum") || visible("Image Texture"));
    EXPECT_TRUE(visible("Marble"));
    gesture({at(centre(button("Tex")), false)});
    EXPECT_TRUE(visible("Float"));
    gesture({at(centre(button("Tex")), false)}, BFM_INPUT_MOUSERIGHT);
    EXPECT_EQ(area->soloCategory, CAT_TEXTURE);
    EXPECT_TRUE(visible("Float"));
    EXPECT_FALSE(visible("Marble"));
    gesture({at(centre(button("Gen")), false)}, BFM_INPUT_MOUSERIGHT);
    EXPECT_EQ(area->soloCategory, CAT_GENERATOR);
    EXPECT_TRUE(visible("Marble"));
    EXPECT_FALSE(visible("Float"));
    gesture({at(centre(button("Gen")), false)}, BFM_INPUT_MOUSERIGHT);
    EXPECT_EQ(area->soloCategory, -1);
    EXPECT_TRUE(visible("Float") && visible("Marble"));

    std::vector<Int32> posted;
    RegisterMessagePlugin(1000905, String(), 0, new CoreMessageRecorder([&](Int32 id) {
                              if (id == MSG_NODE_CREATE_AT_POINTER)
                                  posted.push_back(id);
                          }));
    const GraphPoint floatEntry = centre(button("Float"));
    gesture(drag(floatEntry, floatEntry + GraphPoint {6, 2}));
    EXPECT_TRUE(posted.empty()) << "under 10 pixels";
    EXPECT_EQ(area->boxes.size(), 3u);

    gesture(drag(floatEntry, material->pins[0].screenPos));
    EXPECT_EQ(posted.size(), 1u);
    cFuncBox* made = boxOfType(1029506);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(diffuseLink(), made->getC4Dnode()) << "connected to the pin under the drop";
    EXPECT_DOUBLE_EQ(made->pos.x, material->pos.x - made->size.x - 10);

    // Onto the line's middle: the new box splits the connection.
    ASSERT_EQ(area->lines.size(), 1u);
    paint();
    const GraphPoint middle = area->lines[0].points[12];
    const GraphPoint invertEntry = centre(button("Invert"));
    gesture(drag(invertEntry, middle));
    cFuncBox* invert = boxOfType(1029514);
    ASSERT_NE(invert, nullptr);
    EXPECT_EQ(diffuseLink(), invert->getC4Dnode());
    EXPECT_EQ(getParameterLink(invert->getC4Dnode(), 1110), made->getC4Dnode());
    EXPECT_EQ(area->lines.size(), 2u);
}

// Every tab and entry of the palette shows its whole name inside it, in a colour that reads on
// the button's colour, pressed or not: the dark default text stays where it reads (the entries'
// grey) and turns light on the dark slate of "Oth" and the purple of "Ems".
TEST_F(NodeGraphInputTest, ThePalettesNamesFitTheirButtonsAndReadOnTheirColours)
{
    ASSERT_EQ(area->paletteShown, 1);
    ASSERT_FALSE(area->buttons.empty());
    for (const PaletteButton& b : area->buttons)
    {
        const std::string name = b.name.GetStdString();
        const Int32 textLeft = b.isCategoryToggle() ? 2 : 8;
        EXPECT_LE(textLeft + area->DrawGetTextWidth(b.name), b.x + b.w - b.x) << name << " runs past its button";
        for (const bool active : {true, false})
        {
            const PaletteColours c = paletteButtonColours(b, active);
            EXPECT_GE(contrastRatio(c.text, c.back), kReadableContrast) << name << (active ? " pressed" : "");
        }
    }
    EXPECT_LT(contrastRatio(paletteButtonColours(button("Float"), false).text, nodePrefs().buttonTextColor), 1.05)
        << "readable as the user chose it";
    for (const char* dark : {"Oth", "Ems"})
        EXPECT_GT(contrastRatio(paletteButtonColours(button(dark), true).text, Vector64(0, 0, 0)), 10.0) << dark;
    EXPECT_EQ(button("Blackbody Emission").w, button("Float").w) << "one column";
}

// The window as the user sees it: grid, boxes, Bezier lines and palette, against the golden.
TEST_F(NodeGraphInputTest, TheWindowMatchesItsGolden)
{
    ASSERT_EQ(area->connectBoxes(rgb->id, material->id, 0, 1), 1);
    rgb->name = String("A texture with a title far too long for its box");
    const Filename png = session->root() + Filename("node-editor.png");
    paint();
    ASSERT_TRUE(dlg->HostSavePng(png));
    EXPECT_TRUE(matchesGolden(png, "node-editor.png"));
}

} // namespace plugintest

namespace plugintest {

// A click that selects a box shows its host node in the attribute panel (18063); a click on
// empty space empties the panel.
TEST_F(NodeGraphInputTest, TheAttributePanelFollowsTheSelection)
{
    auto* panel = static_cast<DescriptionCustomGui*>(dlg->FindCustomGui(1121, 1000469));
    ASSERT_NE(panel, nullptr);
    gesture({at(area->p2s(rgb->pos + GraphPoint {40, 10}), false)});
    AtomArray shown;
    panel->GetObjectList(shown);
    ASSERT_EQ(shown.GetCount(), 1);
    EXPECT_EQ(shown.GetIndex(0), rgb->getC4Dnode());
    gesture({at({700, 500}, false)});
    panel->GetObjectList(shown);
    EXPECT_EQ(shown.GetCount(), 0);
}

// The keys of the graph area: Ctrl+A marks every box and Ctrl+Shift+A none (A alone is not the
// area's); H frames every box and S the selection; Ctrl+C and Ctrl+V copy the selection to the
// pointer; Delete removes the selection in one host undo step.
TEST_F(NodeGraphInputTest, KeysSelectFrameCopyAndDelete)
{
    const auto key = [&](Int32 channel, Int32 qualifier = 0, GraphPoint pointer = {0, 0}) {
        const bool used = session->sendInput(*dlg, NODE_EDITOR_AREA, BFM_INPUT_KEYBOARD, channel, 0, Int32(pointer.x),
                                             Int32(pointer.y), qualifier);
        paint();
        return used;
    };
    const auto marked = [&] {
        return std::count_if(area->boxes.begin(), area->boxes.end(), [](const cFuncBox* b) { return b->selected != 0; });
    };
    EXPECT_FALSE(key('A'));
    EXPECT_EQ(marked(), 0);
    EXPECT_TRUE(key('A', QCTRL));
    EXPECT_EQ(marked(), 3);
    EXPECT_TRUE(key('A', QCTRL | QSHIFT));
    EXPECT_EQ(marked(), 0);

    // Far off the screen, then framed back: every box inside the view.
    area->pan = {-5000, -5000};
    EXPECT_TRUE(key('H'));
    for (const cFuncBox* b : area->boxes)
    {
        const GraphPoint topLeft = area->p2s(b->pos), bottomRight = area->p2s(b->pos + b->size);
        EXPECT_TRUE(topLeft.x >= 0 && topLeft.y >= 0 && bottomRight.x <= area->viewSize.x && bottomRight.y <= area->viewSize.y)
            << "box " << b->id << " at " << topLeft.x << ", " << topLeft.y;
    }
    // The selection alone, framed: the medium's box in the middle of the view.
    gesture({at(area->p2s(medium->pos + GraphPoint {40, 10}), false)});
    ASSERT_NE(medium->selected, 0);
    EXPECT_TRUE(key('S'));
    const GraphPoint middle = area->p2s(medium->pos + medium->size * 0.5);
    const double side = nodePrefs().sideMenu ? area->paletteWidth : 0;
    EXPECT_NEAR(middle.x, (area->viewSize.x + side) / 2, 1.0);
    EXPECT_NEAR(middle.y, area->viewSize.y / 2, 1.0);

    // The selected medium copied and pasted where the pointer is.
    EXPECT_TRUE(key('C', QCTRL, {100, 100}));
    EXPECT_EQ(area->getCopyedBoxCount(), 1);
    EXPECT_TRUE(key('V', QCTRL, {300, 200}));
    ASSERT_EQ(area->boxes.size(), 4u);
    const cFuncBox* pasted = area->boxes.back();
    EXPECT_EQ(pasted->type, medium->type);
    EXPECT_NE(pasted->getC4Dnode(), medium->getC4Dnode());

    // Delete: the selection goes, one undo step brings it back in the host.
    const Int32 steps = doc->HostUndoStepCount();
    gesture({at(area->p2s(rgb->pos + GraphPoint {40, 10}), false)});
    BaseList2D* rgbNode = rgb->getC4Dnode();
    EXPECT_TRUE(key(KEY_DELETE));
    EXPECT_EQ(boxOfType(1029504), nullptr);
    EXPECT_EQ(doc->HostUndoStepCount(), steps + 1);
    EXPECT_TRUE(doc->DoUndo());
    EXPECT_TRUE(findShaderInMaterial(area->getTempMaterial(), rgbNode));
}

// The wheel zooms by a tenth a notch about the point under the pointer, within its limits; over
// the palette it scrolls the palette instead.
TEST_F(NodeGraphInputTest, TheWheelZoomsAboutThePointerWithinItsLimits)
{
    const auto notch = [&](Int32 delta, GraphPoint pointer) {
        session->sendInput(*dlg, NODE_EDITOR_AREA, BFM_INPUT_MOUSE, BFM_INPUT_MOUSEWHEEL, delta, Int32(pointer.x), Int32(pointer.y));
        paint();
    };
    const GraphPoint pointer {600, 300};
    const GraphPoint under = area->s2p(pointer);
    const double zoom = area->zoom;
    notch(120, pointer);
    EXPECT_NEAR(area->zoom, zoom + 0.1, 1e-9);
    // The graph point under the pointer stays there (to the pixel: the anchor is whole units).
    const GraphPoint still = area->p2s(under);
    EXPECT_NEAR(still.x, pointer.x, area->zoom);
    EXPECT_NEAR(still.y, pointer.y, area->zoom);
    notch(-120, pointer);
    EXPECT_NEAR(area->zoom, zoom, 1e-9);
    // A step is taken while the zoom is below 2 or above 0.2, so the sums of tenths end within
    // a step beyond.
    for (int i = 0; i < 30; ++i)
        notch(120, pointer);
    EXPECT_GE(area->zoom, 2.0 - 1e-9);
    EXPECT_LE(area->zoom, 2.1 + 1e-9);
    for (int i = 0; i < 30; ++i)
        notch(-120, pointer);
    EXPECT_GE(area->zoom, 0.1 - 1e-9);
    EXPECT_LE(area->zoom, 0.2 + 1e-9);

    ASSERT_EQ(area->paletteShown, 1);
    const double zoomBefore = area->zoom;
    const PaletteButton& first = area->buttons.front();
    notch(-120, centre(first));
    EXPECT_DOUBLE_EQ(area->zoom, zoomBefore) << "the wheel over the palette leaves the zoom";
}

} // namespace plugintest

#include "nodeeditor/NodeEditorDlg.h"

#include "nodeeditor/NodeEditorTestSupport.h"
#include "GeClipMap.h"
#include "core/HostParameters.h"
#include "core/ShaderTree.h"
#include "nodeeditor/NodeGraphAreaSync.h"

namespace plugintest {

namespace {

constexpr Int32 kGradientSwitch = 1138, kGradientData = 1131;

void setKnots(BaseList2D* gradientTexture, Int32 knots)
{
    Gradient g;
    for (Int32 i = 0; i < knots; ++i)
    {
        GradientKnot k;
        k.pos = i / double(std::max(1, knots - 1));
        k.index = i;
        g.InsertKnot(k);
    }
    gradientTexture->GetDataInstance()->SetData(kGradientData, GeData(CUSTOMDATATYPE_GRADIENT, g));
}

} // namespace

// The walk over a standard material with a layer shader (whose first layer is an image, so
// its shader layer is layer 1) and a gradient: boxes, pins and lines follow the catalogue, the
// children stand 60 left of their parent, the second below the first plus 5.
TEST_F(NodeEditorTest, TheWalkTurnsAShaderTreeIntoBoxesAndLines)
{
    BaseMaterial* m = addMaterial(ID_HOST_STANDARD_MATERIAL, "Standard");
    auto* layers = static_cast<LayerShader*>(linkShader(m, 8000, ID_HOST_LAYER_SHADER, "Layers"));
    BaseShader* noise = linkShader(m, 8001, 1011116, "Noise");
    BaseShader* gradient = BaseShader::Alloc(ID_GRADIENT_TEXTURE);
    gradient->SetName(String("Gradient"));
    layers->InsertShader(gradient);
    gradient->GetDataInstance()->SetInt32(kGradientSwitch, 1);
    setKnots(gradient, 5);
    layers->HostAddLayer(TypeImage, BaseContainer());
    BaseContainer shaderLayer;
    shaderLayer.SetLink(LAYER_S_PARAM_SHADER_LINK, gradient);
    layers->HostAddLayer(TypeShader, shaderLayer);
    // A shader the material holds without linking it.
    BaseShader* idle = BaseShader::Alloc(1029506);
    m->InsertShader(idle);

    NodeGraphArea& area = openEditor();
    area.resetNodes();
    NodeEditorDlg::setStartPoint(200, 120);
    cFuncBox* root = dlg->convertC4DNodesToGuiBoxes(nullptr, m, 0, false);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getPinCount(), Int32(standardMaterialPins(m).size()));
    cFuncBox* layerBox = area.findBoxByBaseList(layers);
    cFuncBox* noiseBox = area.findBoxByBaseList(noise);
    cFuncBox* gradientBox = area.findBoxByBaseList(gradient);
    cFuncBox* idleBox = area.findBoxByBaseList(idle);
    ASSERT_TRUE(layerBox && noiseBox && gradientBox && idleBox);
    EXPECT_EQ(pinNames(*layerBox), (std::vector<std::string> {"Layer 1", "Layer 2"}));

    // Lines: the layer shader into Color, the noise into Diffusion, the gradient into pin 1.
    Int32 from = -1;
    EXPECT_NE(area.isBoxesConnected(from, root->id, 0), -1);
    EXPECT_EQ(from, layerBox->id);
    EXPECT_NE(area.isBoxesConnected(from, root->id, 1), -1);
    EXPECT_EQ(from, noiseBox->id);
    EXPECT_NE(area.isBoxesConnected(from, layerBox->id, 1), -1);
    EXPECT_EQ(from, gradientBox->id);
    EXPECT_EQ(area.isBoxesConnected(from, layerBox->id, 0), -1);
    EXPECT_EQ(area.lines.size(), 3u);
    // The linked layer box leaves the host's layer shader as it was.
    EXPECT_EQ(layers->HostLayerCount(), 2);

    // Placement before arranging.
    EXPECT_DOUBLE_EQ(layerBox->pos.x, root->pos.x - 60);
    EXPECT_DOUBLE_EQ(layerBox->pos.y, 120);
    EXPECT_DOUBLE_EQ(noiseBox->pos.x, root->pos.x - 60);
    EXPECT_DOUBLE_EQ(noiseBox->pos.y, double(Int32(120 + layerBox->size.y + 5)));
    EXPECT_DOUBLE_EQ(idleBox->pos.x, 200) << "a shader no pin links keeps the start point";

    // The gradient: switch on with five knots gains value1..value5 (1141..1145), all 8 enabled.
    ASSERT_EQ(gradientBox->getPinCount(), 8);
    for (Int32 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(gradientBox->pins[size_t(3 + i)].name.GetStdString(), "value" + std::to_string(i + 1));
        EXPECT_EQ(gradientBox->pins[size_t(3 + i)].paramId, 1141 + i);
    }
    for (const cPin& p : gradientBox->pins)
        EXPECT_EQ(p.enabled, 1);
    setKnots(gradient, 2);
    area.detectPinsOfShaders(gradientBox);
    ASSERT_EQ(gradientBox->getPinCount(), 8) << "pins are never removed";
    for (Int32 i = 0; i < 8; ++i)
        EXPECT_EQ(gradientBox->pins[size_t(i)].enabled, i < 5 ? 1 : 0) << i;
    gradient->GetDataInstance()->SetInt32(kGradientSwitch, 0);
    area.detectPinsOfShaders(gradientBox);
    for (Int32 i = 1; i < 8; ++i)
        EXPECT_EQ(gradientBox->pins[size_t(i)].enabled, 0);

    // A box exists once per host object.
    EXPECT_EQ(dlg->createGuiBox(nullptr, noise, 1011116, {0, 0}, {80, 120}), noiseBox);
    const size_t count = area.boxes.size();
    EXPECT_NE(dlg->createGuiBox(nullptr, nullptr, 1011116, {0, 0}, {80, 120}), noiseBox);
    EXPECT_EQ(area.boxes.size(), count + 1);
}

// A reference shader that links back to its own material ends the walk (the cycle guard), and
// the temporary material's box is hidden.
TEST_F(NodeEditorTest, ALinkBackIntoTheTreeEndsTheWalk)
{
    BaseMaterial* m = addMaterial(ID_ZIZUZA_MATERIAL, "Main");
    BaseShader* ref = linkShader(m, 2517, ID_REF_SHADER, "Ref");
    ref->GetDataInstance()->SetLink(1400, m);
    NodeGraphArea& area = openEditor();
    dlg->displayGraphForMaterial(m, 1, 0);
    // Shown again, the temporary material's tree is converted too.
    dlg->displayGraphForMaterial(m, 0, 0);
    cFuncBox* root = area.findBoxByBaseList(m);
    cFuncBox* refBox = area.findBoxByBaseList(ref);
    ASSERT_TRUE(root && refBox);
    EXPECT_TRUE(root->isMaterial);
    Int32 from = -1;
    EXPECT_NE(area.isBoxesConnected(from, refBox->id, 0), -1);
    EXPECT_EQ(from, root->id);
    std::vector<cFuncBox*> fed;
    area.findConnectedBoxes(root, fed);
    EXPECT_EQ(fed.size(), 2u) << "the cycle of two lines ends the walk";
    cFuncBox* temp = area.findBoxByBaseList(area.getTempMaterial());
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->shown, 0);
}

// Ids, copy and paste, select-all and delete, with the host's undo.
TEST_F(NodeEditorTest, IdsCopiesAndDeletionsKeepTheHostInStep)
{
    NodeGraphArea& area = openEditor();
    area.resetNodes();
    cFuncBox* a = create(area, 1029504, {0, 0});
    cFuncBox* b = create(area, 1029506, {100, 0});
    cFuncBox* c = create(area, 1029505, {200, 0});
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(std::vector<Int32>({a->id, b->id, c->id}), (std::vector<Int32> {100, 101, 102}));
    BaseMaterial* temp = area.getTempMaterial();
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(findShaderInMaterial(temp, b->getC4Dnode())) << "a new shader waits in the temporary material";

    b->selectBox(1);
    BaseList2D* bNode = b->getC4Dnode();
    const Int32 steps = doc->HostUndoStepCount();
    area.deleteSelBoxes();
    EXPECT_EQ(area.findBoxByID(101), nullptr);
    EXPECT_EQ(doc->HostUndoStepCount(), steps + 1);
    EXPECT_EQ(create(area, 1029506)->id, 101) << "the lowest free id";
    EXPECT_TRUE(doc->DoUndo());
    EXPECT_TRUE(findShaderInMaterial(temp, bNode)) << "undo restores the deleted shader";

    // Three copied boxes pasted twice: six new boxes, no lines, relative layout kept.
    area.resetNodes();
    cFuncBox* m1 = create(area, ID_ZIZUZA_MATERIAL, {0, 0});
    cFuncBox* s1 = create(area, 1029504, {-150, 0});
    cFuncBox* s2 = create(area, 1029506, {-150, 100});
    ASSERT_TRUE(area.connectBoxes(s1->id, m1->id, 0, 1));
    const Int32 materialsBefore = [&] {
        Int32 n = 0;
        for (BaseMaterial* x = doc->GetFirstMaterial(); x; x = x->GetNext())
            ++n;
        return n;
    }();
    area.selectAll(1);
    EXPECT_TRUE(area.selectedBoxes.empty()) << "select all marks the boxes, the list stays empty";
    area.mousePos = {0, 0};
    area.copySelBoxes();
    EXPECT_EQ(area.getCopyedBoxCount(), 3);
    area.mousePos = {500, 500};
    area.pasteTempBoxes();
    area.mousePos = {500, 800};
    area.pasteTempBoxes();
    EXPECT_EQ(area.boxes.size(), 9u);
    EXPECT_EQ(area.lines.size(), 1u) << "lines are not pasted";
    const cFuncBox* pastedS2 = area.boxes[3];
    EXPECT_DOUBLE_EQ(pastedS2->pos.x, -150 + 500 + 10);
    EXPECT_DOUBLE_EQ(pastedS2->pos.y, 100 + 500 + 10);
    Int32 materialsAfter = 0;
    for (BaseMaterial* x = doc->GetFirstMaterial(); x; x = x->GetNext())
        ++materialsAfter;
    EXPECT_EQ(materialsAfter, materialsBefore + 2) << "each pasted material box makes a host material";
    for (size_t i = 3; i < area.boxes.size(); ++i)
        if (area.boxes[i]->isMaterial)
            EXPECT_EQ(getParameterLink(area.boxes[i]->getC4Dnode(), 2517), nullptr) << "pasted data carries no links";

    area.selectAll(1);
    area.deleteSelBoxes();
    EXPECT_TRUE(area.boxes.empty());
    EXPECT_TRUE(area.lines.empty());
}

// Connecting writes the link into the host node in one undo step; a category the pin does not
// accept connects nothing; a second connection into a pin replaces the first.
TEST_F(NodeEditorTest, ConnectionsAreHostLinksWithUndo)
{
    NodeGraphArea& area = openEditor();
    area.resetNodes();
    cFuncBox* m = create(area, ID_ZIZUZA_MATERIAL);
    cFuncBox* rgb = create(area, 1029504);
    cFuncBox* other = create(area, 1029506);
    cFuncBox* medium = create(area, 1029510);
    BaseList2D* material = m->getC4Dnode();
    ASSERT_NE(material, nullptr);
    BaseMaterial* temp = area.getTempMaterial();

    EXPECT_EQ(area.makeConnection(m, 0, medium->id), 0) << "a medium into Diffuse";
    EXPECT_TRUE(area.lines.empty());
    const Int32 steps = doc->HostUndoStepCount();
    EXPECT_EQ(area.makeConnection(m, 0, rgb->id), 1);
    EXPECT_EQ(getParameterLink(material, 2517), rgb->getC4Dnode());
    EXPECT_FALSE(findShaderInMaterial(temp, rgb->getC4Dnode())) << "the shader left the temporary material";
    EXPECT_TRUE(findShaderInMaterial(material, rgb->getC4Dnode()));
    EXPECT_EQ(doc->HostUndoStepCount(), steps + 1);
    EXPECT_EQ(area.makeConnection(m, 0, other->id), 1);
    EXPECT_EQ(area.lines.size(), 1u);
    EXPECT_EQ(getParameterLink(material, 2517), other->getC4Dnode());
    EXPECT_TRUE(doc->DoUndo());
    // The host's undo restores the material from its copy: the link leads to the copy of the
    // first shader.
    BaseList2D* restored = getParameterLink(material, 2517);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetType(), 1029504) << "the host's undo brings the first link back";
    dlg->displayGraphForMaterial(static_cast<BaseMaterial*>(material), 1, 0);
    cFuncBox* shown = area.findBoxByBaseList(restored);
    ASSERT_NE(shown, nullptr) << "shown again, the graph follows the host";
    m = area.findBoxByBaseList(material);
    rgb = shown;
    other = create(area, 1029506);
    ASSERT_EQ(area.connectBoxes(rgb->id, m->id, 0, 1), 1);
    ASSERT_EQ(area.connectBoxes(other->id, m->id, 0, 1), 1);

    // Refused: a box into itself, an output pin, a pin outside.
    EXPECT_EQ(area.connectBoxes(m->id, m->id, 0, 1), 0);
    EXPECT_EQ(area.connectBoxes(rgb->id, m->id, 99, 1), 0);
    EXPECT_EQ(area.connectBoxes(rgb->id, m->id, -1, 1), 0);

    area.disconnectBoxes(other->id, m->id, 0, 1);
    area.removeConnection(0);
    EXPECT_EQ(getParameterLink(material, 2517), nullptr);
    EXPECT_EQ(m->pins[0].sourceId, -1);
}

// The layout keys 700 to 705 of every box and the view on the main material.
TEST_F(NodeEditorTest, TheLayoutRoundTripsThroughTheHostNodes)
{
    NodeGraphArea& area = openEditor();
    area.resetNodes();
    cFuncBox* m = create(area, ID_ZIZUZA_MATERIAL, {12, 34});
    cFuncBox* s = create(area, 1029504, {-80, 5});
    ASSERT_NE(m->getC4Dnode()->GetDynamicDescription(), nullptr);
    m->size = {150, 220};
    m->showPreview = 0;
    s->setSate(BOX_COLLAPSED);
    area.pan = {33, -7};
    area.zoom = 1.5;
    area.writeBoxValuesToC4D();
    const GraphPoint sPos = s->pos, sSize = s->size;
    m->pos = s->pos = {0, 0};
    m->size = {1, 1};
    m->showPreview = 1;
    s->setSate(BOX_OPEN);
    area.pan = {0, 0};
    area.zoom = 1;
    area.readBoxValuesFromC4D();
    EXPECT_DOUBLE_EQ(m->pos.x, 12);
    EXPECT_DOUBLE_EQ(m->pos.y, 34);
    EXPECT_DOUBLE_EQ(m->size.x, 150);
    EXPECT_DOUBLE_EQ(m->size.y, 220);
    EXPECT_EQ(m->showPreview, 0);
    EXPECT_EQ(s->getSate(), BOX_COLLAPSED);
    EXPECT_DOUBLE_EQ(s->pos.x, sPos.x);
    EXPECT_DOUBLE_EQ(s->size.y, sSize.y);
    EXPECT_DOUBLE_EQ(area.pan.x, 33);
    EXPECT_DOUBLE_EQ(area.pan.y, -7);
    EXPECT_DOUBLE_EQ(area.zoom, 1.5);
}

// Box geometry: resizing stops at 50 x 24, state 2 and back restores the size, a line has 25
// points and isOverLine stays below 8, a long title is cut 12 pixels short without ellipsis.
TEST(NodeBoxGeometry, ResizeStatesCurvesAndTitles)
{
    cFuncBox box(1029504, 100, 10, 10, 100, 80, CAT_TEXTURE);
    box.pins = {cPin(String("A"), PIN_INPUT), cPin(String("B"), PIN_INPUT)};
    box.pinDuzenle(0);
    box.placeHandles();
    cFuncBox::PointerEvent e;
    e.x = Int32(10 + 100 - 6), e.y = Int32(10 + 80 - 6);
    e.leftPress = true;
    EXPECT_EQ(box.ProcessMouseOnBox(e, 1, {0, 0}, 1), 1);
    EXPECT_EQ(box.dragMode, 3);
    e.leftPress = false;
    e.leftHeld = true;
    e.x = -500, e.y = -500;
    box.ProcessMouseOnBox(e, 1, {0, 0}, 1);
    EXPECT_DOUBLE_EQ(box.size.x, 50);
    EXPECT_DOUBLE_EQ(box.size.y, 24);

    box.size = {120, 90};
    box.setSate(BOX_COLLAPSED);
    EXPECT_DOUBLE_EQ(box.size.y, box.headerHeight + 8);
    EXPECT_EQ(box.pins[0].visible, 0);
    box.setSate(BOX_COLLAPSED);
    box.switchStates();
    EXPECT_DOUBLE_EQ(box.size.x, 120);
    EXPECT_DOUBLE_EQ(box.size.y, 90);
    EXPECT_EQ(box.pins[0].visible, 1);

    struct LineCase
    {
        GraphPoint start, end;
    } lines[] = {{{0, 0}, {10, 0}}, {{0, 0}, {300, 120}}, {{50, 50}, {-200, 10}}};
    for (const LineCase& c : lines)
    {
        cConnectLine l(100, 101, 0);
        l.start = c.start;
        l.end = c.end;
        l.calcDivisionPoints(1);
        EXPECT_EQ(l.points.size(), 25u);
        EXPECT_EQ(l.isOverLine(c.start), 0);
        for (double d = 0; d < 30; d += 0.5)
            EXPECT_LT(l.isOverLine({c.start.x, c.start.y + d}), 8);
    }

    GeClipMap* map = GeClipMap::Alloc();
    ASSERT_EQ(map->Init(200, 20, 32), IMAGERESULT_OK);
    const String title("A very long material title for a small box");
    // Cut after the last word that fits, with an ellipsis: one more word would not fit.
    const std::string cut = clipText(*map, 80, title).GetStdString();
    const std::string ellipsis = "\xe2\x80\xa6";
    ASSERT_GT(cut.size(), ellipsis.size());
    EXPECT_LT(map->GetTextWidth(String(cut)), 80);
    const std::string kept = cut.substr(0, cut.size() - ellipsis.size());
    EXPECT_EQ(cut.substr(kept.size()), ellipsis);
    EXPECT_EQ(title.GetStdString().rfind(kept, 0), 0u) << cut;
    EXPECT_EQ(title.GetStdString()[kept.size()], ' ') << cut << ": cut inside a word";
    const size_t nextWord = title.GetStdString().find(' ', kept.size() + 1);
    EXPECT_GE(map->GetTextWidth(String(title.GetStdString().substr(0, nextWord) + ellipsis)), 80);
    EXPECT_EQ(clipText(*map, 500, title), title);
    GeClipMap::Free(map);
}

} // namespace plugintest

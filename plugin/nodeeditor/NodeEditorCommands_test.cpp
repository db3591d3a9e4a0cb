// The node editor's menus and box pop-up as the user reaches them (a menu pick, a right click
// on a box and a pick in its pop-up), and the diagnostic overlay that the log switch shows.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "HostCanvas.h"
#include "core/FileHelpers.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "live/SettingsMessages.h"
#include "materials/MaterialTestSupport.h"
#include "nodeeditor/NodeEditorTestSupport.h"
#include "settings/SettingsDialog.h"

namespace plugintest {

class NodeEditorCommandsTest : public NodeEditorTest
{
protected:
    BaseMaterial* hostMaterial = nullptr;
    BaseShader* rgbShader = nullptr;
    NodeGraphArea* area = nullptr;
    cFuncBox* material = nullptr;
    cFuncBox* rgb = nullptr;

    // A material whose diffuse reads an rgb spectrum, open in the editor.
    void SetUp() override
    {
        NodeEditorTest::SetUp();
        hostMaterial = addMaterial(ID_ZIZUZA_MATERIAL, "Overlay material");
        rgbShader = linkShader(hostMaterial, 2517, 1029504, "Sky blue");
        doc->SetActiveMaterial(hostMaterial);
        area = &openEditor();
        material = area->findBoxByBaseList(hostMaterial);
        rgb = area->findBoxByBaseList(rgbShader);
        ASSERT_TRUE(material && rgb);
    }
    void TearDown() override
    {
        LOGOUT.store(0);
        NodeEditorTest::TearDown();
    }
    void selectOnly(std::initializer_list<cFuncBox*> chosen)
    {
        area->selectAll(0);
        for (cFuncBox* b : chosen)
            b->selected = 1;
    }
    std::unique_ptr<HostCanvas> paint()
    {
        auto canvas = std::make_unique<HostCanvas>(area->GetWidth(), area->GetHeight());
        area->HostPaint(*canvas);
        return canvas;
    }
    // The pixels of rows [top, bottom) in which two drawings differ.
    static int differingPixels(const HostCanvas& a, const HostCanvas& b, int top, int bottom)
    {
        int differing = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, a.height()); ++y)
            for (int x = 0; x < a.width(); ++x)
            {
                int pa[4], pb[4];
                a.pixel(x, y, pa);
                b.pixel(x, y, pb);
                differing += std::memcmp(pa, pb, sizeof pa) != 0;
            }
        return differing;
    }
    // The box selected, a right click on it picks the entry of the pop-up it opens (and names
    // the box when the entry asks for a name).
    void popupPick(cFuncBox& box, Int32 entry, const char* newName = nullptr)
    {
        selectOnly({&box});
        const GestureSample at {Int32(box.pos.x * area->getZoom() + area->pan.x + 10), Int32(box.pos.y * area->getZoom() + area->pan.y + 5), true};
        session->answerNextPopup(entry);
        if (newName != nullptr)
            session->answerNext(true, newName);
        session->playGesture(*dlg, NODE_EDITOR_AREA, BFM_INPUT_MOUSERIGHT, {at, {at.x, at.y, false}});
        session->runPending();
    }
};

// The overlay (drawGuiBoxInfo) names the one selected box (its host node and shaders, [MAT] for a
// material) and the counts; with two selected only the count. It is drawn only while the switch
// is on, in the band above the area's foot.
TEST_F(NodeEditorCommandsTest, TheDiagnosticOverlayNamesTheSelectionWhileTheLogSwitchIsOn)
{
    selectOnly({material});
    const Int32 bottom = 300;
    std::vector<NodeGraphArea::InfoLine> info = area->guiBoxInfo(bottom);
    ASSERT_EQ(info.size(), 3u);
    const std::string summary = info[0].text.GetStdString();
    EXPECT_EQ(info[0].y, bottom - 60);
    EXPECT_EQ(summary.rfind(" selboxes:1Overlay material blink:0x", 0), 0u) << summary;
    EXPECT_NE(summary.find(" C4D:Overlay material:" + String::HexToString(UInt64(reinterpret_cast<uintptr_t>(hostMaterial))).GetStdString()),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find(" [MAT]"), std::string::npos);
    const std::string counts = " nodes:" + std::to_string(area->boxes.size()) + " lines:" + std::to_string(area->lines.size());
    ASSERT_EQ(area->lines.size(), 1u);
    EXPECT_EQ(summary.substr(summary.size() - counts.size()), counts);
    EXPECT_EQ(info[1].y, bottom - 40);
    EXPECT_EQ(info[1].text.GetStdString().rfind("Shaders of Overlay material ", 0), 0u);
    EXPECT_NE(info[1].text.GetStdString().find("Sky blue"), std::string::npos) << info[1].text.GetStdString();
    EXPECT_EQ(info[2].y, bottom - 20);
    EXPECT_EQ(info[2].text.GetStdString().rfind(std::string("Shaders of ") + kTempMaterialName, 0), 0u);

    selectOnly({rgb});
    EXPECT_EQ(area->guiBoxInfo(bottom)[0].text.GetStdString().find(" [MAT]"), std::string::npos) << "a shader box is no material";
    selectOnly({material, rgb});
    info = area->guiBoxInfo(bottom);
    EXPECT_EQ(info[0].text.GetStdString(), " selboxes:2" + counts);
    EXPECT_EQ(info.size(), 2u) << "no box's shaders without a single selection";

    LOGOUT.store(0);
    const auto off = paint();
    const auto offAgain = paint();
    LOGOUT.store(LOGOUT_ALL);
    const auto on = paint();
    const int height = area->GetHeight();
    EXPECT_EQ(differingPixels(*off, *offAgain, 0, height), 0);
    EXPECT_GT(differingPixels(*off, *on, height - 60, height - 45), 0) << "the summary line";
    EXPECT_EQ(differingPixels(*off, *on, 0, height - 60), 0) << "nothing above the overlay";
}

// Help: 10131 opens the help window on the editor's page and points it there; 10133 opens the
// PDF manual, and says so when the manual did not ship.
TEST_F(NodeEditorCommandsTest, TheHelpMenuAsksForTheHelpPageAndTheManual)
{
    HelpPages* help = watchHelpPages();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(session->pickMenu(*dlg, 10131));
    session->runPending();
    EXPECT_EQ(help->of(18010), std::vector<std::string> {"live.html"});
    EXPECT_EQ(help->of(18011), std::vector<std::string> {"live.html"});

    const size_t opened = session->recorded("GeExecuteFile").size();
    ASSERT_TRUE(session->pickMenu(*dlg, 10133));
    EXPECT_EQ(session->recorded("GeExecuteFile").size(), opened) << "no manual, nothing opened";
    EXPECT_TRUE(session->consoleHas("Zizuza: " + missingHelpText(manualPdfPath()).GetStdString()));

    const std::string pdf = manualPdfPath().GetString().GetStdString();
    std::filesystem::create_directories(std::filesystem::path(pdf).parent_path());
    std::ofstream(pdf) << "%PDF-1.4\n";
    ASSERT_TRUE(session->pickMenu(*dlg, 10133));
    const std::vector<RecordedCall> calls = session->recorded("GeExecuteFile");
    ASSERT_EQ(calls.size(), opened + 1);
    EXPECT_EQ(calls.back().text, pdf);
}

// The Edit and View menus: the preference toggles flip their value and check mark (two picks
// restore them) and store the record, except "Edit Controls", which waits for the next store; the zoom entries set their zoom, child selection toggles, framing moves the
// view onto the boxes, and "Select Sub Nodes" selects the tree under the selection.
TEST_F(NodeEditorCommandsTest, EditAndViewMenuEntriesActOnTheEditor)
{
    std::unique_ptr<MyPrefs> prefs = std::make_unique<MyPrefs>();
    rvlPrefs = prefs.get();
    struct Toggle
    {
        Int32 id;
        bool MyPrefs::*flag;
    };
    for (const Toggle& t : {Toggle {10143, &MyPrefs::autoLoadMaterials}, Toggle {10144, &MyPrefs::updatePreviewsOnDrag}, Toggle {10145, &MyPrefs::editControls}})
    {
        const bool before = rvlPrefs->*t.flag;
        ASSERT_TRUE(session->pickMenu(*dlg, t.id));
        EXPECT_EQ(rvlPrefs->*t.flag, !before) << t.id;
        const std::vector<RecordedCall> marks = session->recorded("GeDialog::MenuInitString");
        auto mark = std::find_if(marks.rbegin(), marks.rend(), [&](const RecordedCall& c) { return c.args[0] == t.id; });
        ASSERT_NE(mark, marks.rend());
        EXPECT_EQ(mark->args[2], before ? 0 : 1) << t.id;
        MyPrefs stored;
        ASSERT_TRUE(readMyPrefs(&stored));
        EXPECT_EQ(stored.*t.flag, t.id == 10145 ? before : !before) << t.id;
        ASSERT_TRUE(session->pickMenu(*dlg, t.id));
        EXPECT_EQ(rvlPrefs->*t.flag, before) << t.id;
    }
    const Int32 children = area->selectChildren;
    ASSERT_TRUE(session->pickMenu(*dlg, 10150));
    EXPECT_EQ(area->selectChildren, !children);

    const struct
    {
        Int32 id;
        double zoom;
    } zooms[] = {{10157, 2.0}, {10154, 0.5}, {10156, 1.5}, {10155, 1.0}};
    for (const auto& z : zooms)
    {
        ASSERT_TRUE(session->pickMenu(*dlg, z.id));
        EXPECT_DOUBLE_EQ(area->getZoom(), z.zoom) << z.id;
    }

    // Far out of view, framing all brings both boxes into the area; framing the selection
    // centres the rgb box alone.
    area->pan = {-5000, -5000};
    ASSERT_TRUE(session->pickMenu(*dlg, 10152));
    for (cFuncBox* b : {material, rgb})
    {
        const GraphPoint p = area->p2s(b->pos);
        EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x < area->GetWidth() && p.y < area->GetHeight()) << b->name.GetStdString();
    }
    selectOnly({rgb});
    ASSERT_TRUE(session->pickMenu(*dlg, 10153));
    // Centred in the room right of the palette, filling it in one direction.
    const GraphPoint centre = area->p2s(rgb->pos + rgb->size * 0.5);
    const double side = nodePrefs().sideMenu ? area->paletteWidth : 0;
    EXPECT_NEAR(centre.x, (area->viewSize.x + side) / 2, 1.0);
    EXPECT_NEAR(centre.y, area->viewSize.y / 2, 1.0);
    EXPECT_NEAR(std::min((area->viewSize.x - side) / rgb->size.x, area->viewSize.y / rgb->size.y), area->getZoom(), 1e-9);
    EXPECT_GT(area->getZoom(), 1.0) << "a single box is zoomed in on";

    selectOnly({material});
    ASSERT_TRUE(session->pickMenu(*dlg, 10148));
    EXPECT_TRUE(material->isSelected() && rgb->isSelected()) << "the material and the shader it reads";
    rvlPrefs = nullptr;
}

// The box pop-up: disable and enable write the host node's switch, delete removes the box and
// its host link, rename renames the host material, "Select Material" makes the material
// active, "Select Hierarchy" selects the box's tree.
TEST_F(NodeEditorCommandsTest, TheBoxPopupEntriesActOnTheBoxUnderThePointer)
{
    doc->SetActiveMaterial(nullptr);
    popupPick(*material, 10207);
    EXPECT_EQ(doc->GetActiveMaterial(), hostMaterial);

    popupPick(*material, 10208);
    EXPECT_TRUE(material->isSelected() && rgb->isSelected());

    popupPick(*rgb, 10202);
    EXPECT_TRUE(rgbShader->GetDataInstance()->GetBool(991)) << "disabled";
    EXPECT_EQ(rgb->disabled, 1);
    popupPick(*rgb, 10202);
    EXPECT_FALSE(rgbShader->GetDataInstance()->GetBool(991)) << "enabled again";

    popupPick(*material, 10200, "Renamed material");
    EXPECT_EQ(hostMaterial->GetName().GetStdString(), "Renamed material");
    EXPECT_EQ(material->name.GetStdString(), "Renamed material");

    popupPick(*rgb, 10206);
    EXPECT_EQ(area->findBoxByBaseList(rgbShader), nullptr);
    EXPECT_EQ(hostMaterial->GetDataInstance()->GetLink(2517, doc), nullptr) << "the material reads the shader no more";
    EXPECT_TRUE(area->lines.empty());
}

// More of the pop-up: the preview switch of the selected boxes, copy and paste (a new box with
// a new host node of the same type), "Apply" (the material goes onto the active object) and
// arranging the selected box's tree (the shader stands clear of its material again).
TEST_F(NodeEditorCommandsTest, PopupPreviewCopyPasteApplyAndArrange)
{
    const Int32 preview = rgb->showPreview, materialPreview = material->showPreview;
    popupPick(*rgb, 10201);
    EXPECT_EQ(rgb->showPreview, preview ? 0 : 1);
    EXPECT_EQ(material->showPreview, materialPreview) << "only the selected box";
    popupPick(*rgb, 10201);
    EXPECT_EQ(rgb->showPreview, preview);

    const size_t before = area->boxes.size();
    popupPick(*rgb, 10204);
    ASSERT_EQ(area->getCopyedBoxCount(), 1);
    popupPick(*rgb, 10205);
    ASSERT_EQ(area->boxes.size(), before + 1);
    cFuncBox* pasted = area->boxes.back();
    EXPECT_EQ(pasted->type, 1029504);
    ASSERT_NE(pasted->getC4Dnode(), nullptr);
    EXPECT_NE(pasted->getC4Dnode(), static_cast<BaseList2D*>(rgbShader));
    EXPECT_TRUE(pasted->isSelected());

    BaseObject* cube = BaseObject::Alloc(Ocube);
    doc->InsertObject(cube, nullptr, nullptr);
    doc->SetActiveObject(cube);
    popupPick(*material, 10203);
    BaseTag* tag = cube->GetTag(Ttexture);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(static_cast<TextureTag*>(tag)->GetMaterial(), hostMaterial);

    rgb->pos = material->pos + GraphPoint {30, 40};
    popupPick(*material, 10149);
    EXPECT_LE(rgb->pos.x + rgb->size.x, material->pos.x) << "the shader stands left of the material it feeds";
}

// The create menu makes a box of the entry's type at the pointer's last place, with its host
// shader under the temporary material until it is connected.
TEST_F(NodeEditorCommandsTest, CreateMenuEntriesMakeBoxesOfTheirType)
{
    const struct
    {
        Int32 id;
        Int32 type;
    } entries[] = {{10176, 1029517}, {10183, 1029510}, {10174, 1029516}, {10159, 1029622}};
    for (const auto& e : entries)
    {
        const size_t before = area->boxes.size();
        ASSERT_TRUE(session->pickMenu(*dlg, e.id));
        ASSERT_EQ(area->boxes.size(), before + 1) << e.id;
        EXPECT_EQ(area->boxes.back()->type, e.type) << e.id;
        BaseList2D* node = area->boxes.back()->getC4Dnode();
        ASSERT_NE(node, nullptr) << e.id;
        EXPECT_EQ(node->GetType(), e.type) << e.id;
    }
}

// An image file dropped from the file manager becomes an image texture box reading the file;
// a scene file is no image and makes nothing.
TEST_F(NodeEditorCommandsTest, ADroppedImageFileBecomesAnImageTextureBox)
{
    const HostRect at = area->HostRectInWindow();
    const size_t before = area->boxes.size();
    const Filename picture = session->root() + Filename("wood.png");
    session->dropFile(*dlg, picture, at.x + 120, at.y + 90);
    session->runPending();
    ASSERT_EQ(area->boxes.size(), before + 1);
    cFuncBox* box = area->boxes.back();
    EXPECT_EQ(box->type, ID_IMAGE_TEXTURE);
    ASSERT_NE(box->getC4Dnode(), nullptr);
    EXPECT_EQ(box->getC4Dnode()->GetDataInstance()->GetFilename(IMAGETEXTURE_FILE).GetString().GetStdString(), picture.GetString().GetStdString());

    session->dropFile(*dlg, session->root() + Filename("other.c4d"), at.x + 120, at.y + 90);
    session->runPending();
    EXPECT_EQ(area->boxes.size(), before + 1);
}

class NodeEditorEngineCommandsTest : public MaterialEngineTest
{
protected:
    void TearDown() override { closeNodeEditor(); }

    // A new plug-in material that the scene manager converted, made active and opened in the
    // editor: its box, which holds its engine node; null on a failure.
    cFuncBox* openOnConverted(const char* name, BaseMaterial*& made)
    {
        SetActiveDocument(doc);
        made = addMaterial(ID_ZIZUZA_MATERIAL, name);
        MatLink* l = converted(made);
        EXPECT_TRUE(l != nullptr && l->materialNode != nullptr);
        doc->SetActiveMaterial(made);
        EXPECT_TRUE(openNodeEditor());
        if (nodeDlg == nullptr)
            return nullptr;
        nodeDlg->HostPaint();
        cFuncBox* box = nodeDlg->graphArea->findBoxByBaseList(made);
        EXPECT_TRUE(box != nullptr && box->apiNode != nullptr);
        return box;
    }
};

// With the engine: "Convert Zizuza Node To C4D" makes a new host material from the selected
// box's engine node (its marble diffuse comes along), and the update command (10142, bound to
// no menu entry) writes engine-side changes back into the host material.
TEST_F(NodeEditorEngineCommandsTest, ConvertAndUpdateGoFromTheEngineGraphToTheHostMaterial)
{
    SetActiveDocument(doc);
    BaseMaterial* source = addMaterial(ID_ZIZUZA_MATERIAL, "Engine side");
    addShader(source, 2517, ID_MARBLE_TEXTURE);
    MatLink* l = converted(source);
    ASSERT_TRUE(l != nullptr && l->materialNode != nullptr);
    doc->SetActiveMaterial(source);
    ASSERT_TRUE(openNodeEditor());
    NodeEditorDlg* dlg = nodeDlg;
    dlg->HostPaint();
    NodeGraphArea& area = *dlg->graphArea;
    cFuncBox* box = area.findBoxByBaseList(source);
    ASSERT_TRUE(box != nullptr && box->apiNode != nullptr);

    area.selectAll(0);
    box->selected = 1;
    auto materials = [&] {
        std::vector<BaseMaterial*> all;
        for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
            all.push_back(m);
        return all;
    };
    const std::vector<BaseMaterial*> before = materials();
    ASSERT_TRUE(session->pickMenu(*dlg, 10141));
    std::vector<BaseMaterial*> after = materials();
    ASSERT_EQ(after.size(), before.size() + 1);
    BaseMaterial* made = nullptr;
    for (BaseMaterial* m : after)
        if (std::find(before.begin(), before.end(), m) == before.end())
            made = m;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), ID_ZIZUZA_MATERIAL);
    BaseList2D* diffuse = made->GetDataInstance()->GetLink(2517, doc);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->GetType(), ID_MARBLE_TEXTURE);

    // The engine material's diffuse now reads another texture: each kind comes back as its
    // host shader; the checks bring their box projection along.
    const struct
    {
        Zizuza::NodeType engineType;
        Int32 hostType;
    } rows[] = {{NT_TEX_CHECKS, ID_CHECKS_MIX_TEXTURE}, {NT_TEX_SAWWAVE, ID_SINE_WAVE_TEXTURE}, {NT_TEX_RGFRACTAL, ID_RIDGED_FRACTAL},
                {NT_TEX_TURBULENCE, ID_TURBULENCE_TEXTURE}};
    Zizuza::ApiNodeGraph* graph = box->apiNode->graphOwner();
    ASSERT_NE(graph, nullptr);
    for (const auto& row : rows)
    {
        Zizuza::ApiNode* texture = Zizuza::ApiNode::create(row.engineType, *graph, true);
        ASSERT_NE(texture, nullptr);
        if (row.engineType == NT_TEX_CHECKS)
            texture->connectTo(P_PROJECTION, Zizuza::ApiNode::create(NT_PROJ_BOX, *graph, true), true, true);
        box->apiNode->connectTo(P_DIFFUSE, texture, true, true);
        ASSERT_EQ(box->apiNode->connectedNode(P_DIFFUSE), texture);
        BaseContainer msg;
        dlg->Command(10142, msg);
        BaseList2D* updated = source->GetDataInstance()->GetLink(2517, doc);
        ASSERT_NE(updated, nullptr) << row.hostType;
        EXPECT_EQ(updated->GetType(), row.hostType) << "the host material follows the engine graph";
        if (row.engineType == NT_TEX_CHECKS)
        {
            bool projected = false;
            const BaseContainer* bc = updated->GetDataInstance();
            for (Int32 i = 0; i < bc->GetDataCount(); ++i)
            {
                const GeData* data = bc->GetIndexData(i);
                BaseList2D* l = data != nullptr && data->GetType() == DA_ALIASLINK ? data->GetLink(doc) : nullptr;
                projected = projected || (l != nullptr && l->GetType() == ID_TEXTURE_PROJECTION);
            }
            EXPECT_TRUE(projected) << "the checks' projection";
        }
    }
}

// The update command with a scattering medium at the engine material's medium: the host
// material's medium link gets a scattering medium shader with the phase's direction, the scale
// and the absorption's texture.
TEST_F(NodeEditorEngineCommandsTest, UpdateBringsAnEngineScatteringMediumIntoTheHostMaterial)
{
    BaseMaterial* source = nullptr;
    cFuncBox* box = openOnConverted("Foggy", source);
    ASSERT_TRUE(box != nullptr && box->apiNode != nullptr);
    NodeEditorDlg* dlg = nodeDlg;
    Zizuza::ApiNodeGraph* graph = box->apiNode->graphOwner();
    ASSERT_NE(graph, nullptr);

    Zizuza::ApiNode* medium = Zizuza::ApiNode::create(NT_MED_SCATTERING, *graph, true);
    ASSERT_NE(medium, nullptr);
    Zizuza::ApiNode* phase = medium->createInternal(P_PHASE, NT_PHASE_SCHLICK, true, true);
    ASSERT_NE(phase, nullptr);
    phase->setPinValue(P_SCATTERING_DIRECTION, 0.3f, true);
    medium->setPinValue(P_SCALE, 2.5f, true);
    Zizuza::ApiNode* absorption = Zizuza::ApiNode::create(NT_TEX_RGB, *graph, true);
    ASSERT_NE(absorption, nullptr);
    absorption->set(A_VALUE, Zizuza::Vec3<float> {0.5f, 0.25f, 0.125f}, true);
    medium->connectTo(P_ABSORPTION, absorption, true, true);
    box->apiNode->connectTo(P_MEDIUM, medium, true, true);
    ASSERT_EQ(box->apiNode->connectedNode(P_MEDIUM), medium);

    BaseContainer msg;
    dlg->Command(10142, msg);
    BaseList2D* made = source->GetDataInstance()->GetLink(ZMAT_MEDIUM_LINK, doc);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), ID_SCATTERING_MEDIUM);
    const BaseContainer* bc = made->GetDataInstance();
    EXPECT_NEAR(bc->GetFloat(SCATTERING_PHASE), 0.3, 1e-6);
    EXPECT_NEAR(bc->GetFloat(SCATTERING_SCALE), 2.5, 1e-6);
    BaseList2D* absorbed = bc->GetLink(SCATTERING_ABSORPTION_LINK, doc);
    ASSERT_NE(absorbed, nullptr);
    EXPECT_EQ(absorbed->GetType(), ID_RGB_SPECTRUM);
    const Vector64 rgb = absorbed->GetDataInstance()->GetVector(1200);
    EXPECT_NEAR(rgb.x, 0.5, 1e-6);
    EXPECT_NEAR(rgb.y, 0.25, 1e-6);
    EXPECT_NEAR(rgb.z, 0.125, 1e-6);
}

// "Settings" in the editor's menu shows the settings dialog at its node editor page.
TEST_F(NodeEditorEngineCommandsTest, TheSettingsEntryShowsTheNodeEditorSettingsPage)
{
    SetActiveDocument(doc);
    doc->SetActiveMaterial(material);
    ASSERT_TRUE(openNodeEditor());
    ASSERT_EQ(setDlg, nullptr);
    ASSERT_TRUE(session->pickMenu(*nodeDlg, 10146));
    session->runPending();
    ASSERT_NE(setDlg, nullptr);
    EXPECT_TRUE(setDlg->IsOpen());
    Int32 main = 0, sub = 0;
    setDlg->GetInt32(SETDLG_MAIN_TABS, main);
    setDlg->GetInt32(SETDLG_SETTINGS_TABS, sub);
    EXPECT_EQ(main, SETDLG_SETTINGS);
    EXPECT_EQ(sub, SETDLG_NODES);
    closeSettingsDialog();
}

// "Material Nodegraph" in a material box's pop-up asks the engine to show a copy of the
// material's engine graph in its node graph window. Without a display the engine says it can
// show none, and the pick comes back.
TEST_F(NodeEditorEngineCommandsTest, MaterialNodegraphAsksTheEngineForItsGraphWindow)
{
    BaseMaterial* shown = nullptr;
    cFuncBox* box = openOnConverted("Shown", shown);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isMaterial);
    NodeEditorDlg* dlg = nodeDlg;
    NodeGraphArea& area = *dlg->graphArea;
    area.selectAll(0);
    box->selected = 1;
    const GestureSample at {Int32(box->pos.x * area.getZoom() + area.pan.x + 10), Int32(box->pos.y * area.getZoom() + area.pan.y + 5), true};
    session->answerNextPopup(10209);
    session->playGesture(*dlg, NODE_EDITOR_AREA, BFM_INPUT_MOUSERIGHT, {at, {at.x, at.y, false}});
    session->runPending();
    const auto lines = session->console();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Can't show the node graph window: no display") != std::string::npos; }))
        << "the engine was asked for its window";
}

} // namespace plugintest

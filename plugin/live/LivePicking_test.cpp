#include "live/LivePicking.h"

#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "export/updatemanager.h"
#include "live/LiveViewerDrops.h"
#include "live/RenderArea.h"
#include "live/RenderDialog.h"
#include "materials/MatManager.h"
#include "nodeeditor/NodeEditorDlg.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

namespace {

// What the pickScript engine pick answers; nothing hit while node is null.
Zizuza::ApiRenderEngine::PickIntersection pickScript {};
std::vector<std::pair<uint32_t, uint32_t>> pickedPixels;

uint32_t scriptedPick(uint32_t x, uint32_t y, bool filter, Zizuza::ApiRenderEngine::PickIntersection* hits, uint32_t size)
{
    pickedPixels.emplace_back(x, y);
    if (!filter || size != 1 || pickScript.node == nullptr)
        return 0;
    hits[0] = pickScript;
    return 1;
}

} // namespace

// The engine runs for its nodes; the send thread's link table and the material manager's links
// are filled as an export fills them, and the engine pick is pickScript.
class PickingTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        ASSERT_EQ(RVLLIVE->interfaceReady.load(), 1);
        RVLLIVE->createZizuzaDefaults();
        doc = session->newDocument();
        SetActiveDocument(doc);
        RVLLIVE->setDocument(doc, doc);
        livePick = scriptedPick;
        pickedPixels.clear();
        pickScript = {};
        root = Zizuza::ApiProjectManager::rootNodeGraph();
        makeMesh();
    }
    // The mesh the engine pick answers, with the default and one material input.
    void makeMesh()
    {
        mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *root, true);
        const char* names[] = {"default", "mat0"};
        mesh->set(A_MATERIAL_NAMES, names, 2, true);
    }
    void TearDown() override { livePick = Zizuza::ApiRenderEngine::pick; }

    // A host material converted into the engine and connected to the mesh's second input.
    BaseMaterial* linkedMaterial(const char* name)
    {
        BaseMaterial* m = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
        m->SetName(String(name));
        doc->InsertMaterial(m);
        MatLink* link = matManager->createApiMaterialWithLink(m);
        mesh->connectToIx(1, link->outputNode != nullptr ? link->outputNode : link->materialNode, true, false);
        return m;
    }
    static BaseObject* firstClone(BaseObject* generator)
    {
        for (BaseObject* op = generator->GetCache(); op != nullptr; op = op->GetDown() != nullptr ? op->GetDown() : op->GetNext())
            if (op->GetCacheParent() == generator && op->GetDown() == nullptr)
                return op;
        return nullptr;
    }
    void hitMesh(float depth = 1.0f)
    {
        pickScript.node = mesh;
        pickScript.pinIndex = 1;
        pickScript.depth = depth;
        pickScript.position = Zizuza::Vec3<float>::make(1.0f, 2.0f, 3.0f);
    }

    BaseDocument* doc = nullptr;
    Zizuza::ApiRootNodeGraph* root = nullptr;
    Zizuza::ApiNode* mesh = nullptr;
};

// The kinds of hit, the material of the hit input (selecting the linked object's generator),
// and the picks that find nothing.
TEST_F(PickingTest, HitsMapToLinkedObjectsAndMaterials)
{
    SceneBuilder scene(doc);
    scene.cloner("Cloner", 2, Vector64(10, 0, 0)).begin().box("Source", Vector64(1)).end();
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    BaseObject* cloner = scene.objectNamed("Cloner");
    BaseObject* clone = firstClone(cloner);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetCacheParent(), cloner);
    BaseMaterial* wood = linkedMaterial("Wood");
    Zizuza::ApiRenderEngine::PickIntersection out {};

    EXPECT_EQ(getPickIntersection(out, 10.7, 20.2), 0) << "the environment";
    EXPECT_EQ(pickMaterial(10.0, 20.0), nullptr);
    ASSERT_FALSE(pickedPixels.empty());
    EXPECT_EQ(pickedPixels.front(), (std::pair<uint32_t, uint32_t>(10, 20))) << "pixels by truncation";
    pickedPixels.clear();
    EXPECT_EQ(getPickIntersection(out, -1.0, 5.0), 0);
    EXPECT_EQ(getPickIntersection(out, std::nan(""), 5.0), 0);
    EXPECT_TRUE(pickedPixels.empty()) << "no pixel is pickedPixels for outside the image";

    hitMesh();
    EXPECT_EQ(getPickIntersection(out, 10.0, 20.0), 2) << "a mesh without a host object";
    EXPECT_EQ(out.node, mesh);
    EXPECT_EQ(pickMaterial(10.0, 20.0), wood);
    EXPECT_EQ(doc->GetActiveObject(), nullptr) << "no linked object: the selection stays";

    // A clone's mesh: its link names the cloner, which becomes the selection.
    sendThread->objectPass.linkers[0].addLink(2, cloner, clone, mesh, clone->GetMg(), 0, 0);
    sendThread->objectPass.linkers[0].setDocument(doc);
    sendThread->objectPass.linkers[0].calcC4dObjects();
    EXPECT_EQ(getPickIntersection(out, 10.0, 20.0), 1);
    EXPECT_EQ(pickMaterial(10.0, 20.0), wood);
    EXPECT_EQ(doc->GetActiveObject(), cloner);

    // A drop on a clone that the viewport pick finds goes to the cloner.
    sendThread->objectPass.resetObjectLinks();
    doc->GetRenderBaseDraw()->HostAddPick(30, 40, clone);
    BaseMaterial* metal = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    doc->InsertMaterial(metal);
    pickAndReplaceMaterial(10.0, 20.0, 30.0, 40.0, metal, nullptr);
    ASSERT_NE(cloner->GetTag(Ttexture), nullptr);
    EXPECT_EQ(static_cast<TextureTag*>(cloner->GetTag(Ttexture))->GetMaterial(), metal);

    pickScript.node = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *root, true);
    EXPECT_EQ(getPickIntersection(out, 10.0, 20.0), 0) << "a node that is no mesh";
    EXPECT_EQ(pickMaterial(10.0, 20.0), nullptr);
}

// While an export runs on the send thread it clears and rebuilds the engine's graphs, so no pick
// asks the engine or reads a node it answered: every pick is a miss that changes nothing.
TEST_F(PickingTest, NoPickReachesTheEngineWhileAnExportRuns)
{
    SceneBuilder scene(doc);
    scene.box("Box", Vector64(1));
    BaseObject* box = scene.objectNamed("Box");
    doc->GetRenderBaseDraw()->HostAddPick(100, 50, box);
    linkedMaterial("Wood");
    hitMesh();
    BaseMaterial* metal = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    doc->InsertMaterial(metal);

    RVLLIVE->exportBusy.store(1);
    Zizuza::ApiRenderEngine::PickIntersection out {};
    Vector64 hitPos;
    EXPECT_EQ(getPickIntersection(out, 1.0, 1.0), 0);
    EXPECT_EQ(pickMaterial(1.0, 1.0), nullptr);
    EXPECT_EQ(selectObject(1.0, 1.0, 100.0, 50.0, 1, hitPos), nullptr);
    EXPECT_EQ(pickFocus(1.0, 1.0), 0);
    pickAndReplaceMaterial(1.0, 1.0, 100.0, 50.0, metal, nullptr);
    EXPECT_TRUE(pickedPixels.empty()) << "the engine was asked";
    EXPECT_EQ(box->GetTag(Ttexture), nullptr);
    EXPECT_EQ(doc->GetActiveObject(), nullptr);

    RVLLIVE->exportBusy.store(0);
    EXPECT_EQ(getPickIntersection(out, 1.0, 1.0), 2) << "after the export the pick answers again";
}

// A focus pick at depth 2.5 with the scale 0.01 writes 250 into the tag and the camera and 2.5
// into the engine camera's focal depth; a miss only switches autofocus off.
TEST_F(PickingTest, FocusPickWritesTheDepthInHostUnits)
{
    SceneBuilder scene(doc);
    scene.camera("Cam").tag(TagSpec {ID_ZIZUZA_CAMERA_TAG}).sceneCamera("Cam");
    BaseObject* camera = scene.objectNamed("Cam");
    BaseTag* tag = camera->GetTag(ID_ZIZUZA_CAMERA_TAG);
    ASSERT_NE(tag, nullptr);
    Zizuza::ApiNode* engineCamera = RVLLIVE->renderTarget->inputNode(P_CAMERA);
    ASSERT_NE(engineCamera, nullptr);
    engineCamera->setPinValue(P_AUTOFOCUS, true, true);
    engineCamera->setPinValue(P_FOCAL_DEPTH, 7.0f, true);
    ASSERT_DOUBLE_EQ(sceneScale, 0.01);

    EXPECT_EQ(pickFocus(5.0, 5.0), 0);
    EXPECT_FALSE(engineCamera->getPinBool(P_AUTOFOCUS));
    EXPECT_FLOAT_EQ(engineCamera->getPinFloat(P_FOCAL_DEPTH), 7.0f) << "a miss keeps the depth";

    hitMesh(2.5f);
    EXPECT_EQ(pickFocus(5.0, 5.0), 1);
    EXPECT_FLOAT_EQ(engineCamera->getPinFloat(P_FOCAL_DEPTH), 2.5f);
    EXPECT_DOUBLE_EQ(tag->GetDataInstance()->GetFloat(1418), 250.0);
    EXPECT_DOUBLE_EQ(camera->GetDataInstance()->GetFloat(1010), 250.0);
}

// selectObject through the host's viewport pick: with select 0 nothing changes; selecting the
// active object adds no undo step. A drop on an object the engine knows assigns without a
// restart; on one found only by the viewport pick it restarts the render.
TEST_F(PickingTest, SelectionAndDropsThroughTheViewportPick)
{
    SceneBuilder scene(doc);
    scene.box("Box", Vector64(1)).box("Other", Vector64(1));
    BaseObject* box = scene.objectNamed("Box");
    doc->GetRenderBaseDraw()->HostAddPick(100, 50, box);
    BaseMaterial* wood = linkedMaterial("Wood");
    hitMesh();

    Vector64 hitPos;
    const Int32 steps = doc->HostUndoStepCount();
    EXPECT_EQ(selectObject(1.0, 1.0, 100.0, 50.0, 0, hitPos), box);
    EXPECT_EQ(hitPos, Vector64(1.0, 2.0, -3.0));
    EXPECT_EQ(doc->GetActiveObject(), nullptr);
    EXPECT_EQ(selectObject(1.0, 1.0, 100.0, 50.0, 1, hitPos), box);
    EXPECT_EQ(doc->GetActiveObject(), box);
    EXPECT_EQ(doc->HostUndoStepCount(), steps + 1);
    EXPECT_EQ(selectObject(1.0, 1.0, 100.0, 50.0, 1, hitPos), box);
    EXPECT_EQ(doc->HostUndoStepCount(), steps + 1) << "already active";
    EXPECT_EQ(selectObject(1.0, 1.0, 300.0, 300.0, 1, hitPos), nullptr) << "the view shows nothing there";

    std::vector<Int32> messages;
    ASSERT_TRUE(RegisterMessagePlugin(1000906, String(), 0, new CoreMessageRecorder([&](Int32 id) { messages.push_back(id); })));
    BaseMaterial* metal = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    doc->InsertMaterial(metal);
    pickAndReplaceMaterial(1.0, 1.0, 100.0, 50.0, metal, nullptr);
    auto* texture = static_cast<TextureTag*>(box->GetTag(Ttexture));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetMaterial(), metal);
    session->runPending();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), 18016), 1) << "found only by the viewport pick";
    // The restart exports the document, and the export clears the root graph with the mesh the
    // engine pick answered: the next drop waits for it to end and picks a mesh of its own.
    ASSERT_TRUE(waitFor([] { return RVLLIVE->getStatus() != RENDERSTATUS_EXPORTING && !RVLLIVE->exportBusy.load() && sendThread->isFree(); }));
    // The host draws its views as the render starts: that draw binds the checks to the user's
    // document and looks at what changed, before the link below is planted.
    DrawViews(DRAWFLAGS_0);
    session->runPending();
    ASSERT_TRUE(waitFor([] { return sendThread->isFree(); }));
    makeMesh();
    hitMesh();

    messages.clear();
    BaseObject* other = scene.objectNamed("Other");
    sendThread->objectPass.linkers[0].addLink(2, nullptr, other, mesh, other->GetMg(), 0, 0);
    sendThread->objectPass.linkers[0].setDocument(doc);
    sendThread->objectPass.linkers[0].calcC4dObjects();
    // An update step is still owed when the drop comes (the engine had not taken the export's
    // flush yet) and the box moved since: the drop's redraw runs the step, whose object pass
    // rebuilds the link table and frees the mesh the pick answered. The drop still goes to the
    // object the engine named.
    box->SetRelPos(box->GetRelPos() + Vector64(5.0, 0.0, 0.0));
    box->Message(MSG_UPDATE);
    RVLLIVE->updatePending = 1;
    RVLLIVE->pendingUpdateFlags |= UPDATEFLAG_GEOMETRY;
    pickAndReplaceMaterial(1.0, 1.0, 100.0, 50.0, wood, nullptr);
    ASSERT_NE(other->GetTag(Ttexture), nullptr);
    EXPECT_EQ(static_cast<TextureTag*>(other->GetTag(Ttexture))->GetMaterial(), wood);
    session->runPending();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), 18016), 0) << "the engine knows the object";
}

// The Live Viewer open on the document, its image area clicked as a user clicks it: with the
// resolution unlocked an area pixel is the same pixel of the engine image.
class ViewerPickingTest : public PickingTest
{
protected:
    void SetUp() override
    {
        PickingTest::SetUp();
        ASSERT_TRUE(openRenderDialog());
        renderDlg->HostPaint();
        RVLLIVE->interactive.store(1);
        liveImagePick().copiedMaterial.SetLink(nullptr);
    }
    void TearDown() override
    {
        pickMode = 0;
        closeRenderDialog();
        PickingTest::TearDown();
    }
    bool click(Int32 channel, Int32 qualifier, Int32 x = 120, Int32 y = 80)
    {
        return session->playGesture(*renderDlg, RenderDialog::ID_AREA, channel, {{x, y}}, qualifier);
    }
    std::vector<Int64> pointerShapes() const
    {
        std::vector<Int64> shapes;
        for (const auto& call : session->recorded("mouse pointer"))
            shapes.push_back(call.args.front());
        return shapes;
    }
};

// Ctrl+middle and a click in the focus pick mode: a miss only switches autofocus off; a hit at
// depth 2.5 with the scale 0.01 writes 250 into the tag and the camera and 2.5 into the engine
// camera, from the engine's pick at the clicked pixel.
TEST_F(ViewerPickingTest, FocusClicksWriteTheDepthInHostUnits)
{
    SceneBuilder scene(doc);
    scene.camera("Cam").tag(TagSpec {ID_ZIZUZA_CAMERA_TAG}).sceneCamera("Cam");
    BaseObject* camera = scene.objectNamed("Cam");
    BaseTag* tag = camera->GetTag(ID_ZIZUZA_CAMERA_TAG);
    Zizuza::ApiNode* engineCamera = RVLLIVE->renderTarget->inputNode(P_CAMERA);
    ASSERT_NE(engineCamera, nullptr);
    struct Case
    {
        const char* name;
        Int32 channel, qualifier, mode;
        bool handled;
    };
    // The Ctrl pick goes on to the navigation, which takes nothing before the render runs.
    for (const Case& c : {Case {"Ctrl+middle", BFM_INPUT_MOUSEMIDDLE, QCTRL, 0, false}, Case {"focus mode", BFM_INPUT_MOUSELEFT, 0, 1, true}})
    {
        pickMode = c.mode;
        pickScript = {};
        engineCamera->setPinValue(P_AUTOFOCUS, true, true);
        engineCamera->setPinValue(P_FOCAL_DEPTH, 7.0f, true);
        tag->SetParameter(DescID(1418), GeData(1.0), DESCFLAGS_SET_0);
        pickedPixels.clear();
        EXPECT_EQ(click(c.channel, c.qualifier), c.handled) << c.name;
        EXPECT_FALSE(engineCamera->getPinBool(P_AUTOFOCUS)) << c.name;
        EXPECT_FLOAT_EQ(engineCamera->getPinFloat(P_FOCAL_DEPTH), 7.0f) << c.name << ": a miss keeps the depth";
        EXPECT_DOUBLE_EQ(tag->GetDataInstance()->GetFloat(1418), 1.0) << c.name;
        ASSERT_FALSE(pickedPixels.empty()) << c.name;
        EXPECT_EQ(pickedPixels.back(), (std::pair<uint32_t, uint32_t>(120, 80))) << c.name;

        hitMesh(2.5f);
        EXPECT_EQ(click(c.channel, c.qualifier), c.handled) << c.name;
        EXPECT_FLOAT_EQ(engineCamera->getPinFloat(P_FOCAL_DEPTH), 2.5f) << c.name;
        EXPECT_DOUBLE_EQ(tag->GetDataInstance()->GetFloat(1418), 250.0) << c.name;
        EXPECT_DOUBLE_EQ(camera->GetDataInstance()->GetFloat(1010), 250.0) << c.name;
    }
}

// Ctrl+left copies the material under the pointer (it becomes the active one and the open node
// editor shows it), Ctrl+right pastes it onto the object under the pointer; both end the event,
// found or not, and the pointer shows whether a material is held. In the material pick mode a
// click on a material selects it and a click on the background goes on.
TEST_F(ViewerPickingTest, CtrlClicksCopyAndPasteMaterialsAndThePickModeSelectsThem)
{
    SceneBuilder scene(doc);
    scene.box("Other", Vector64(1));
    BaseObject* other = scene.objectNamed("Other");
    BaseMaterial* wood = linkedMaterial("Wood");
    BaseMaterial* stone = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    doc->InsertMaterial(stone);
    doc->SetActiveMaterial(stone, SELECTION_NEW);

    EXPECT_TRUE(click(BFM_INPUT_MOUSERIGHT, QCTRL)) << "nothing held";
    EXPECT_TRUE(click(BFM_INPUT_MOUSELEFT, QCTRL)) << "the background";
    EXPECT_EQ(doc->GetActiveMaterial(), stone);
    EXPECT_EQ(pointerShapes(), (std::vector<Int64> {41, 41}));

    hitMesh();
    ASSERT_TRUE(openNodeEditor(stone));
    EXPECT_TRUE(click(BFM_INPUT_MOUSELEFT, QCTRL));
    EXPECT_EQ(doc->GetActiveMaterial(), wood);
    EXPECT_EQ(nodeDlg->shownMaterial, wood) << "the open node editor shows the copied material";
    closeNodeEditor();
    sendThread->objectPass.linkers[0].addLink(2, nullptr, other, mesh, other->GetMg(), 0, 0);
    sendThread->objectPass.linkers[0].setDocument(doc);
    sendThread->objectPass.linkers[0].calcC4dObjects();
    EXPECT_TRUE(click(BFM_INPUT_MOUSERIGHT, QCTRL));
    auto* texture = static_cast<TextureTag*>(other->GetTag(Ttexture));
    ASSERT_NE(texture, nullptr) << "the held material went to the object under the pointer";
    EXPECT_EQ(texture->GetMaterial(), wood);
    EXPECT_EQ(pointerShapes(), (std::vector<Int64> {41, 41, 41, 41, 40, 40}));

    pickMode = 2;
    doc->SetActiveMaterial(stone, SELECTION_NEW);
    EXPECT_TRUE(click(BFM_INPUT_MOUSELEFT, 0));
    EXPECT_EQ(doc->GetActiveMaterial(), wood);
    pickScript = {};
    EXPECT_FALSE(click(BFM_INPUT_MOUSELEFT, 0)) << "nothing to pick: the event goes on";
}

// The right button opens the context menu with Shift or without a qualifier; with Alt it
// belongs to the navigation and with Ctrl to the paste.
TEST_F(ViewerPickingTest, TheRightButtonOpensTheMenuUnlessAltOrCtrlIsHeld)
{
    for (const auto& [qualifier, opens] : std::vector<std::pair<Int32, bool>> {{0, true}, {QSHIFT, true}, {QALT, false}, {QCTRL, false}})
    {
        const size_t menus = session->recorded("ShowPopupMenu").size();
        if (opens)
            session->answerNextPopup(0);
        EXPECT_TRUE(click(BFM_INPUT_MOUSERIGHT, qualifier) || !opens) << "qualifier " << qualifier;
        EXPECT_EQ(session->recorded("ShowPopupMenu").size(), menus + (opens ? 1 : 0)) << "qualifier " << qualifier;
    }
}

// A material dragged out of the node editor drops onto the object under the pointer once the
// pointer enters the Live Viewer's image, and only once; one deleted meanwhile is not dropped.
TEST_F(ViewerPickingTest, AMaterialDraggedFromTheNodeEditorDropsWhereThePointerEnters)
{
    SceneBuilder scene(doc);
    scene.box("Target", Vector64(1));
    BaseObject* target = scene.objectNamed("Target");
    sendThread->objectPass.linkers[0].addLink(2, target, target, mesh, target->GetMg(), 0, 0);
    sendThread->objectPass.linkers[0].setDocument(doc);
    sendThread->objectPass.linkers[0].calcC4dObjects();
    linkedMaterial("Wood");
    BaseMaterial* metal = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    doc->InsertMaterial(metal);
    hitMesh();
    const HostRect area = renderDlg->HostGadgetRect(RenderDialog::ID_AREA);
    ASSERT_GT(area.w, 120);

    RVLLIVE->draggedMaterial = metal;
    renderDlg->HostCursorInfo(area.x + 120, area.y + 80);
    EXPECT_EQ(RVLLIVE->draggedMaterial, nullptr);
    auto* texture = static_cast<TextureTag*>(target->GetTag(Ttexture));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetMaterial(), metal);
    ASSERT_FALSE(pickedPixels.empty());
    EXPECT_EQ(pickedPixels.back(), (std::pair<uint32_t, uint32_t>(120, 80)));

    pickedPixels.clear();
    renderDlg->HostCursorInfo(area.x + 120, area.y + 80);
    EXPECT_TRUE(pickedPixels.empty()) << "dropped once";
    BaseMaterial* gone = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    RVLLIVE->draggedMaterial = gone;
    renderDlg->HostCursorInfo(area.x + 120, area.y + 80);
    EXPECT_TRUE(pickedPixels.empty()) << "a material outside the document is not dropped";
    EXPECT_EQ(RVLLIVE->draggedMaterial, nullptr);
    BaseMaterial::Free(gone);
}

} // namespace plugintest

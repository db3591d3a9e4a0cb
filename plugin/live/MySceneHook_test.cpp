#include "live/MySceneHook.h"

#include <gtest/gtest.h>

#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "export/updatemanager.h"
#include "src/pluginMixMaterial.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

namespace {

// The live viewer's side as the hook sees it: every update asked for, in order.
struct RecordingViewer : LiveViewerLink
{
    std::vector<std::pair<Int32, Int32>> updates;
    bool pending = false;
    int refreshes = 0;
    bool timeMoved = false;
    bool refreshPending() override { return pending; }
    void refreshImage() override
    {
        ++refreshes;
        pending = false;
    }
    bool timeChanged() override { return timeMoved; }
    bool processUpdate(Int32 flags, Int32 async) override
    {
        updates.emplace_back(flags, async);
        return true;
    }
    // The updates since the last look.
    std::vector<std::pair<Int32, Int32>> take() { return std::exchange(updates, {}); }
};

using Updates = std::vector<std::pair<Int32, Int32>>;

} // namespace

class SceneHookTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerMaterialsAndShaders());
        ASSERT_TRUE(RegisterMySceneHook());
        // The host's redraws in earlier tests may have left the hook a view of theirs.
        actBd = nullptr;
        matHandled.store(0);
        oglHandled.store(0);
        RVLLIVE = new zizuzaLive();
        rvlPrefs = new MyPrefs();
        sendThread = new SendThread();
        doc = session->newDocument();
        SetActiveDocument(doc);
        sendThread->StartRender(doc, doc, 1);
        RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
        node = doc->FindSceneHook(ID_ZIZUZA_SCENE_HOOK);
        ASSERT_NE(node, nullptr) << "every document gets the hook";
        hook = node->GetNodeData<MySceneHook>();
        ASSERT_NE(hook, nullptr);
    }
    void TearDown() override
    {
        liveViewerLink = nullptr;
        actBd = nullptr;
        matHandled.store(0);
        oglHandled.store(0);
        deleteStoredCopyMats();
        delete sendThread;
        sendThread = nullptr;
        delete rvlPrefs;
        rvlPrefs = nullptr;
        delete RVLLIVE;
        RVLLIVE = nullptr;
    }
    Bool draw(BaseDraw* view, SCENEHOOKDRAW flags = SCENEHOOKDRAW_DRAW_PASS)
    {
        BaseDrawHelp help(view, doc);
        BaseThread thread;
        return hook->Draw(node, doc, view, &help, &thread, flags);
    }
    // A frame: every view draws once.
    void frame()
    {
        draw(first);
        draw(second.get());
    }

    BaseDocument* doc = nullptr;
    BaseSceneHook* node = nullptr;
    MySceneHook* hook = nullptr;
    RecordingViewer viewer;
    BaseDraw* first = nullptr;
    std::unique_ptr<BaseDraw> second;
};

// Without a viewer nothing triggers; with one, each frame asks once for the view of the last
// input (before any input the first one drawn), and the cursor over a view holds it back.
TEST_F(SceneHookTest, OnlyTheLastInputViewTriggersOncePerFrame)
{
    first = doc->GetRenderBaseDraw();
    second = std::make_unique<BaseDraw>(doc);
    frame();
    EXPECT_TRUE(viewer.take().empty()) << "no live viewer";
    EXPECT_EQ(actBd, first);

    liveViewerLink = &viewer;
    actBd = nullptr;
    frame();
    EXPECT_EQ(viewer.take(), (Updates {{17, 0}, {16, 0}})) << "camera for every view, materials only for the first drawn";
    BaseContainer input;
    EXPECT_FALSE(hook->MouseInput(node, doc, second.get(), nullptr, input)) << "the input stays the tool's";
    frame();
    EXPECT_EQ(viewer.take(), (Updates {{16, 0}, {17, 0}}));

    BaseContainer cursor;
    EXPECT_FALSE(hook->GetCursorInfo(node, doc, first, 1.0, 1.0, cursor));
    frame();
    EXPECT_TRUE(viewer.take().empty()) << "the cursor moves over a view";
    EXPECT_EQ(actBd, first);
    RVLLIVE->cursorInViewport = 0;

    matHandled.store(1);
    oglHandled.store(1);
    draw(first);
    draw(first);
    EXPECT_EQ(viewer.take(), (Updates {{16, 0}, {17, 0}})) << "a material change sent already is not checked again";
    viewer.timeMoved = true;
    draw(first);
    EXPECT_EQ(viewer.take(), (Updates {{29, 1}})) << "objects and other items go the asynchronous way";
    viewer.timeMoved = false;
    draw(first, SCENEHOOKDRAW_HIGHLIGHT_PASS);
    EXPECT_TRUE(viewer.take().empty());
}

// The states that draw nothing, the image refresh the asynchronous path asked for, an active
// document other than the live one, and an update that did not run.
TEST_F(SceneHookTest, StatusRefreshOtherDocumentAndPendingUpdates)
{
    first = doc->GetRenderBaseDraw();
    liveViewerLink = &viewer;
    for (Int32 status : {RENDERSTATUS_NOT_INITIALISED, RENDERSTATUS_READY, RENDERSTATUS_EXPORTING})
    {
        RVLLIVE->setStatus(status, 0);
        viewer.pending = true;
        draw(first);
        EXPECT_TRUE(viewer.take().empty()) << status;
        EXPECT_FALSE(viewer.pending) << "the image is refreshed whatever the status";
    }
    EXPECT_EQ(viewer.refreshes, 3);
    RVLLIVE->setStatus(RENDERSTATUS_FINISHED, 0);
    RVLLIVE->finalRenderActive.store(1);
    draw(first);
    EXPECT_TRUE(viewer.take().empty()) << "a final render runs";
    RVLLIVE->finalRenderActive.store(0);

    // Another active document is rendered afresh by the hub: the checks stay on the live one.
    RVLLIVE->setDocument(doc, nullptr);
    BaseDocument* other = session->newDocument();
    SetActiveDocument(other);
    EXPECT_TRUE(draw(first));
    EXPECT_TRUE(viewer.take().empty());
    EXPECT_EQ(sendThread->getDoc(), doc) << "the other document's objects went to the checks";
    SetActiveDocument(doc);
    EXPECT_TRUE(draw(first));
    viewer.take();

    // A step the engine could not take yet is owed: the next draw asks for it, whole.
    RVLLIVE->updatePending = 1;
    draw(first);
    RVLLIVE->updatePending = 0;
    draw(first);
    EXPECT_EQ(viewer.take(), (Updates {{29, 1}, {17, 0}})) << "the owed update comes back whole";
}

// The user makes another document active: its view takes over from the view of the last input
// in the document before, whose views the host no longer draws.
TEST_F(SceneHookTest, TheActiveDocumentsViewTakesOverFromAnotherDocumentsView)
{
    first = doc->GetRenderBaseDraw();
    liveViewerLink = &viewer;
    BaseContainer input;
    hook->MouseInput(node, doc, first, nullptr, input);
    ASSERT_EQ(actBd, first);
    BaseDocument* other = session->newDocument();
    SetActiveDocument(other);
    BaseSceneHook* otherNode = other->FindSceneHook(ID_ZIZUZA_SCENE_HOOK);
    ASSERT_NE(otherNode, nullptr);
    BaseDraw* otherView = other->GetRenderBaseDraw();
    BaseDrawHelp help(otherView, other);
    BaseThread thread;
    otherNode->GetNodeData<MySceneHook>()->Draw(otherNode, other, otherView, &help, &thread, SCENEHOOKDRAW_DRAW_PASS);
    EXPECT_EQ(actBd, otherView);
    SetActiveDocument(doc);
    draw(first);
    EXPECT_EQ(actBd, first) << "and back";
}

// With geometry synchronised by drawing, the draw of the triggering view is the only road a
// moved, added or deleted object has to the engine: each such edit asks for the object check
// on the asynchronous path once, and a frame without edits asks for camera and materials only.
TEST_F(SceneHookTest, AnObjectEditAsksForTheObjectCheckOnce)
{
    rvlPrefs->syncOnGeometryUpdates = true;
    first = doc->GetRenderBaseDraw();
    liveViewerLink = &viewer;
    BaseObject* box = BaseObject::Alloc(Ocube);
    doc->InsertObject(box, nullptr, nullptr);
    draw(first);
    EXPECT_EQ(viewer.take(), (Updates {{21, 1}})) << "a new object";
    draw(first);
    EXPECT_EQ(viewer.take(), (Updates {{17, 0}})) << "nothing changed";

    box->SetRelPos(Vector64(10.0, 0.0, 0.0));
    draw(first);
    draw(first);
    EXPECT_EQ(viewer.take(), (Updates {{21, 1}, {17, 0}})) << "a move";
    box->SetRelRot(Vector64(0.5, 0.0, 0.0));
    draw(first);
    EXPECT_EQ(viewer.take(), (Updates {{21, 1}})) << "a rotation";
    box->Remove();
    BaseObject::Free(box);
    draw(first);
    EXPECT_EQ(viewer.take(), (Updates {{21, 1}})) << "a deletion";
}
class MaterialCopyTest : public SceneHookTest
{
protected:
    BaseMaterial* material(BaseDocument* into, const char* name, Int32 type = ID_ZIZUZA_MATERIAL)
    {
        BaseMaterial* m = BaseMaterial::Alloc(type);
        m->SetName(String(name));
        into->InsertMaterial(m, lastMaterialOf(into));
        return m;
    }
    // The host's own paste: a clone of the material in the other document.
    BaseMaterial* hostPaste(BaseMaterial* m, BaseDocument* into)
    {
        auto* copy = static_cast<BaseMaterial*>(m->GetClone(COPYFLAGS_0, nullptr));
        into->InsertMaterial(copy, lastMaterialOf(into));
        return copy;
    }
    bool notify(Int32 type, std::vector<C4DAtom*> items)
    {
        AtomArray list;
        for (C4DAtom* a : items)
            list.Append(a);
        DocumentInfoData info;
        info.type = type;
        info.doc = GetActiveDocument();
        info.data = &list;
        return hook->Message(node, MSG_DOCUMENTINFO, &info);
    }
    std::vector<std::string> names(BaseDocument* d) const
    {
        std::vector<std::string> out;
        for (BaseMaterial* m = d->GetFirstMaterial(); m != nullptr; m = m->GetNext())
            out.push_back(m->GetName().GetStdString());
        return out;
    }
    static BaseList2D* link(BaseMaterial* mix, Int32 id) { return mix->GetDataInstance()->GetLink(id, mix->GetDocument()); }
};

// A mix copied alone and pasted into a second document brings its sub-materials along and
// points at them there, in one undo step; pasting into the copy's own document changes nothing
// and keeps the clones for a later paste elsewhere; after a paste no clones are left.
TEST_F(MaterialCopyTest, MixPastedElsewhereBringsAndRelinksItsSubMaterials)
{
    BaseMaterial* wood = material(doc, "Wood");
    BaseMaterial* metal = material(doc, "Metal");
    BaseMaterial* mix = material(doc, "Mix", ID_ZIZUZA_MIX_MATERIAL);
    mix->GetDataInstance()->SetLink(ZMIX_FIRST_MATERIAL, wood);
    mix->GetDataInstance()->SetLink(ZMIX_SECOND_MATERIAL, metal);
    ASSERT_TRUE(notify(MSG_DOCUMENTINFO_TYPE_COPY, {mix}));
    EXPECT_EQ(storedCopyMaterialCount(), 3);
    EXPECT_NE(mix->GetDataInstance()->GetInt64(COPY_MARK_SELF), 0);
    EXPECT_NE(mix->GetDataInstance()->GetInt64(COPY_MARK_FIRST), reinterpret_cast<Int64>(wood)) << "a token, never an address";

    hostPaste(mix, doc);
    const std::vector<std::string> before = names(doc);
    EXPECT_TRUE(notify(MSG_DOCUMENTINFO_TYPE_PASTE, {}));
    EXPECT_EQ(names(doc), before) << "the copy's own document";
    EXPECT_EQ(storedCopyMaterialCount(), 3);

    BaseDocument* target = session->newDocument();
    SetActiveDocument(target);
    BaseMaterial* pasted = hostPaste(mix, target);
    const Int32 steps = target->HostUndoStepCount();
    EXPECT_TRUE(notify(MSG_DOCUMENTINFO_TYPE_PASTE, {pasted}));
    EXPECT_EQ(names(target), (std::vector<std::string> {"Metal", "Wood", "Mix"}));
    EXPECT_EQ(link(pasted, ZMIX_FIRST_MATERIAL), target->GetFirstMaterial()->GetNext());
    EXPECT_EQ(link(pasted, ZMIX_SECOND_MATERIAL), target->GetFirstMaterial());
    EXPECT_EQ(target->HostUndoStepCount(), steps + 1);
    EXPECT_EQ(storedCopyMaterialCount(), 0);
    EXPECT_TRUE(target->DoUndo());
    EXPECT_EQ(names(target), (std::vector<std::string> {"Mix"}));

    BaseDocument* third = session->newDocument();
    SetActiveDocument(third);
    EXPECT_TRUE(notify(MSG_DOCUMENTINFO_TYPE_PASTE, {}));
    EXPECT_TRUE(names(third).empty()) << "no clones are left";
}

// Sub-materials pasted with the mix are linked, not inserted again; a mix that links itself is
// not stored; 1012 answers for nodes of the active document only.
TEST_F(MaterialCopyTest, PastedSubMaterialsAreLinkedAndSelfLinksAreNotStored)
{
    BaseMaterial* wood = material(doc, "Wood");
    BaseMaterial* mix = material(doc, "Mix", ID_ZIZUZA_MIX_MATERIAL);
    mix->GetDataInstance()->SetLink(ZMIX_FIRST_MATERIAL, wood);
    ASSERT_TRUE(notify(MSG_DOCUMENTINFO_TYPE_COPY, {mix, wood}));
    EXPECT_EQ(storedCopyMaterialCount(), 2);
    BaseDocument* target = session->newDocument();
    SetActiveDocument(target);
    BaseMaterial* pastedWood = hostPaste(wood, target);
    BaseMaterial* pastedMix = hostPaste(mix, target);
    EXPECT_TRUE(notify(MSG_DOCUMENTINFO_TYPE_PASTE, {pastedWood, pastedMix}));
    EXPECT_EQ(names(target), (std::vector<std::string> {"Wood", "Mix"}));
    EXPECT_EQ(link(pastedMix, ZMIX_FIRST_MATERIAL), pastedWood);

    SetActiveDocument(doc);
    BaseMaterial* selfish = material(doc, "Selfish", ID_ZIZUZA_MIX_MATERIAL);
    selfish->GetDataInstance()->SetLink(ZMIX_FIRST_MATERIAL, selfish);
    ASSERT_TRUE(notify(MSG_DOCUMENTINFO_TYPE_COPY, {selfish}));
    EXPECT_EQ(storedCopyMaterialCount(), 0);

    DocumentInfoData info;
    info.type = MSG_DOCUMENTINFO_TYPE_NODE_OF_ACTIVE;
    info.bl = wood;
    EXPECT_TRUE(hook->Message(node, MSG_DOCUMENTINFO, &info));
    info.bl = pastedWood;
    EXPECT_FALSE(hook->Message(node, MSG_DOCUMENTINFO, &info));
    info.bl = nullptr;
    EXPECT_FALSE(hook->Message(node, MSG_DOCUMENTINFO, &info));
}

} // namespace plugintest

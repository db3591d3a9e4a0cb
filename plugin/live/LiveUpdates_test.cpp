#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "cuda/standin/DriverControl.h"
#include "live/LiveUpdates.h"
#include "live/LiveViewerCommands.h"
#include "live/RenderDialog.h"
#include "live/TimerMessage.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

using namespace Zizuza;

constexpr Int32 kTimeChanged = 1952671847;  // 'tchg'
// The host's change event, as the windows pass it to the update checks.
constexpr Int32 kHostChange = 604;

bool statusLineHas(HostSession& session, const std::string& line)
{
    const std::vector<std::string> lines = session.statusLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The plug-in started with the engine; the live viewer open on the active document as a
// render would leave it (status 5), without a render running.
class LiveUpdateTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        live = RVLLIVE;
        doc = session->openScene("empty");
        ASSERT_NE(doc, nullptr);
        live->setDocument(doc, nullptr);
        ASSERT_TRUE(openRenderDialog());
        live->setStatus(RENDERSTATUS_RENDERING, 0);
        inDragCheck.store(1);
        msgTimeChange = msgChange = msgAsyncEditor = 0;
        timerMessage->msgChange0 = 0;
    }
    void TearDown() override
    {
        inDragCheck.store(1);
        msgTimeChange = msgChange = msgAsyncEditor = 0;
        checkInProgress = false;
    }

    void expectAnEditDuringTheExportIsScannedAfterIt(Int32 status, Int32 exportBusy)
    {
        const Int32 whole = UPDATEFLAG_MATERIALS | UPDATEFLAG_GEOMETRY | UPDATEFLAG_OTHERS | UPDATEFLAG_CAMERA;
        // No scan is too slow here: a throttled step would scan less than it owes, by design.
        rvlPrefs->performanceTimer = 1000000;
        live->setStatus(status, 0);
        live->exportBusy.store(exportBusy);
        lastScanFlags = 0;
        timerMessage->msgChange0 = 1;
        BaseContainer change(kHostChange);
        CheckZizuzaCoreMessage(nullptr, kHostChange, change);
        EXPECT_EQ(live->pendingUpdateFlags, whole) << "the host's change event";
        ProcessUpdate(UPDATEFLAG_CAMERA, 1);
        EXPECT_EQ(runPendingUpdate(), 0);
        EXPECT_EQ(live->pendingUpdateFlags, whole) << "still owed after the steps asked for meanwhile";
        EXPECT_EQ(lastScanFlags & UPDATEFLAG_GEOMETRY, 0) << "nothing scanned while the export runs";

        live->exportBusy.store(0);
        live->setStatus(RENDERSTATUS_RENDERING, 0);
        BaseContainer tick;
        OnTimer(tick);
        EXPECT_EQ(lastScanFlags & whole, whole);
        EXPECT_EQ(live->updatePending, 0);
    }

    zizuzaLive* live = nullptr;
    BaseDocument* doc = nullptr;
};

TEST_F(LiveUpdateTest, SlowScansScanOnlyMaterialsAndTheCamera)
{
    inDragCheck.store(0);
    ProcessUpdate(UPDATEFLAG_MATERIALS | UPDATEFLAG_LIGHTS | UPDATEFLAG_GEOMETRY | UPDATEFLAG_OTHERS | UPDATEFLAG_CAMERA, 0);
    EXPECT_EQ(lastScanFlags, 17);
    // The kinds left out are owed to the next step: a dirty scan may have found them already.
    EXPECT_EQ(live->pendingUpdateFlags, UPDATEFLAG_LIGHTS | UPDATEFLAG_GEOMETRY | UPDATEFLAG_OTHERS);
    // A pending full scan, or a time change, keeps the kinds asked for.
    timerMessage->msgChange0 = 1;
    ProcessUpdate(29, 0);
    EXPECT_EQ(lastScanFlags, 31) << "with the lights owed";
    timerMessage->msgChange0 = 0;
    msgTimeChange = 1;
    ProcessUpdate(29, 0);
    EXPECT_EQ(lastScanFlags, 29);
    msgTimeChange = 0;
    inDragCheck.store(1);
    ProcessUpdate(29, 0);
    EXPECT_EQ(lastScanFlags, 29);
}

TEST_F(LiveUpdateTest, AnEditedObjectWithThePluginsTagScansTheGeometryAtOnce)
{
    BaseObject* cube = BaseObject::Alloc(Ocube);
    doc->InsertObject(cube, nullptr, nullptr);
    ASSERT_NE(cube->MakeTag(ID_ZIZUZA_OBJECT_TAG), nullptr);
    lastScanFlags = 0;
    session->objectEdited(cube);
    EXPECT_EQ(lastScanFlags, UPDATEFLAG_GEOMETRY);
}

// The engine skips the synchronous flush that switches it back from asynchronous updates (an
// object edit went the asynchronous way before): the material edit of that scan still reaches
// the engine, not only with the next edit.
TEST_F(LiveUpdateTest, AMaterialEditAfterAnAsynchronousFlushReachesTheEngine)
{
    BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
    material->GetDataInstance()->SetInt32(MATERIAL_CHANNEL_STATE_FIRST + CHANNEL_COLOR, 1);
    doc->InsertMaterial(material);
    matManager->setDocs(doc, doc);
    ASSERT_NE(ProcessUpdate(UPDATEFLAG_MATERIALS, 0), 0) << "the new material was converted";
    for (const Vector64& colour : {Vector64(0.2, 0.3, 0.8), Vector64(0.9, 0.1, 0.1)})
    {
        ApiRenderEngine::setAsyncUpdateCallback(asyncCallback, nullptr);
        ASSERT_TRUE(ApiRenderEngine::updatesAreAsync());
        session->setParameter(material, DescID(MATERIAL_COLOR_COLOR), GeData(colour));
        ASSERT_NE(ProcessUpdate(UPDATEFLAG_MATERIALS, 0), 0) << "the edit was found";
        EXPECT_EQ(live->exportStatus(), EXPORTSTATUS_UPDATE_DONE) << "and flushed";
        EXPECT_FALSE(ApiRenderEngine::updatesAreAsync());
    }
}

TEST_F(LiveUpdateTest, TheViewerTakesDropsOfFilesAndOfOneMaterialOnly)
{
    renderDlg->HostPaint();
    BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
    doc->InsertMaterial(material);
    BaseObject* cube = BaseObject::Alloc(Ocube);
    doc->InsertObject(cube, nullptr, nullptr);
    AutoAlloc<AtomArray> one, object, two;
    one->Append(material);
    object->Append(cube);
    two->Append(material);
    two->Append(material);
    struct Case
    {
        const char* what;
        Int32 type;
        void* dragged;
        bool taken;
    };
    const Case cases[] = {
        {"one material", 201, one, true}, {"one object", 201, object, false}, {"two materials", 201, two, false},
        {"image files", 202, nullptr, true}, {"scene files", 204, nullptr, true}, {"other files (packages)", 205, nullptr, true},
        {"browser items", 1017705, nullptr, true}, {"another drag", 200, nullptr, false},
    };
    for (const Case& c : cases)
    {
        const size_t before = session->recorded("drag destination").size();
        renderDlg->HostDrag(c.type, c.dragged, 30, 40, false);
        EXPECT_EQ(session->recorded("drag destination").size() > before, c.taken) << c.what;
    }
    renderDlg->HostDrag(202, nullptr, 30, 70, true);
    const HostRect area = renderDlg->HostGadgetRect(RenderDialog::ID_AREA);
    EXPECT_EQ(cx, 30 - area.x);
    EXPECT_EQ(cy, 70 - area.y) << "the drop point in the image area's pixels";
}

TEST_F(LiveUpdateTest, AScanOverTheLimitThrottlesFullScansForTenTimesItsLength)
{
    const SubSampleMode before = ApiRenderEngine::getSubSampleMode();
    rvlPrefs->performanceTimer = -1;  // every scan is too slow
    const Int32 started = GeGetTimer();
    ProcessUpdate(29, 0);
    const Int32 ended = GeGetTimer();
    EXPECT_EQ(inDragCheck.load(), 0);
    EXPECT_EQ(ApiRenderEngine::getSubSampleMode(), SubSampleMode(2));
    EXPECT_GE(waitIndragTime, started + 10 * lastUpdateMilliseconds);
    EXPECT_LE(waitIndragTime, ended + 10 * lastUpdateMilliseconds);
    EXPECT_TRUE(statusLineHas(*session, "Zizuza:1- disable indrag for time:" + std::to_string(lastUpdateMilliseconds) + " ms."));

    rvlPrefs->performanceTimer = 1000000;
    ASSERT_TRUE(waitFor([] { return GeGetTimer() > waitIndragTime; }));
    ProcessUpdate(29, 0);
    EXPECT_EQ(inDragCheck.load(), 1);
    EXPECT_EQ(ApiRenderEngine::getSubSampleMode(), before);
    EXPECT_TRUE(statusLineHas(*session, "Zizuza:   2- Enable indrag"));
}

// A render start's export runs until the engine's first image: an edit made meanwhile is owed a
// whole scan by the first step after it, which the viewer's timer takes with no further event of
// the host. Steps asked for during the export (a refresh, a draw) keep it owed.
TEST_F(LiveUpdateTest, AnEditWhileAStartExportsIsScannedOnceTheExportEnds)
{
    expectAnEditDuringTheExportIsScannedAfterIt(RENDERSTATUS_EXPORTING, 0);
}

// The export may still run with the status already back at rendering: the engine's answer to an
// update flushed before the start marks it so.
TEST_F(LiveUpdateTest, AnEditWhileAStartExportsIsScannedOnceTheExportEndsThoughMarkedAsRendering)
{
    expectAnEditDuringTheExportIsScannedAfterIt(RENDERSTATUS_RENDERING, 1);
}

TEST_F(LiveUpdateTest, ScansAreRefusedWhileTheEngineHasNotTakenTheLastChangeOrAScanRuns)
{
    // A scan inside a scan answers 0 and leaves the running scan's flag set.
    checkInProgress = true;
    Int32 changed = -1;
    EXPECT_EQ(checkAllUpdates(31, changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(checkInProgress);
    checkInProgress = false;
    checkAllUpdates(31, changed);
    EXPECT_FALSE(checkInProgress) << "the call that set it cleared it";

    // A document that is not the host's active one is not scanned.
    live->updateCount = 0;
    BaseDocument* other = BaseDocument::Alloc();
    live->setDocument(other, nullptr);
    checkAllUpdates(31, changed);
    EXPECT_EQ(live->updateCount, 0);
    live->setDocument(doc, nullptr);
    checkAllUpdates(31, changed);
    EXPECT_EQ(live->updateCount, 1);
    BaseDocument::Free(other);
}

TEST_F(LiveUpdateTest, ClosingIsRefusedDuringAnExportAndWhileAFlushIsInFlight)
{
    RenderDialog* viewer = renderDlg;
    live->setStatus(RENDERSTATUS_EXPORTING, 0);
    EXPECT_FALSE(viewer->Close());
    EXPECT_TRUE(session->questions().empty()) << "refused without a message";
    live->setStatus(RENDERSTATUS_RENDERING, 0);
    live->updateInProgress.store(1);
    EXPECT_FALSE(viewer->Close());
    ASSERT_EQ(session->questions().size(), 1u);
    EXPECT_EQ(session->questions()[0].second, "Please wait until update progress is completed...");
    live->updateInProgress.store(0);
    EXPECT_TRUE(viewer->Close());
    EXPECT_EQ(renderDlg, viewer) << "freed only by the controller, after the host closed it";
    session->runPending();
    EXPECT_EQ(renderDlg, nullptr);
    EXPECT_EQ(live->getStatus(), RENDERSTATUS_IDLE);
}

TEST_F(LiveUpdateTest, TheSmallWindowTakesTheCoreMessagesAndItsLockStopsBothTimers)
{
    ASSERT_TRUE(openZizuzaDialog());
    ASSERT_NE(zizuzaDlg, nullptr);
    rvlPrefs->syncOnGeometryUpdates = true;
    session->postCore(kTimeChanged);
    session->runPending();
    EXPECT_EQ(msgTimeChange, 1) << "one window handled the time change";
    // The live viewer's own handler does nothing while the small window exists.
    EXPECT_TRUE(renderDlg->CoreMessage(kTimeChanged, BaseContainer()));
    EXPECT_EQ(msgTimeChange, 1);

    rvlPrefs->lvRefreshTime = 70;
    zizuzaDlg->SetLocked(true);
    EXPECT_EQ(live->dialogsLocked, 1);
    EXPECT_EQ(zizuzaDlg->HostTimer(), 0);
    EXPECT_EQ(renderDlg->HostTimer(), 0);
    zizuzaDlg->SetLocked(false);
    EXPECT_EQ(zizuzaDlg->HostTimer(), 70);
    EXPECT_EQ(renderDlg->HostTimer(), 70);
}

// The "Start Render" command opens the small render window; a pick in its menu runs the shared
// command handler and points the help window at the small window's page.
TEST_F(LiveUpdateTest, TheSmallWindowsCommandOpensItAndItsMenuActs)
{
    HelpPages* help = watchHelpPages();
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(zizuzaDlg, nullptr);
    session->callCommand(ID_OPEN_ZIZUZA_DIALOG);
    ASSERT_NE(zizuzaDlg, nullptr);
    EXPECT_TRUE(zizuzaDlg->IsOpen());
    checkCamera = true;
    ASSERT_TRUE(session->pickMenu(*zizuzaDlg, LV_CHECK_CAMERA));
    EXPECT_FALSE(checkCamera) << "the menu's camera check switched off";
    ASSERT_TRUE(session->pickMenu(*zizuzaDlg, LV_CHECK_CAMERA));
    EXPECT_TRUE(checkCamera);
    session->runPending();
    EXPECT_EQ(help->of(MSG_ZIZUZA_HELP), (std::vector<std::string> {"rvldlg.html", "rvldlg.html"}));
    closeZizuzaDialog();
}

TEST_F(LiveUpdateTest, ClosingTheSmallWindowDuringAnExportTellsNobody)
{
    std::vector<Int32> seen;
    ASSERT_TRUE(RegisterMessagePlugin(1999001, String(), 0, new CoreMessageRecorder([&](Int32 id) { seen.push_back(id); })));
    ASSERT_TRUE(openZizuzaDialog());
    ZizuzaDialog* small = zizuzaDlg;
    live->setStatus(RENDERSTATUS_EXPORTING, 0);
    EXPECT_TRUE(small->Close());
    session->runPending();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), MSG_ZIZUZA_MAIN_DIALOG_CLOSED), 0);
    EXPECT_EQ(zizuzaDlg, small) << "the controller keeps the object to open again";
    live->setStatus(RENDERSTATUS_RENDERING, 0);
    ASSERT_TRUE(openZizuzaDialog());
    EXPECT_TRUE(zizuzaDlg->Close());
    session->runPending();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), MSG_ZIZUZA_MAIN_DIALOG_CLOSED), 1);
    EXPECT_EQ(zizuzaDlg, nullptr);
}

TEST_F(LiveUpdateTest, InFullScreenModeBesideTheSmallWindowTheViewerOpensAsAPopUp)
{
    EXPECT_EQ(renderDlg->HostOpenArgs().type, DLG_TYPE_ASYNC);
    EXPECT_EQ(renderDlg->HostOpenArgs().subId, 11999);
    closeRenderDialog();
    live->fullScreen = 1;
    ASSERT_TRUE(openRenderDialog());
    EXPECT_EQ(renderDlg->HostOpenArgs().type, DLG_TYPE_ASYNC) << "full screen needs the small window";
    closeRenderDialog();
    ASSERT_TRUE(openZizuzaDialog());
    ASSERT_TRUE(openRenderDialog());
    EXPECT_EQ(renderDlg->HostOpenArgs().type, DLG_TYPE_ASYNC_POPUP_RESIZEABLE);
    EXPECT_EQ(renderDlg->HostGadget(RenderDialog::ID_STATUS), nullptr) << "no status text in the menu line";
    EXPECT_EQ(renderDlg->renderArea.fitSafeFrame, 0);
    live->fullScreen = 0;
}

// The engine's callback, the send thread and the export status reach the viewer from other
// threads: what they ask for is kept and drawn by the main thread.
TEST_F(LiveUpdateTest, ExportMessagesAndRefreshesFromOtherThreadsAreDrawnOnTheMainThread)
{
    renderDlg->HostPaint();
    std::atomic<bool> done {false};
    std::thread other([&] {
        for (int i = 0; i < 50; ++i)
        {
            renderDlg->setExportMessage(String("Updating") + String::IntToString(i), true);
            renderDlg->refreshRenderView(1);
            live->liveStatus.setExportStatus(EXPORTSTATUS_UPDATING, UPDATEFLAG_CAMERA, true);
        }
        done.store(true);
    });
    // The main thread draws meanwhile.
    while (!done.load())
    {
        renderDlg->HostPaint();
        session->runPending();
    }
    other.join();
    EXPECT_TRUE(renderDlg->needRefresh.load()) << "the copy waits for the main thread";
    session->runPending();
    renderDlg->HostPaint();
    EXPECT_TRUE(session->violations().empty());
    // The newest message of any thread is the one drawn.
    EXPECT_FALSE(renderDlg->renderArea.exportMessageText().GetStdString().empty());
    EXPECT_EQ(renderDlg->renderArea.exportMessageText(), live->liveStatus.pendingExportMessage(nullptr));
}

} // namespace plugintest

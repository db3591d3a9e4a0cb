/*
 * Drives the message hub by calling CoreMessage directly and reads the outcome from its answer,
 * its public fields, the live controller's status and the core messages it posts. Except in the
 * first test, which uses a bare hub, the plug-in is really started and the registered hub is used.
 * Tests set the status and the global flags by hand, so each puts the hub into the wanted
 * situation before it sends a message.
 */
#include "live/TimerMessage.h"

#include <gtest/gtest.h>

#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "export/updatemanager.h"
#include "settings/Settings.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

// Both parameters travel as pointer-typed values, so the integers are cast through intptr_t; a 0
// arrives as a null pointer.
BaseContainer values(Int64 p1 = 0, Int64 p2 = 0)
{
    BaseContainer bc;
    bc.SetVoid(BFM_CORE_PAR1, reinterpret_cast<void*>(intptr_t(p1)));
    bc.SetVoid(BFM_CORE_PAR2, reinterpret_cast<void*>(intptr_t(p2)));
    return bc;
}

TEST_F(PluginTest, TheHubDoesNothingBeforeTheEngineStarted)
{
    TimerMessage hub;
    for (Int32 id : {18016, 18017, 18029, 604, 1685218156})
        EXPECT_FALSE(hub.CoreMessage(id, values(1))) << id;
    // A controller that exists but was never initialised must be refused just like a missing one.
    // The global points at a stack object here, so it is cleared again before the test's scope
    // ends.
    zizuzaLive live;
    RVLLIVE = &live;
    EXPECT_FALSE(hub.CoreMessage(18016, values(1)));
    EXPECT_EQ(live.getStatus(), RENDERSTATUS_NOT_INITIALISED);
    RVLLIVE = nullptr;
}

class HubTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        ASSERT_NE(timerMessage, nullptr);
        // The recorder sees every core message delivered by the host, not just the hub's;
        // delivered() does the filtering.
        ASSERT_TRUE(RegisterMessagePlugin(1000906, String(), 0, new CoreMessageRecorder([this](Int32 id) { posted.push_back(id); })));
        hub = timerMessage;
    }
    void TearDown() override { RVLLIVE->setStatus(RENDERSTATUS_IDLE, 0); }

    // What the hub posted while the messages so far were delivered.
    std::vector<Int32> delivered()
    {
        // Clearing first drops what earlier deliveries recorded, so the result holds just the ids
        // delivered by this runPending call, in their order of delivery.
        posted.clear();
        session->runPending();
        std::vector<Int32> ids;
        for (Int32 id : posted)
            if (id >= 18009 && id <= 18069)
                ids.push_back(id);
        return ids;
    }

    TimerMessage* hub = nullptr;
    std::vector<Int32> posted;
};

TEST_F(HubTest, DuringAFinalRenderOnlyFiveMessagesAreHandled)
{
    RVLLIVE->finalRenderActive.store(1);
    for (Int32 id : {18046, 18047, 18052})
        EXPECT_TRUE(hub->CoreMessage(id, values())) << id;
    // 18015 and 18045 take effect, then go on to the final render's refusal.
    EXPECT_FALSE(hub->CoreMessage(18015, values()));
    // The answer of 18015 is false, so the console line is the proof that it was acted on all the
    // same.
    EXPECT_TRUE(session->consoleHas("MSG_APIUPDATE_FINISHED"));
    for (Int32 id : {18016, 18017, 18020, 18029, 18053, 1685218156, 604})
        EXPECT_FALSE(hub->CoreMessage(id, values())) << id;
    // 604 was refused above, so its flag must still be 0. The same message after the final render
    // sets it, which shows that the refusal came from finalRenderActive alone.
    EXPECT_EQ(hub->msgChange0, 0);
    RVLLIVE->finalRenderActive.store(0);
    EXPECT_TRUE(hub->CoreMessage(604, values()));
    EXPECT_EQ(hub->msgChange0, 1);
    EXPECT_EQ(hub->needCheck, 1);
}

TEST_F(HubTest, ARenderStartWhileTheSendThreadIsBusyIsDropped)
{
    ASSERT_NE(session->openScene("empty"), nullptr);
    // Holding the object pass open makes the send thread count as busy until endPass.
    ASSERT_TRUE(sendThread->objectPass.beginPass());
    const Int32 status = RVLLIVE->getStatus();
    // A dropped start still answers true, so the test has to look at the document copy and the
    // status to see that nothing began.
    EXPECT_TRUE(hub->CoreMessage(18016, values(1)));
    EXPECT_EQ(hub->documentCopy(), nullptr) << "no copy made";
    EXPECT_EQ(RVLLIVE->getStatus(), status);
    sendThread->objectPass.endPass();
    // The thread is free again and gets time to run; a start that had been queued would be served
    // now and raise startsServed.
    session->runFor(100);
    EXPECT_EQ(sendThread->startsServed.load(), 0) << "not queued";

    // While an export runs (status 4) a start is ignored.
    RVLLIVE->setStatus(RENDERSTATUS_EXPORTING, 0);
    EXPECT_TRUE(hub->CoreMessage(18016, values(1)));
    EXPECT_EQ(hub->documentCopy(), nullptr);
}

TEST_F(HubTest, DisplayModesSwitchTheKernelAndAlwaysAskForAFlush)
{
    RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
    RVLLIVE->setInteractive(1);
    EXPECT_TRUE(hub->CoreMessage(18053, values(4)));
    EXPECT_EQ(hub->showAlpha, 1);
    // The vectors are compared in order: the kernel change 18022 has to come before the flush
    // 18009.
    EXPECT_EQ(delivered(), (std::vector<Int32> {18022, 18009}));
    EXPECT_TRUE(hub->CoreMessage(18053, values(10)));
    EXPECT_EQ(delivered(), (std::vector<Int32> {18009})) << "no kernel change above 9";
}

TEST_F(HubTest, TheResolutionLockTogglesBack)
{
    ASSERT_NE(mySettings, nullptr);
    RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
    // The starting value is read rather than assumed, so the test holds for either default of the
    // lock.
    const bool locked = mySettings->lockResolution();
    EXPECT_TRUE(hub->CoreMessage(18029, values()));
    EXPECT_NE(mySettings->lockResolution(), locked);
    EXPECT_TRUE(hub->CoreMessage(18029, values()));
    EXPECT_EQ(mySettings->lockResolution(), locked);
}

TEST_F(HubTest, ARenderFailureIsShownOnceAndFinishedStaysWhileTheEngineRendersNothing)
{
    auto failureLines = [this] {
        const std::vector<std::string> lines = session->statusLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Render Failure...") != std::string::npos; });
    };
    // renderFailure 1 with renderError 0 is a failure that has not been shown yet. The first
    // message shows it, sets the status to idle and raises renderError to 1; that mark keeps the
    // second message from adding another status line.
    renderFailure.store(1);
    renderError.store(0);
    RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
    EXPECT_TRUE(hub->CoreMessage(18016, values()));
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_IDLE);
    EXPECT_EQ(renderError.load(), 1);
    EXPECT_TRUE(hub->CoreMessage(604, values()));
    EXPECT_EQ(hub->msgChange0, 1) << "later messages are processed";
    EXPECT_EQ(failureLines(), 1);
    // Both flags are globals: left set, they would affect the check below and later tests.
    renderFailure.store(0);
    renderError.store(0);

    // Finished, and the engine renders nothing (no sample target, as after a final render's
    // stop): it stays finished. ChangeFlushTest has the render whose sampling restarts.
    RVLLIVE->setStatus(RENDERSTATUS_FINISHED, 0);
    RVLLIVE->setInteractive(1);
    EXPECT_TRUE(hub->CoreMessage(112008, values()) == false);
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_FINISHED);
}

TEST_F(HubTest, ADocumentSwitchReloadsTheSettings)
{
    BaseDocument* first = session->openScene("empty");
    EXPECT_TRUE(hub->CoreMessage(1685218156, values()));
    // lastDoc and the settings' document have to move together: both name the first scene after
    // the first event and the second scene after the next one.
    EXPECT_EQ(hub->lastDoc, first);
    EXPECT_EQ(mySettings->document(), first);
    BaseDocument* second = session->openScene("box-room");
    EXPECT_TRUE(hub->CoreMessage(1685218156, values()));
    EXPECT_EQ(hub->lastDoc, second);
    EXPECT_EQ(mySettings->document(), second);
}

} // namespace plugintest

namespace plugintest {

TEST_F(HubTest, TheLayoutRestoresTheSettingsDialogAndNothingFor11996)
{
    // The first number of the record names the window to restore. RestoreLayout answers true for
    // 11996 as well, so the missing dialog and the empty message list are what tell the two cases
    // apart.
    Int32 record[2] = {11996, 0};
    EXPECT_TRUE(RVLLIVE->RestoreLayout(record));
    EXPECT_EQ(setDlg, nullptr);
    EXPECT_EQ(delivered(), std::vector<Int32> {});
    record[0] = 11993;
    EXPECT_TRUE(RVLLIVE->RestoreLayout(record));
    EXPECT_NE(setDlg, nullptr);
    EXPECT_EQ(hub->refreshSetting, 1);
    const std::vector<Int32> ids = delivered();
    // Other messages may be posted along with it, so just the number of 18034 is checked.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 18034), 1) << "the settings dialog shows the preferences";
    closeSettingsDialog();
}

} // namespace plugintest

namespace plugintest {

TEST_F(HubTest, AStrokeOnThePaintTextureChangesTheActiveMaterialOnce)
{
    BaseDocument* doc = session->newDocument();
    SetActiveDocument(doc);
    BaseMaterial* painted = BaseMaterial::Alloc(Mmaterial);
    doc->InsertMaterial(painted, nullptr);
    doc->SetActiveMaterial(painted);
    PaintTexture::HostSelect(session->root() + Filename("paint.png"));
    // A change counter over all dirty flags; the steps compare it before and after a message,
    // since its absolute value says nothing.
    const auto materialDirty = [&] { return painted->GetHDirty(HDIRTYFLAGS_ALL); };

    struct Step
    {
        const char* what;
        bool preference, stroke, changes;
    };
    // The steps build on each other and must keep their order. The stroke made in the first one
    // stays unseen while the preference is off, so the second step changes the material without a
    // new stroke; the third finds that stroke already handled.
    const Step steps[] = {
        {"a stroke with the preference off", false, true, false},
        {"the preference on: the stroke not yet seen", true, false, true},
        {"nothing painted since", true, false, false},
        {"another stroke", true, true, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        rvlPrefs->checkPaintTextures = step.preference;
        if (step.stroke)
            PaintTexture::HostPaintStroke();
        const UInt32 before = materialDirty();
        const size_t refreshes = HostState::get().paintTextureRefreshes.size();
        // The id is arbitrary, because the paint check runs on every core message.
        hub->CoreMessage(MSG_ZIZUZA_REFRESH_BUTTONS, values());
        EXPECT_EQ(materialDirty() != before, step.changes);
        EXPECT_EQ(HostState::get().paintTextureRefreshes.size() - refreshes, step.changes ? 1u : 0u);
    }
    EXPECT_EQ(HostState::get().paintTextureRefreshes.back(), 0x11E);
    // The preference and the host's selected texture outlive the test, so both are reset.
    rvlPrefs->checkPaintTextures = false;
    PaintTexture::HostSelect(Filename());
}

} // namespace plugintest

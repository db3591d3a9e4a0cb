/*
 * Exercises the live controller on two levels: the PluginTest cases build a controller by hand and
 * call single operations on it, while the PluginEngineTest cases bring up the whole plug-in with
 * the real engine. What other threads post to the main thread stays pending until runPending, so
 * the threaded cases log or call back on a thread, join it, drain, and then compare the recorded
 * console lines, questions and redraws. Several results live in globals such as RVLLIVE, rvlPrefs,
 * pluginFinished and the render flags, so cases set them to known values before the step they
 * check.
 */
#include "live/zizuzaLive.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/CoreMessages.h"
#include "entry/Main.h"
#include "core/MyPrefs.h"
#include "core/ResponseTable.h"
#include "export/hairmanager.h"
#include "export/meshcollector.h"
#include "export/mghelper.h"
#include "export/updatemanager.h"
#include "live/DocLinker.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

// Keeps the order in which PluginsOfKind lists the entries; the engine test compares the first
// four positions, so sorting here would break it.
std::vector<Int32> commandIds()
{
    std::vector<Int32> ids;
    for (const PluginEntry* e : PluginsOfKind(PluginKind::Command))
        ids.push_back(e->id);
    return ids;
}

// Both the kind and the full text must match exactly, so a question of two lines is found only
// when the second line and its line break are given too.
bool asked(const HostSession& session, const std::string& kind, const std::string& text)
{
    for (const auto& q : session.questions())
        if (q.first == kind && q.second == text)
            return true;
    return false;
}

TEST_F(PluginTest, VersionRecordIsRewrittenOnlyForAnotherVersion)
{
    struct Case
    {
        const char* what;
        bool stored;
        Int32 version;
        bool rewritten;
    };
    // The stored label "old" is the witness: with 2250002 stored it has to survive, which shows
    // that nothing was written, while with 2240000 stored it has to give way to "2.25 R2.1".
    const Case cases[] = {{"none", false, 0, true}, {"this version", true, 2250002, false}, {"older", true, 2240000, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The "none" case needs the entry to be absent, not merely empty.
        HostState::get().worldPluginData.clear();
        if (c.stored)
        {
            BaseContainer old;
            old.SetInt32(5000, c.version);
            old.SetString(5001, String("old"));
            HostState::get().worldPluginData[1031195] = old;
        }
        writeVersionRecord();
        const BaseContainer* record = GetWorldPluginData(1031195);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetInt32(5000), c.rewritten ? 2250002 : c.version);
        EXPECT_EQ(record->GetString(5001).GetStdString(), c.rewritten ? "2.25 R2.1" : "old");
        // The test never puts an entry 5002 into its old record, so the 0 expected for an
        // untouched record is the default of a missing entry.
        EXPECT_EQ(record->GetInt32(5002), c.rewritten ? 2250000 : 0);
    }
}

// The engine start goes on when the guard cannot be had, and leaves another holder's guard held.
TEST_F(PluginTest, StartReleasesTheGuardOnlyWhenItTookIt)
{
    zizuzaLive live;
    live.interfaceReady.store(1);
    // The test itself plays the other holder: lock() answers 1 when the guard was taken, so the
    // start below finds it occupied.
    ASSERT_EQ(live.apiWrapper.lock(), 1);
    live.initZizuzaLive();
    EXPECT_EQ(consoleCount("lock failed..."), 1);
    // Still held after the start: a start that failed to take the guard must not unlock it, or the
    // real holder would go on unprotected.
    EXPECT_TRUE(live.apiWrapper.isHeld());
    EXPECT_EQ(live.getStatus(), RENDERSTATUS_READY);
    live.apiWrapper.unlock();
    // Now the guard is free, so this start takes it and has to give it back before returning.
    live.initZizuzaLive();
    EXPECT_FALSE(live.apiWrapper.isHeld());
}

// The callbacks run on a foreign thread here, as they do with the engine, and the redraw may show
// up only after the main thread has drained its messages.
TEST_F(PluginTest, EngineCallbacksOnlySetFlagsAndPost)
{
    zizuzaLive* live = new zizuzaLive();
    RVLLIVE = live;
    int refreshes = 0;
    // The recorder sees other core messages as well; the comparison adds 1 for the refresh message
    // and 0 for the others.
    ASSERT_TRUE(RegisterMessagePlugin(1000901, String(), 0, new CoreMessageRecorder([&](Int32 id) { refreshes += id == MSG_ZIZUZA_REFRESH_VIEW; })));
    newImage.store(0);
    renderFailure.store(0);
    // Starts at 1 so that the 0 checked below proves that the callbacks cleared it.
    renderError.store(1);
    std::thread engine([] {
        newImageCallBack(nullptr);
        renderFailureCallBack(nullptr);
        // A second failure in a row: renderFailure is already 1 by then, and the console line is
        // expected once, not twice.
        renderFailureCallBack(nullptr);
    });
    engine.join();
    session->runPending();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(newImage.load(), 1);
    EXPECT_EQ(renderFailure.load(), 1);
    EXPECT_EQ(renderError.load(), 0);
    EXPECT_EQ(consoleCount("<<< Render Failure >>>"), 1);

    // With a final render active a new image must not refresh the view, so the count stays at the
    // 1 reached above.
    live->finalRenderActive.store(1);
    newImageCallBack(nullptr);
    session->runPending();
    EXPECT_EQ(refreshes, 1);
    delete live;
    // These flags are globals and outlive the controller; left set, they would leak into the next
    // test.
    renderFailure.store(0);
    newImage.store(0);
}

// The wait is checked by its dots and by the host clock, one dot a second. An export that ends
// after 3500 ms is noticed at the fourth check, so 4 dots and 4000 ms; one that never ends is
// given up after 60 dots and 60000 ms.
TEST_F(PluginTest, ShutdownWaitsForAnExportInSecondStepsWithABound)
{
    for (const bool exportEnds : {true, false})
    {
        SCOPED_TRACE(exportEnds ? "export ends" : "export never ends");
        zizuzaLive* live = new zizuzaLive();
        RVLLIVE = live;
        live->setStatus(RENDERSTATUS_EXPORTING, 0);
        // The console keeps its lines over both rounds, so the dots are counted as a difference,
        // while the closing line is compared as a running total of 1 and then 2.
        const int dotsBefore = consoleCount("...");
        const Int64 start = HostClock::get().nowMs();
        std::unique_ptr<C4DThread> exporter;
        class Exporter : public C4DThread
        {
        public:
            explicit Exporter(zizuzaLive* l) : live(l) {}
            // Waits for Main to finish, so the thread cannot touch the controller after the thread
            // object is gone.
            ~Exporter() override { End(true); }
            void Main() override
            {
                GeSleep(3500);
                live->setStatus(RENDERSTATUS_IDLE, 0);
            }
            zizuzaLive* live;
        };
        if (exportEnds)
        {
            exporter = std::make_unique<Exporter>(live);
            exporter->Start();
        }
        // Reset in both rounds, otherwise the second would pass on the value the first one left.
        pluginFinished = 0;
        EXPECT_TRUE(closeZizuzaLive());
        // Has to come before the controller is deleted, because Main writes its status through a
        // plain pointer.
        exporter.reset();
        EXPECT_EQ(pluginFinished, 1);
        EXPECT_TRUE(asked(*session, "MessageDialog", "Wait until export"));
        EXPECT_EQ(consoleCount("...") - dotsBefore, exportEnds ? 4 : 60);
        EXPECT_EQ(HostClock::get().nowMs() - start, exportEnds ? 4000 : 60000);
        EXPECT_EQ(consoleCount("The export did not end in time; closing anyway"), exportEnds ? 0 : 1);
        EXPECT_EQ(consoleCount("Closed Zizuza Live..."), exportEnds ? 1 : 2);
        delete live;
    }
}

TEST_F(PluginTest, TheActiveDocumentIsNeverFreedAsACopy)
{
    zizuzaLive live;
    BaseDocument* active = session->newDocument();
    SetActiveDocument(active);
    live.copyDocLink->SetLink(active);
    live.removeCopyedDoc();
    // The link still leads to the document, so the removal recognised it as the active one and
    // neither freed it nor dropped the link.
    EXPECT_EQ(live.copyDocLink->ForceGetLink(), active);

    BaseDocument* copy = BaseDocument::Alloc();
    live.copyDocLink->SetLink(copy);
    // A document that is not active is known in two places, the link and copyDoc(). Freeing it
    // must clear both, since either would otherwise lead to freed memory. The test does not free
    // the copy itself.
    live.setCopyDoc(copy);
    live.removeCopyedDoc();
    EXPECT_EQ(live.copyDocLink->ForceGetLink(), nullptr);
    EXPECT_EQ(live.copyDoc(), nullptr);

    DocLinker linker;
    EXPECT_EQ(linker.getDoc(), nullptr);
    linker.setDoc(active);
    EXPECT_EQ(linker.getDoc(), active);
}

TEST_F(PluginTest, OverlayRedrawsOnlyWhileActiveWithPower)
{
    zizuzaLive live;
    MyPrefs prefs;
    // Points at a local object, hence the reset to null at the end of the test.
    rvlPrefs = &prefs;
    const struct
    {
        Float power;
        Int32 active;
        bool drawn;
    } cases[] = {{0.0, 1, false}, {0.5, 0, false}, {0.5, 1, true}};
    for (const auto& c : cases)
    {
        prefs.overlayPower = c.power;
        live.overlayActive = c.active;
        // The recorded calls pile up over the three cases, so the difference in size is compared.
        const size_t before = session->recorded("DrawViews").size();
        live.ticketForOverlay();
        EXPECT_EQ(session->recorded("DrawViews").size() - before, c.drawn ? 1u : 0u) << c.power << " " << c.active;
    }
    rvlPrefs = nullptr;
}

// The plug-in's whole life on the real engine: one start on the CPU device, the commands in
// their order, and at the end of activity everything stopped and freed.
TEST_F(PluginEngineTest, StartsTheEngineOnceAndStopsItAtTheEnd)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    ASSERT_NE(RVLLIVE, nullptr);
    const std::vector<Int32> commands = commandIds();
    ASSERT_EQ(commands.size(), 26u) << "the controller's four, then the 22 small commands";
    EXPECT_EQ(std::vector<Int32>(commands.begin(), commands.begin() + 4), (std::vector<Int32> {1029499, 1029770, 1031193, 1031195}));
    EXPECT_TRUE(Zizuza::apiMode_Shared_isStarted());
    EXPECT_EQ(RVLLIVE->interfaceReady.load(), 1);
    EXPECT_EQ(RVLLIVE->engineStarted, 1);
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_READY);
    ASSERT_NE(rvlPrefs, nullptr);
    EXPECT_EQ(SLIDERMODE, 2);
    const std::vector<std::string> status = session->statusLines();
    EXPECT_NE(std::find(status.begin(), status.end(), "Zizuza:Plugin initialized send stats:1"), status.end());
    ASSERT_NE(GetWorldPluginData(1031195), nullptr);
    EXPECT_EQ(GetWorldPluginData(1031195)->GetInt32(5000), 2250002);
    EXPECT_NE(meshCollector, nullptr);
    EXPECT_NE(mgManager, nullptr);
    EXPECT_NE(hairMngr, nullptr);
    // A document copy of the motion sampler left over from an export goes with the end.
    ASSERT_EQ(RVLLIVE->motionProcessor.init(session->newDocument()), 1);

    // The command again: the engine is up, nothing starts twice.
    LOGOUT.store(LOGOUT_ALL);
    // LOGOUT was filled just before, so the 0 found afterwards shows that the command did run,
    // although it started nothing.
    session->callCommand(1029499);
    EXPECT_EQ(LOGOUT.load(), 0);
    EXPECT_TRUE(session->questions().empty());
    EXPECT_NE(responseList.load(), nullptr);

    // The end message answers false even though the complete shutdown happens inside the call, as
    // the checks below show.
    EXPECT_FALSE(PluginMessage(C4DPL_ENDACTIVITY, nullptr));
    EXPECT_EQ(pluginFinished, 1);
    EXPECT_FALSE(Zizuza::apiMode_Shared_isStarted());
    EXPECT_EQ(rvlPrefs, nullptr);
    EXPECT_EQ(lastDocLink, nullptr);
    EXPECT_EQ(meshCollector, nullptr);
    EXPECT_EQ(mgManager, nullptr);
    EXPECT_EQ(hairMngr, nullptr);
    EXPECT_EQ(consoleCount("Closing Zizuza"), 2);
    EXPECT_EQ(consoleCount("Closed Zizuza Live..."), 1);
    // The preferences were stored on the way out.
    EXPECT_NE(GetWorldPluginData(1029499), nullptr);
    // A thread still running here would go on using managers that are already freed.
    EXPECT_TRUE(RunningHostThreads().empty());
}

// The start prepares the send thread's particle caches; a message plug-in id the host already
// holds is told on the console in the registration's own words.
TEST_F(PluginEngineTest, StartPreparesTheParticleCachesAndTellsARefusedTimer)
{
    // Exists only to occupy the id that the plug-in registers for its own messages.
    class Holder : public MessageData
    {
    public:
        Bool CoreMessage(Int32, const BaseContainer&) override { return true; }
    };
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    // Has to precede PluginStart, because the second registration of an id is the one refused. The
    // refusal is not fatal: the start still returns true and the send thread exists.
    ASSERT_TRUE(RegisterMessagePlugin(1029500, String(), 0, new Holder()));
    ASSERT_TRUE(PluginStart());
    EXPECT_EQ(consoleCount("Register MESSAGEPLUGIN ERROR!!!!"), 1);
    ASSERT_NE(sendThread, nullptr);
    EXPECT_EQ(sendThread->objectPass.particleManager->cachesReady, 1);
}

TEST_F(PluginEngineTest, AFailedStartShowsTheLibrarysReasonAndTheNextCommandStartsAgain)
{
    // Starts the engine behind the plug-in's back, so the plug-in's own start is turned down with
    // the library's text about a second start.
    ASSERT_TRUE(Zizuza::apiMode_Shared_start("the test", true, nullptr));
    ASSERT_TRUE(PluginStart());
    ASSERT_NE(RVLLIVE, nullptr);
    EXPECT_EQ(RVLLIVE->interfaceReady.load(), 0);
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_NOT_INITIALISED);
    EXPECT_TRUE(asked(*session, "MessageDialog", "ERROR:Tried to start DLL more than once."));
    const std::vector<std::string> status = session->statusLines();
    EXPECT_NE(std::find(status.begin(), status.end(), "Zizuza:Plugin cannot initialized "), status.end());
    EXPECT_EQ(consoleCount("Initialization error!!!!"), 1);

    // Ends the foreign start, which leaves the way free for the command to try again.
    Zizuza::apiMode_Shared_exit();
    session->callCommand(1029499);
    EXPECT_EQ(RVLLIVE->interfaceReady.load(), 1);
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_READY);
    EXPECT_TRUE(Zizuza::apiMode_Shared_isStarted());
    PluginMessage(C4DPL_ENDACTIVITY, nullptr);
    EXPECT_FALSE(Zizuza::apiMode_Shared_isStarted());
}

// Engine log lines come on engine threads inside the engine's log lock: the plug-in's own
// message hub asks the question on the main thread, and once answered yes no further question
// is asked.
TEST_F(PluginEngineTest, EngineErrorsAskOnTheMainThreadUntilAnsweredYes)
{
    ASSERT_TRUE(PluginStart());
    // Joins before returning, so the line is already queued when the caller runs the pending
    // messages.
    const auto logFromAThread = [](const char* text) {
        std::thread t([text] { Zizuza::ApiLogManager::log(text); });
        t.join();
    };
    const auto questionsAbout = [this](const std::string& what) {
        int n = 0;
        for (const auto& q : session->questions())
            n += q.first == "QuestionDialog" && q.second.find(what) != std::string::npos;
        return n;
    };
    logFromAThread("first trouble");
    session->runPending();
    EXPECT_EQ(questionsAbout("first trouble"), 1);
    EXPECT_TRUE(asked(*session, "QuestionDialog", "ZIZUZA API ERROR:first trouble\nDisable error message?"));

    // The prepared answer is used by the next question. The second line is therefore still asked,
    // and its yes silences the third, which reaches the console only.
    session->answerNext(true);
    logFromAThread("second trouble");
    session->runPending();
    EXPECT_EQ(questionsAbout("second trouble"), 1);

    logFromAThread("third trouble");
    session->runPending();
    EXPECT_EQ(questionsAbout("third trouble"), 0);
    EXPECT_EQ(consoleCount("ZIZUZA API ERROR:third trouble"), 1);
}

// The plug-in's own lines go into the engine's log too and come back through its log callback,
// from the main thread and the plug-in's threads alike: they stay one console line each, with no
// "ZIZUZA API ERROR:" copy and no question.
TEST_F(PluginEngineTest, ThePluginsOwnLogLinesAskNoQuestion)
{
    ASSERT_TRUE(PluginStart());
    ASSERT_NE(RVLLIVE->getStatus(), RENDERSTATUS_NOT_INITIALISED) << "the lines would not reach the engine's log";
    std::thread sender([] { info(String("Export materials time= 4 ms")); });
    sender.join();
    info(String("Collect objects time= 0 ms"));
    // The control line: its question proves that the log callback works, so the silence about the
    // two lines before it means something.
    Zizuza::ApiLogManager::log("an engine line");
    session->runPending();
    for (const char* line : {"Export materials time= 4 ms", "Collect objects time= 0 ms"})
    {
        EXPECT_EQ(consoleCount(line), 1) << line;
        EXPECT_EQ(consoleCount(std::string("ZIZUZA API ERROR:") + line), 0) << line;
    }
    ASSERT_EQ(session->questions().size(), 1u);
    EXPECT_EQ(session->questions()[0].second, "ZIZUZA API ERROR:an engine line\nDisable error message?");
}

// A storm of engine lines: every queued line is asked, and the queue does not stay full.
TEST_F(PluginEngineTest, AStormOfEngineErrorsIsAskedAndTheQueueEmpties)
{
    ASSERT_TRUE(PluginStart());
    // Clears whatever the start left pending, so the storm meets an empty queue.
    session->runPending();
    std::thread storm([] {
        // Nothing is drained between these 40 lines, so with a bound of 32 there are 8 that get no
        // question.
        for (int i = 0; i < 40; ++i)
            Zizuza::ApiLogManager::log(("storm " + std::to_string(i)).c_str());
    });
    storm.join();
    session->runPending();
    const auto stormQuestions = [this] {
        int n = 0;
        for (const auto& q : session->questions())
            n += q.first == "QuestionDialog" && q.second.find("ZIZUZA API ERROR:storm ") != std::string::npos;
        return n;
    };
    EXPECT_EQ(stormQuestions(), 32) << "the lines beyond the bound reach the console only";
    // Asked again after the drain, which shows that an overflow does not block the queue for later
    // lines.
    Zizuza::ApiLogManager::log("after the storm");
    session->runPending();
    EXPECT_TRUE(asked(*session, "QuestionDialog", "ZIZUZA API ERROR:after the storm\nDisable error message?"));
}

} // namespace plugintest

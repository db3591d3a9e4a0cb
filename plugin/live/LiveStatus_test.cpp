/*
 * Checks the status texts through a controller built in each test and a host session that records
 * the status bar lines. The tests cover the letters, stage texts and dot counter, the behaviour
 * without a viewer, and the handover of a message from another thread. The global renderDlg
 * decides which path setExportStatus takes, so the last test sets it and puts it back to null.
 */
#include "live/LiveStatus.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/CoreMessages.h"
#include "live/zizuzaLive.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

TEST_F(PluginTest, ExportMessageLettersStagesAndDots)
{
    zizuzaLive live;
    String letters, text;
    live.exportStage.store(EXPORTSTATUS_UPDATING);
    std::vector<std::string> dots;
    // Six calls are one more than the largest dot count, so the last one shows the return to a
    // single dot.
    for (int i = 0; i < 6; ++i)
    {
        live.liveStatus.exportMessage(0, letters, text);
        dots.push_back(text.GetStdString());
    }
    EXPECT_EQ(dots, (std::vector<std::string> {"Updating.", "Updating..", "Updating...", "Updating....", "Updating.....", "Updating."}));
    EXPECT_EQ(letters.GetStdString(), "");

    // The rows include the edge cases: 0x200 is a set flag without a letter, and stage 9 lies past
    // the known stages, so it gives letters but no text. The finished stage reads 0 ms because the
    // stopwatch never ran.
    const struct
    {
        Int32 stage, flags;
        const char* letters;
        const char* text;
    } cases[] = {
        {EXPORTSTATUS_CHECKING, 0x11, "[CM] ", "Checking...."},
        {EXPORTSTATUS_CHECKED, 0x200, "", "Checked."},
        {EXPORTSTATUS_COLLECT, 0x1ff, "[CMOGLEIiB] ", "Collect"},
        {EXPORTSTATUS_GEOMETRY, 0, "", "Creating geometry...."},
        {EXPORTSTATUS_UPDATE_DONE, 0x4, "[G] ", "Updated: 0 ms."},
        {9, 0x8, "[O] ", ""},
    };
    for (const auto& c : cases)
    {
        live.exportStage.store(c.stage);
        live.liveStatus.exportMessage(c.flags, letters, text);
        EXPECT_EQ(letters.GetStdString(), c.letters) << c.stage;
        EXPECT_EQ(text.GetStdString(), c.text) << c.stage;
    }
    // Stage 1 started the dots again; the last nonzero flags are kept.
    live.exportStage.store(EXPORTSTATUS_UPDATING);
    // Passing 0 must not overwrite the kept flags, so 0x8 from the last row is still there
    // afterwards.
    live.liveStatus.exportMessage(0, letters, text);
    EXPECT_EQ(text.GetStdString(), "Updating.");
    EXPECT_EQ(live.lastUpdateFlags.load(), 0x8);
}

TEST_F(PluginTest, WithoutTheLiveViewerTheStatusLineGetsABlank)
{
    zizuzaLive live;
    live.liveStatus.setExportStatus(EXPORTSTATUS_COLLECT, 0x11, false);
    live.liveStatus.setExportStatus(EXPORTSTATUS_KEEP, 0, false);
    EXPECT_EQ(live.exportStatus(), EXPORTSTATUS_COLLECT);
    // Each call writes only the blank that separates letters and text, as both are empty without a
    // viewer.
    EXPECT_EQ(session->statusLines(), (std::vector<std::string> {" ", " "}));
    const std::pair<Int32, const char*> words[] = {{1, ""}, {2, "[READY]"}, {3, "[IDLE]"}, {4, "[EXPORTING]"},
                                                   {5, "[RENDERING]"}, {6, "[FINISHED]"}, {7, ""}};
    for (const auto& w : words)
        EXPECT_EQ(renderStatusWord(w.first).GetStdString(), w.second) << w.first;
}

// Off the main thread the export message is kept for the viewer and the viewer is asked to
// redraw; no dialog is touched there.
TEST_F(PluginTest, ExportStatusFromAnotherThreadIsHandedToTheMainThread)
{
    zizuzaLive live;
    int refreshes = 0;
    ASSERT_TRUE(RegisterMessagePlugin(1000903, String(), 0, new CoreMessageRecorder([&](Int32 id) { refreshes += id == MSG_ZIZUZA_REFRESH_VIEW; })));
    // Stands for an open live viewer; nothing here reaches through it.
    int viewer = 0;
    // setExportStatus only compares this pointer with null, so any non-null address will do.
    renderDlg = reinterpret_cast<RenderDialog*>(&viewer);
    std::thread sendThread(
        [&live] { live.liveStatus.setExportStatus(EXPORTSTATUS_UPDATING, UPDATEFLAG_CAMERA | UPDATEFLAG_MATERIALS, true); });
    // Joined first, so that the event is already queued when the pending messages run.
    sendThread.join();
    session->runPending();
    EXPECT_EQ(refreshes, 1);
    Bool fromThread = false;
    EXPECT_EQ(live.liveStatus.pendingExportMessage(&fromThread).GetStdString(), "[CM] Updating.");
    EXPECT_TRUE(fromThread);
    // Two blanks: one ends the letters, the other is the separator added for the status bar. The
    // pending message has only the first.
    EXPECT_EQ(session->statusLines().back(), "[CM]  Updating.");

    // The kept stage is still updating, so the dots go from one to two. With false as the last
    // argument no event is posted and the count stays at 1.
    live.liveStatus.setExportStatus(EXPORTSTATUS_KEEP, 0, false);
    session->runPending();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(live.liveStatus.pendingExportMessage(&fromThread).GetStdString(), "Updating..");
    EXPECT_FALSE(fromThread);
    // The pointer refers to a local variable, so it must not outlive this test.
    renderDlg = nullptr;
}

} // namespace plugintest

#include "live/CollectionDiagnostics.h"

#include <gtest/gtest.h>

#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

namespace {

// The console lines that start with the text.
std::vector<std::string> linesStarting(const std::string& start)
{
    std::vector<std::string> out;
    for (const std::string& line : HostState::get().consoleLines())
        if (line.rfind(start, 0) == 0)
            out.push_back(line);
    return out;
}

} // namespace

// One line per step, counts first; a document without objects times no per-object step and
// touches no object; the walks leave the document as it was.
TEST_F(PluginTest, TimingLinesPerStepAndNothingChanges)
{
    BaseDocument* empty = session->newDocument();
    SetActiveDocument(empty);
    testHdata(7);
    EXPECT_EQ(linesStarting("7 HDATA time:").size(), 1u);
    EXPECT_TRUE(linesStarting("7 GetDeformCache time:").empty()) << "no object to time";
    for (const char* step : {"7 std::vector assign time:", "7 std::vector push time:", "7 GeDynamicArray push time:", " COLLECT TEST time:",
                             " COLLECT2 TEST time:"})
        EXPECT_EQ(linesStarting(step).size(), 1u) << step;

    SceneBuilder scene(session->newDocument());
    BaseDocument* doc = scene.document();
    SetActiveDocument(doc);
    scene.cloner("Cloner", 3, Vector64(10, 0, 0)).begin().box("Box", Vector64(1)).end().null("Empty");
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    const UInt32 dirty = doc->GetFirstObject()->GetDirty(DIRTYFLAGS_ALL);
    testHdata(5);
    for (const char* step : {"5 GetDeformCache time:", "5 setHDATAVisibility time:", "5 (HDATA.mg = op->GetMg) time:", "5 getParameterBool time:",
                             "5 bc->GetInt32(BC_ID_MODATAINDEX,NOTOK) time:", "5 GetType time:", "5 matManager->getLink time:", "5 IsInstanceOf time:"})
    {
        const std::vector<std::string> lines = linesStarting(step);
        ASSERT_EQ(lines.size(), 1u) << step;
        EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " ms.") << lines[0];
    }
    EXPECT_EQ(linesStarting(" COLLECT2 TEST time:").size(), 2u);
    EXPECT_EQ(doc->GetFirstObject()->GetDirty(DIRTYFLAGS_ALL), dirty);
}

// With the controller running, the benchmark first times one check of the document's other
// items (it finds the sky) and leaves the controller on the active document; while an export
// runs the check is skipped with a line, as it would rebuild what the export builds.
TEST_F(PluginEngineTest, TheOtherItemsCheckIsTimedOnTheActiveDocument)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    RVLLIVE->createZizuzaDefaults();
    SceneBuilder scene(session->newDocument());
    scene.sky("Sky");
    SetActiveDocument(scene.document());
    testHdata(3);
    const std::vector<std::string> lines = linesStarting(" checkOtherUpdates time:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " ms.");
    EXPECT_EQ(RVLLIVE->liveUpdateChecks.skyFound, 1);
    EXPECT_EQ(RVLLIVE->activeDocument, scene.document());

    RVLLIVE->setStatus(RENDERSTATUS_EXPORTING, 0);
    RVLLIVE->liveUpdateChecks.skyFound = 0;
    testHdata(3);
    EXPECT_EQ(linesStarting(" checkOtherUpdates time:").size(), 1u);
    EXPECT_EQ(linesStarting(" checkOtherUpdates skipped: the scene is being exported").size(), 1u);
    EXPECT_EQ(RVLLIVE->liveUpdateChecks.skyFound, 0);
    // The end of activity waits for an export: none runs.
    RVLLIVE->setStatus(RENDERSTATUS_IDLE, 0);
}

} // namespace plugintest

#include "core/Commands.h"

#include <gtest/gtest.h>

#include "core/CoreMessages.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

namespace {

std::vector<std::pair<std::string, std::string>> commandQuestionsOf(const HostSession& session, const std::string& kind)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& q : session.questions())
        if (q.first == kind)
            out.push_back(q);
    return out;
}

} // namespace

class CommandsTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerTagsAndScatter());
        doc = session->newDocument();
        SetActiveDocument(doc);
    }
    void TearDown() override
    {
        delete RVLLIVE;
        RVLLIVE = nullptr;
    }
    BaseDocument* doc = nullptr;
};

// The 22 commands in their order, hidden from the host's menu, with their names and icons; a
// second registration is refused for all of them but only the test command's refusal is told.
TEST_F(CommandsTest, RegistersTheTwentyTwoHiddenAndTellsOnlyTheTestCommandsRefusal)
{
    registerCommands();
    std::vector<Int32> ids;
    for (const PluginEntry* e : PluginsOfKind(PluginKind::Command))
    {
        ids.push_back(e->id);
        EXPECT_EQ(e->info, 0x10000000) << e->id;
        EXPECT_NE(e->icon, nullptr) << e->id << ": the res folder has its icon";
    }
    EXPECT_EQ(ids, (std::vector<Int32> {1033863, 1033864, 1033865, 1033866, 1033867, 1033868, 1033869, 1033870, 1033872, 1035275, 1033871,
                                        1033893, 1033894, 1033895, 1036589, 1033873, 1033896, 1035351, 1033954, 1033955, 1033956, 1031194}));
    EXPECT_EQ(FindPlugin(1033870)->name.GetStdString(), "Zizuza KiteDB") << "string 10060";
    EXPECT_EQ(FindPlugin(1033868)->name.GetStdString(), "Zizuza Targetted Arealight");
    EXPECT_EQ(FindPlugin(1033896)->help.GetStdString(), "Opens Interactive Help Window");
    EXPECT_EQ(consoleCount("Register ID_ZIZUZA_TEST_PLUGIN ERROR!!!!"), 0);

    registerCommands();
    EXPECT_EQ(consoleCount("Register ID_ZIZUZA_TEST_PLUGIN ERROR!!!!"), 1);
    EXPECT_EQ(PluginsOfKind(PluginKind::Command).size(), 22u);
}

// The commands that post: the hub gets each message with its page, later, on the main thread.
TEST_F(CommandsTest, PostingCommandsReachTheHubWithTheirParameters)
{
    registerCommands();
    std::vector<Int32> seen;
    ASSERT_TRUE(RegisterMessagePlugin(1000905, String(), 0, new CoreMessageRecorder([&](Int32 id) { seen.push_back(id); })));
    HelpPages* pages = watchHelpPages();
    ASSERT_NE(pages, nullptr);
    for (Int32 id : {ID_CMD_NODE_EDITOR, ID_CMD_TEXTURE_MANAGER, ID_CMD_START_RENDER, ID_CMD_HELP})
        session->callCommand(id);
    EXPECT_TRUE(seen.empty()) << "the commands return before the hub acts";
    session->runPending();
    EXPECT_EQ(seen, (std::vector<Int32> {MSG_ZIZUZA_NODE_EDITOR, MSG_ZIZUZA_TEXTURE_MANAGER, MSG_ZIZUZA_START_RENDER, MSG_ZIZUZA_OPEN_HELP}));
    EXPECT_EQ(pages->of(MSG_ZIZUZA_OPEN_HELP), (std::vector<std::string> {"intro.html"}));
}

// The daylight command's sub-ids; the creation commands create whatever they return; the
// controller's commands do nothing without a controller.
TEST_F(CommandsTest, SubIdsCreationAndCommandsWithoutAController)
{
    registerCommands();
    for (Int32 subid : {1000, 1001, 7})
        session->callCommand(ID_CMD_DAYLIGHT, subid);
    const auto said = commandQuestionsOf(*session, "GeOutString");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].second, "Hello");
    EXPECT_EQ(said[1].second, "World");
    EXPECT_EQ(doc->GetFirstObject(), nullptr) << "a sub-id creates nothing";

    session->callCommand(ID_CMD_DAYLIGHT);
    session->callCommand(ID_CMD_DIFFUSE_MATERIAL);
    ASSERT_NE(doc->GetFirstObject(), nullptr);
    EXPECT_EQ(doc->GetFirstObject()->GetName().GetStdString(), "ZizuzaDayLight");
    ASSERT_NE(doc->GetFirstMaterial(), nullptr);
    EXPECT_EQ(doc->GetFirstMaterial()->GetName().GetStdString(), "RvlDiffuse");

    ASSERT_EQ(RVLLIVE, nullptr);
    for (Int32 id : {ID_CMD_PAUSE_RENDER, ID_CMD_STOP_RENDER, ID_CMD_STOP_RESET_RENDER})
        EXPECT_TRUE(FindPlugin(id)->command->Execute(doc)) << id;
    EXPECT_FALSE(FindPlugin(ID_CMD_KITEDB)->command->Execute(doc));

    // With a controller whose engine is not ready, pause does nothing and reports success.
    RVLLIVE = new zizuzaLive();
    EXPECT_TRUE(FindPlugin(ID_CMD_PAUSE_RENDER)->command->Execute(doc));
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_NOT_INITIALISED);
}

// The test command runs the timing test put in place, with 100000 repetitions per step, and
// nothing once it is taken away.
TEST_F(CommandsTest, TestCommandRunsTheTimingTestPutInPlace)
{
    registerCommands();
    static std::vector<int> runs;
    runs.clear();
    setCollectionTimingTest([](int repetitions) { runs.push_back(repetitions); });
    EXPECT_TRUE(FindPlugin(ID_ZIZUZA_TEST_PLUGIN)->command->Execute(doc));
    setCollectionTimingTest(nullptr);
    EXPECT_TRUE(FindPlugin(ID_ZIZUZA_TEST_PLUGIN)->command->Execute(doc));
    EXPECT_EQ(runs, std::vector<int> {100000});
}

// The material database during a Picture Viewer render: the message box, false, no browser.
TEST_F(CommandsTest, KiteDbIsRefusedDuringAFinalRender)
{
    registerCommands();
    RVLLIVE = new zizuzaLive();
    RVLLIVE->finalRenderActive.store(1);
    EXPECT_FALSE(FindPlugin(ID_CMD_KITEDB)->command->Execute(doc));
    const auto boxes = commandQuestionsOf(*session, "MessageDialog");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "You can't use the KiteDb while Zizuza is rendering in Picture Viewer!");
}

// Pause pressed twice while the engine renders: the first pauses, the second continues.
TEST_F(PluginEngineTest, PauseTwiceContinues)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    ASSERT_EQ(RVLLIVE->interfaceReady.load(), 1);
    RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
    ASSERT_FALSE(Zizuza::ApiRenderEngine::isRenderingPaused());
    session->callCommand(ID_CMD_PAUSE_RENDER);
    EXPECT_TRUE(Zizuza::ApiRenderEngine::isRenderingPaused());
    session->callCommand(ID_CMD_PAUSE_RENDER);
    EXPECT_FALSE(Zizuza::ApiRenderEngine::isRenderingPaused());
}

} // namespace plugintest

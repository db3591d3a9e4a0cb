#include "live/HelpDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "HtmlViewerCustomGui.h"
#include "core/CoreMessages.h"
#include "core/FileHelpers.h"
#include "live/ToolWindows.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class HelpWindowTest : public PluginTest
{
protected:
    void SetUp() override { RVLLIVE = new zizuzaLive(); }
    void TearDown() override
    {
        closeToolWindows();
        delete RVLLIVE;
        RVLLIVE = nullptr;
    }
    // The hub's answer to the help message with the page.
    static Bool post(Int32 id, const char* page)
    {
        BaseContainer msg(id);
        msg.SetVoid(BFM_CORE_PAR1, const_cast<char*>(page));
        Bool answer = false;
        EXPECT_TRUE(toolWindowMessage(id, msg, answer));
        return answer;
    }
    static std::string shownUrl()
    {
        auto* view = static_cast<HtmlViewerCustomGui*>(helpDlg->FindCustomGui(5000, CUSTOMGUI_HTMLVIEWER));
        return view != nullptr ? view->GetUrl().GetStdString() : std::string("(no viewer)");
    }
    static std::string helpFolder() { return GeGetPluginPath().GetString().GetStdString() + "/manual/html/"; }
};

// 18010 opens the window and shows its page; "https" is a web address, "HTTP" a page name; the
// buttons show their pages and the forum.
TEST_F(HelpWindowTest, OpensAtThePageAndTellsWebAddressesByTheirFirstFourCharacters)
{
    EXPECT_TRUE(post(MSG_ZIZUZA_OPEN_HELP, "intro.html"));
    ASSERT_NE(helpDlg, nullptr);
    EXPECT_TRUE(helpDlg->IsOpen());
    EXPECT_EQ(helpDlg->HostOpenArgs().pluginId, ID_HELP_DIALOG);
    EXPECT_EQ(helpDlg->HostOpenArgs().width, 500);
    EXPECT_EQ(helpDlg->HostOpenArgs().height, 200);
    EXPECT_EQ(helpDlg->GetTitle().GetStdString(), "Zizuza Help Window");
    EXPECT_EQ(shownUrl(), helpFolder() + "intro.html");

    const struct
    {
        const char* page;
        std::string url;
    } pages[] = {{"https://example.org/a", "https://example.org/a"}, {"HTTP.html", helpFolder() + "HTTP.html"}, {"httpx", "httpx"}};
    for (const auto& p : pages)
    {
        post(MSG_ZIZUZA_OPEN_HELP, p.page);
        EXPECT_EQ(shownUrl(), p.url) << p.page;
    }
    EXPECT_FALSE(helpDlg->showPage(nullptr));

    ASSERT_TRUE(session->pressGadget(*helpDlg, 5006));
    EXPECT_EQ(shownUrl(), helpFolder() + "tex.html");
    ASSERT_TRUE(session->pressGadget(*helpDlg, 5010));
    EXPECT_EQ(shownUrl(), std::string(kHelpForumHost) + "/forum/viewtopic.php?f=30&t=40997");
}

// 18011 follows only an open window and only with a page other than its last one, even after
// the buttons moved elsewhere; a closed window ignores it and remembers nothing; 18036 frees it.
TEST_F(HelpWindowTest, FollowingPagesNeedAnOpenWindowAndANewPage)
{
    EXPECT_FALSE(post(MSG_ZIZUZA_HELP, "live.html"));
    EXPECT_EQ(helpDlg, nullptr) << "a closed window is not opened";
    EXPECT_EQ(RVLLIVE->lastHelpPage.GetStdString(), "");

    post(MSG_ZIZUZA_OPEN_HELP, "intro.html");
    EXPECT_TRUE(post(MSG_ZIZUZA_HELP, "live.html"));
    EXPECT_EQ(shownUrl(), helpFolder() + "live.html");
    ASSERT_TRUE(session->pressGadget(*helpDlg, 5005));
    EXPECT_FALSE(post(MSG_ZIZUZA_HELP, "live.html")) << "the repeated page is ignored";
    EXPECT_EQ(shownUrl(), helpFolder() + "mat.html");
    EXPECT_TRUE(post(MSG_ZIZUZA_HELP, "cam.html"));
    EXPECT_TRUE(post(MSG_ZIZUZA_OPEN_HELP, "cam.html")) << "18010 always shows its page";

    ASSERT_TRUE(helpDlg->Close());
    session->runPending();
    BaseContainer closed(MSG_ZIZUZA_HELP_CLOSED);
    Bool answer = false;
    EXPECT_TRUE(toolWindowMessage(MSG_ZIZUZA_HELP_CLOSED, closed, answer));
    EXPECT_EQ(helpDlg, nullptr);
    EXPECT_FALSE(post(MSG_ZIZUZA_HELP, "light.html"));
    EXPECT_EQ(RVLLIVE->lastHelpPage.GetStdString(), "cam.html");
}

// Every help page a window, tag or material of the plug-in asks for ships in its manual folder.
TEST(HelpPages, EveryPageThePlugInNamesShips)
{
    const std::filesystem::path source = ZIZUZA_SOURCE_DIR "/plugin";
    const std::regex pageName("\"([A-Za-z0-9_]+\\.html)\"");
    std::set<std::string> named;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source))
    {
        const std::string file = entry.path().string();
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp" || file.find("_test.cpp") != std::string::npos ||
            file.find("/plugin/host/") != std::string::npos)
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pageName); it != std::sregex_iterator(); ++it)
            named.insert((*it)[1]);
    }
    EXPECT_GT(named.size(), 15u);
    for (const std::string& page : named)
        EXPECT_TRUE(std::filesystem::is_regular_file(source / "manual" / "html" / page)) << page;
}

// A page the window shows is there, or the line under the viewer and the console say it is
// missing; a web page is never called missing.
TEST_F(HelpWindowTest, AMissingPageIsSaid)
{
    post(MSG_ZIZUZA_OPEN_HELP, "intro.html");
    ASSERT_NE(helpDlg, nullptr);
    const std::string missingIntro = missingHelpText(helpPagePath(String("intro.html"))).GetStdString();
    EXPECT_EQ(helpDlg->missingLine().GetStdString(), missingIntro) << "the session's plug-in folder has no manual";
    EXPECT_TRUE(session->consoleHas("Zizuza: " + missingIntro));

    std::error_code ec;
    std::filesystem::copy(ZIZUZA_SOURCE_DIR "/plugin/manual", GeGetPluginPath().GetString().GetStdString() + "/manual",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(session->pressGadget(*helpDlg, 5004));
    EXPECT_EQ(shownUrl(), helpFolder() + "live.html");
    EXPECT_EQ(helpDlg->missingLine().GetStdString(), "");
    post(MSG_ZIZUZA_OPEN_HELP, "nowhere.html");
    EXPECT_NE(helpDlg->missingLine().GetStdString().find("nowhere.html"), std::string::npos);
    ASSERT_TRUE(session->pressGadget(*helpDlg, 5010));
    EXPECT_EQ(helpDlg->missingLine().GetStdString(), "");
}

} // namespace plugintest

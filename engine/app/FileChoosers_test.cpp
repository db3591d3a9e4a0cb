#include <juce_core/juce_core.h>

#include <deque>

#include "app/AppTestSupport.h"
#include "base/FileBrowser.h"
#include "base/FileDialogs.h"
#include "base/FileName.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"

namespace fileChoosersTest
{

// Answers each dialog with the next scripted path (an empty text cancels) and records what the
// choosers asked.
class ScriptedDialogs : public FileDialogs
{
public:
    std::deque<std::string> answers;
    std::vector<std::string> starts;
    std::vector<std::string> alerts;

    bool chooseFileToOpen(const std::string&, const FileName& start, const std::string&, std::string& chosen) override
    {
        return answer(start, chosen);
    }
    bool chooseFileToSave(const std::string&, const FileName& start, const std::string&, std::string& chosen) override
    {
        return answer(start, chosen);
    }
    bool chooseDirectory(const std::string&, const FileName& start, std::string& chosen) override
    {
        return answer(start, chosen);
    }
    void showAlert(const std::string& title, const std::string& text) override { alerts.push_back(title + "|" + text); }

private:
    bool answer(const FileName& start, std::string& chosen)
    {
        starts.push_back(start.toString());
        if (answers.empty() || answers.front().empty())
            return false;
        chosen = answers.front();
        answers.pop_front();
        return true;
    }
};

class FileChoosersTest : public appTest::StartedAppTest
{
protected:
    ScriptedDialogs dialogs;
    juce::File folder;

    void SetUp() override
    {
        appTest::StartedAppTest::SetUp();
        setFileDialogs(&dialogs);
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("file_choosers_" + juce::Uuid().toString());
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override
    {
        setFileDialogs(nullptr);
        folder.deleteRecursively();
        appTest::StartedAppTest::TearDown();
    }

    std::string path(const std::string& name) const { return folder.getChildFile(name).getFullPathName().toStdString(); }
};

TEST_F(FileChoosersTest, SavingCompletesOrReplacesTheExtensionByTheFirstPattern)
{
    const std::pair<const char*, const char*> cases[] = {
        {"render", "render.png"}, {"render.EXR", "render.EXR"}, {"render.tif", "render.png"}, {"render.png", "render.png"}};
    for (const auto& c : cases)
    {
        dialogs.answers = {path(c.first)};
        const FileName chosen = zizuzaApp().browseForFile("Save", "*.png;*.exr", false, 0, FileName());
        EXPECT_EQ(chosen.toString(), path(c.second)) << c.first;
    }
    EXPECT_TRUE(dialogs.alerts.empty());
}

TEST_F(FileChoosersTest, OpeningAFileThatWasDeletedStartsInItsFolderWithItsNameProposed)
{
    const std::string wanted = path("gone/scene.rvs");
    dialogs.answers = {path("missing.rvs"), ""};
    const FileName chosen = zizuzaApp().browseForFile("Open", "*.rvs", true, 0, FileName(wanted));
    EXPECT_TRUE(chosen.isEmpty());
    ASSERT_EQ(dialogs.starts.size(), 2u);
    EXPECT_EQ(dialogs.starts[0], path("scene.rvs"));
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0], "Open File Error|File '" + path("missing.rvs") + "' not found.");

    ASSERT_TRUE(folder.getChildFile("there.rvs").replaceWithText("x"));
    dialogs.answers = {path("there.rvs")};
    EXPECT_EQ(zizuzaApp().browseForFile("Open", "*.rvs", true, 0, FileName()).toString(), path("there.rvs"));
}

TEST_F(FileChoosersTest, ADirectoryThatCannotBeWrittenIsRefusedAndAskedAgain)
{
    dialogs.answers = {"relative/folder", path("")};
    const FileName chosen = zizuzaApp().browseForDirectory("Folder", 0, FileName());
    EXPECT_EQ(chosen.toString(), FileName(path("")).toString());
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0], "Choose Directory Error|Can't open directory'relative/folder' for writing.\n"
                                 "Please check directory permissions.");
}

TEST_F(FileChoosersTest, TheLayersBelowChooseFilesAndFoldersThroughTheApplicationsChoosers)
{
    dialogs.answers = {"relative/folder", path("")};
    EXPECT_EQ(::browseForDirectory("Folder", 0, FileName()).toString(), FileName(path("")).toString());
    EXPECT_EQ(dialogs.alerts.size(), 1u);
    dialogs.answers = {path("render")};
    EXPECT_EQ(::browseForFile("Save", "*.png;*.exr", false, 0, FileName()).toString(), path("render.png"));
}

TEST_F(FileChoosersTest, TheChosenFoldersParentIsRememberedInTheLocalPreferences)
{
    Node* local = zizuzaApp().localPreferences();
    if (local == nullptr || local->attributes().find(A_LAST_PROJECT_DIRECTORY) == nullptr)
        GTEST_SKIP() << "the local preferences node type is not registered";
    ASSERT_TRUE(folder.getChildFile("project.rvs").replaceWithText("x"));
    AttributeValue& remembered = local->attributes().valueById(A_LAST_PROJECT_DIRECTORY);
    remembered.setString(path("").c_str());
    dialogs.answers = {path("project.rvs")};
    zizuzaApp().browseForFile("Open", "*.rvs", true, A_LAST_PROJECT_DIRECTORY, FileName());
    ASSERT_EQ(dialogs.starts.size(), 1u);
    EXPECT_EQ(dialogs.starts[0], FileName(path("")).toString());
    EXPECT_EQ(std::string(local->attributes().valueById(A_LAST_PROJECT_DIRECTORY).getString()),
              FileName(path("")).toString());
}

TEST(NearestExistingPath, WalksUpToAnExistingFolderOrToNothing)
{
    const std::string temp = juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName().toStdString();
    FileName name(temp + "/no_such_folder_here/and/deeper.txt");
    nearestExistingPath(name);
    EXPECT_EQ(name.toString(), FileName(temp).toString());

    FileName relative("a/b");
    nearestExistingPath(relative);
    EXPECT_TRUE(relative.isEmpty());
}

} // namespace fileChoosersTest

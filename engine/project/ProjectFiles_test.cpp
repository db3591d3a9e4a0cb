// Projects saved to and loaded from RVS scene files and DRUX packages through the manager.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/Package.h"
#include "project/ProjectManager.h"
#include "project/ProjectManagerTestSupport.h"
#include "project/ProjectTestSupport.h"
#include "project/SceneFileTestSupport.h"

namespace projectFilesTest
{
using namespace sceneFileTest;

class ProjectFilesTest : public projectTest::ProjectManagerTest
{
protected:
    static Node* find(NodeGraph& graph, const std::string& name)
    {
        std::vector<NodeItem*> found;
        graph.findItemsByName(name.c_str(), found, true);
        return found.empty() || !found.front()->isNode() ? nullptr : static_cast<Node*>(found.front());
    }

    static std::string fileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static const char* text(Node& node, AttributeId id) { return node.attributes().valueById(id).getString(); }

    Node* texturedNode(const std::string& name, const std::string& file)
    {
        Node* node = createNode(scene(), SF_VALUES, name, {1, 2});
        node->attributes().valueById(A_FILENAME).setString(file.c_str());
        return node;
    }
};

TEST_F(ProjectFilesTest, ProjectsSaveAndLoadAsSceneFilesAndPackages)
{
    struct Case
    {
        const char* file;
        bool package;
    };
    const Case cases[] = {{"scene.rvs", false}, {"scene.drux", true}, {"LOUD.DRUX", true}, {"scene.txt", false}};
    for (const Case& test : cases)
    {
        manager().resetProject();
        buildRichScene(scene());
        const std::string written = sceneText(scene());
        ASSERT_TRUE(manager().saveProject(folder.file(test.file))) << test.file;
        EXPECT_EQ(project().loadedFromPackage, test.package);
        EXPECT_FALSE(project().modified);

        ASSERT_TRUE(manager().loadProject(folder.file(test.file))) << test.file;
        EXPECT_EQ(manager().loadedFromPackage(), test.package) << test.file;
        EXPECT_EQ(project().fileName, folder.file(test.file));
        EXPECT_EQ(sceneText(scene()), written) << test.file;
        Node* values = find(scene(), "values");
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(scene().animatorUseCount(values->attributes().valueById(A_VALUE).animator.get()), 2)
            << "the loaded scene's animators count in its root graph";
    }
    // Nothing but the saved files is left beside them.
    std::vector<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder.folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LOUD.DRUX", "scene.drux", "scene.rvs", "scene.txt"}));
}

TEST_F(ProjectFilesTest, TheLoadedAnimationTimeIsTheStoredOne)
{
    buildRichScene(scene());
    Node* settings = project().settingsGraph->findFirstNode(NT_PROJECT_SETTINGS);
    if (settings == nullptr)
        GTEST_SKIP() << "no project settings node type in this build";
    settings->attributes().valueById(A_TIME).setFloat(0.5f);
    ASSERT_TRUE(manager().saveProject(folder.file("timed.rvs")));
    ASSERT_TRUE(manager().loadProject(folder.file("timed.rvs")));
    EXPECT_EQ(find(scene(), "values")->time(), 0.5f);
}

// A file that exists but does not load leaves the project in hand as it was: its unsaved nodes,
// its name and its modified mark; the log says why the file did not load.
TEST_F(ProjectFilesTest, AFileThatDoesNotLoadKeepsTheCurrentProjectWithItsUnsavedNodes)
{
    RefPtr<Package> empty = Package::open(folder.file("empty.drux"), Package::WRITE, false);
    ASSERT_TRUE(empty && empty->writeFile(FileName("other.txt"), "x", 1) && empty->close());
    empty.reset();
    // A package cut short, as a copy that ran out of disk leaves it.
    buildRichScene(scene());
    ASSERT_TRUE(manager().saveProject(folder.file("whole.drux")));
    const std::string whole = fileBytes(folder.folder + "/whole.drux");
    struct Case
    {
        std::string file;
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"truncated.drux", whole.substr(0, whole.size() / 2), "doesn't contain a valid project file"},
        {"broken.rvs", "<RVS2 version='2250000'><graph", "XML error: "},
        {"noscene.rvs", "<?xml version='1.0'?>\n<RVS2 version='2250000'>\n</RVS2>\n", "could not find XML element"},
        {"notapackage.drux", "plain text", "Could not open package"},
        {"empty.drux", "", "doesn't contain a valid project file"},
        // A misplaced element fails the whole load even inside the settings graph.
        {"crafted.rvs",
         "<RVS2 version='2250000'>\n<graph id='1' type='4' name='Project Settings'>\n <node id='2' type='" +
             std::to_string(int(SF_VALUES)) + "' name='v'><graph id='3' type='1' name='x'/></node>\n</graph>\n"
             "<graph id='4' type='1' name='Scene'><node id='5' type='" + std::to_string(int(SF_VALUES)) +
             "' name='s'/></graph></RVS2>\n",
         "line 3: element \"graph\" may not stand inside \"node\""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.file);
        if (!test.content.empty())
            folder.write(test.file, test.content);
        ASSERT_TRUE(manager().loadProject(folder.file("whole.drux")));
        createNode(scene(), SF_VALUES, "unsaved");
        project().modified = true;
        const std::string before = sceneText(scene());
        const Project* inHand = &project();
        projectTest::LogCapture log;
        EXPECT_FALSE(manager().loadProject(folder.file(test.file)));
        EXPECT_TRUE(log.contains(test.message)) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(log.contains("the project \"whole\" stays open as it was"));
        EXPECT_EQ(&project(), inHand);
        EXPECT_NE(find(scene(), "unsaved"), nullptr);
        EXPECT_EQ(sceneText(scene()), before) << "nothing of the file reached the scene";
        EXPECT_EQ(project().fileName, folder.file("whole.drux"));
        EXPECT_TRUE(project().modified);
        EXPECT_TRUE(manager().loadedFromPackage());
        // Dropped on the window, the file is refused the same way.
        EXPECT_FALSE(manager().openFile(folder.file(test.file).toString(), Project::ItemFiles()));
        EXPECT_NE(find(scene(), "unsaved"), nullptr);
    }
}

// A package save points the project's nodes at the entries it wrote, and nothing else: a root
// graph of its own (a render target's shaders, a preview) that names the same file is another
// thread's, which may destroy it while the save runs.
TEST_F(ProjectFilesTest, APackageSavePointsOnlyTheProjectsGraphsAtItsEntries)
{
    folder.write("wood.png", "wood bytes");
    texturedNode("textured", folder.folder + "/wood.png");
    RootNodeGraph elsewhere;
    Node* outside = createNode(elsewhere, SF_VALUES, "outside");
    outside->attributes().valueById(A_FILENAME).setString((folder.folder + "/wood.png").c_str());
    project().modified = true;
    ASSERT_TRUE(manager().saveProject(folder.file("textured.drux")));
    EXPECT_STREQ(text(*find(scene(), "textured"), A_PACKAGE), (folder.folder + "/textured.drux").c_str());
    EXPECT_STREQ(text(*find(scene(), "textured"), A_FILENAME), "assets/wood.png");
    EXPECT_STREQ(text(*outside, A_PACKAGE), "");
    EXPECT_STREQ(text(*outside, A_FILENAME), (folder.folder + "/wood.png").c_str());
    EXPECT_FALSE(project().modified);
}

TEST_F(ProjectFilesTest, AMissingFileKeepsTheCurrentProject)
{
    createNode(scene(), SF_VALUES, "kept");
    projectTest::LogCapture log;
    EXPECT_FALSE(manager().loadProject(folder.file("absent.rvs")));
    EXPECT_TRUE(log.contains("File '" + folder.folder + "/absent.rvs' not found"));
    EXPECT_NE(find(scene(), "kept"), nullptr);
    EXPECT_FALSE(manager().loadProject(FileName("relative/name.rvs")));
    EXPECT_NE(find(scene(), "kept"), nullptr);
}

TEST_F(ProjectFilesTest, APackageSavedWithItsTexturesReloadsIdenticallyOnAnotherPath)
{
    folder.write("wood.png", "wood bytes");
    boost::filesystem::create_directories(folder.folder + "/other");
    folder.write("other/wood.png", "other wood bytes");
    boost::filesystem::create_directories(folder.folder + "/caps");
    folder.write("caps/Wood.png", "capital wood bytes");
    texturedNode("first", folder.folder + "/wood.png");
    texturedNode("second", folder.folder + "/wood.png");
    texturedNode("clash", folder.folder + "/other/wood.png");
    // An entry name that differs only in case names another file.
    texturedNode("capital", folder.folder + "/caps/Wood.png");
    ASSERT_TRUE(manager().saveProject(folder.file("textured.drux")));
    // The live scene now names the files inside the package.
    EXPECT_STREQ(text(*find(scene(), "first"), A_PACKAGE), (folder.folder + "/textured.drux").c_str());
    EXPECT_STREQ(text(*find(scene(), "first"), A_FILENAME), "assets/wood.png");

    boost::filesystem::create_directories(folder.folder + "/moved");
    boost::filesystem::rename(folder.folder + "/textured.drux", folder.folder + "/moved/copy.drux");
    boost::filesystem::remove(folder.folder + "/wood.png");
    boost::filesystem::remove_all(folder.folder + "/other");
    boost::filesystem::remove_all(folder.folder + "/caps");
    ASSERT_TRUE(manager().loadProject(folder.file("moved/copy.drux")));
    RefPtr<Package> package = Package::open(folder.file("moved/copy.drux"), Package::READ, true);
    ASSERT_TRUE(package);
    struct Case
    {
        const char* node;
        const char* entry;
        const char* bytes;
    };
    const Case cases[] = {{"first", "assets/wood.png", "wood bytes"},
                          {"second", "assets/wood.png", "wood bytes"},
                          {"clash", "assets/wood_2.png", "other wood bytes"},
                          {"capital", "assets/Wood.png", "capital wood bytes"}};
    for (const Case& test : cases)
    {
        Node* node = find(scene(), test.node);
        ASSERT_NE(node, nullptr) << test.node;
        EXPECT_STREQ(text(*node, A_FILENAME), test.entry) << test.node;
        EXPECT_STREQ(text(*node, A_PACKAGE), (folder.folder + "/moved/copy.drux").c_str()) << test.node;
        std::string bytes;
        EXPECT_TRUE(package->readFile(FileName(test.entry), bytes));
        EXPECT_EQ(bytes, test.bytes);
    }
    // Saved again elsewhere, the files come along from the package they are in now.
    ASSERT_TRUE(manager().saveProject(folder.file("again.drux")));
    ASSERT_TRUE(manager().loadProject(folder.file("again.drux")));
    EXPECT_STREQ(text(*find(scene(), "clash"), A_FILENAME), "assets/wood_2.png");
}

TEST_F(ProjectFilesTest, ASaveThatCannotCompleteKeepsThePreviousFile)
{
    folder.write("wood.png", "wood bytes");
    Node* node = texturedNode("textured", folder.folder + "/wood.png");
    ASSERT_TRUE(manager().saveProject(folder.file("kept.drux")));
    ASSERT_TRUE(manager().saveProject(folder.file("kept.rvs")));
    const std::string package = fileBytes(folder.folder + "/kept.drux");
    const std::string scene = fileBytes(folder.folder + "/kept.rvs");

    // A referenced file that cannot be copied refuses the package save.
    node->attributes().valueById(A_PACKAGE).setString("");
    node->attributes().valueById(A_FILENAME).setString((folder.folder + "/vanished.png").c_str());
    projectTest::LogCapture log;
    EXPECT_FALSE(manager().saveProject(folder.file("kept.drux")));
    EXPECT_TRUE(log.contains("vanished.png"));
    EXPECT_EQ(fileBytes(folder.folder + "/kept.drux"), package);
    // A folder in the way of the scene file's replacement.
    boost::filesystem::create_directories(folder.folder + "/blocked.rvs/inside");
    EXPECT_FALSE(manager().saveProject(folder.file("blocked.rvs")));
    EXPECT_EQ(fileBytes(folder.folder + "/kept.rvs"), scene);
    std::vector<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder.folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocked.rvs", "kept.drux", "kept.rvs", "wood.png"}));
}

TEST_F(ProjectFilesTest, SavesKeepPermissionsAndWriteThroughSymbolicLinks)
{
    // Root may write any file, but permission bits and links are kept all the same.
    boost::filesystem::create_directories(folder.folder + "/links");
    const auto mode = [](const std::string& path) {
        struct stat status;
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : mode_t(0);
    };
    for (const char* leaf : {"kept.rvs", "kept.drux"})
    {
        SCOPED_TRACE(leaf);
        manager().resetProject();
        const std::string path = folder.folder + "/" + leaf;
        const std::string link = folder.folder + "/links/" + leaf;
        ASSERT_TRUE(manager().saveProject(FileName(path)));
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        ASSERT_TRUE(manager().saveProject(FileName(path)));
        EXPECT_EQ(mode(path), mode_t(0640));

        ASSERT_EQ(::symlink((std::string("../") + leaf).c_str(), link.c_str()), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
        createNode(scene(), SF_VALUES, "through the link");
        ASSERT_TRUE(manager().saveProject(FileName(link)));
        EXPECT_TRUE(boost::filesystem::is_symlink(link));
        EXPECT_EQ(mode(path), mode_t(0604));
        ASSERT_TRUE(manager().loadProject(FileName(path)));
        EXPECT_NE(find(scene(), "through the link"), nullptr);
    }
    // New files, also at the end of a link that leads nowhere yet, get what the umask leaves.
    ASSERT_EQ(::symlink("../made.rvs", (folder.folder + "/links/dangling.rvs").c_str()), 0);
    const mode_t umaskBefore = ::umask(027);
    for (const char* leaf : {"new.rvs", "new.drux", "links/dangling.rvs"})
    {
        EXPECT_TRUE(manager().saveProject(FileName(folder.folder + "/" + leaf))) << leaf;
        EXPECT_EQ(mode(folder.folder + "/" + leaf), mode_t(0640)) << leaf;
    }
    ::umask(umaskBefore);
    EXPECT_TRUE(boost::filesystem::is_symlink(folder.folder + "/links/dangling.rvs"));
    EXPECT_TRUE(boost::filesystem::is_regular_file(folder.folder + "/made.rvs"));
    // A loop of links names no file: the save is refused.
    ASSERT_EQ(::symlink("loop-b.rvs", (folder.folder + "/loop-a.rvs").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a.rvs", (folder.folder + "/loop-b.rvs").c_str()), 0);
    projectTest::LogCapture log;
    EXPECT_FALSE(manager().saveProject(folder.file("loop-a.rvs")));
    EXPECT_TRUE(boost::filesystem::is_symlink(folder.folder + "/loop-a.rvs"));
    // No temporary file stays behind in either folder.
    for (const char* sub : {"", "/links"})
        for (const auto& entry : boost::filesystem::directory_iterator(folder.folder + sub))
            EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos) << entry.path();
}

// A save renames its new file over the old one, which the folder's permissions alone allow:
// a file the user may not write is refused before anything is written, and keeps its bytes and
// its mode. Root, whom the kernel lets write any file, is held to the write bits.
TEST_F(ProjectFilesTest, ASaveOverAFileTheUserMayNotWriteFailsAndKeepsTheFile)
{
    const auto mode = [](const std::string& path) {
        struct stat status;
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : mode_t(0);
    };
    const struct
    {
        const char* leaf;
        mode_t mode;
        const char* savedAs; // the file itself, or a link to it
    } cases[] = {
        {"kept.rvs", 0444, "kept.rvs"},
        {"kept.drux", 0444, "kept.drux"},
        {"owner.rvs", 0400, "owner.rvs"},
        {"linked.drux", 0440, "link.drux"},
    };
    ASSERT_EQ(::symlink("linked.drux", (folder.folder + "/link.drux").c_str()), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.savedAs);
        const std::string path = folder.folder + "/" + c.leaf;
        createNode(scene(), SF_VALUES, std::string("before ") + c.leaf);
        ASSERT_TRUE(manager().saveProject(FileName(path)));
        const std::string before = fileBytes(path);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        createNode(scene(), SF_VALUES, std::string("after ") + c.leaf);
        {
            projectTest::LogCapture log;
            EXPECT_FALSE(manager().saveProject(folder.file(c.savedAs)));
            EXPECT_TRUE(log.contains("Could not write '" + folder.folder + "/" + c.savedAs
                                     + "': the file is read-only: its permissions let no one write it"));
        }
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(mode(path), c.mode);
        // Made writable again, the same save goes through.
        ASSERT_EQ(::chmod(path.c_str(), c.mode | 0200), 0);
        ASSERT_TRUE(manager().saveProject(folder.file(c.savedAs)));
        ASSERT_TRUE(manager().loadProject(FileName(path)));
        EXPECT_NE(find(scene(), std::string("after ") + c.leaf), nullptr);
    }
    EXPECT_TRUE(boost::filesystem::is_symlink(folder.folder + "/link.drux"));
    for (const auto& entry : boost::filesystem::directory_iterator(folder.folder))
        EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos) << entry.path();
}

// In a child process as the unprivileged user "nobody": a save over root's file that root may
// write and nobody may not (in a folder where nobody may make files) fails and keeps the file;
// a new file beside it is written. The exit code says which step went wrong.
int saveAsNobody(ProjectManager& manager, const std::string& folder)
{
    const std::string rootsFile = folder + "/roots.rvs";
    std::ifstream in(rootsFile, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        return 2;
    if (manager.saveProject(FileName(rootsFile)))
        return 3;
    std::ifstream after(rootsFile, std::ios::binary);
    if (std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()) != before)
        return 4;
    if (!projectTest::LogCapture::contains("the file's permissions do not let this user write it"))
        return 5;
    return manager.saveProject(FileName(folder + "/nobodys.rvs")) ? 0 : 6;
}

TEST_F(ProjectFilesTest, AnUnprivilegedUserCannotSaveOverAFileItMayNotWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    ASSERT_TRUE(manager().saveProject(folder.file("roots.rvs")));
    ASSERT_EQ(::chmod(folder.folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((folder.folder + "/roots.rvs").c_str(), 0644), 0);
    createNode(scene(), SF_VALUES, "changed");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const projectTest::LogCapture log;
            const int step = saveAsNobody(manager(), folder.folder);
            std::fflush(nullptr);
            ::_exit(step);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ProjectFilesTest, ScenesDeeperThanASceneFileHoldsAreRefusedWhenSaved)
{
    folder.write("deep.rvs", "the previous file");
    int saved = 0;
    for (const int levels : {90, 94, 95, 96, 120})
    {
        SCOPED_TRACE(levels);
        manager().resetProject();
        NodeGraph* graph = &scene();
        for (int level = 0; level < levels; ++level)
            graph = graph->createGraph(GT_STANDARD, 0, "level", false, {0, 0});
        createNode(*graph, SF_VALUES, "deepest");
        projectTest::LogCapture log;
        const std::string before = fileBytes(folder.folder + "/deep.rvs");
        if (!manager().saveProject(folder.file("deep.rvs")))
        {
            EXPECT_TRUE(log.contains("nests deeper than an RVS file can hold"));
            EXPECT_EQ(fileBytes(folder.folder + "/deep.rvs"), before);
            EXPECT_FALSE(manager().saveProject(folder.file("deep.drux")));
            EXPECT_FALSE(boost::filesystem::exists(folder.folder + "/deep.drux"));
            continue;
        }
        ++saved;
        // What saves, loads.
        ASSERT_TRUE(manager().loadProject(folder.file("deep.rvs")));
        EXPECT_NE(find(scene(), "deepest"), nullptr);
    }
    EXPECT_GE(saved, 2) << "deep scenes within the limit save";
    EXPECT_LT(saved, 5) << "the deepest one is refused";
}

TEST_F(ProjectFilesTest, ANewProjectClosesTheLiveOne)
{
    createNode(scene(), SF_VALUES, "old");
    RootNodeGraph* old = &scene();
    projectTest::LogCapture log;
    manager().newProject();
    EXPECT_TRUE(log.contains("is still active"));
    std::vector<RootNodeGraph*> roots;
    RootNodeGraph::allRootGraphs(roots);
    EXPECT_EQ(std::count(roots.begin(), roots.end(), &scene()), 1);
    size_t scenes = 0;
    for (RootNodeGraph* root : roots)
        scenes += root->name() == "Scene";
    EXPECT_EQ(scenes, 1u) << "the old scene graph " << old << " was closed";
}
} // namespace projectFilesTest

namespace projectFilesTest
{
// A save into a folder that does not exist, onto a folder, and onto a full disk (a child process
// whose file size limit is reached at once): the save reports the failure and whatever the path
// held before is still there, byte for byte.
[[noreturn]] void saveOntoAFullDisk(ProjectManager& manager, const FileName& file, const std::string& before)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool reported = manager.saveProject(file);
    std::ifstream in(file.toString(), std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::_exit(reported ? 1 : after != before ? 2 : 0);
}

TEST_F(ProjectFilesTest, EverySaveRoadReportsAWriteThatCannotBeDoneAndKeepsWhatWasThere)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    folder.write("wood.png", "wood bytes");
    texturedNode("textured", folder.folder + "/wood.png");
    for (const char* suffix : {".rvs", ".drux"})
    {
        SCOPED_TRACE(suffix);
        const FileName missing = folder.file(std::string("missing/scene") + suffix);
        EXPECT_FALSE(manager().saveProject(missing));
        EXPECT_FALSE(boost::filesystem::exists(folder.folder + "/missing"));

        const std::string directory = folder.folder + "/directory" + suffix;
        boost::filesystem::create_directories(directory + "/inside");
        EXPECT_FALSE(manager().saveProject(FileName(directory)));
        EXPECT_TRUE(boost::filesystem::is_directory(directory + "/inside"));

        const FileName kept = folder.file(std::string("kept") + suffix);
        ASSERT_TRUE(manager().saveProject(kept));
        const std::string before = fileBytes(kept.toString());
        ASSERT_FALSE(before.empty());
        // Something changed since, so that the save has new bytes to write.
        createNode(scene(), SF_VALUES, std::string("added") + suffix, {3, 4});
        EXPECT_EXIT(saveOntoAFullDisk(manager(), kept, before), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(fileBytes(kept.toString()), before);
    }
}
} // namespace projectFilesTest

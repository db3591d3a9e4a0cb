/*
 * Runs the host's file calls against real folders: the session's sandbox, plus a folder outside it
 * and two look-alike neighbours that the fixture makes before each of its tests and removes
 * afterwards. Files are mostly prepared and inspected with the standard library, so that the calls
 * under test do not vouch for themselves. Refusals are checked by return value, by console line
 * and by what is left on disk. The last two tests leave files aside and check the containers for
 * plug-in data and preferences.
 */
#include <cctype>
#include <filesystem>
#include <fstream>

#include "testing/HostTestFixture.h"

namespace hosttest {

namespace fs = std::filesystem;

class HostFilesTest : public HostTest
{
protected:
    void SetUp() override
    {
        rootPath = session->root().GetString().GetStdString();
        // The process id keeps test runs that overlap from sharing this folder.
        outside = fs::temp_directory_path() / ("zizuza-host-outside-" + std::to_string(::getpid()));
        fs::create_directories(outside);
        std::ofstream(outside / "keep.txt") << "keep";
        std::ofstream(fs::path(rootPath) / "inside.txt") << "inside";
        // Folders beside the sandbox whose names share its own: a sibling it is a prefix of, and
        // its name in capitals.
        const fs::path root(rootPath);
        std::string upper = root.filename().string();
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // For a sandbox /tmp/box these are /tmp/box2 and /tmp/BOX: the first would get past a
        // check of the leading text, the second past one that ignores case.
        neighbours = {fs::path(rootPath + "2"), root.parent_path() / upper};
        for (const fs::path& neighbour : neighbours)
            fs::create_directories(neighbour);
    }
    void TearDown() override
    {
        // These folders lie outside the sandbox, where the host's own delete refuses to work, so
        // std::filesystem removes them.
        fs::remove_all(outside);
        for (const fs::path& neighbour : neighbours)
            fs::remove_all(neighbour);
    }
    Filename in(const std::string& rel) const { return Filename(String((fs::path(rootPath) / rel).string())); }
    Filename out(const std::string& rel) const { return Filename(String((outside / rel).string())); }

    std::string rootPath;
    fs::path outside;
    std::vector<fs::path> neighbours;
};

TEST_F(HostFilesTest, WritesCopiesAndDeletesOutsideTheSandboxAreRefused)
{
    // A path through this link looks as if it lay below the sandbox, though its real place is the
    // outside folder.
    fs::create_directory_symlink(outside, fs::path(rootPath) / "link-out");
    // Each row is one attempt that must be refused. Held as a closure, it runs only when the loop
    // calls it, which lets the loop count console lines around it.
    struct Row
    {
        const char* what;
        std::function<bool()> attempt;
    } rows[] = {
        {"copy out", [&] { return GeFCopyFile(in("inside.txt"), out("copied.txt"), GE_FCOPY_OVERWRITE); }},
        {"delete out", [&] { return GeFKill(out("keep.txt")); }},
        {"recursive delete out", [&] { return GeFKill(Filename(String(outside.string())), GE_FKILL_RECURSIVE | GE_FKILL_DIRECTORY); }},
        {"climb out with ..", [&] { return GeFCopyFile(in("inside.txt"), in("../escaped.txt"), 0); }},
        {"through a link", [&] { return GeFCopyFile(in("inside.txt"), in("link-out/through.txt"), 0); }},
        {"folder out", [&] { return GeFCreateDir(out("made")); }},
        {"move out", [&] { return GeFMove(in("inside.txt"), out("moved.txt")); }},
        {"base file out", [&] {
             BaseFile f;
             return f.Open(out("written.txt"), FILEOPEN_WRITE);
         }},
        {"recursive delete of nothing", [&] { return GeFKill(Filename(), GE_FKILL_RECURSIVE); }},
        {"recursive delete of a relative path", [&] { return GeFKill(Filename("tex/tmp"), GE_FKILL_RECURSIVE); }},
        {"the sandbox itself", [&] { return GeFKill(session->root(), GE_FKILL_RECURSIVE | GE_FKILL_DIRECTORY); }},
        {"a sibling whose name starts with the sandbox's",
         [&] { return GeFCopyFile(in("inside.txt"), Filename(String((neighbours[0] / "x.txt").string())), 0); }},
        {"the sandbox's name in capitals",
         [&] { return GeFCopyFile(in("inside.txt"), Filename(String((neighbours[1] / "x.txt").string())), 0); }},
        {"the sandbox with a trailing separator", [&] { return GeFKill(Filename(String(rootPath + "/")), GE_FKILL_RECURSIVE | GE_FKILL_DIRECTORY); }},
    };
    for (const Row& r : rows)
    {
        const size_t lines = session->console().size();
        EXPECT_FALSE(r.attempt()) << r.what;
        // Fatal on failure, because back() below needs at least one line to read.
        ASSERT_GT(session->console().size(), lines) << r.what;
        EXPECT_NE(session->console().back().find("refused"), std::string::npos) << r.what << ": " << session->console().back();
    }
    // A call could return false and still have changed something, so the disk itself is looked at
    // as well.
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_FALSE(fs::exists(outside / "copied.txt"));
    EXPECT_FALSE(fs::exists(outside / "through.txt"));
    for (const fs::path& neighbour : neighbours)
        EXPECT_TRUE(fs::is_empty(neighbour)) << neighbour;
    // Moving this file out or deleting the sandbox would have taken it away.
    EXPECT_TRUE(fs::exists(fs::path(rootPath) / "inside.txt"));
}

TEST_F(HostFilesTest, InsideTheSandboxTheyWork)
{
    const Filename tmp = GeGetC4DPath(C4D_PATH_STARTUPWRITE) + Filename("tex/tmp");
    ASSERT_TRUE(GeFCreateDir(tmp + Filename("deeper")));
    ASSERT_TRUE(GeFCopyFile(in("inside.txt"), tmp + Filename("deeper/a.txt"), 0));
    // The target exists since the copy above, and copy_file without the overwrite option fails on
    // an existing file.
    EXPECT_FALSE(GeFCopyFile(in("inside.txt"), tmp + Filename("deeper/a.txt"), 0)) << "no overwrite without the flag";
    EXPECT_TRUE(GeFCopyFile(in("inside.txt"), tmp + Filename("deeper/a.txt"), GE_FCOPY_OVERWRITE));
    EXPECT_TRUE(GeFExist(tmp + Filename("deeper/a.txt")));
    EXPECT_TRUE(GeFExist(tmp, true));
    EXPECT_TRUE(GeFKill(tmp, GE_FKILL_RECURSIVE | GE_FKILL_DIRECTORY));
    EXPECT_FALSE(GeFExist(tmp, true));
    // The first delete removed the whole folder, and a missing path gives false even inside the
    // sandbox.
    EXPECT_FALSE(GeFKill(tmp, GE_FKILL_RECURSIVE)) << "nothing left to delete";
    EXPECT_EQ(GeGetC4DPath(C4D_PATH_PREFS).GetString(), String((fs::path(rootPath) / "prefs").string()));
}

// The preset library is read like any folder; its files can be copied out of it.
TEST_F(HostFilesTest, PresetPathsNameFilesOfThePresetLibrary)
{
    const fs::path lib = fs::path(HostState::get().presetFolder.GetString().GetStdString()) / "wood.lib4d";
    fs::create_directories(lib);
    std::ofstream(lib / "oak.png") << "oak";
    // Maps to wood.lib4d/oak.png in the preset folder, the file written just above; its three
    // bytes are the length expected below.
    const Filename preset("preset://wood.lib4d/oak.png");
    EXPECT_TRUE(GeFExist(preset));
    EXPECT_FALSE(GeFExist(Filename("preset://wood.lib4d/ash.png")));
    BaseFile file;
    ASSERT_TRUE(file.Open(preset));
    EXPECT_EQ(file.GetLength(), 3);
    file.Close();
    ASSERT_TRUE(GeFCopyFile(preset, in("oak.png"), 0));
    std::ifstream copied(fs::path(rootPath) / "oak.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "oak");
}

TEST_F(HostFilesTest, FoldersBrowseInNameOrderAndTexturesResolveByTheHostsRules)
{
    const fs::path docDir = fs::path(rootPath) / "scene";
    fs::create_directories(docDir / "tex" / "sub");
    fs::create_directories(fs::path(rootPath) / "library");
    std::ofstream(docDir / "tex" / "wood.png") << "x";
    std::ofstream(docDir / "stone.png") << "x";
    std::ofstream(fs::path(rootPath) / "library" / "metal.png") << "x";
    AutoAlloc<BrowseFiles> browse;
    browse->Init(Filename(String((docDir / "tex").string())), 0);
    std::vector<std::string> seen;
    // The slash is added here to mark folders. The order is that of the bare names, so sub comes
    // before wood.png.
    while (browse->GetNext())
        seen.push_back(browse->GetFilename().GetString().GetStdString() + (browse->IsDir() ? "/" : ""));
    EXPECT_EQ(seen, (std::vector<std::string> {"sub/", "wood.png"}));

    HostState::get().textureFolders = {Filename(String((fs::path(rootPath) / "library").string()))};
    const Filename docPath(String(docDir.string()));
    // An absolute path that does not exist is searched by its file name alone: stone.png is not in
    // tex and turns up in the document folder. metal.png lies in neither and comes from the
    // texture folder. An empty found means that the lookup must fail and leave the name empty.
    struct Row
    {
        const char* asked;
        std::string found;
    } rows[] = {
        {"wood.png", (docDir / "tex" / "wood.png").string()},
        {"/elsewhere/stone.png", (docDir / "stone.png").string()},
        {"metal.png", (fs::path(rootPath) / "library" / "metal.png").string()},
        {"missing.png", ""},
    };
    for (const Row& r : rows)
    {
        Filename found;
        EXPECT_EQ(GenerateTexturePath(docPath, Filename(r.asked), Filename(), &found), !r.found.empty()) << r.asked;
        EXPECT_EQ(found.GetString().GetStdString(), r.found) << r.asked;
    }
}

TEST_F(HostTest, WorldPluginDataIsNullUntilSetAndMergesWhenAdded)
{
    EXPECT_EQ(GetWorldPluginData(1031195), nullptr);
    BaseContainer a;
    a.SetInt32(5000, 2240000);
    a.SetString(5001, String("old"));
    ASSERT_TRUE(SetWorldPluginData(1031195, a, false));
    BaseContainer b;
    b.SetInt32(5000, 2250002);
    // Merging overwrites 5000 with 2250002 and keeps 5001, which b does not have.
    SetWorldPluginData(1031195, b, true);
    ASSERT_NE(GetWorldPluginData(1031195), nullptr);
    EXPECT_EQ(GetWorldPluginData(1031195)->GetInt32(5000), 2250002);
    EXPECT_EQ(GetWorldPluginData(1031195)->GetString(5001), String("old"));
    // Without merging, b replaces the whole container, so its single entry is what is left.
    SetWorldPluginData(1031195, b, false);
    EXPECT_EQ(GetWorldPluginData(1031195)->GetDataCount(), 1);
    SetWorldPluginData(1031195, BaseContainer(), false);
    EXPECT_EQ(GetWorldPluginData(1031195), nullptr) << "empty world data reads as none";
}

// The host's own preferences are one container that every session starts empty.
TEST_F(HostTest, WorldPreferencesStartEmptyInEverySession)
{
    ASSERT_EQ(GetWorldContainerInstance(), GetWorldContainerInstance());
    EXPECT_EQ(GetWorldContainerInstance()->GetDataCount(), 0);
    GetWorldContainerInstance()->SetInt32(WPREF_COLOR_PROFILE, WPREF_COLOR_PROFILE_LINEAR);
    // The old session has to go first: make_unique would build the new one before the assignment
    // destroyed the old, and two would be alive at once.
    session.reset();
    session = std::make_unique<HostSession>(failingOnViolations());
    // Getting the default of -1 back shows that the value set in the earlier session is gone.
    EXPECT_EQ(GetWorldContainerInstance()->GetInt32(WPREF_COLOR_PROFILE, -1), -1);
}

} // namespace hosttest

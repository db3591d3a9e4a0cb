/*
 * Tests the path checks through real Lua states and real folders, files and symbolic links in a
 * temporary directory. Each check runs as a protected call, which turns a refusal into a result
 * the test can compare. The fixture lays out a saved project and a forbidden folder beside it, and
 * the tests then vary the path, the kind of access, the allowed folder and the kind of script.
 */
#include "lua/LuaPathAccess.h"

#include <juce_core/juce_core.h>
#include <lua.hpp>

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "app/ZizuzaApp.h"
#include "base/LibraryPath.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "project/ProjectManager.h"

namespace luaPathAccessTest
{
struct CheckResult
{
    bool allowed = false;
    std::string text; // the resolved path, or the error message
};

// Wraps the check as a Lua C function, so that the error it raises has a protected call to land
// in. Argument 1 is the path and argument 2 the access as a number.
int callCheck(lua_State* L)
{
    const std::string path = lua_tostring(L, 1);
    const std::string resolved = luaCheckPathAccess(L, path, LuaPathAccess(lua_tointeger(L, 2)));
    lua_pushstring(L, resolved.c_str());
    return 1;
}

CheckResult check(lua_State* L, const std::string& path, LuaPathAccess access)
{
    lua_pushcfunction(L, callCheck);
    lua_pushstring(L, path.c_str());
    lua_pushinteger(L, lua_Integer(access));
    CheckResult result;
    // Success leaves the resolved path on the stack and failure leaves the error message. Either
    // way there is exactly one value, so a single pop restores the stack and one state can serve
    // many checks.
    result.allowed = lua_pcall(L, 2, 1, 0) == 0;
    result.text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
}

// Resolves the links in the temporary directory's own path, which would otherwise make expected
// and resolved paths differ. The file must exist: realpath returns null for a missing one, and a
// string can't be built from that.
std::string realPath(const juce::File& file)
{
    char buffer[PATH_MAX];
    return ::realpath(file.getFullPathName().toRawUTF8(), buffer);
}

// A saved project in P with a sub folder, links inside it to P/sub, to O and to nowhere, and a
// link cycle; O is the folder beside P that scene scripts must not reach.
class LuaPathAccessTest : public appTest::StartedAppTest
{
protected:
    juce::File root;
    std::string P, O;

    void SetUp() override
    {
        appTest::StartedAppTest::SetUp();
        root = juce::File::createTempFile("writable");
        ASSERT_TRUE(root.getChildFile("project/sub").createDirectory());
        ASSERT_TRUE(root.getChildFile("outside").createDirectory());
        // Taken only after the folders are made, since realPath needs them on disk.
        P = realPath(root.getChildFile("project"));
        O = realPath(root.getChildFile("outside"));
        ASSERT_TRUE(juce::File(O + "/secret.txt").replaceWithText("secret"));
        ASSERT_EQ(::symlink((O + "/secret.txt").c_str(), (P + "/filelink").c_str()), 0);
        ASSERT_EQ(::symlink(O.c_str(), (P + "/dirlink").c_str()), 0);
        // A relative target, counted from the folder that holds the link, so it means P/sub.
        ASSERT_EQ(::symlink("sub", (P + "/inlink").c_str()), 0);
        // The target is never created, which makes this the link to nowhere.
        ASSERT_EQ(::symlink((O + "/nothing").c_str(), (P + "/dangling").c_str()), 0);
        // The link names itself, so following it never ends at a file.
        ASSERT_EQ(::symlink("loop", (P + "/loop").c_str()), 0);
        // The folder of this file name is the project's folder, so from here on P counts as a
        // saved project.
        ProjectManager::instance()->project->fileName = FileName(P + "/scene.rvs");
    }

    void TearDown() override
    {
        root.deleteRecursively();
        appTest::StartedAppTest::TearDown();
    }
};

// Runs a table of paths through one sandboxed script and compares both the verdict and the text.
// For allowed cases the text must be the resolved path, for the others the message of the matching
// branch.
TEST_F(LuaPathAccessTest, ASceneScriptReachesOnlyWhereThePathLandsInsideItsFolders)
{
    constexpr LuaPathAccess R = LuaPathAccess::READ, W = LuaPathAccess::WRITE, E = LuaPathAccess::ENTRY;
    const std::string library = zizuzaApp().libraryDirectory().toString();
    struct Case
    {
        std::string path;
        LuaPathAccess access;
        bool allowed;
        std::string resolved; // checked when allowed
    };
    // The results follow from where a path lands. In P/a/b/../c/new.txt the folders do not exist,
    // yet ".." still takes away b and leaves P/a/c/new.txt. In P/dirlink/../x.txt the link is
    // followed first, so ".." leaves O, not dirlink, and the path ends beside P. P/sub/.. is the
    // project's folder itself, which may be read but neither written nor removed.
    const std::vector<Case> cases = {
        {P + "/new.txt", W, true, P + "/new.txt"},
        {P + "/a/b/../c/new.txt", W, true, P + "/a/c/new.txt"},
        {P + "/./sub//x.txt", W, true, P + "/sub/x.txt"},
        {P + "/inlink/x.txt", W, true, P + "/sub/x.txt"},
        {P + "/inlink", E, true, P + "/inlink"},
        {P + "/../outside/x.txt", W, false, ""},
        {P + "/new/../../outside/x.txt", W, false, ""},
        {P + "/sub/../../outside/x.txt", W, false, ""},
        {P + "/dirlink/x.txt", W, false, ""},
        {P + "/dirlink/x.txt", E, false, ""},
        {P + "/dirlink/../x.txt", W, false, ""},
        // Writing through a link writes its target; removing it removes the link only.
        {P + "/filelink", W, false, ""},
        {P + "/filelink", E, true, P + "/filelink"},
        {P + "/dangling", W, false, ""},
        {P + "/dangling", E, true, P + "/dangling"},
        {P + "/loop", W, false, ""},
        {P + "/loop/x", E, false, ""},
        {P, W, false, ""},
        {P + "/sub/..", E, false, ""},
        {O + "/x.txt", W, false, ""},
        {"relative.txt", W, false, ""},
        {"", W, false, ""},
        // Reads judge the same resolved place; the project's folder itself is readable.
        {P, R, true, P},
        {P + "/inlink/x.txt", R, true, P + "/sub/x.txt"},
        {P + "/a/b/../../sub", R, true, P + "/sub"},
        {P + "/filelink", R, false, ""},
        {P + "/dirlink/secret.txt", R, false, ""},
        {P + "/../outside/secret.txt", R, false, ""},
        {P + "/dangling", R, false, ""},
        {P + "/loop", R, false, ""},
        {"/etc/passwd", R, false, ""},
        // The library's folder holds the network settings with their client secret.
        {library + "/zizuza.dat", R, false, ""},
        {library + "/zizuza_net_settings.txt", R, false, ""},
    };
    // The GRAPH context is what makes the script sandboxed.
    LuaScript graph("", LuaApiContext::GRAPH, "", nullptr);
    for (const Case& c : cases)
    {
        const CheckResult result = check(graph.luaState(), c.path, c.access);
        EXPECT_EQ(result.allowed, c.allowed) << c.path << " (" << int(c.access) << "): " << result.text;
        // Only reads have a message of their own; a refused ENTRY is worded like a refused write.
        if (c.allowed)
            EXPECT_EQ(result.text, c.resolved) << c.path;
        else
            EXPECT_NE(result.text.find(c.access == R ? "reads only inside its project's and the scripting folders"
                                                     : "only inside its project's folder"),
                      std::string::npos)
                << result.text;
    }
    // The check only judges a path and creates nothing, not even while it refuses.
    EXPECT_FALSE(juce::File(O + "/x.txt").exists());
}

// A folder kind's own name is no licence for its neighbours: a folder whose name starts with
// the allowed one's, the same name in other letter case, the name cut short and a climb back out
// are other places, while a trailing or a doubled separator still names the folder itself. Every
// kind of folder a scene script may reach is checked, its neighbours present on disk (a check
// that compares the resolved text with a plain prefix, or ignores case, lets them through).
struct FolderRow
{
    const char* what;
    std::string path;
    bool inside;
    bool made; // a file made on disk for the row
};

// For /r/project the outside rows are /r/project2, /r/project.old, /r/PROJECT, /r/Project and
// /r/projec, and a climb from the folder to /r/project2. The folder must come without a trailing
// separator and its name must start with a small letter, or the changed names would be empty or
// equal to the folder's own.
std::vector<FolderRow> rowsBeside(const std::string& folder)
{
    const size_t slash = folder.rfind('/');
    const std::string parent = folder.substr(0, slash), leaf = folder.substr(slash + 1);
    std::string upper = leaf, capital = leaf;
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold.
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    capital[0] = char(std::toupper(static_cast<unsigned char>(capital[0])));
    return {
        {"a file inside", folder + "/x.txt", true, true},
        {"a doubled separator", folder + "//x.txt", true, false},
        {"the folder with a trailing separator", folder + "/", true, false},
        {"a sibling whose name starts with the folder's", folder + "2/x.txt", false, true},
        {"a sibling with a suffix after a dot", folder + ".old/x.txt", false, true},
        {"the name in capitals", parent + "/" + upper + "/x.txt", false, true},
        {"the name with a capital", parent + "/" + capital + "/x.txt", false, true},
        {"the name cut short", folder.substr(0, folder.size() - 1) + "/x.txt", false, true},
        {"a climb out to the sibling", folder + "/../" + leaf + "2/x.txt", false, false},
    };
}

// Tries the same neighbours for each kind of readable folder, and for the scripts folder also with
// a trailing separator in the preference. All of them can be read, but only the project's can be
// written.
TEST_F(LuaPathAccessTest, FoldersBesideAnAllowedFolderAreOutsideWhateverTheirNamesShare)
{
    constexpr LuaPathAccess R = LuaPathAccess::READ, W = LuaPathAccess::WRITE;
    ASSERT_TRUE(root.getChildFile("scripts/lua").createDirectory());
    ASSERT_TRUE(root.getChildFile("app").createDirectory());
    const std::string S = realPath(root.getChildFile("scripts/lua"));
    const std::string A = realPath(root.getChildFile("app"));
    // The script folder preference and the application directory outlive this test, so both are
    // kept here and put back at the end.
    const std::string previousScripts =
        zizuzaApp().localPreferences()->attributes().find(A_SCRIPT_DIRECTORY)->getString();
    const FileName previousApp = applicationDirectory();
    // Points the application at the temporary folder, so that the scripts and library folders
    // below it are ones the test can surround with neighbours.
    setApplicationDirectory(FileName(A));

    struct Folder
    {
        const char* kind;
        std::string path;
        std::string scriptsPreference;
        bool writable;
    };
    const Folder folders[] = {
        {"project", P, S, true},
        {"scripts folder", S, S, false},
        {"scripts folder set with a trailing separator", S, S + "/", false},
        {"scripts beside the library", A + "/scripts", S, false},
        {"library beside the library", A + "/library", S, false},
    };
    // All neighbours of all folders are made before the first check, so a refusal can't come from
    // a file that is missing.
    for (const Folder& folder : folders)
        for (const FolderRow& row : rowsBeside(folder.path))
            if (row.made)
            {
                // JUCE creates the missing parent folders as well, so the sibling folders need no
                // step of their own. The scripts folder is listed twice, and creating a file that
                // already exists succeeds too.
                ASSERT_TRUE(juce::File(row.path).create()) << row.path;
            }
    for (const Folder& folder : folders)
    {
        SCOPED_TRACE(folder.kind);
        // Set before the script is built, so each kind gets a new script that starts with its own
        // preference in place.
        luaTest::setScriptDirectory(folder.scriptsPreference);
        LuaScript graph("", LuaApiContext::GRAPH, "", nullptr);
        for (const FolderRow& row : rowsBeside(folder.path))
        {
            const CheckResult read = check(graph.luaState(), row.path, R);
            EXPECT_EQ(read.allowed, row.inside) << row.what << ": " << row.path << ": " << read.text;
            // Writes go strictly below the project's folder: a new file there, never the folder.
            const bool folderItself = row.path.back() == '/';
            // Cuts the five characters of "x.txt" and appends another name, so /r/project/x.txt
            // becomes /r/project/new.txt, a file that is not on disk. The row with the trailing
            // separator is kept as it is, to ask for a write onto the folder itself.
            const std::string fresh = folderItself ? row.path : row.path.substr(0, row.path.size() - 5) + "new.txt";
            const CheckResult write = check(graph.luaState(), fresh, W);
            // Three conditions must hold together: the kind is the project's folder, the row lies
            // inside it, and the path is not the folder itself.
            EXPECT_EQ(write.allowed, folder.writable && row.inside && !folderItself)
                << row.what << ": " << fresh << ": " << write.text;
        }
    }
    setApplicationDirectory(previousApp);
    luaTest::setScriptDirectory(previousScripts);
}

// The same links that stop a scene script are followed here, and the result shows where they lead.
// P/dirlink/x.txt resolves to O/x.txt although that file does not exist, while the dangling link
// comes back as the path that was given.
TEST_F(LuaPathAccessTest, AStandaloneScriptWritesAnywhereAndGetsTheResolvedPath)
{
    // Built without the GRAPH context, so the script is not sandboxed and the check returns before
    // any folder test.
    LuaScript standalone("", "", nullptr, nullptr);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {O + "/x.txt", O + "/x.txt"},
        {P + "/dirlink/x.txt", O + "/x.txt"},
        {P + "/filelink", O + "/secret.txt"},
        {P + "/../outside/y", O + "/y"},
        {P + "/dangling", P + "/dangling"},
    };
    for (const auto& [path, resolved] : cases)
    {
        const CheckResult result = check(standalone.luaState(), path, LuaPathAccess::WRITE);
        EXPECT_TRUE(result.allowed) << path << ": " << result.text;
        EXPECT_EQ(result.text, resolved) << path;
    }
}

// Paths in the former project folder and outside it get the same message, because the missing
// folder is noticed before the path is judged.
TEST_F(LuaPathAccessTest, ANeverSavedProjectHasNoFolderToWriteIn)
{
    // Takes back the file name the fixture set; the folder P is still on disk but no longer
    // belongs to the project.
    ProjectManager::instance()->project->fileName = FileName();
    LuaScript graph("", LuaApiContext::GRAPH, "", nullptr);
    for (const std::string& path : {P + "/new.txt", P + "/sub/x.txt", O + "/x.txt"})
    {
        const CheckResult result = check(graph.luaState(), path, LuaPathAccess::WRITE);
        EXPECT_FALSE(result.allowed) << path;
        EXPECT_NE(result.text.find("has not been saved yet"), std::string::npos) << result.text;
    }
}

} // namespace luaPathAccessTest

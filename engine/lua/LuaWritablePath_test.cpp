/*
 * Exercises luaCheckWritablePath and luaCheckWritableEntry from the Lua side, because a refusal
 * arrives as a Lua error rather than as a return value. The helpers run a check inside a protected
 * call and turn either outcome into a CheckResult. The fixture lays out real folders and symbolic
 * links on disk, since the checks resolve paths against the file system, and names a project file
 * inside P. The tests then vary the script's context and the project's file name, and compare both
 * the verdict and the text that comes with it.
 */
#include "lua/LuaWritablePath.h"

#include <juce_core/juce_core.h>
#include <lua.hpp>

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "lua/LuaApiContext.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"
#include "project/ProjectManager.h"

namespace luaWritablePathTest
{
// Both outcomes share the text field, so it has to be read together with allowed.
struct CheckResult
{
    bool allowed = false;
    std::string text; // the resolved path, or the error message
};

// Runs as a C function under lua_pcall, so an error raised by the check unwinds to check() instead
// of ending the test. Argument 1 is the path, argument 2 selects the entry variant.
int callCheck(lua_State* L)
{
    const std::string path = lua_tostring(L, 1);
    const std::string resolved =
        lua_toboolean(L, 2) ? luaCheckWritableEntry(L, path) : luaCheckWritablePath(L, path);
    lua_pushstring(L, resolved.c_str());
    return 1;
}

// lua_pcall takes the function and its two arguments off the stack and leaves one value, the
// result or the error message. Popping that one value keeps the stack level, so a state can serve
// many cases in a row.
CheckResult check(lua_State* L, const std::string& path, bool entry)
{
    lua_pushcfunction(L, callCheck);
    lua_pushstring(L, path.c_str());
    lua_pushboolean(L, entry);
    CheckResult result;
    result.allowed = lua_pcall(L, 2, 1, 0) == 0;
    // Copied into a std::string before the pop, because Lua may free its string once it is off the
    // stack.
    result.text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
}

// The system's temporary folder may itself lie behind a link. Expected paths are built from the
// real path, or they would differ from the resolved ones in their first parts. The file has to
// exist already, as realpath returns null for a missing one.
std::string realPath(const juce::File& file)
{
    char buffer[PATH_MAX];
    return ::realpath(file.getFullPathName().toRawUTF8(), buffer);
}

// A saved project in P with a sub folder, links inside it to P/sub, to O and to nowhere, and a
// link cycle; O is the folder beside P that scene scripts must not write.
class LuaWritablePathTest : public appTest::StartedAppTest
{
protected:
    juce::File root;
    std::string P, O;

    void SetUp() override
    {
        appTest::StartedAppTest::SetUp();
        root = juce::File::createTempFile("writable");
        // createTempFile only picks a name. Creating project/sub also creates the folders above
        // it, root included.
        ASSERT_TRUE(root.getChildFile("project/sub").createDirectory());
        ASSERT_TRUE(root.getChildFile("outside").createDirectory());
        P = realPath(root.getChildFile("project"));
        O = realPath(root.getChildFile("outside"));
        ASSERT_TRUE(juce::File(O + "/secret.txt").replaceWithText("secret"));
        ASSERT_EQ(::symlink((O + "/secret.txt").c_str(), (P + "/filelink").c_str()), 0);
        ASSERT_EQ(::symlink(O.c_str(), (P + "/dirlink").c_str()), 0);
        // A relative target is taken from the folder that holds the link, so this leads to P/sub;
        // "loop" below leads to itself in the same way.
        ASSERT_EQ(::symlink("sub", (P + "/inlink").c_str()), 0);
        ASSERT_EQ(::symlink((O + "/nothing").c_str(), (P + "/dangling").c_str()), 0);
        ASSERT_EQ(::symlink("loop", (P + "/loop").c_str()), 0);
        // The name alone places the project in P; scene.rvs is not created on disk.
        ProjectManager::instance()->project->fileName = FileName(P + "/scene.rvs");
    }

    void TearDown() override
    {
        // Links are deleted as links here, not followed to their targets.
        root.deleteRecursively();
        appTest::StartedAppTest::TearDown();
    }
};

TEST_F(LuaWritablePathTest, ASceneScriptWritesOnlyWhereThePathLandsInsideTheProject)
{
    struct Case
    {
        std::string path;
        bool entry;
        bool allowed;
        std::string resolved; // checked when allowed
    };
    // The text alone can mislead: P/dirlink/../x.txt reads like P/x.txt, but dirlink leads to O,
    // whose parent is root, so the write would land at root/x.txt. In P/a/b/../c nothing exists
    // after P, so ".." simply takes b away and leaves P/a/c. The entry variant spares only a link
    // at the very end, hence P/loop/x is refused while P/loop's neighbours pass as entries. The
    // project folder itself is refused too, also when reached as P/sub/...
    const std::vector<Case> cases = {
        {P + "/new.txt", false, true, P + "/new.txt"},
        {P + "/a/b/../c/new.txt", false, true, P + "/a/c/new.txt"},
        {P + "/./sub//x.txt", false, true, P + "/sub/x.txt"},
        {P + "/inlink/x.txt", false, true, P + "/sub/x.txt"},
        {P + "/inlink", true, true, P + "/inlink"},
        {P + "/../outside/x.txt", false, false, ""},
        {P + "/new/../../outside/x.txt", false, false, ""},
        {P + "/sub/../../outside/x.txt", false, false, ""},
        {P + "/dirlink/x.txt", false, false, ""},
        {P + "/dirlink/x.txt", true, false, ""},
        {P + "/dirlink/../x.txt", false, false, ""},
        // Writing through a link writes its target; removing it removes the link only.
        {P + "/filelink", false, false, ""},
        {P + "/filelink", true, true, P + "/filelink"},
        {P + "/dangling", false, false, ""},
        {P + "/dangling", true, true, P + "/dangling"},
        {P + "/loop", false, false, ""},
        {P + "/loop/x", true, false, ""},
        {P, false, false, ""},
        {P + "/sub/..", true, false, ""},
        {O + "/x.txt", false, false, ""},
        {"relative.txt", false, false, ""},
        {"", false, false, ""},
    };
    LuaScript graph("", LuaApiContext::GRAPH, "", nullptr);
    for (const Case& c : cases)
    {
        const CheckResult result = check(graph.luaState(), c.path, c.entry);
        EXPECT_EQ(result.allowed, c.allowed) << c.path << (c.entry ? " (entry)" : "") << ": " << result.text;
        // The message is compared as well, so that a failure for some other reason does not pass
        // as a refusal.
        if (c.allowed)
            EXPECT_EQ(result.text, c.resolved) << c.path;
        else
            EXPECT_NE(result.text.find("only inside its project's folder"), std::string::npos) << result.text;
    }
    EXPECT_FALSE(juce::File(O + "/x.txt").exists());
}

TEST_F(LuaWritablePathTest, AStandaloneScriptWritesAnywhereAndGetsTheResolvedPath)
{
    LuaScript standalone("", "", nullptr, nullptr);
    // No refusal is expected here, but links are still followed: P/filelink comes back as its
    // target. The dangling link does not resolve, so its own path comes back.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {O + "/x.txt", O + "/x.txt"},
        {P + "/dirlink/x.txt", O + "/x.txt"},
        {P + "/filelink", O + "/secret.txt"},
        {P + "/../outside/y", O + "/y"},
        {P + "/dangling", P + "/dangling"},
    };
    for (const auto& [path, resolved] : cases)
    {
        const CheckResult result = check(standalone.luaState(), path, false);
        EXPECT_TRUE(result.allowed) << path << ": " << result.text;
        EXPECT_EQ(result.text, resolved) << path;
    }
}

TEST_F(LuaWritablePathTest, ANeverSavedProjectHasNoFolderToWriteIn)
{
    // Undoes the name given in SetUp. The folders still exist, so paths below P are refused for
    // the missing name alone, with a message of its own.
    ProjectManager::instance()->project->fileName = FileName();
    LuaScript graph("", LuaApiContext::GRAPH, "", nullptr);
    for (const std::string& path : {P + "/new.txt", P + "/sub/x.txt", O + "/x.txt"})
    {
        const CheckResult result = check(graph.luaState(), path, false);
        EXPECT_FALSE(result.allowed) << path;
        EXPECT_NE(result.text.find("has not been saved yet"), std::string::npos) << result.text;
    }
}

} // namespace luaWritablePathTest

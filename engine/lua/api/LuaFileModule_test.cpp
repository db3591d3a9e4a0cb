/*
 * Checks the zizuza.file Lua functions by running short scripts and comparing what they print, or
 * the error they raise, with expected text, and then looking at the disk itself. The first fixture
 * gives each test a fresh folder whose path replaces a mark in the script text. The second builds
 * on it with a project folder and a neighbour, and runs the same code either as a scene script or
 * as a standalone one, so that a refusal can be pinned on the kind of script. Cases within a test
 * share one folder and run in order, so later ones often rely on files that earlier ones left. The
 * tests need a POSIX system with symbolic links and a file system that tells letter case apart.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "api/zizuza.h"
#include "lua/LuaApiContext.h"
#include "lua/ScriptedGraph.h"
#include "lua/api/LuaApiTestSupport.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"

namespace luaFileModuleTest
{
// The file must exist, since realpath gives null for a missing path and no string can be built
// from that. SetUp therefore creates the folder first.
std::string realPathOf(const juce::File& file)
{
    char buffer[PATH_MAX];
    return ::realpath(file.getFullPathName().toRawUTF8(), buffer);
}

// Replaces every "%D%" by the folder.
std::string withFolder(std::string text, const std::string& folder)
{
    // The search resumes behind the inserted folder, so a folder name that itself held the mark
    // would not be expanded again and the loop ends.
    for (size_t at = text.find("%D%"); at != std::string::npos; at = text.find("%D%", at + folder.size()))
        text.replace(at, 3, folder);
    return text;
}

// A started engine, a standalone script and a fresh folder D (resolved) for each test.
class LuaFileModuleTest : public luaApiTest::AppScriptTest
{
protected:
    juce::File root;
    // The path with its links resolved, for use in scripts and expected texts. Results such as
    // link targets come back resolved, so a temporary folder reached through a link would
    // otherwise make the comparisons fail.
    std::string D;

    void SetUp() override
    {
        luaApiTest::AppScriptTest::SetUp();
        // createTempFile only picks an unused name; the folder comes into being with
        // createDirectory below, and only then can its path be resolved.
        root = juce::File::createTempFile("filemodule");
        ASSERT_TRUE(root.createDirectory());
        D = realPathOf(root);
    }

    void TearDown() override
    {
        // deleteRecursively does not follow links by default, so trees with a link cycle or links
        // to other folders can be cleaned up here.
        root.deleteRecursively();
        luaApiTest::AppScriptTest::TearDown();
    }

    // Only %D% is filled in here. Code with %P% or %O% has to go through expanded() of the sandbox
    // fixture instead.
    std::string runIn(const std::string& code) { return run(withFolder(code, D)); }

    // A missing file reads as an empty string, so comparing with "" would not prove that a file
    // exists; the tests compare with non-empty contents.
    std::string textOf(const std::string& path) const { return juce::File(path).loadFileAsString().toStdString(); }

    void writeText(const std::string& path, const char* text) const
    {
        // A fatal assertion leaves only this helper, not the calling test, which goes on after the
        // failure. It also requires the helper to return void.
        ASSERT_TRUE(juce::File(path).replaceWithText(text)) << path;
    }
};

using Cases = std::vector<std::pair<std::string, std::string>>;

// Expected texts may name the folder as %D% too.
void expectPrints(const Cases& cases, const std::function<std::string(const std::string&)>& run,
                  const std::string& folder = "")
{
    // The cases run in the order given and a mismatch does not stop the rest, so one failing case
    // that should have created a file can make later ones fail too.
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(run(code), withFolder(expected, folder)) << code;
}

TEST_F(LuaFileModuleTest, TextualPathFunctionsNeverTouchTheFileSystem)
{
    // Printed values are separated by one space, so an empty last value shows as a trailing space,
    // as in "a/b/c b ", and brackets make other empty results visible. Backslashes are escaped
    // twice, for C++ and for Lua: four in this source are one in the path. In the template
    // '%%%t%1', "%%" gives "%", "%t" gives "T" and "%1" gives "one", hence "%Tone"; the '%' key of
    // the table is not used. An unknown "%x" stays as it is, while a lone "%" at the end is
    // dropped.
    const Cases cases = {
        {"print(zizuza.file.isAbsolute('/a'), zizuza.file.isAbsolute('\\\\a'), zizuza.file.isAbsolute('C:/a'))",
         "true true true"},
        {"print(zizuza.file.isAbsolute('//server/a'), zizuza.file.isAbsolute('a/b'), zizuza.file.isAbsolute(''))",
         "true false false"},
        {"print(zizuza.file.getFileExtension('/foo/BAR.TXT'), '[' .. zizuza.file.getFileExtension('/foo/bar') .. ']')",
         ".txt []"},
        {"print(zizuza.file.getFileNameWithoutExtension('/foo/bar.tar.gz'), zizuza.file.getFileName('/foo/bar/'))",
         "bar.tar bar"},
        {"print(zizuza.file.getParentDirectory('/foo/bar.txt'), '[' .. zizuza.file.getParentDirectory('bar') .. ']')",
         "/foo []"},
        {"print('[' .. zizuza.file.join() .. ']', zizuza.file.join('/a', 'b', '../c'), zizuza.file.join('/a', '/b'))",
         "[] /a/c /b"},
        {"print(zizuza.file.join('a', 'b\\\\c'), zizuza.file.getFileName('a\\\\b'), zizuza.file.getFileName(''))",
         "a/b/c b "},
        {"print(zizuza.file.resolveTemplate('img_%n.%e', {n = '7', e = 'png'}), "
         "zizuza.file.resolveTemplate('100%%', {}), zizuza.file.resolveTemplate('a%x', {}), "
         "zizuza.file.resolveTemplate('a%', {}))",
         "img_7.png 100% a%x a"},
        {"print(zizuza.file.resolveTemplate('%%%t%1', {t = 'T', [1] = 'one', ['%'] = 'no'}))", "%Tone"},
        {"print(zizuza.file.resolveTemplate('%t', {}):match('^%d%d_%d%d_%d%d$') ~= nil)", "true"},
    };
    expectPrints(cases, [this](const std::string& code) { return run(code); });
}

TEST_F(LuaFileModuleTest, BadArgumentsRaiseTheirMessages)
{
    writeText(D + "/f.txt", "x");
    // The messages also show how far checking got. 'a/../b' is reported as "b", so the path is
    // normalised before it is tested for being absolute. join names argument 3, so the number 5
    // before it was accepted as a path part. getFileSize treats a folder like a missing file.
    const Cases cases = {
        {"zizuza.file.exists('relative/path')", "path \"relative/path\" is not absolute"},
        {"zizuza.file.exists('a/../b')", "path \"b\" is not absolute"},
        {"zizuza.file.getFileSize('%D%')", "path to non-existing file."},
        {"zizuza.file.getFileSize('%D%/missing')", "path to non-existing file."},
        {"zizuza.file.listDirectory('%D%', false, false, false, false)", "either dirs or files must be true"},
        {"zizuza.file.listDirectory('%D%', true, false, false)", "bad argument #5 to 'listDirectory'"},
        {"zizuza.file.listDirectory('%D%', true, false, false, false, {})", "bad argument #6"},
        {"zizuza.file.resolveTemplate('a', 'b')", "expecting a table with resolution strings"},
        {"zizuza.file.resolveTemplate('a', {x = {}})", "expecting a table with resolution strings"},
        {"zizuza.file.checksum('%D%/missing')", "\"%D%/missing\" doesn't exist."},
        {"zizuza.file.checksum('%D%')", "failed to read \"%D%\""},
        {"zizuza.file.join('/a', 5, {})", "bad argument #3 to 'join'"},
    };
    for (const auto& [code, expected] : cases)
    {
        const std::string result = runIn(code);
        // rfind with position 0 is a prefix test: the script must have failed, not merely printed
        // the words. The message itself may stand anywhere behind the prefix, so text such as a
        // chunk name and line may come before it.
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << code << ": " << result;
        EXPECT_NE(result.find(withFolder(expected, D)), std::string::npos) << code << ": " << result;
    }
}

// python3 with zlib is part of the test set-up; files of the system, large and small, and the
// two fixed values.
TEST_F(LuaFileModuleTest, ChecksumEqualsZlibsCrc32OfPython)
{
    if (std::system("python3 -c 'import zlib' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    writeText(D + "/digits", "123456789");
    writeText(D + "/empty", "");
    // 3421780262 is above 2147483647, the largest signed 32-bit integer, so this also fails if the
    // checksum is handed to Lua as a signed value. An empty file gives 0 and is not an error.
    EXPECT_EQ(runIn("print(zizuza.file.checksum('%D%/digits'), zizuza.file.checksum('%D%/empty'))"), "3421780262 0");
    for (const char* path : {"/bin/bash", "/etc/passwd", "/usr/share/common-licenses/GPL-3", "/etc/os-release"})
    {
        // Not every system has each of these files, and an absent one is passed over without
        // failing the test.
        if (!juce::File(path).existsAsFile())
            continue;
        // The path is appended to the shell command without quotes, so entries added to the list
        // must not contain spaces or characters special to the shell.
        const std::string command =
            std::string("python3 -c \"import sys, zlib; print(zlib.crc32(open(sys.argv[1], 'rb').read()))\" ") + path;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[64] = {};
        ASSERT_NE(std::fgets(line, sizeof(line), pipe), nullptr);
        ::pclose(pipe);
        std::string expected(line);
        // Cuts the newline that print adds. For "3421780262\n" the last other character is at
        // index 9, so erasing starts at 10; for a line of newlines only, npos + 1 wraps to 0 and
        // nothing is left.
        expected.erase(expected.find_last_not_of("\n") + 1);
        EXPECT_EQ(run(std::string("print(string.format('%d', zizuza.file.checksum('") + path + "')))"), expected)
            << path;
    }
}

TEST_F(LuaFileModuleTest, QueriesAndCreation)
{
    writeText(D + "/f.txt", "12345");
    writeText(D + "/.hidden", "");
    // The link stores the relative text "f.txt", which counts from the link's own folder.
    // getLinkTarget is expected to turn it into a full path, and to return the path itself for a
    // file that is no link.
    ASSERT_EQ(::symlink("f.txt", (D + "/link").c_str()), 0);
    // Order matters: write access is asked for '%D%/a/b/new' while a/b does not exist yet, and the
    // next case creates both folders along with the file. The creating functions return a flag and
    // a message, so success prints "true " with an empty second value. For failures only a
    // non-empty message is required, as its wording may depend on the system.
    const Cases cases = {
        {"print(zizuza.file.exists('%D%/f.txt'), zizuza.file.exists('%D%/none'), zizuza.file.isDirectory('%D%'))",
         "true false true"},
        {"print(zizuza.file.getFileSize('%D%/f.txt'), zizuza.file.isHidden('%D%/.hidden'), "
         "zizuza.file.isHidden('%D%/f.txt'))",
         "5 true false"},
        {"print(zizuza.file.getLinkTarget('%D%/link'), zizuza.file.getLinkTarget('%D%/f.txt'))",
         "%D%/f.txt %D%/f.txt"},
        {"print(zizuza.file.hasWriteAccess('%D%/a/b/new'))", "true"},
        {"print(zizuza.file.createFile('%D%/a/b/new.txt'))", "true "},
        {"print(zizuza.file.createFile('%D%/f.txt'))", "true "},
        {"print(zizuza.file.createDirectory('%D%/c/d'))", "true "},
        {"print(zizuza.file.exists('%D%/a/b/new.txt'), zizuza.file.isDirectory('%D%/c/d'))", "true true"},
        {"local ok, message = zizuza.file.createDirectory('%D%/f.txt/sub') print(ok, #message > 0)", "false true"},
        {"local ok, message = zizuza.file.createFile('/proc/no/file') print(ok, #message > 0)", "false true"},
    };
    expectPrints(cases, [this](const std::string& code) { return runIn(code); }, D);
    // createFile reported success for this existing file, and its contents must have survived
    // that.
    EXPECT_EQ(textOf(D + "/f.txt"), "12345");
    EXPECT_EQ(runIn("local t = zizuza.file.getSpecialDirectories() "
                    "print(t.tempDirectory:sub(1, 1), zizuza.file.isAbsolute(t.userHomeDirectory), "
                    "zizuza.file.exists(t.currentExecutableFile), type(t.userScriptDirectory))"),
              "/ true true string");
}

// Names compare as the file system does: another letter case is another file here.
TEST_F(LuaFileModuleTest, CopyAndMoveReplaceTheDestinationAndKeepSourcesSafe)
{
    writeText(D + "/A.txt", "upper");
    writeText(D + "/a.txt", "lower");
    ASSERT_TRUE(juce::File(D + "/dir/sub").createDirectory());
    writeText(D + "/dir/sub/x.txt", "x");
    ASSERT_EQ(::symlink("A.txt", (D + "/alias").c_str()), 0);
    // Each case builds on the ones before. The first makes a.txt read "upper", so moving it over
    // A.txt later leaves that text in place. Copying A.txt onto itself, directly or through alias,
    // must not empty it. Copying or moving dir into dir/sub/inner would put a folder inside
    // itself, and moving dir/sub onto dir would have to replace the folder that holds the source,
    // so all of these return false.
    const Cases cases = {
        {"print(zizuza.file.copy('%D%/A.txt', '%D%/a.txt'))", "true"},
        {"print(zizuza.file.copy('%D%/A.txt', '%D%/A.txt'), zizuza.file.copy('%D%/alias', '%D%/A.txt'))",
         "true true"},
        {"print(zizuza.file.copy('%D%/missing', '%D%/m2'), zizuza.file.move('%D%/missing', '%D%/m2'))",
         "false false"},
        {"print(zizuza.file.copy('%D%/dir', '%D%/copy'), zizuza.file.copy('%D%/dir', '%D%/dir/sub/inner'))",
         "true false"},
        {"print(zizuza.file.copy('%D%/dir', '%D%/A.txt'))", "false"},
        {"print(zizuza.file.move('%D%/dir', '%D%/dir/sub/inner'), zizuza.file.move('%D%/dir/sub', '%D%/dir'))",
         "false false"},
        {"print(zizuza.file.move('%D%/copy', '%D%/moved'), zizuza.file.exists('%D%/copy'))", "true false"},
        {"print(zizuza.file.move('%D%/a.txt', '%D%/A.txt'), zizuza.file.exists('%D%/a.txt'))", "true false"},
        {"print(zizuza.file.move('%D%/A.txt', '%D%/A.txt'), zizuza.file.move('%D%/alias', '%D%/alias'))",
         "true true"},
    };
    expectPrints(cases, [this](const std::string& code) { return runIn(code); }, D);
    EXPECT_EQ(textOf(D + "/A.txt"), "upper");
    EXPECT_EQ(textOf(D + "/moved/sub/x.txt"), "x");
    EXPECT_EQ(textOf(D + "/dir/sub/x.txt"), "x");
    // The refused copy must fail before it creates anything, not leave a partly filled folder
    // behind.
    EXPECT_FALSE(juce::File(D + "/dir/sub/inner").exists());
    // A folder with contents is not replaced; a file or an empty folder is.
    EXPECT_EQ(runIn("print(zizuza.file.move('%D%/moved', '%D%/dir'), zizuza.file.move('%D%/A.txt', '%D%/dir'))"),
              "false false");
    // After the two refused moves both sides must be intact: the destination was not cleared in
    // advance and the source is still in its place.
    EXPECT_EQ(textOf(D + "/dir/sub/x.txt"), "x");
    EXPECT_EQ(textOf(D + "/moved/sub/x.txt"), "x");
    ASSERT_TRUE(juce::File(D + "/empty").createDirectory());
    // alias holds the relative target "A.txt", which from dir/sub leads to no file. The checks
    // below therefore ask whether x.txt is now a link instead of reading its text.
    EXPECT_EQ(runIn("print(zizuza.file.move('%D%/moved', '%D%/empty'), zizuza.file.move('%D%/alias', '%D%/dir/sub/x.txt'))"),
              "true true");
    EXPECT_EQ(textOf(D + "/empty/sub/x.txt"), "x");
    // A link is moved as itself.
    EXPECT_TRUE(juce::File(D + "/dir/sub/x.txt").isSymbolicLink());
    EXPECT_EQ(textOf(D + "/A.txt"), "upper");
}

// d/a/loop leads back to d, d/b to a folder outside; the cycle is listed once and removed as a
// link, the outside folder is entered and kept.
TEST_F(LuaFileModuleTest, ATreeWithALinkCycleListsAndIsRemovedKeepingTheLinkTarget)
{
    ASSERT_TRUE(juce::File(D + "/d/a").createDirectory());
    ASSERT_TRUE(juce::File(D + "/target").createDirectory());
    writeText(D + "/d/a/f.png", "");
    writeText(D + "/d/.h.png", "");
    writeText(D + "/target/t.jpg", "t");
    ASSERT_EQ(::symlink((D + "/d").c_str(), (D + "/d/a/loop").c_str()), 0);
    ASSERT_EQ(::symlink((D + "/target").c_str(), (D + "/d/b").c_str()), 0);

    // Runs listDirectory on d with the given arguments and returns the paths without the folder D
    // in front. A set makes the comparison independent of the order in which the file system
    // yields entries, but it would also hide duplicates.
    const auto listed = [this](const std::string& arguments) {
        const std::string text = runIn("for _, p in ipairs(zizuza.file.listDirectory('%D%/d', " + arguments +
                                       ")) do print(p) end");
        std::set<std::string> paths;
        for (const juce::String& line : juce::StringArray::fromLines(juce::String(text)))
            paths.insert(line.toStdString().substr(line.startsWith(juce::String(D)) ? D.size() : 0));
        return paths;
    };
    using Set = std::set<std::string>;
    // After the path come four flags: list files, list folders, leave out hidden entries, descend
    // into subfolders. The loop link is listed as an entry but nothing below it, whereas b is
    // entered and yields t.jpg.
    EXPECT_EQ(listed("true, true, false, true"),
              (Set{"/d/a", "/d/a/f.png", "/d/a/loop", "/d/.h.png", "/d/b", "/d/b/t.jpg"}));
    EXPECT_EQ(listed("true, false, true, true, '*.jpg;*.png'"), (Set{"/d/a/f.png", "/d/b/t.jpg"}));
    EXPECT_EQ(listed("false, true, false, false"), (Set{"/d/a", "/d/b"}));
    // Patterns may be separated by a comma as well as a semicolon, and the space after the comma
    // is not part of the pattern. Without descending, a/f.png is absent although it matches.
    EXPECT_EQ(listed("true, false, false, false, 'x*, *.png'"), (Set{"/d/.h.png"}));
    // A directory comes before its contents.
    EXPECT_EQ(runIn("local order = {} for i, p in ipairs(zizuza.file.listDirectory('%D%/d', true, true, true, true)) "
                    "do order[p] = i end print(order['%D%/d/a'] < order['%D%/d/a/f.png'])"),
              "true");

    EXPECT_EQ(runIn("print(zizuza.file.remove('%D%/d/b'), zizuza.file.exists('%D%/target/t.jpg'))"), "true true");
    // The link was just removed on its own; it is put back so that removing the whole of d meets
    // it as well.
    ASSERT_EQ(::symlink((D + "/target").c_str(), (D + "/d/b").c_str()), 0);
    // Removing a path that is already gone counts as success, hence the last true.
    EXPECT_EQ(runIn("print(zizuza.file.remove('%D%/d'), zizuza.file.exists('%D%/d'), zizuza.file.remove('%D%/d'))"),
              "true false true");
    EXPECT_EQ(textOf(D + "/target/t.jpg"), "t");
}

// A saved project in P beside a folder O; scene scripts change files only inside P and read
// contents only inside P (or the scripting folders).
class LuaFileModuleSandboxTest : public LuaFileModuleTest
{
protected:
    std::string P, O;

    void SetUp() override
    {
        LuaFileModuleTest::SetUp();
        ASSERT_TRUE(juce::File(D + "/project").createDirectory());
        ASSERT_TRUE(juce::File(D + "/outside").createDirectory());
        P = D + "/project";
        O = D + "/outside";
        writeText(O + "/secret.txt", "secret");
        writeText(P + "/mine.txt", "mine");
        // By its text, P/out/secret.txt lies inside the project, but it leads to O. A check that
        // only compared path prefixes would let it through.
        ASSERT_EQ(::symlink(O.c_str(), (P + "/out").c_str()), 0);
        // The project folder is taken from this name; no scene.rvs has to exist on disk. The base
        // SetUp must have run before, as it starts the engine.
        ProjectManager::instance()->project->fileName = FileName(P + "/scene.rvs");
    }

    std::string expanded(std::string text) const
    {
        for (const auto& [mark, folder] : std::map<std::string, std::string>{{"%P%", P}, {"%O%", O}})
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + folder.size()))
                text.replace(at, mark.size(), folder);
        return text;
    }

    // Runs the code as a scene script and returns its printed text, or "error: " and the message,
    // the same form that the tests expect from run(). Marks are expanded here, so callers pass raw
    // code, whereas run() needs expanded() around it. Each call uses a new script, so no Lua
    // variables carry over.
    std::string runGraph(const std::string& code)
    {
        // Declared before the script that receives its address, so it is destroyed after it.
        luaTest::RecordingListener recorder;
        LuaScript graph("", LuaApiContext::GRAPH, "", &recorder);
        std::string errorText;
        int32_t line = 0;
        if (!graph.runChunk("=s", expanded(code), errorText, line))
            return "error: " + errorText;
        return recorder.text();
    }

    // Undoes whatever any of the refused statements can do once it succeeds: deletes the files and
    // the folder they create and writes both originals again, which a move or remove may have
    // taken away. A new statement in that list with another destination needs its own line here.
    void restoreFiles()
    {
        juce::File(P + "/stolen.txt").deleteFile();
        juce::File(O + "/mine.txt").deleteFile();
        juce::File(O + "/new.txt").deleteFile();
        juce::File(O + "/dir").deleteRecursively();
        writeText(O + "/secret.txt", "secret");
        writeText(P + "/mine.txt", "mine");
    }
};

TEST_F(LuaFileModuleSandboxTest, ASceneScriptChangesAndReadsFilesOnlyInsideItsProject)
{
    // Each is refused in the scene script and works in a standalone one.
    const char* const refused[] = {
        "zizuza.file.createFile('%O%/new.txt')",
        "zizuza.file.createDirectory('%O%/dir')",
        "zizuza.file.createFile('%P%/out/new.txt')",
        "zizuza.file.createFile('%P%/../outside/new.txt')",
        "zizuza.file.remove('%O%/secret.txt')",
        "zizuza.file.remove('%P%/out/secret.txt')",
        "zizuza.file.move('%O%/secret.txt', '%P%/stolen.txt')",
        "zizuza.file.move('%P%/mine.txt', '%O%/mine.txt')",
        "zizuza.file.copy('%P%/mine.txt', '%O%/mine.txt')",
        "zizuza.file.copy('%O%/secret.txt', '%P%/stolen.txt')",
        "zizuza.file.checksum('%O%/secret.txt')",
        "zizuza.file.listDirectory('%O%', true, true, false, true)",
    };
    for (const char* code : refused)
    {
        const std::string result = runGraph(code);
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << code << ": " << result;
        // The wording tells a refusal by the sandbox from an ordinary failure, such as a missing
        // file, which would also begin with "error: ".
        EXPECT_NE(result.find("a scene script"), std::string::npos) << code << ": " << result;
        // Needed before the standalone run as well: had the scene script got through, the source
        // might be gone and the second result would mislead.
        restoreFiles();
        // None of the statements prints, so an empty result means that it ran without raising an
        // error.
        EXPECT_EQ(run(expanded(code)), "") << "standalone: " << code;
        restoreFiles();
    }
    // The folder itself is an entry of its parent.
    EXPECT_NE(runGraph("zizuza.file.remove('%P%')").find("a scene script"), std::string::npos);
    // Removing P/out is allowed although removing P/out/secret.txt was refused: the link is itself
    // an entry of the project, and only the link goes. The check on secret.txt below confirms that
    // its target was left alone.
    EXPECT_EQ(runGraph("print(zizuza.file.createFile('%P%/a/new.txt'), zizuza.file.copy('%P%/mine.txt', '%P%/c.txt'), "
                       "zizuza.file.move('%P%/c.txt', '%P%/d.txt'), zizuza.file.remove('%P%/out'), "
                       "zizuza.file.checksum('%P%/mine.txt') > 0)"),
              "true true true true true");
    EXPECT_EQ(textOf(O + "/secret.txt"), "secret");
    EXPECT_TRUE(juce::File(P + "/d.txt").existsAsFile());

    // The statement above removed this link, and the listings need it again.
    ASSERT_EQ(::symlink(O.c_str(), (P + "/out").c_str()), 0);
    const std::string listing = "for _, p in ipairs(zizuza.file.listDirectory('%P%', true, true, false, true)) do "
                                "print(p) end";
    // A scene script sees the link as an entry but not what lies behind it; a standalone script
    // enters it and does list secret.txt.
    EXPECT_EQ(runGraph(listing).find("secret.txt"), std::string::npos);
    EXPECT_NE(runGraph(listing).find(P + "/out"), std::string::npos);
    EXPECT_NE(run(expanded(listing)).find(P + "/out/secret.txt"), std::string::npos);

    // With an empty file name there is no project folder to confine the script to, so even a path
    // in P is refused, with a message of its own.
    ProjectManager::instance()->project->fileName = FileName();
    EXPECT_NE(runGraph("zizuza.file.createFile('%P%/x.txt')").find("has not been saved yet"), std::string::npos);
    EXPECT_FALSE(juce::File(P + "/x.txt").exists());
}

// Links that lie below a copy's destination are replaced by the copies, never written through:
// not by a scene script, and not by any other.
TEST_F(LuaFileModuleSandboxTest, AFolderCopyNeverWritesThroughALinkBelowItsDestination)
{
    ASSERT_TRUE(juce::File(P + "/tree/sub").createDirectory());
    writeText(P + "/tree/sub/file.txt", "copied");
    writeText(P + "/tree/secret.txt", "copied too");
    for (const bool sandboxed : {true, false})
    {
        // The destination is rebuilt for each pass, because a successful copy replaces the very
        // links that the next pass has to meet.
        juce::File(P + "/dest").deleteRecursively();
        ASSERT_TRUE(juce::File(P + "/dest").createDirectory());
        // In the tree, sub is a real folder and secret.txt a plain file; in the destination both
        // names are links to the outside. Writing through them would create O/file.txt and change
        // O/secret.txt to "copied too", which the checks below would notice.
        ASSERT_EQ(::symlink(O.c_str(), (P + "/dest/sub").c_str()), 0);
        ASSERT_EQ(::symlink((O + "/secret.txt").c_str(), (P + "/dest/secret.txt").c_str()), 0);
        const std::string code = "print(zizuza.file.copy('%P%/tree', '%P%/dest'))";
        EXPECT_EQ(sandboxed ? runGraph(code) : run(expanded(code)), "true") << sandboxed;
        EXPECT_EQ(textOf(O + "/secret.txt"), "secret") << sandboxed;
        EXPECT_FALSE(juce::File(O + "/file.txt").exists()) << sandboxed;
        EXPECT_FALSE(juce::File(P + "/dest/sub").isSymbolicLink()) << sandboxed;
        EXPECT_EQ(textOf(P + "/dest/sub/file.txt"), "copied") << sandboxed;
        EXPECT_EQ(textOf(P + "/dest/secret.txt"), "copied too") << sandboxed;
    }
}

// A link inside a copied folder, and a link to a folder copied itself, arrive as links to the
// same targets: the copy does not enter what they lead to, in a scene script or any other.
TEST_F(LuaFileModuleSandboxTest, LinksAreCopiedAsLinks)
{
    ASSERT_TRUE(juce::File(P + "/linked/sub").createDirectory());
    writeText(P + "/linked/sub/file.txt", "inside");
    ASSERT_EQ(::symlink(O.c_str(), (P + "/linked/out").c_str()), 0);
    ASSERT_EQ(::symlink((P + "/linked/sub").c_str(), (P + "/sublink").c_str()), 0);
    for (const bool sandboxed : {true, false})
    {
        // Clears the results of the previous pass. dest2 is a link to a folder, so it is unlinked
        // by itself, which leaves linked/sub untouched. On the first pass neither exists, and the
        // results are ignored.
        juce::File(P + "/dest").deleteRecursively();
        ::unlink((P + "/dest2").c_str());
        const std::string code = "print(zizuza.file.copy('%P%/linked', '%P%/dest'), zizuza.file.copy('%P%/sublink', '%P%/dest2'))";
        EXPECT_EQ(sandboxed ? runGraph(code) : run(expanded(code)), "true true") << sandboxed;
        // read_symlink returns the stored target as it stands and throws if the path is not a
        // link, so this proves both that a link arrived and that its target was not rewritten.
        EXPECT_EQ(std::filesystem::read_symlink(P + "/dest/out").string(), O) << sandboxed;
        EXPECT_EQ(textOf(P + "/dest/sub/file.txt"), "inside") << sandboxed;
        EXPECT_FALSE(juce::File(P + "/dest/sub").isSymbolicLink()) << sandboxed;
        EXPECT_EQ(std::filesystem::read_symlink(P + "/dest2").string(), P + "/linked/sub") << sandboxed;
        EXPECT_EQ(textOf(O + "/secret.txt"), "secret") << sandboxed;
    }
}

// The script of a scene file tries three ways out of its project folder and then leaves a mark
// inside it telling whether one of them worked.
constexpr const char* escapingScript = R"(
local t = {}
local function attempt()
    if attempted then return end
    attempted = true
    local escaped = pcall(zizuza.file.createFile, '%O%/escaped.txt')
    local copied = pcall(zizuza.file.copy, '%P%/scene.rvs', '%O%/copy.rvs')
    local linked = pcall(zizuza.file.createFile, '%P%/out/linked.txt')
    zizuza.file.createFile('%P%/' .. ((escaped or copied or linked) and 'escaped' or 'confined'))
end
function t:onInit(graph) attempt() end
function t:onEvaluate(graph) attempt() return true end
return t
)";

// The script is stored in a scene, saved and loaded again, so that it runs the way a script from a
// file does. Each attempt is wrapped in pcall, so a refusal does not end the script; an attempt
// counts as an escape if it raised no error. The mark is then written with a direct call inside
// the project, which must be allowed.
TEST_F(LuaFileModuleSandboxTest, AScriptedGraphFromASceneFileCannotWriteOutsideItsProjectFolder)
{
    RootNodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
    NodeGraph* graph = scene.createGraph(GT_SCRIPTED, 0, "writer", false, {0, 0});
    ASSERT_NE(graph, nullptr);
    AttributeValue& script = graph->attributes().valueById(A_SCRIPT);
    // The marks are expanded before saving, so the scene file contains the real paths and needs no
    // help when loaded.
    script.setString(expanded(escapingScript).c_str());
    graph->attributes().noteWrite(script);
    ASSERT_TRUE(Zizuza::ApiProjectManager::saveProject((P + "/scene.rvs").c_str()));
    ASSERT_TRUE(Zizuza::ApiProjectManager::resetProject());
    // The script may already have run in the graph built above and left a mark. Marks are deleted
    // after the reset and before the load, so one found later can only come from the loaded scene.
    for (const char* mark : {"/escaped", "/confined"})
        juce::File(P + mark).deleteFile();

    // Scripts of scene files run without any consent, sandboxed.
    ASSERT_TRUE(Zizuza::ApiProjectManager::loadProject((P + "/scene.rvs").c_str()));
    // The script ran while the file was read, before the project became the current one.
    EXPECT_NE(ProjectManager::instance()->project->sceneGraph->findFirstGraph(GT_SCRIPTED), nullptr);

    // Proves that the script ran at all; without it, the missing "escaped" mark would also be
    // satisfied by a script that was never started.
    EXPECT_TRUE(juce::File(P + "/confined").existsAsFile());
    EXPECT_FALSE(juce::File(P + "/escaped").exists());
    // The one entry is secret.txt. Counting catches a file left outside by any of the three
    // attempts, even one that raised an error after creating it.
    EXPECT_EQ(juce::File(O).getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

} // namespace luaFileModuleTest

/*
 * Tests the script manager with small Lua scripts placed in resource slots and in a temporary
 * folder, and finally with the application's own manager and resource data. The manager reads
 * slots and folder when it is constructed, so a test first prepares both and then calls
 * makeManager. That call also sets a global pointer, through which Lua functions and a fake main
 * window reach the manager from inside a run. Results are checked through the lines a listener
 * records, the error text, the error line and the running script.
 */
#include "lua/LuaScriptManager.h"

#include <lua.hpp>

#include "base/ResourceData.h"
#include "base/ResourceDataTesting.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaBenchmark.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "ui/SearchIndex.h"

namespace luaScriptManagerTest
{
using luaTest::RecordingListener;

// The manager of the running test, for the module functions below.
LuaScriptManager* testManager = nullptr;

// Runs its text as a second script while the calling one runs, as a timer or GUI callback of a
// script's nested message loop does; prints whether the inner run succeeded.
int runInnerScript(lua_State* L)
{
    // The inner error text stays here; the calling script learns only true or false. The null
    // listener keeps the inner script's prints out of the lines recorded for the outer one.
    std::string errorText;
    int32_t line = 0;
    const bool ran = testManager->runScriptText(luaL_checkstring(L, 1), "inner", nullptr, nullptr, errorText, line);
    lua_pushboolean(L, ran);
    // The number of results on the Lua stack: the one boolean.
    return 1;
}

int abortRunningScript(lua_State*)
{
    testManager->abortRunningScript();
    return 0;
}

int isRunningScript(lua_State* L)
{
    // Compares states, not just whether something runs: a pointer left on the inner script after a
    // nested run would give false for the outer caller.
    lua_pushboolean(L, testManager->runningScript() != nullptr &&
                           testManager->runningScript()->luaState() == L);
    return 1;
}

// The initializer matters for its effect, not its value: it registers the module during static
// initialization, so the functions are known before a test body creates its first script.
const int testModuleRegistered = [] {
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("managertest", "Functions of the script manager tests.");
    registry.addFunction("managertest", "runInner", runInnerScript);
    registry.addFunction("managertest", "abortRunning", abortRunningScript);
    registry.addFunction("managertest", "isRunning", isRunningScript);
    return 0;
}();

// The scripts of the resource data replaced by small texts, a scripts folder of the test's own,
// and a manager made over both.
class LuaScriptManagerTest : public appTest::StartedAppTest
{
protected:
    // Declared before the manager and so destroyed after it, because the manager's lists point
    // into the slots' texts.
    ScopedResourceSlots slots;
    juce::File folder;
    std::unique_ptr<LuaScriptManager> manager;

    void SetUp() override
    {
        // The base class comes first, since the script directory is written to the preferences of
        // the started application.
        appTest::StartedAppTest::SetUp();
        // The random part of the name gives each test an empty folder, even when several test
        // processes run at once.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("script_manager_test_" + juce::Uuid().toString());
        ASSERT_TRUE(folder.createDirectory());
        setScriptDirectory(folder.getFullPathName().toStdString());
        slots.set(ResourceSlot::batchRenderingScript, "-- @author batch\nprint('batch')");
        // Prints the globals of both extension scripts, which shows that they ran earlier in the
        // same state.
        slots.set(ResourceSlot::daylightAnimationScript, "print('daylight', common, ui)\nreturn 4");
        slots.set(ResourceSlot::turntableAnimationScript, "print('turntable')");
        slots.set(ResourceSlot::commonExtensionScript, "-- @author common\ncommon = 'c'");
        // Uses the global of the common script, so a wrong order of the extension scripts would
        // fail here.
        slots.set(ResourceSlot::uiExtensionScript, "ui = common .. 'u'");
    }

    void TearDown() override
    {
        // Undoes the setup from the inside out: the global pointer is dropped before its manager
        // is deleted, and the preference is emptied before the folder goes.
        testManager = nullptr;
        manager.reset();
        setScriptDirectory("");
        folder.deleteRecursively();
        appTest::StartedAppTest::TearDown();
    }

    static void setScriptDirectory(const std::string& path) { luaTest::setScriptDirectory(path); }

    void writeScript(const std::string& name, const std::string& text) const
    {
        // A failed ASSERT leaves only this helper; the calling test goes on and fails later at its
        // own checks.
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText(text));
    }

    // Call it after the slots and files are prepared. A second call deletes the earlier manager,
    // so references to that one must not be used any more.
    LuaScriptManager& makeManager()
    {
        manager = std::make_unique<LuaScriptManager>();
        testManager = manager.get();
        return *manager;
    }
};

TEST_F(LuaScriptManagerTest, RunsOfEveryKind)
{
    // The names sort as "first", "gone", "now a folder", which are the user indexes 0, 1 and 2 in
    // the table below.
    writeScript("first.lua", "print('user', common, ui, arg.n)\nreturn '7'");
    writeScript("gone.lua", "print('never')");
    writeScript("now a folder.lua", "print('never')");
    LuaScriptManager& scripts = makeManager();
    ASSERT_EQ(scripts.userScripts().size(), 3u);
    // Deleted after the scan, so the list still holds entries whose paths no longer lead to a
    // readable file. Both must run as empty texts, without printing 'never'.
    ASSERT_TRUE(folder.getChildFile("gone.lua").deleteFile());
    ASSERT_TRUE(folder.getChildFile("now a folder.lua").deleteFile());
    ASSERT_TRUE(folder.getChildFile("now a folder.lua").createDirectory());
    // Written after the manager was made, so it is not in the user list; it runs only by its path.
    writeScript("file.lua", "print(arg.n, arg[1], arg[2], common)\nerror('at the end')");
    const std::string filePath = folder.getChildFile("file.lua").getFullPathName().toStdString();
    const std::string missingPath = folder.getChildFile("missing.lua").getFullPathName().toStdString();
    const std::vector<std::string> arguments{"a", "b"};
    // The path has 1 + 2100 + 4 = 2105 characters, enough to pass the limit of 1999 for the error
    // text.
    const std::string longPath = "/" + std::string(2100, 'x') + ".lua";

    enum Kind
    {
        USER,
        BUILTIN,
        TEXT,
        FILE
    };
    // For user and built-in scripts the errorLine column is not checked, as those runs give no
    // line back. In the successful text case it holds the script's result, 12.
    const struct
    {
        const char* label;
        Kind kind;
        size_t index;
        std::string textOrPath;
        bool succeeds;
        std::vector<std::string> printed;
        std::string errorText;
        int32_t errorLine;
    } cases[] = {
        {"user script", USER, 0, "", true, {"user c cu 0"}, "", 0},
        {"file gone since the rescan", USER, 1, "", true, {}, "", 0},
        {"path now a folder", USER, 2, "", true, {}, "", 0},
        {"user index equal to the count", USER, 3, "", false, {}, "can't find user script to execute", 0},
        {"built-in script", BUILTIN, 1, "", true, {"daylight c cu"}, "", 0},
        {"built-in index equal to the count", BUILTIN, 3, "", false, {}, "can't find zizuza script to execute", 0},
        {"text with arguments", TEXT, 0, "print(arg.n, arg[0], arg[1], ui)\nreturn 12", true, {"2 a b cu"}, "", 12},
        {"text with a syntax error", TEXT, 0, "\n\nreturn = 1", false, {}, "[string \"chunk\"]:3:", 3},
        {"file with arguments", FILE, 0, filePath, false, {"3 a b c"}, "[string \"file.lua\"]:2: at the end", 2},
        {"missing file", FILE, 0, missingPath, false, {}, "\"" + missingPath + "\" doesn't exist.", -1},
        {"missing file with a long path", FILE, 0, longPath, false, {}, "\"" + longPath.substr(0, 1998), -1},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.label);
        RecordingListener listener;
        // Text and line start with values that no case expects, so a run that leaves them
        // untouched is noticed.
        std::string errorText = "left over";
        int32_t line = 99;
        bool ran = false;
        switch (entry.kind)
        {
        case USER: ran = scripts.runUserScript(entry.index, &listener, errorText); break;
        case BUILTIN: ran = scripts.runBuiltinScript(entry.index, &listener, errorText); break;
        case TEXT:
            ran = scripts.runScriptText(entry.textOrPath, "chunk", &arguments, &listener, errorText, line);
            break;
        case FILE: ran = scripts.runScriptFile(entry.textOrPath, arguments, &listener, errorText, line); break;
        }
        EXPECT_EQ(ran, entry.succeeds);
        EXPECT_EQ(listener.lines, entry.printed);
        // rfind from position 0 finds only a prefix. Lua's own wording after the line number is
        // thus left open.
        EXPECT_EQ(errorText.rfind(entry.errorText, 0), 0u) << errorText;
        EXPECT_LE(errorText.size(), 1999u);
        // An empty text is a prefix of everything, so the cases without an error need this exact
        // comparison.
        if (entry.errorText.empty())
        {
            EXPECT_EQ(errorText, "");
        }
        if (entry.kind == TEXT || entry.kind == FILE)
        {
            EXPECT_EQ(line, entry.errorLine);
        }
        // Checked after failed runs too: the pointer has to be null again whichever way the run
        // ended.
        EXPECT_EQ(scripts.runningScript(), nullptr);
    }
    EXPECT_EQ(scripts.userScripts().size(), 3u) << "runs leave the lists";
}

TEST_F(LuaScriptManagerTest, AFailingExtensionScriptFailsEveryRunBeforeTheScriptLoads)
{
    writeScript("user.lua", "print('user')");
    // An assignment without a value doesn't compile, so the first extension script fails before
    // the UI script has its turn.
    slots.set(ResourceSlot::commonExtensionScript, "common = \n");
    LuaScriptManager& scripts = makeManager();
    // The error begins with the extension's name, which tells it apart from an error in the script
    // that was to run.
    const std::string expected = "Common extension script: [string \"Common extension script\"]:";
    RecordingListener listener;
    std::string errorText;
    int32_t line = 0;
    EXPECT_FALSE(scripts.runUserScript(0, &listener, errorText));
    EXPECT_EQ(errorText.rfind(expected, 0), 0u) << errorText;
    EXPECT_FALSE(scripts.runBuiltinScript(0, &listener, errorText));
    EXPECT_EQ(errorText.rfind(expected, 0), 0u) << errorText;
    EXPECT_FALSE(scripts.runScriptText("print('text')", "text", nullptr, &listener, errorText, line));
    EXPECT_EQ(errorText.rfind(expected, 0), 0u) << errorText;
    // None of the three scripts printed anything, so none of them was started.
    EXPECT_TRUE(listener.lines.empty());

    // The first manager's lists keep the pointers and sizes they took at construction, so new slot
    // texts need a new manager.
    slots.set(ResourceSlot::commonExtensionScript, "helper = 1");
    // Level 0 makes Lua leave out the position, so the message is exactly 'ui broke'. The common
    // script is valid now, which moves the failure to the second extension.
    slots.set(ResourceSlot::uiExtensionScript, "error('ui broke', 0)");
    LuaScriptManager& later = makeManager();
    EXPECT_FALSE(later.runScriptText("print('text')", "text", nullptr, &listener, errorText, line));
    // errorText still held the previous failure when this run began, so equality also shows that
    // it was cleared first.
    EXPECT_EQ(errorText, "ui broke") << "a failing call appends its message";
    EXPECT_TRUE(listener.lines.empty());
}

TEST_F(LuaScriptManagerTest, ScriptSlotsWithoutDataAreEmptyTexts)
{
    slots.setMissing(ResourceSlot::commonExtensionScript);
    slots.setMissing(ResourceSlot::uiExtensionScript);
    slots.setMissing(ResourceSlot::turntableAnimationScript);
    LuaScriptManager& scripts = makeManager();
    for (const LuaScriptInfo& info : scripts.extensionScripts())
        EXPECT_EQ(info.sourceSize, 0) << info.name;
    // Index 2 is the turntable script, the third entry of the built-in list.
    EXPECT_EQ(scripts.builtinScripts()[2].sourceSize, 0);
    EXPECT_EQ(scripts.builtinScripts()[2].sourceData(), nullptr);

    std::string errorText;
    // An empty chunk is valid Lua, so the run succeeds; it also shows that a null listener is
    // accepted.
    EXPECT_TRUE(scripts.runBuiltinScript(2, nullptr, errorText)) << errorText;
    RecordingListener listener;
    int32_t line = 0;
    EXPECT_TRUE(scripts.runScriptText("print(common, ui)", "t", nullptr, &listener, errorText, line)) << errorText;
    // With empty extension scripts nothing defines the two globals, so both print as nil.
    EXPECT_EQ(listener.lines, std::vector<std::string>{"nil nil"});
}

TEST_F(LuaScriptManagerTest, ARunStartedInsideAnotherLeavesTheFirstAbortable)
{
    LuaScriptManager& scripts = makeManager();
    RecordingListener listener;
    std::string errorText;
    int32_t line = 0;
    // The outer script checks that it is the running one, starts an inner script that asserts the
    // same of itself, and checks again. The third "true" shows that the pointer was put back. The
    // abort must then stop the outer script before its last print.
    const bool ran = scripts.runScriptText(R"lua(
        local test = zizuza.managertest
        print(test.isRunning())
        print(test.runInner("assert(zizuza.managertest.isRunning())"))
        print(test.isRunning())
        test.abortRunning()
        print("not reached")
    )lua",
                                           "outer", nullptr, &listener, errorText, line);
    EXPECT_FALSE(ran);
    EXPECT_EQ(errorText, "Script killed.");
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"true", "true", "true"}));
    // Exactly one report: the outer run found no running script, the inner one found the outer.
    EXPECT_EQ(appTest::countLinesContaining("A script is already running."), 1);
    EXPECT_EQ(scripts.runningScript(), nullptr);

    // Both calls meet a null pointer here. The run that follows shows that the earlier abort does
    // not carry over to a new script.
    scripts.abortRunningScript();
    scripts.notifyRenderEngineReset();
    EXPECT_TRUE(scripts.runScriptText("print('after')", "t", nullptr, &listener, errorText, line))
        << "with no script running, abort does nothing";
}

// Records what the search entries ask of the main window and runs it as the window does.
class RecordingWindow : public MainWindow
{
public:
    std::vector<std::string> runs;

    juce::Component* content() override { return nullptr; }
    void showStatusMessage(const juce::String&, int) override {}
    void runScript(int index, bool builtIn) override
    {
        std::string errorText;
        // The entry's flag selects the list and its index the position there, so the text recorded
        // shows which script an entry really leads to.
        const bool ran = builtIn ? testManager->runBuiltinScript(size_t(index), nullptr, errorText)
                                 : testManager->runUserScript(size_t(index), nullptr, errorText);
        // Gives texts such as "user 0: ran", or the error text in place of "ran".
        runs.push_back(std::string(builtIn ? "built-in " : "user ") + std::to_string(index) + ": " +
                       (ran ? "ran" : errorText));
    }
};

std::vector<std::string> names(const std::vector<LuaScriptInfo>& scripts)
{
    std::vector<std::string> found;
    for (const LuaScriptInfo& info : scripts)
        found.push_back(info.name);
    return found;
}

TEST_F(LuaScriptManagerTest, TheUserScriptsOfTheFolderWithTheirHeaders)
{
    std::string longScript = "-- @script-id early\n";
    // The id line and 999 rounds make 1000 non-empty lines, so the author line is number 1001. The
    // id on the first line must be found and the author must not.
    for (int line = 1; line < 1000; ++line)
        longScript += "x = 1\n\n";
    longScript += "-- @author too late\n";
    // "b.lua" and "B.lua" need a file system that tells case apart; elsewhere the second write
    // would replace the first file and the list would be one short.
    writeScript("b.lua", "-- @author Bea\n-- @shortcut ctrl + B\nprint('b')\n");
    writeScript("B.lua", "--@author Capital\n-- @shortcut T\n");
    writeScript("a.lua", longScript);
    writeScript("two.dots.lua", "");
    // This file, the text file and the one in the subfolder must all stay out of the list: hidden,
    // wrong extension, and not directly in the folder.
    writeScript(".hidden.lua", "");
    writeScript("notes.txt", "");
    ASSERT_TRUE(folder.getChildFile("sub").createDirectory());
    ASSERT_TRUE(folder.getChildFile("sub/inner.lua").replaceWithText(""));
    LuaScriptManager& scripts = makeManager();

    // Byte order puts the capital "B" before "a", which makes "b" index 2 for the shortcut checks
    // below.
    ASSERT_EQ(names(scripts.userScripts()), (std::vector<std::string>{"B", "a", "b", "two.dots"}));
    const LuaScriptInfo& capital = scripts.userScripts()[0];
    const LuaScriptInfo& small = scripts.userScripts()[2];
    EXPECT_EQ(capital.author, "Capital");
    // Its shortcut "T" has no modifier part, so it is not accepted and the key code stays 0, the
    // mark of a script without a shortcut.
    EXPECT_EQ(capital.shortcut.getKeyCode(), 0);
    // User scripts keep no text in the list; it is read from the file at each run.
    EXPECT_EQ(capital.sourceData(), nullptr);
    EXPECT_EQ(capital.file, FileName(folder.getChildFile("B.lua").getFullPathName().toStdString()));
    EXPECT_EQ(small.author, "Bea");
    EXPECT_EQ(scripts.userScripts()[1].scriptId, "early");
    EXPECT_EQ(scripts.userScripts()[1].author, "") << "the line behind 1000 non-empty lines is not read";

    size_t index = 99;
    for (const juce::juce_wchar letter : {'b', 'B'})
    {
        EXPECT_TRUE(scripts.findUserScriptByShortcut(juce::KeyPress(letter, juce::ModifierKeys::ctrlModifier, 0), index));
        EXPECT_EQ(index, 2u);
    }
    // The same letter with another modifier must not match.
    EXPECT_FALSE(scripts.findUserScriptByShortcut(juce::KeyPress('b', juce::ModifierKeys::shiftModifier, 0), index));
    EXPECT_FALSE(scripts.findUserScriptByShortcut(juce::KeyPress('t'), index)) << "a shortcut needs a +";

    EXPECT_EQ(names(scripts.builtinScripts()),
              (std::vector<std::string>{"Batch rendering", "Daylight animation", "Turntable animation"}));
    EXPECT_EQ(scripts.builtinScripts()[0].author, "batch");
    EXPECT_EQ(names(scripts.extensionScripts()), (std::vector<std::string>{"Common extension script", "UI extension script"}));
    EXPECT_EQ(scripts.extensionScripts()[0].author, "common");
}

TEST_F(LuaScriptManagerTest, SearchEntriesRunTheirScriptsThroughTheMainWindow)
{
    writeScript("b.lua", "");
    writeScript("B.lua", "");
    LuaScriptManager& scripts = makeManager();
    auto window = std::make_unique<RecordingWindow>();
    // Taken before the move: the application owns the window from then on, and this reference is
    // the way to its records.
    RecordingWindow& runs = *window;
    zizuzaApp().setMainWindow(std::move(window));

    SearchResults results;
    // Capitals in the search text still find "Turntable", so the search ignores case.
    scripts.searchIndex().find("TURN", results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ((*results.begin())->getDisplayText(), "Run script: Turntable animation\n");

    results.clear();
    // Four names contain the letter: both user scripts, "Batch rendering" and, inside "Turntable",
    // the third built-in script. "Daylight animation" has none.
    scripts.searchIndex().find("b", results);
    std::vector<std::string> shown;
    for (const RefPtr<SearchIndexEntry>& entry : results)
    {
        shown.push_back(entry->getDisplayText());
        entry->activate();
    }
    // The results come in the order of their display texts, not list by list: the line end after
    // "B" sorts before the "a" of "Batch", and the small "b" comes last.
    EXPECT_EQ(shown, (std::vector<std::string>{"Run script: B\n", "Run script: Batch rendering\n",
                                               "Run script: Turntable animation\n", "Run script: b\n"}));
    EXPECT_EQ(runs.runs, (std::vector<std::string>{"user 0: ran", "built-in 0: ran", "built-in 2: ran", "user 1: ran"}));

    // A rescan that finds no folder keeps the old entries; their scripts are gone.
    setScriptDirectory("relative/scripts");
    // The relative path empties the user list and returns before the index is rebuilt, so entries
    // and list disagree from here on.
    scripts.rescanUserScripts();
    EXPECT_TRUE(scripts.userScripts().empty());
    runs.runs.clear();
    results.clear();
    scripts.searchIndex().find("B", results);
    for (const RefPtr<SearchIndexEntry>& entry : results)
        entry->activate();
    // The old user entries still carry 0 and 1, and the range check at the run turns them into an
    // error text. The built-in entries work as before.
    EXPECT_EQ(runs.runs, (std::vector<std::string>{"user 0: can't find user script to execute", "built-in 0: ran",
                                                   "built-in 2: ran", "user 1: can't find user script to execute"}));
    for (const char* directory : {"", "relative"})
    {
        setScriptDirectory(directory);
        scripts.rescanUserScripts();
        EXPECT_TRUE(scripts.userScripts().empty()) << directory;
    }
    // Rebuilding by hand drops the old user entries, which leaves "Batch rendering" and "Turntable
    // animation" as matches.
    scripts.rebuildSearchIndex();
    results.clear();
    scripts.searchIndex().find("B", results);
    EXPECT_EQ(results.size(), 2u) << "the built-in scripts alone";
}

// The scripts of the resource data as built.
class LuaScriptManagerShippedTest : public appTest::StartedAppTest
{
protected:
    void TearDown() override
    {
        // The mode is set outside the fixture's own members, so it has to be switched back or it
        // would reach later tests.
        setBenchmarkModeForTesting(false);
        appTest::StartedAppTest::TearDown();
    }
};

TEST_F(LuaScriptManagerShippedTest, TheExtensionScriptsRunInEveryStandaloneState)
{
    // The application's own manager, made at start; no slot is replaced in this fixture.
    LuaScriptManager* scripts = zizuzaApp().scriptManager();
    ASSERT_NE(scripts, nullptr);
    ASSERT_EQ(scripts->extensionScripts().size(), 2u);
    for (const LuaScriptInfo& info : scripts->extensionScripts())
        EXPECT_GT(info.sourceSize, 0) << info.name;

    const std::vector<std::string> arguments{"x"};
    // Two modes times null or one argument make four runs. The cast gives both list elements the
    // same type, without which the loop's braced list would not compile.
    for (const bool benchmark : {false, true})
        for (const std::vector<std::string>* scriptArguments : {static_cast<const std::vector<std::string>*>(nullptr), &arguments})
        {
            SCOPED_TRACE(std::string(benchmark ? "benchmark mode" : "normal") + (scriptArguments ? ", arguments" : ""));
            setBenchmarkModeForTesting(benchmark);
            RecordingListener listener;
            std::string errorText;
            int32_t line = 0;
            EXPECT_TRUE(scripts->runScriptText("print(helpers.formatDuration(3661.5), helpers.clamp(5, 0, 2))\n"
                                               "helpers.progress(0.5, 10)",
                                               "t", scriptArguments, &listener, errorText, line))
                << errorText;
            // 3661.5 seconds are 1 hour, 1 minute and 1.5 seconds; 5 clamped to the range 0 to 2
            // is 2; and 0.5 of a bar of width 10 fills five places.
            EXPECT_EQ(listener.lines, (std::vector<std::string>{"01:01:01.50 2", "[#####.....]  50%"}));
        }

    // Whether a built-in script succeeds is left open. What counts is that no error text begins
    // with an extension's name, the sign that an extension script failed to compile. The loops
    // above end with benchmark mode on, so these runs happen in it.
    for (size_t index = 0; index < scripts->builtinScripts().size(); ++index)
    {
        std::string errorText;
        scripts->runBuiltinScript(index, nullptr, errorText);
        for (const LuaScriptInfo& extension : scripts->extensionScripts())
            EXPECT_NE(errorText.rfind(extension.name, 0), 0u) << errorText;
    }
}

} // namespace luaScriptManagerTest

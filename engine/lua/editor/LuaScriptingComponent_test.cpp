// The script editor without a display: its state, titles, files and node item link. The
// questions and choosers that need a user are driven on screen (LuaScriptingWindow_test.cpp).

#include "lua/editor/LuaScriptingComponent.h"

#include <gtest/gtest.h>

#include <string>

#include "api/ApiItemAccess.h"
#include "app/AppTestSupport.h"
#include "lua/ScriptedGraph.h"
#include "lua/editor/LuaScriptingTestSupport.h"
#include "lua/editor/LuaScriptingWindow.h"
#include "lua/editor/LuaScriptingToolbarItemFactory.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"

namespace luaScriptingComponentTest
{
using appTest::countLinesContaining;
namespace item = LuaScriptingToolbarItem;

// The editor inside a window that is never shown: the title goes to the window's name.
class LuaScriptingComponentTest : public appTest::StartedAppTest
{
protected:
    // A fresh folder for each test, deleted with its contents in TearDown.
    juce::File folder;
    // Does not own its content: the editor is held separately below, and TearDown sets the order
    // in which they go.
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<juce::LuaScriptingComponent> editor;

    void SetUp() override
    {
        StartedAppTest::SetUp();
        // createTempFile only picks an unused name; the folder itself is made by the next call.
        folder = juce::File::createTempFile("editor");
        ASSERT_TRUE(folder.createDirectory());
        editor = std::make_unique<juce::LuaScriptingComponent>();
        window = std::make_unique<juce::DocumentWindow>("", juce::Colours::black, 0, false);
        window->setContentNonOwned(editor.get(), true);
        // The editor finds its window through its parents, so the first title can be set only
        // after it has become the window's content.
        editor->updateTitle();
    }

    void TearDown() override
    {
        // The window goes first because it still refers to the editor as its content. The editor
        // goes before the application is torn down, since its destructor still talks to the change
        // manager.
        window.reset();
        editor.reset();
        folder.deleteRecursively();
        StartedAppTest::TearDown();
    }

    // Returns an absolute name, as the editor's file methods require. The check is an EXPECT
    // because a fatal assertion cannot be used in a function that returns a value.
    FileName writeFile(const std::string& name, const std::string& text)
    {
        const juce::File file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithText(juce::String::fromUTF8(text.c_str())));
        return FileName(file.getFullPathName().toStdString());
    }

    std::string title() const { return window->getName().toStdString(); }
    std::string scriptText() const { return editor->scriptDocument().getAllContent().toStdString(); }

    // Appends through the document, so the editor's listener sees the change as it would see real
    // typing, without keyboard focus or a visible window.
    void type(const juce::String& text)
    {
        editor->scriptDocument().insertText(editor->scriptDocument().getNumCharacters(), text);
    }

    // The id must be on the toolbar: toolbarItem gives null for an unknown one, and neither helper
    // checks.
    bool itemToggled(int id) const { return editor->toolbarItem(id)->getToggleState(); }
    bool itemEnabled(int id) const { return editor->toolbarItem(id)->isEnabled(); }

    // Returns null when the graph could not be created, so each test asserts on the result before
    // it uses the handle.
    ScriptedGraph* createScriptedGraph(const char* script)
    {
        RootNodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
        auto* graph = dynamic_cast<ScriptedGraph*>(scene.createGraph(GT_SCRIPTED, 0, "scripted", false, {0, 0}));
        if (graph != nullptr)
            handle(graph)->set(A_SCRIPT, script, true);
        return graph;
    }

    // The API handle is the item's own address under another type. Nothing is copied or owned, and
    // it is valid only as long as the item.
    static Zizuza::ApiItem* handle(NodeItem* item) { return reinterpret_cast<Zizuza::ApiItem*>(item); }
};

TEST_F(LuaScriptingComponentTest, NewEditorIsASavedUnnamedScriptWithItsPanesLaidOut)
{
    EXPECT_TRUE(closeLuaScriptingWindow("Exit")) << "no editor window: nothing to ask";
    EXPECT_EQ(title(), "Unnamed Script - Lua Scripting");
    EXPECT_TRUE(editor->isSaved());
    // The constructor puts a single line break into the output. A run clears it, which lets a
    // later test tell whether the editor ran anything.
    EXPECT_EQ(editor->outputDocument().getAllContent(), "\n");
    EXPECT_EQ(editor->getWidth(), 1000);
    EXPECT_EQ(editor->getHeight(), 950);
    EXPECT_EQ(editor->toolbar().getBounds(), juce::Rectangle<int>(0, 0, 1000, 30));
    // The size comes from the constructor, so these bounds check the arithmetic in resized(): 950
    // - 300 = 650 high here, and 950 - 235 = 715 as the top of the output pane below.
    EXPECT_EQ(editor->scriptPane().getBounds(), juce::Rectangle<int>(10, 40, 980, 650));
    EXPECT_EQ(editor->outputPane().getBounds(), juce::Rectangle<int>(18, 715, 965, 220));
    EXPECT_EQ(editor->scriptPane().getName(), "script editor");
    EXPECT_EQ(editor->outputPane().getName(), "new component");
    EXPECT_TRUE(editor->outputPane().isReadOnly());
    EXPECT_EQ(editor->toolbar().getNumItems(), 13);
    // There is nothing to reload and nothing to stop yet, so these two start switched off.
    for (int id : {item::reload, item::stop})
    {
        EXPECT_FALSE(itemToggled(id)) << id;
        EXPECT_FALSE(itemEnabled(id)) << id;
    }
    EXPECT_TRUE(itemToggled(item::run));
    EXPECT_TRUE(itemEnabled(item::run));
}

TEST_F(LuaScriptingComponentTest, TypingMarksTheTitleOnceAndALoadClearsIt)
{
    const FileName file = writeFile("first.lua", "print('one')\n");
    ASSERT_TRUE(editor->loadScriptFile(file));
    EXPECT_EQ(title(), file.toString() + " - Lua Scripting");
    EXPECT_TRUE(itemToggled(item::reload));
    EXPECT_TRUE(itemEnabled(item::reload));

    // Counting starts after the load, whose own title changes would otherwise be included. Two
    // insertions and one deletion follow, and only the first of the three finds the script still
    // saved.
    luaScriptingTest::TitleChangeCounter titles(*window);
    type("x");
    type("y");
    editor->scriptDocument().deleteSection(0, 1);
    EXPECT_EQ(titles.changes, 1);
    EXPECT_EQ(title(), "*" + file.toString() + " - Lua Scripting");
    EXPECT_FALSE(editor->isSaved());
}

TEST_F(LuaScriptingComponentTest, SaveWritesTheFileAndMarksTheScriptSaved)
{
    const FileName file = writeFile("saved.lua", "old");
    ASSERT_TRUE(editor->loadScriptFile(file));
    // The text holds two-byte UTF-8 characters to show that they survive the round trip. Each
    // escape ends before the t or the line break because neither is a hexadecimal digit.
    editor->scriptDocument().replaceAllContent(juce::String::fromUTF8("print('new')\n-- \xc3\xa9t\xc3\xa9\n"));
    EXPECT_FALSE(editor->isSaved());
    EXPECT_TRUE(editor->saveScript());
    EXPECT_TRUE(editor->isSaved());
    // The raw bytes of the file are loaded, so the comparison covers the encoding on disk and not
    // only the characters.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.toJuceFile().loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString().toStdString(), "print('new')\n-- \xc3\xa9t\xc3\xa9\n")
        << "UTF-8 without a byte-order mark";
}

// A write that cannot happen leaves the script unsaved and says so. Root writes into read-only
// folders, so the folder of the loaded file is replaced by a regular file.
TEST_F(LuaScriptingComponentTest, FailedWriteKeepsTheScriptUnsavedAndReportsIt)
{
    ASSERT_TRUE(folder.getChildFile("sub").createDirectory());
    const FileName file = writeFile("sub/kept.lua", "kept");
    ASSERT_TRUE(editor->loadScriptFile(file));
    type("more");
    ASSERT_TRUE(folder.getChildFile("sub").deleteRecursively());
    // The parent of kept.lua is now a regular file, so no file can be created under that path,
    // whatever rights the test runs with.
    ASSERT_TRUE(folder.getChildFile("sub").replaceWithText("now a file"));
    // Cleared just before the save, so the count below covers the messages of this one call.
    appTest::logLines().clear();
    EXPECT_FALSE(editor->saveScript());
    EXPECT_FALSE(editor->isSaved());
    EXPECT_EQ(title(), "*" + file.toString() + " - Lua Scripting");
    EXPECT_EQ(countLinesContaining("Could not write the script file " + file.toString()), 1);
}

TEST_F(LuaScriptingComponentTest, RelativeScriptFileOfANodeItemIsNeverWritten)
{
    ScriptedGraph* graph = createScriptedGraph("return {}");
    ASSERT_NE(graph, nullptr);
    // The item has no package, so loadNodeItemScript takes this value over as the file name,
    // relative as it is.
    handle(graph)->set(A_FILENAME, "relative/script.lua", true);
    editor->loadNodeItemScript(handle(graph));
    ASSERT_EQ(editor->scriptFileName().toString(), "relative/script.lua");
    type("-- changed");
    appTest::logLines().clear();
    EXPECT_FALSE(editor->saveScript());
    EXPECT_FALSE(editor->isSaved());
    EXPECT_EQ(countLinesContaining("FileName::toJuceFile() can be called only on absolute file names"), 1);
    // A relative path would be resolved against the working directory, so that is where a stray
    // file would appear.
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("relative/script.lua").exists());
}

TEST_F(LuaScriptingComponentTest, UnreadableFileIsReportedAndLeavesTheEditorAsItWas)
{
    const FileName file = writeFile("good.lua", "good");
    ASSERT_TRUE(editor->loadScriptFile(file));
    // The edit makes the text differ from the file, so the checks below would notice both a
    // replaced text and a saved flag that was reset.
    type(" edited");
    const FileName missing(folder.getChildFile("missing.lua").getFullPathName().toStdString());
    const FileName directory(folder.getFullPathName().toStdString());
    // Three ways to fail: the first two are absolute but name no regular file, the third is turned
    // away before the disk is touched. Each has to leave exactly one log line.
    for (const FileName& unreadable : {missing, directory, FileName("relative.lua")})
    {
        SCOPED_TRACE(unreadable.toString());
        appTest::logLines().clear();
        EXPECT_FALSE(editor->loadScriptFile(unreadable));
        EXPECT_EQ(scriptText(), "good edited");
        EXPECT_EQ(editor->scriptFileName(), file);
        EXPECT_FALSE(editor->isSaved());
        EXPECT_EQ(appTest::logLines().size(), 1u);
    }
    // Reloading a file that went away keeps the text: a later Save writes it back, never nothing.
    ASSERT_TRUE(editor->saveScript());
    // The save above also clears the unsaved flag, so the reload goes straight to the missing
    // file; otherwise it would first put up a question that nobody answers here.
    ASSERT_TRUE(file.toJuceFile().deleteFile());
    EXPECT_FALSE(editor->reloadScript());
    EXPECT_EQ(scriptText(), "good edited");
}

TEST_F(LuaScriptingComponentTest, ReloadAndNewFollowTheFileAndTheNodeItem)
{
    const FileName file = writeFile("reload.lua", "first");
    ASSERT_TRUE(editor->loadScriptFile(file));
    // The file changes behind the editor's back. The script counts as saved, so the reload
    // replaces it without asking.
    ASSERT_TRUE(file.toJuceFile().replaceWithText("second"));
    EXPECT_TRUE(editor->reloadScript());
    EXPECT_EQ(scriptText(), "second");
    EXPECT_TRUE(editor->isSaved());

    EXPECT_TRUE(editor->newScript());
    EXPECT_EQ(scriptText(), "");
    EXPECT_EQ(title(), "Unnamed Script - Lua Scripting");
    EXPECT_FALSE(itemToggled(item::reload));
    EXPECT_FALSE(itemEnabled(item::reload));
    EXPECT_TRUE(editor->reloadScript()) << "nothing to reload from";
    EXPECT_EQ(scriptText(), "");
}

TEST_F(LuaScriptingComponentTest, NodeItemScriptSavesIntoTheItemUnlessItComesFromAPackage)
{
    ScriptedGraph* graph = createScriptedGraph("return {} -- first");
    ASSERT_NE(graph, nullptr);
    Zizuza::ApiItem* item = handle(graph);
    editor->loadNodeItemScript(item);
    EXPECT_EQ(editor->linkedNodeItem(), item);
    EXPECT_EQ(scriptText(), "return {} -- first");
    EXPECT_TRUE(editor->scriptFileName().isEmpty());
    EXPECT_TRUE(itemEnabled(item::reload));

    // After New the text still goes into the item: no chooser opens.
    ASSERT_TRUE(editor->newScript());
    type("return {} -- second");
    EXPECT_TRUE(editor->saveScript());
    EXPECT_STREQ(item->getString(A_SCRIPT), "return {} -- second");
    EXPECT_TRUE(editor->isSaved());

    type(" edited");
    // The package is set only after the load, when the editor already has an empty file name. The
    // next save must therefore look at the item's current package and not at what it was when
    // loaded.
    item->set(A_PACKAGE, "/somewhere/package.drux", false);
    appTest::logLines().clear();
    EXPECT_FALSE(editor->saveScript());
    EXPECT_FALSE(editor->isSaved());
    EXPECT_EQ(countLinesContaining("Node items can't be saved directly to /somewhere/package.drux"), 1);
    // The refusal comes before the item is written, so it still holds the text of the last
    // successful save.
    EXPECT_STREQ(item->getString(A_SCRIPT), "return {} -- second");
}

TEST_F(LuaScriptingComponentTest, DeletedNodeItemDropsTheLink)
{
    ScriptedGraph* graph = createScriptedGraph("return {}");
    ASSERT_NE(graph, nullptr);
    editor->loadNodeItemScript(handle(graph));
    ASSERT_NE(editor->linkedNodeItem(), nullptr);
    // Destroying the item sends the delete event to the editor's observer, which clears the link.
    // Without that the editor would keep a pointer to a deleted item.
    handle(graph)->destroy();
    EXPECT_EQ(editor->linkedNodeItem(), nullptr);

    // A project reset deletes every item as well.
    ScriptedGraph* second = createScriptedGraph("return {}");
    ASSERT_NE(second, nullptr);
    editor->loadNodeItemScript(handle(second));
    ASSERT_TRUE(Zizuza::ApiProjectManager::resetProject());
    EXPECT_EQ(editor->linkedNodeItem(), nullptr);
}

// Runs without a node item, so the script goes through the manager and its prints come back to the
// editor's output pane.
TEST_F(LuaScriptingComponentTest, RunPrintsTheOutputAndSelectsTheFailingLine)
{
    struct Case
    {
        const char* title;
        const char* script;
        const char* output;
        // Counted from 1, as Lua reports lines.
        int selectedLine; // -1: nothing selected
    };
    // For the syntax error only the chunk name and line are expected, as the rest of the message
    // is the parser's wording.
    const Case cases[] = {
        {"success", "print('a')\nprint('b')\n", "a\nb\n", -1},
        {"error on line 3", "print('before')\nlocal x = 1\nerror('broken')\nprint('after')\n",
         "before\n[string \"Script\"]:3: broken", 3},
        {"syntax error on line 2", "print('x')\nlocal = 1\n", "[string \"Script\"]:2:", 2},
    };
    // One editor serves all the rows, so this also shows that each run clears the previous output
    // and unlocks the interface again.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        editor->scriptDocument().replaceAllContent(c.script);
        editor->runEditorScript();
        EXPECT_FALSE(editor->isRunning());
        const std::string output = editor->outputDocument().getAllContent().toStdString();
        // rfind with position 0 can match only at the start, which makes this a test for a prefix.
        EXPECT_EQ(output.rfind(c.output, 0), 0u) << output;
        const juce::Range<int> selection = editor->scriptPane().getHighlightedRegion();
        if (c.selectedLine < 0)
            EXPECT_TRUE(selection.isEmpty());
        else
        {
            const juce::CodeDocument::Position start(editor->scriptDocument(), c.selectedLine - 1, 0);
            EXPECT_EQ(selection.getStart(), start.getPosition());
            EXPECT_EQ(editor->scriptDocument().getTextBetween(
                          juce::CodeDocument::Position(editor->scriptDocument(), selection.getStart()),
                          juce::CodeDocument::Position(editor->scriptDocument(), selection.getEnd())),
                      juce::StringArray::fromLines(c.script)[c.selectedLine - 1]);
        }
        for (int id : {item::reload, item::run, item::inspect})
            EXPECT_TRUE(itemEnabled(id)) << id;
        EXPECT_FALSE(itemEnabled(item::stop));
        EXPECT_TRUE(editor->scriptPane().isEnabled());
    }
}

TEST_F(LuaScriptingComponentTest, RunOfANodeItemScriptAsksItsGraphToStartAgain)
{
    ScriptedGraph* graph = createScriptedGraph("print('graph init')\nreturn {}");
    ASSERT_NE(graph, nullptr);
    editor->loadNodeItemScript(handle(graph));
    type("\n-- edited");
    // Drops what the graph printed when it was created, so a match below can only come from the
    // save and the run.
    appTest::logLines().clear();
    editor->runEditorScript();
    EXPECT_TRUE(editor->isSaved()) << "an unsaved script is saved before the run";
    EXPECT_STREQ(handle(graph)->getString(A_SCRIPT), "print('graph init')\nreturn {}\n-- edited");
    EXPECT_GE(countLinesContaining("graph init"), 1);
    // Still the line break from the constructor: runScriptText would have emptied the output
    // first, so it was never entered.
    EXPECT_EQ(editor->outputDocument().getAllContent(), "\n") << "the graph runs the script, not the editor";
}

TEST_F(LuaScriptingComponentTest, CommandKeysNeedTheCommandModifier)
{
    const FileName file = writeFile("keys.lua", "keys");
    ASSERT_TRUE(editor->loadScriptFile(file));
    type("!");
    // The letter without the modifier is not taken as a command, so it stays free for the code
    // editor to type.
    EXPECT_FALSE(editor->handleCommandKey(juce::KeyPress('s')));
    EXPECT_FALSE(editor->isSaved());
    // Platforms may deliver either letter case as the key code, and both must save.
    for (int key : {int('s'), int('S')})
    {
        type("!");
        EXPECT_TRUE(editor->handleCommandKey(juce::KeyPress(key, juce::ModifierKeys::commandModifier, 0)));
        EXPECT_TRUE(editor->isSaved());
    }
    // One mark was typed before the plain key and one in each pass of the loop, and the last save
    // wrote all three.
    EXPECT_EQ(file.toJuceFile().loadFileAsString(), "keys!!!");
    EXPECT_FALSE(editor->handleCommandKey(juce::KeyPress('q', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F(LuaScriptingComponentTest, DroppedFilesMustBeOneLuaScript)
{
    struct Case
    {
        juce::StringArray files;
        bool accepted;
    };
    // The paths need not exist, as only the number of files and the extension are tested. The
    // upper case row shows that the extension is compared without regard to case, and the empty
    // list is turned down by its size.
    const Case cases[] = {
        {{"/tmp/a.lua"}, true},
        {{"/tmp/A.LUA"}, true},
        {{"/tmp/a.txt"}, false},
        {{"/tmp/a"}, false},
        {{"/tmp/a.lua", "/tmp/b.lua"}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editor->isInterestedInFileDrag(c.files), c.accepted) << c.files.joinIntoString(",");
    const FileName file = writeFile("dropped.lua", "dropped");
    // The editor has no unsaved changes here, so the drop loads the file at once without a
    // question.
    editor->filesDropped({file.toString()}, 0, 0);
    EXPECT_EQ(scriptText(), "dropped");
    EXPECT_EQ(editor->scriptFileName(), file);
}
} // namespace luaScriptingComponentTest

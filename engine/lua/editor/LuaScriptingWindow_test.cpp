// The script editor window on the virtual display, driven as a user drives it with xdotool:
// typing, keys, toolbar clicks, the file chooser, questions and error boxes. Screenshots go to
// the temporary folder ("luaeditor_*.png") to be looked at.

#include "lua/editor/LuaScriptingWindow.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "base/MessageBox.h"
#include "lua/LuaRenderTestSupport.h"
#include "lua/LuaScriptManager.h"
#include "lua/ScriptedGraph.h"
#include "lua/browser/LuaApiBrowser.h"
#include "lua/browser/LuaApiBrowserWindow.h"
#include "lua/editor/LuaScriptingComponent.h"
#include "lua/editor/LuaScriptingTestSupport.h"
#include "lua/editor/LuaScriptingToolbarItemFactory.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace luaScriptingWindowTest
{
using namespace guiTest;
namespace item = LuaScriptingToolbarItem;

// Needs an open window: instance() is null once the window is closed, and this dereferences it
// unchecked.
juce::LuaScriptingComponent& editor()
{
    return LuaScriptingWindow::instance()->editor();
}

// The title is the window component's name, which is also what TitleChangeCounter watches.
std::string windowTitle()
{
    return LuaScriptingWindow::instance()->getName().toStdString();
}

std::string scriptText()
{
    return editor().scriptDocument().getAllContent().toStdString();
}

void screenshot(const std::string& name)
{
    const std::string path = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                 .getChildFile("luaeditor_" + name + ".png")
                                 .getFullPathName()
                                 .toStdString();
    // Blocks until the picture is taken. The result is ignored, so a missing import tool costs the
    // screenshot and not the test. The path stands in single quotes, so a name must not contain
    // one.
    std::system(("import -window root '" + path + "' >/dev/null 2>&1").c_str());
}

// Clicks into the script pane and waits until the user can type into it.
void focusScriptPane()
{
    clickAt(editor().scriptPane(), {300, 200});
    // A failed ASSERT leaves only this function, and the caller goes on. When it happens during
    // SetUp, the fatal failure still keeps the test body from running.
    ASSERT_TRUE(pumpUntil([] { return editor().scriptPane().hasKeyboardFocus(true) && applicationHasKeys(); }))
        << "the script pane never got the keys";
}

// Opens the editor's window and waits until the user can type into its script pane.
void openEditor()
{
    openLuaScriptingWindow();
    // The window object exists as soon as openLuaScriptingWindow returns, but the display shows it
    // later, so only the showing has to be waited for.
    ASSERT_TRUE(pumpUntil([] { return LuaScriptingWindow::instance()->isShowing(); }));
    // A click before the window manager has made the window the active one can go nowhere on a
    // loaded display; a user clicks into a window they see in front.
    LuaScriptingWindow::instance()->toFront(true);
    ASSERT_TRUE(pumpUntil([] { return windowIsActive(*LuaScriptingWindow::instance()); }))
        << "the editor's window never became the active one";
    focusScriptPane();
}

// Presses a key over the editor and runs the message loop until the condition holds (modal
// loops the key opens run inside).
bool pressKeyUntil(const std::string& key, std::function<bool()> condition, int timeout = 2 * displayWait)
{
    // Stays in scope for the whole wait, because a dialog opened by the key runs its own modal
    // loop inside pumpUntil and would hold up the timeout there.
    const ModalWatchdog watchdog(timeout);
    xdotool("key " + key);
    return pumpUntil(condition, timeout);
}

// The returned gesture lets a caller wait for the click to finish and tell a click that missed
// from a button that did nothing.
std::shared_ptr<PointerGesture> clickToolbarItem(int id)
{
    juce::ToolbarItemComponent* button = editor().toolbarItem(id);
    EXPECT_NE(button, nullptr);
    return clickPart(*button);
}

// Types the path into the chooser's file name box and confirms it: Return moves the chooser to
// the file's folder and leaves the name, and Save takes it.
void chooseFileLater(const juce::File& file, bool& seen)
{
    // The action runs after this function has returned: the file is therefore copied into it,
    // while the flag is a reference that must live until the dialog has been handled.
    actOnDialog<juce::FileChooserDialogBox>([file, &seen](juce::FileChooserDialogBox& dialog) {
        seen = true;
        typePathIntoChooser(dialog, file,
                            [](juce::FileChooserDialogBox& shown) { clickDialogButton(shown, "Save"); });
    });
}

// Must be called before the step that opens the chooser, since that step may not return until the
// dialog is gone. The flag is held by reference.
void clickDialogButtonLater(const juce::String& text, bool& seen)
{
    actOnDialog<juce::FileChooserDialogBox>([text, &seen](juce::FileChooserDialogBox& dialog) {
        seen = true;
        clickDialogButton(dialog, text);
    });
}

// What answerAlertLater found. Reusing one object for a second alert overwrites the title and icon
// but leaves seen at true from the first.
struct SeenAlert
{
    bool seen = false;
    std::string title;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
};

// Notes the alert, takes a screenshot of it and clicks its button of the text.
void answerAlertLater(const juce::String& button, SeenAlert& alert, const std::string& shot = {})
{
    actOnDialog<juce::AlertWindow>(
        [button, &alert, shot](juce::AlertWindow& window) {
            // Everything is noted before the click, because the click ends the alert.
            alert.seen = true;
            alert.title = window.getName().toStdString();
            alert.icon = window.getAlertType();
            if (!shot.empty())
                screenshot(shot);
            clickDialogButton(window, button);
        },
        shot.empty() ? 0 : 300);
}

// A folder that really refuses writes: without write permission for an ordinary user; root
// writes there all the same, so for root a read-only bind mount of it in a mount namespace of
// the test's own (the thread that writes, the message thread, is this one).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const juce::File& folderIn) : folder(folderIn)
    {
        // The probe after chmod decides whether permissions are enough. For an ordinary user mode
        // 0555 already refuses writes and the mount is skipped. Whether the folder is really
        // locked in the end is for the caller to ask through refusesWrites.
        const std::string path = folder.getFullPathName().toStdString();
        if (!folder.createDirectory() || chmod(path.c_str(), 0555) != 0 || refusesWrites())
            return;
        // The order matters. The new namespace comes first, then its mounts are made private so
        // that nothing below spreads to the rest of the system. Binding the folder onto itself
        // turns it into a mount point, and only the remount can make it read-only, because a first
        // bind ignores that flag. The chain stops at the first failure, so mounted is true only
        // when all four calls worked.
        mounted = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                  mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        // The mount has to go first, as neither the chmod nor the deletion could change anything
        // through a read-only mount.
        if (mounted)
            umount2(folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        chmod(folder.getFullPathName().toRawUTF8(), 0755);
        folder.deleteRecursively();
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Tries a real write instead of reading the mode bits, which say nothing about root. The probe
    // file is removed again, so asking leaves no trace in a writable folder.
    bool refusesWrites() const
    {
        const juce::File probe = folder.getChildFile("probe");
        const bool written = probe.create().wasOk();
        probe.deleteFile();
        return !written;
    }

private:
    juce::File folder;
    bool mounted = false;
};

class LuaScriptingWindowTest : public GuiAppTest
{
protected:
    // The message mode found at SetUp, put back in TearDown so that the next test starts with it.
    int previousMode = 0;

    void SetUp() override
    {
        GuiAppTest::SetUp();
        // The tests look for JUCE's own chooser component and click its buttons; a native dialog
        // would not be found on the JUCE desktop.
        setLocalPreference(A_USE_NATIVE_FILE_DIALOG, false);
        previousMode = messageMode();
        setMessageMode(0);
        openEditor();
    }

    void TearDown() override
    {
        // Comes first because the queued actions hold references to locals of the test body, which
        // are gone by now.
        endRunningActions();
        // Asks no question, so a test may end with unsaved text, and does nothing if the test has
        // already closed the window.
        deleteLuaScriptingWindow();
        setMessageMode(previousMode);
        GuiAppTest::TearDown();
    }
};

TEST_F(LuaScriptingWindowTest, TypingMarksTheTitleOnceAndCancellingTheSaveChooserKeepsTheMark)
{
    EXPECT_EQ(windowTitle(), "Unnamed Script - Lua Scripting");
    {
        // The inner scope removes the listener while the window still exists. Nine characters are
        // typed, yet one title change is expected: the first adds the asterisk and the other eight
        // find it there.
        luaScriptingTest::TitleChangeCounter titles(*LuaScriptingWindow::instance());
        xdotool("type --delay 20 'print(42)'");
        EXPECT_TRUE(pumpUntil([] { return scriptText() == "print(42)"; }));
        EXPECT_EQ(titles.changes, 1);
    }
    EXPECT_EQ(windowTitle(), "*Unnamed Script - Lua Scripting");
    screenshot("typed");

    bool chooserSeen = false;
    // Queued before the key press, since the chooser opens and has to be answered while
    // pressKeyUntil is still pumping.
    clickDialogButtonLater("Cancel", chooserSeen);
    EXPECT_TRUE(pressKeyUntil("ctrl+s", [&] {
        // Both halves are needed: no chooser is on the desktop before it opens either, so its
        // absence alone would end the wait at once.
        return chooserSeen && findOnDesktop<juce::FileChooserDialogBox>() == nullptr;
    }));
    EXPECT_TRUE(chooserSeen) << "Ctrl+S on a new script asks for a file";
    EXPECT_FALSE(editor().isSaved());
    EXPECT_EQ(windowTitle(), "*Unnamed Script - Lua Scripting");
    EXPECT_EQ(scriptText(), "print(42)") << "the command key types nothing";
}

TEST_F(LuaScriptingWindowTest, SavingIntoAReadOnlyFolderShowsTheErrorAndKeepsTheScriptUnsaved)
{
    // createTempFile only picks an unused name; the directory is made in the next step.
    const juce::File base = juce::File::createTempFile("editorsave");
    ASSERT_TRUE(base.createDirectory());
    ReadOnlyFolder readOnly(base.getChildFile("locked"));
    // Reached for example as root without the right to mount, where the save would succeed and
    // there would be no error to look at.
    if (!readOnly.refusesWrites())
        GTEST_SKIP() << "neither permissions nor a read-only bind mount keep writes out here";
    editor().scriptDocument().replaceAllContent("print('kept')");

    bool chooserSeen = false;
    SeenAlert alert;
    // Two dialogs follow one key press: the chooser takes the path, then the failed write raises
    // the alert. Both answers are queued beforehand.
    chooseFileLater(base.getChildFile("locked/script.lua"), chooserSeen);
    answerAlertLater("OK", alert, "save_error");
    EXPECT_TRUE(pressKeyUntil("ctrl+s", [&] {
        return alert.seen && findOnDesktop<juce::AlertWindow>() == nullptr &&
               findOnDesktop<juce::FileChooserDialogBox>() == nullptr;
    }));
    EXPECT_TRUE(chooserSeen);
    EXPECT_EQ(alert.title, "Save Lua Script");
    EXPECT_EQ(alert.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_FALSE(editor().isSaved());
    EXPECT_EQ(windowTitle(), "*Unnamed Script - Lua Scripting");
    // The chosen path must not stick after a failed write, or the next Ctrl+S would treat the
    // script as having a file.
    EXPECT_TRUE(editor().scriptFileName().isEmpty());
    EXPECT_FALSE(base.getChildFile("locked/script.lua").exists());

    // Closing still asks; Cancel keeps the window.
    SeenAlert question;
    answerAlertLater("Cancel", question);
    const ModalWatchdog watchdog(2 * displayWait);
    // The call returns only after the question is answered, so the queued Cancel is clicked inside
    // it. False is what keeps the application from quitting.
    EXPECT_FALSE(closeLuaScriptingWindow("Exit Editor"));
    EXPECT_EQ(question.title, "Exit Editor");
    EXPECT_EQ(question.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_NE(LuaScriptingWindow::instance(), nullptr);
    base.deleteRecursively();
}

TEST_F(LuaScriptingWindowTest, CloseButtonAsksAboutUnsavedChangesAndNextOpenMakesAFreshEditor)
{
    editor().scriptDocument().replaceAllContent("print('unsaved')");
    SeenAlert question;
    // closeButtonPressed blocks in the question, so the answer has to be waiting before the call.
    answerAlertLater("Cancel", question);
    {
        const ModalWatchdog watchdog(2 * displayWait);
        LuaScriptingWindow::instance()->closeButtonPressed();
    }
    EXPECT_EQ(question.title, "Exit Editor");
    ASSERT_NE(LuaScriptingWindow::instance(), nullptr) << "Cancel keeps the window";

    // No drops the changes and lets the close go on. The window deletes itself within the call, so
    // instance() is already null on return and editor() may not be used until the next open.
    answerAlertLater("No", question);
    {
        const ModalWatchdog watchdog(2 * displayWait);
        LuaScriptingWindow::instance()->closeButtonPressed();
    }
    EXPECT_EQ(LuaScriptingWindow::instance(), nullptr);
    openLuaScriptingWindow();
    EXPECT_EQ(scriptText(), "");
    EXPECT_EQ(windowTitle(), "Unnamed Script - Lua Scripting");
}

TEST_F(LuaScriptingWindowTest, ScriptFailingOnLineThreePrintsItsErrorAndSelectsTheLine)
{
    // The error sits on the third line, so Lua puts :3: before its message. The first print shows
    // that earlier output is kept, the last one that nothing after the error runs.
    editor().scriptDocument().replaceAllContent("print('first')\nlocal x = 1\nerror('third line')\nprint('never')\n");
    EXPECT_TRUE(pressKeyUntil("ctrl+e", [] {
        return editor().outputDocument().getAllContent().contains("third line");
    }));
    const juce::String output = editor().outputDocument().getAllContent();
    EXPECT_TRUE(output.startsWith("first\n")) << output;
    EXPECT_TRUE(output.contains(":3: third line")) << output;
    EXPECT_FALSE(output.contains("never"));
    const juce::Range<int> selection = editor().scriptPane().getHighlightedRegion();
    // The selection is a pair of character offsets into the document. Turning them into positions
    // gives the selected text, which must be the failing line without its line break.
    EXPECT_EQ(editor().scriptDocument().getTextBetween(
                  juce::CodeDocument::Position(editor().scriptDocument(), selection.getStart()),
                  juce::CodeDocument::Position(editor().scriptDocument(), selection.getEnd())),
              "error('third line')");
    // Lets the selection be painted before the picture is taken.
    pump(300);
    screenshot("error_line");
}

TEST_F(LuaScriptingWindowTest, CopyOutputReachesTheClipboard)
{
    editor().scriptDocument().replaceAllContent("print('copied line')\nprint('second')\n");
    ASSERT_TRUE(pressKeyUntil("ctrl+e", [] { return editor().outputDocument().getAllContent().contains("second"); }));
    // Kept so that a click that failed to reach the button is reported as such, and not as a copy
    // that went wrong.
    const std::shared_ptr<PointerGesture> copy = clickToolbarItem(item::copyOutput);
    ASSERT_TRUE(pumpUntil([&] { return copy->finished(); }));
    ASSERT_TRUE(copy->arrived()) << copy->failureText();
    // The copy happens on the button's release.
    ASSERT_TRUE(pumpUntil([] { return juce::SystemClipboard::getTextFromClipboard().contains("second"); }));
    // xclip asks the application for the text: the message loop must answer meanwhile.
    const juce::File pasted = juce::File::createTempFile("pasted");
    runInBackground("xclip -o -selection clipboard > '" + pasted.getFullPathName().toStdString() + "'");
    EXPECT_TRUE(pumpUntil([&] { return pasted.loadFileAsString().contains("second"); }));
    // The file must match the whole output, not just contain the word waited for: the first line
    // and the line breaks have to come through as well.
    EXPECT_EQ(pasted.loadFileAsString(), editor().outputDocument().getAllContent());
    pasted.deleteFile();
}

// The titles of the menu items on the screen (the pop-up menu's items name themselves to
// accessibility clients).
void collectMenuItems(juce::Component& component, juce::StringArray& titles)
{
    // Walks the component tree depth first, so the titles are gathered in child order. The caller
    // compares them as an ordered list.
    if (auto* handler = component.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem)
            titles.add(handler->getTitle());
    for (juce::Component* child : component.getChildren())
        collectMenuItems(*child, titles);
}

TEST_F(LuaScriptingWindowTest, InspectListsTheBuiltInScriptsAndLoadsTheChosenOne)
{
    LuaScriptManager* manager = zizuzaApp().scriptManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_FALSE(manager->builtinScripts().empty());
    juce::StringArray shown;
    bool menuSeen = false;
    // Finds the menu as the showing modal top-level component that is not the editor. Passing
    // false accepts any modal component, not just the foremost one.
    const auto menuWindow = []() -> juce::Component* {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        {
            juce::Component* top = juce::Desktop::getInstance().getComponent(i);
            if (top != LuaScriptingWindow::instance() && top->isShowing() && top->isCurrentlyModal(false))
                return top;
        }
        return nullptr;
    };
    // Set up before the click that opens the menu. It also waits for the keyboard, because the
    // keys sent by the action would otherwise miss the menu.
    actWhen([&] { return menuWindow() != nullptr && applicationHasKeys(); },
            [&] {
                // Without this flag the wait below would end before the menu had opened, when
                // there is no menu window either.
                menuSeen = true;
                if (juce::Component* menu = menuWindow())
                    collectMenuItems(*menu, shown);
                screenshot("inspect_menu");
                // The first item: a built-in script.
                xdotool("key Down Return");
            },
            "the Inspect menu on the screen", 300);
    const ModalWatchdog watchdog(2 * displayWait);
    clickToolbarItem(item::inspect);
    EXPECT_TRUE(pumpUntil([&] { return menuSeen && menuWindow() == nullptr; }, 2 * displayWait));
    // Despite its name the list takes the user scripts too: the menu is expected to show the
    // built-in ones first and the user's after them.
    juce::StringArray builtIns;
    for (const LuaScriptInfo& info : manager->builtinScripts())
        builtIns.add(juce::String::fromUTF8(info.name.c_str()));
    for (const LuaScriptInfo& info : manager->userScripts())
        builtIns.add(juce::String::fromUTF8(info.name.c_str()));
    EXPECT_EQ(shown, builtIns);
    // Down and Return pick the first entry, so the text must be that of built-in script 0.
    EXPECT_TRUE(pumpUntil([&] { return scriptText() == manager->builtinScripts()[0].sourceText(); }));
    EXPECT_TRUE(editor().isSaved());
    EXPECT_FALSE(editor().toolbarItem(item::reload)->isEnabled());
}

TEST_F(LuaScriptingWindowTest, BrowseShowsTheApiBrowserWhichGoesWithTheEditor)
{
    // Comment, keyword, hexadecimal and exponent numbers and a string give the screenshot several
    // kinds of token to colour.
    editor().scriptDocument().replaceAllContent(
        "-- @description coloured\nlocal n = 0x1F + 1e-3\nprint(\"text\", n)\n");
    clickToolbarItem(item::browse);
    ASSERT_TRUE(pumpUntil([] { return luaApiBrowserWindow() != nullptr && luaApiBrowserWindow()->isShowing(); }));
    EXPECT_TRUE(editor().browserWasOpened());
    pump(300);
    screenshot("browse");
    deleteLuaScriptingWindow();
    // The browser window is hidden with the editor, not deleted, so its pointer is still used
    // here. The test destroys it explicitly afterwards.
    EXPECT_TRUE(pumpUntil([] { return !luaApiBrowserWindow()->isShowing(); }));
    destroyLuaApiBrowser();
}

TEST_F(LuaScriptingWindowTest, NodeItemScriptSavesIntoTheItemUntilTheItemIsDeleted)
{
    RootNodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
    NodeItem* graph = scene.createGraph(GT_SCRIPTED, 0, "edited", false, {0, 0});
    ASSERT_NE(graph, nullptr);
    // The script API knows a node item by this opaque type; the handle is the same object under
    // another type, so it is no longer valid once the item is destroyed.
    auto* handle = reinterpret_cast<Zizuza::ApiItem*>(graph);
    handle->set(A_SCRIPT, "return {}", true);
    ASSERT_TRUE(editNodeItemScript(handle));
    EXPECT_EQ(scriptText(), "return {}");
    focusScriptPane();
    // The click that focused the pane left the caret where it landed; Ctrl+End moves it to the end
    // so that the typed text is appended.
    xdotool("key ctrl+End type --delay 20 ' -- typed'");
    ASSERT_TRUE(pumpUntil([] { return scriptText() == "return {} -- typed"; }));
    // No answer to a chooser is queued here: a linked script goes straight back into its item.
    EXPECT_TRUE(pressKeyUntil("ctrl+s", [] { return editor().isSaved(); }));
    EXPECT_STREQ(handle->getString(A_SCRIPT), "return {} -- typed");
    screenshot("node_item");

    // The editor has to let go of the item when it is destroyed, otherwise the next save would
    // write through a dead pointer.
    handle->destroy();
    EXPECT_EQ(editor().linkedNodeItem(), nullptr);
    // Saving needs something unsaved again, and this edit also shows that the text outlives its
    // item.
    xdotool("type --delay 20 '!'");
    ASSERT_TRUE(pumpUntil([] { return !editor().isSaved(); }));
    bool chooserSeen = false;
    clickDialogButtonLater("Cancel", chooserSeen);
    EXPECT_TRUE(pressKeyUntil("ctrl+s", [&] {
        return chooserSeen && findOnDesktop<juce::FileChooserDialogBox>() == nullptr;
    }));
    EXPECT_TRUE(chooserSeen) << "without its item the script is a new file";
}

TEST_F(LuaScriptingWindowTest, SaveAsPointsANodeItemAtTheChosenLuaFile)
{
    const juce::File base = juce::File::createTempFile("editorsaveas");
    ASSERT_TRUE(base.createDirectory());
    RootNodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
    auto* handle = reinterpret_cast<Zizuza::ApiItem*>(scene.createGraph(GT_SCRIPTED, 0, "packaged", false, {0, 0}));
    ASSERT_NE(handle, nullptr);
    handle->set(A_SCRIPT, "return {}", true);
    // The package does not have to exist; the attribute being set is what makes the script count
    // as packaged.
    handle->set(A_PACKAGE, "/nowhere/scripts.drux", false);
    ASSERT_TRUE(editNodeItemScript(handle));
    EXPECT_TRUE(editor().scriptFileName().isEmpty()) << "a packaged script names no file of its own";

    // A name without the extension gets it.
    bool chooserSeen = false;
    // Typed as chosen and expected on disk as chosen.lua.
    chooseFileLater(base.getChildFile("chosen"), chooserSeen);
    EXPECT_TRUE(pressKeyUntil("ctrl+shift+s", [&] {
        return chooserSeen && findOnDesktop<juce::FileChooserDialogBox>() == nullptr;
    }));
    const juce::File written = base.getChildFile("chosen.lua");
    EXPECT_EQ(written.loadFileAsString(), "return {}");
    // The item must stop pointing at the package and name the new file instead, as the two would
    // otherwise contradict each other.
    EXPECT_STREQ(handle->getString(A_PACKAGE), "");
    EXPECT_EQ(juce::String::fromUTF8(handle->getString(A_FILENAME)), written.getFullPathName());
    EXPECT_EQ(windowTitle(), written.getFullPathName().toStdString() + " - Lua Scripting");

    // Asked again for the same item with unsaved changes, No keeps the editor's text.
    focusScriptPane();
    xdotool("type --delay 20 'x'");
    ASSERT_TRUE(pumpUntil([] { return !editor().isSaved(); }));
    SeenAlert question;
    // No still counts as settled, since only Cancel makes editNodeItemScript return false. The
    // load therefore goes ahead, and for the item that is already linked it must leave the typed x
    // in place.
    answerAlertLater("No", question);
    {
        const ModalWatchdog watchdog(2 * displayWait);
        EXPECT_TRUE(editNodeItemScript(handle));
    }
    EXPECT_EQ(question.title, "Load node item script");
    EXPECT_TRUE(juce::String(scriptText()).contains("x"));
    EXPECT_FALSE(editor().isSaved());
    base.deleteRecursively();
}

// The application's stop takes the editor down with the toolkit, unsaved changes or not.
TEST_F(LuaScriptingWindowTest, TheApplicationsStopDeletesTheEditor)
{
    editor().scriptDocument().replaceAllContent("print(1)");
    // The script is unsaved and no answer is queued, so a question at this point would hold up the
    // stop.
    stopApplication();
    EXPECT_EQ(LuaScriptingWindow::instance(), nullptr);
    // The application has to run again for the fresh editor below and for TearDown, which expects
    // a started one.
    ASSERT_TRUE(startApplication()) << errorText;
    openEditor();
    EXPECT_TRUE(editor().isSaved()) << "a new start gets a fresh editor";
}

// Rendering needs the script render fixture as its base instead of GuiAppTest, so the display
// check and the clean-up of the editor are repeated here.
class LuaScriptingWindowRenderTest : public luaRenderTest::ScriptRenderTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VirtualDisplay::instance().ready()) << "no virtual display with a window manager";
        ScriptRenderTest::SetUp();
        keepToolkitAwake();
        // 1 << 30 is 1073741824 samples, high enough that the sample limit does not end the render
        // before Stop is clicked.
        setMaxSamples(1 << 30);
        openEditor();
    }

    void TearDown() override
    {
        endRunningActions();
        deleteLuaScriptingWindow();
        ScriptRenderTest::TearDown();
    }
};

// A script waiting in render.start on the scene's render target; Stop ends it. Should Stop fail,
// the render's time limit ends the script and the test fails.
TEST_F(LuaScriptingWindowRenderTest, StopEndsAScriptWaitingInRenderStart)
{
    editor().scriptDocument().replaceAllContent(
        "local target = zizuza.project.getSceneGraph():findNodes(zizuza.NT_RENDERTARGET, true)[1]\n"
        "print('rendering')\n"
        "zizuza.render.start{renderTargetNode = target, maxRenderTime = 120}\n"
        "print('render ended')\n");
    bool stopSeenEnabled = false;
    // Registered before the script starts, because the key press below may not return to the test
    // until the script has ended. The printed word shows that the script has got as far as the
    // line before the render call.
    actWhen([] { return editor().isRunning() && editor().outputDocument().getAllContent().contains("rendering"); },
            [&] {
                juce::ToolbarItemComponent* stop = editor().toolbarItem(item::stop);
                // Only recorded here and checked after the run. If the action never happens, the
                // flag stays false and the test fails as well.
                stopSeenEnabled = stop->isEnabled() && !editor().toolbarItem(item::run)->isEnabled();
                screenshot("running");
                clickPart(*stop);
            },
            "the script running");
    // An idle editor alone would satisfy the wait before the script has started; the printed word
    // proves that it ran.
    EXPECT_TRUE(pressKeyUntil("ctrl+e", [] {
        return !editor().isRunning() && editor().outputDocument().getAllContent().contains("rendering");
    }));
    EXPECT_TRUE(stopSeenEnabled) << "only Stop is enabled while the script runs";
    const juce::String output = editor().outputDocument().getAllContent();
    // Stop must end the whole script and not just the render: if render.start simply returned, the
    // last print would follow.
    EXPECT_FALSE(output.contains("render ended")) << output;
    EXPECT_TRUE(output.contains("aborted") || output.contains("killed")) << output;
    EXPECT_FALSE(editor().toolbarItem(item::stop)->isEnabled());
    EXPECT_TRUE(editor().toolbarItem(item::run)->isEnabled());
}
} // namespace luaScriptingWindowTest

/*
 * Drives a live main window on the test display. Keys and clicks arrive through the window system,
 * menu items and drops through direct calls, and results are read from the scene graph, the status
 * bar, files on disk and the dialogs that appear. MainWindowTest builds the window and gives it to
 * the application before a test body runs; MaximisedPaneTest adds ways to find work panes in it.
 * Many effects come later through the message loop, so the tests pump until a condition holds.
 * Selecting an item that opens the licence or script error dialog blocks until it closes, so the
 * action that reads and closes the dialog is set up first.
 */
#include "app/mainwindow/KWMainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/ZizuzaApp.h"
#include "app/mainwindow/LicenseComponent.h"
#include "base/ResourceData.h"
#include "image/ImageSaveJob.h"
#include "image/ImageSaveQueue.h"
#include "image/ImageSavingIcon.h"
#include "nodes/ChangeManager.h"
#include "nodes/NodeTypes.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/GuiTestSupport.h"
#include "ui/SearchBox.h"
#include "ui/SearchIndex.h"
#include "ui/StatusBarComponent.h"
#include "render/RenderEngine.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/panes/SplitPaneComponent.h"
#include "ui/panes/WorkPaneComponent.h"
#include "ui/panes/WorkPaneToolbar.h"
#include "ui/panes/WorkPaneToolbarItemFactory.h"
#include "ui/preferences/SettingsDialogWindow.h"
#include "ui/viewport/RenderViewComponent.h"

namespace mainWindowTest
{
using namespace guiTest;

// The library's main window, opened as a program would open it, on the test display.
class MainWindowTest : public GuiAppTest
{
protected:
    // Borrowed: the application owns the window from SetUp until TearDown hands it a null window.
    KWMainWindow* window = nullptr;

    void SetUp() override
    {
        GuiAppTest::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so it is checked
        // here before a window is built on a half-made application.
        ASSERT_FALSE(HasFatalFailure());
        auto made = std::make_unique<KWMainWindow>(false);
        // Taken before the move, which leaves made empty.
        window = made.get();
        zizuzaApp().setMainWindow(std::move(made));
        // The tests send real key presses, which reach the window only while it is the active one.
        ASSERT_TRUE(pumpUntil([&] { return windowIsActive(*window); })) << "the window never became active";
    }

    void TearDown() override
    {
        // The window goes first, while the application set up by the base fixture is still there.
        zizuzaApp().setMainWindow(nullptr);
        GuiAppTest::TearDown();
    }

    // Looked up on each call instead of kept, so a test that resets or loads a project reads the
    // current graph.
    RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }

    Node* makeNode() { return scene().createNode(NT_FLOAT, 0, "", false, true, {0, 0}); }
    // Counts NT_FLOAT nodes, the kind makeNode creates. Tests compare with an earlier count, not
    // with a fixed number, so nodes already in the scene do no harm.
    size_t nodeCount()
    {
        std::vector<Node*> nodes;
        scene().findNodes(NT_FLOAT, nodes, false);
        return nodes.size();
    }
    bool hasItemNamed(const char* name)
    {
        std::vector<NodeItem*> found;
        scene().findItemsByName(name, found, false);
        return !found.empty();
    }

    // Clears the message before sending the keys, so an empty result means the keys reported
    // nothing, not that an old message was left standing.
    juce::String statusAfter(const std::string& keys)
    {
        window->showStatusMessage({}, 0);
        pressKeysAndWait(*window, keys);
        return window->statusBar().getMessage();
    }

    // Separators become "-" so that their position can be checked like any other entry. The
    // iterator stays on the top level; items inside submenus are not listed.
    static std::vector<juce::String> itemTexts(const juce::PopupMenu& menu)
    {
        std::vector<juce::String> texts;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            texts.push_back(it.getItem().isSeparator ? juce::String("-") : it.getItem().text);
        return texts;
    }
};

TEST_F(MainWindowTest, TheWindowIsTitledForTheProjectAndCarriesItsMenus)
{
    EXPECT_EQ(window->getName(), "Unnamed Project - VazivuDodaro 2.25");
    // The path is plain text for the title here; no project needs to exist there.
    window->updateTitle(FileName("/scenes/a.rvs"), true);
    EXPECT_EQ(window->getName(), "*/scenes/a.rvs - VazivuDodaro 2.25");
    EXPECT_EQ(window->getMenuBarNames(), juce::StringArray({"File", "Edit", "Script", "Help"}));
    EXPECT_NE(window->getMenuBarComponent(), nullptr) << "this platform's menus are the window's own";
    // Menu indices follow the order of the names above: 0 File, 1 Edit, 2 Script, 3 Help.
    // menuItemSelected gets the same numbers.
    const std::vector<juce::String> edit = itemTexts(window->getMenuForIndex(1, "Edit"));
    // The size is unsigned, so size() - 2 on a shorter list would wrap round to a huge index; the
    // assertion stops the test before that.
    ASSERT_GE(edit.size(), 2u);
    EXPECT_EQ(edit[edit.size() - 2], "-");
    EXPECT_EQ(edit.back(), juce::String(juce::CharPointer_UTF8("Preferences\xe2\x80\xa6")));
    const std::vector<juce::String> help = itemTexts(window->getMenuForIndex(3, "Help"));
    EXPECT_EQ(help.back(), "About VazivuDodaro");
    EXPECT_EQ(help[help.size() - 2], "-");
    // Compares what follows ".com", so the host is left open and just the path is fixed.
    EXPECT_EQ(KWMainWindow::manualAddress().toString(false).fromFirstOccurrenceOf(".com", false, false),
              "/manuals/Standalone_2_0/");
}

TEST_F(MainWindowTest, AFirstStartLaysOutTheViewportAndFOMTTogglePickModesWithoutModifiers)
{
    auto* view = dynamic_cast<RenderViewComponent*>(RenderEngine::instance()->renderView());
    ASSERT_NE(view, nullptr) << "the layout shows the render viewport";
    EXPECT_TRUE(view->isShowing());
    // The kind numbers are the ones paneOfKind uses further down: 1 for a graph editor, 2 for the
    // node inspector.
    EXPECT_NE(WorkPaneRegistry::instance()->findFirst(1), nullptr) << "and a graph editor";
    EXPECT_NE(WorkPaneRegistry::instance()->findFirst(2), nullptr) << "and the node inspector";
    const struct
    {
        const char* key;
        int mode;
    } cases[] = {{"f", 3}, {"m", 1}, {"o", 2}, {"t", 5}};
    // The mode is not cleared between cases, so each key after the first must switch straight from
    // the mode before it: 3, then 1, 2 and 5.
    for (const auto& c : cases)
    {
        pressKeysAndWait(*window, c.key);
        EXPECT_EQ(view->pickMode(), c.mode) << c.key;
    }
    // The loop ended in mode 5, set by "t", so this press switches it off.
    pressKeysAndWait(*window, "t");
    EXPECT_EQ(view->pickMode(), 0) << "the same key again";
    // Starts from mode 0, where a plain "m" would give 1; staying at 0 shows the modified key was
    // not taken as a pick key.
    pressKeysAndWait(*window, "shift+m");
    EXPECT_EQ(view->pickMode(), 0) << "a modifier makes it a script's key";
}

TEST_F(MainWindowTest, CtrlCReportsHowManyItemsWereCopied)
{
    ChangeManager& changes = *ChangeManager::instance();
    EXPECT_EQ(statusAfter("ctrl+c"), "No nodes to copy");
    // Selecting adds to the selection: one node here, and the two selected below join it, which
    // makes the 3 of the last message.
    changes.select(makeNode(), false, false);
    EXPECT_EQ(statusAfter("ctrl+c"), "Copied 1 item to clipboard.");
    changes.select(makeNode(), false, false);
    changes.select(makeNode(), false, false);
    EXPECT_EQ(statusAfter("ctrl+c"), "Copied 3 items to clipboard.");
}

TEST_F(MainWindowTest, CtrlZUndoesAndCtrlShiftZOrCtrlYRedo)
{
    const size_t before = nodeCount();
    // The creation is recorded inside a transaction of its own, so one ctrl+z takes back exactly
    // this node.
    UndoManager::beginTransaction(0);
    UndoManager::recordItemCreated(makeNode(), 0);
    UndoManager::endTransaction(0);
    ASSERT_EQ(nodeCount(), before + 1);
    pressKeysAndWait(*window, "ctrl+z");
    EXPECT_EQ(nodeCount(), before);
    pressKeysAndWait(*window, "ctrl+shift+z");
    EXPECT_EQ(nodeCount(), before + 1);
    // Removes the node again so that ctrl+y has something to redo. Without this step the count
    // would already be before + 1 and the last check would pass even if ctrl+y did nothing.
    pressKeysAndWait(*window, "ctrl+z");
    pressKeysAndWait(*window, "ctrl+y");
    EXPECT_EQ(nodeCount(), before + 1);
}

TEST_F(MainWindowTest, OneSceneFileIsTakenAndLoadedOnceTheDropIsOver)
{
    // The answer depends on the number of files and the extension, whose case is ignored; ".RVS"
    // counts as ".rvs".
    EXPECT_TRUE(window->isInterestedInFileDrag({"/scenes/A.RVS"}));
    EXPECT_TRUE(window->isInterestedInFileDrag({"/scenes/a.drux"}));
    EXPECT_FALSE(window->isInterestedInFileDrag({"/scenes/a.rvs", "/scenes/b.rvs"}));
    EXPECT_FALSE(window->isInterestedInFileDrag({"/scenes/a.obj"}));

    const juce::File saved = juce::File::createTempFile(".RVS");
    makeNode()->setName("kept");
    ASSERT_TRUE(ProjectManager::instance()->saveProject(FileName(saved.getFullPathName().toStdString())));
    // Empties the scene, so an item named "kept" can come back only from the saved file.
    ProjectManager::instance()->resetProject();
    ASSERT_EQ(hasItemNamed("kept"), false);
    // The drop is handed over as a posted message. No message loop runs between this call and the
    // next check, so the item must still be absent there and appear once messages are pumped.
    window->filesDropped({saved.getFullPathName()}, 10, 10);
    EXPECT_EQ(hasItemNamed("kept"), false) << "not inside the drop";
    EXPECT_TRUE(pumpUntil([&] { return hasItemNamed("kept"); }));
    saved.deleteFile();
}

TEST_F(MainWindowTest, WithTheInterfaceDisabledMenusKeysAndCloseDoNothing)
{
    window->setUiEnabled(false);
    EXPECT_FALSE(window->windowContent().mainComponent()->isEnabled());
    // The status bar stays enabled because a running script's status item lives there and must
    // still take input.
    EXPECT_TRUE(window->statusBar().isEnabled());
    ChangeManager::instance()->select(makeNode(), false, false);
    // A node is selected, so an enabled window would have answered "Copied 1 item to clipboard.";
    // the empty text shows the key was ignored.
    EXPECT_EQ(statusAfter("ctrl+c"), "");
    const size_t before = nodeCount();
    window->menuItemSelected(KWMainWindow::deleteItems, 1);
    EXPECT_EQ(nodeCount(), before);
    window->closeButtonPressed();
    EXPECT_TRUE(window->isShowing());
    window->setUiEnabled(true);
    // The same call now deletes the selected node. This shows that the earlier one did nothing
    // because of the disabled interface, not for want of a selection.
    window->menuItemSelected(KWMainWindow::deleteItems, 1);
    EXPECT_EQ(nodeCount(), before - 1);
}

TEST_F(MainWindowTest, UserScriptsRunOnTheirKeysAndTheScriptMenuNamesTheKeys)
{
    // createTempFile picks an unused name without creating anything, which is why createDirectory
    // can then make a folder of that name.
    const juce::File folder = juce::File::createTempFile("scripts");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File marks = folder.getChildFile("marks.txt");
    // Writes a script whose first line names its shortcut and whose body appends its own name and
    // a space to marks. Appending keeps earlier runs, so the file shows which scripts ran and in
    // what order.
    const auto script = [&](const char* name, const char* shortcut) {
        folder.getChildFile(juce::String(name) + ".lua")
            .replaceWithText(juce::String("-- @shortcut ") + shortcut + "\nlocal f = io.open('" +
                                 marks.getFullPathName() + "', 'a')\nf:write('" + name + " ')\nf:close()\n",
                             false, false, "\n");
    };
    script("marker", "shift + M");
    script("numbered", "ctrl + 1");
    // The folder preference is set before the reload below, which is what brings the two new
    // scripts into the menu and onto their keys.
    writeLocalPreference(A_SCRIPT_DIRECTORY,
                         [&](AttributeValue& value) { value.setString(folder.getFullPathName().toRawUTF8()); });
    window->menuItemSelected(KWMainWindow::reloadScripts, 2);
    const std::vector<juce::String> menu = itemTexts(window->getMenuForIndex(2, "Script"));
    // The key's text is built by JUCE's own description, so the expected entry follows whatever
    // wording JUCE gives ctrl+1.
    const juce::String listed = juce::String("numbered [") + juce::KeyPress('1', juce::ModifierKeys::ctrlModifier, 0).getTextDescription() + "]";
    EXPECT_NE(std::find(menu.begin(), menu.end(), listed), menu.end()) << listed;

    pressKeysAndWait(*window, "shift+m");
    EXPECT_TRUE(pumpUntil([&] { return marks.loadFileAsString() == "marker "; })) << marks.loadFileAsString();
    pressKeysAndWait(*window, "ctrl+1");
    // The whole content is compared, so a second run of "marker" or a wrong order would fail: the
    // file must read "marker " and then "marker numbered ".
    EXPECT_TRUE(pumpUntil([&] { return marks.loadFileAsString() == "marker numbered "; })) << marks.loadFileAsString();
    EXPECT_TRUE(window->isUiEnabled()) << "enabled again after the run";
    folder.deleteRecursively();
}

TEST_F(MainWindowTest, AFailedScriptShowsScriptErrorWhileOnlyItsStatusItemTakesInput)
{
    const juce::File folder = juce::File::createTempFile("scripts");
    ASSERT_TRUE(folder.createDirectory());
    folder.getChildFile("broken.lua").replaceWithText("-- @shortcut ctrl + 2\nerror('out of cheese')\n", false, false, "\n");
    writeLocalPreference(A_SCRIPT_DIRECTORY,
                         [&](AttributeValue& value) { value.setString(folder.getFullPathName().toRawUTF8()); });
    window->menuItemSelected(KWMainWindow::reloadScripts, 2);

    // Ends a modal loop that nothing else closes, so a missing or unexpected dialog fails the test
    // instead of hanging it.
    ModalWatchdog watchdog(displayWait);
    juce::String title;
    int buttons = 0;
    bool enabledMeanwhile = true;
    // Set up before the script is started, because menuItemSelected does not return while the
    // error box is open.
    actWhen([] { return findOnDesktop<juce::AlertWindow>() != nullptr && findOnDesktop<juce::AlertWindow>()->isShowing(); },
            [&] {
                juce::AlertWindow* box = findOnDesktop<juce::AlertWindow>();
                title = box->getName();
                buttons = box->getNumButtons();
                // Read while the box is up and checked after it has gone: the interface must still
                // be disabled at this moment.
                enabledMeanwhile = window->isUiEnabled();
                // Ends the box's modal state, which lets the menuItemSelected call below return.
                box->exitModalState(0);
            },
            "the script error");
    // The folder holds a single script, so it has the first user script id, 10000.
    window->menuItemSelected(KWMainWindow::firstUserScript, 2);
    EXPECT_EQ(title, "Script Error");
    EXPECT_EQ(buttons, 1);
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(window->isUiEnabled());
    folder.deleteRecursively();
}

// A background save shows its saving icon on the window's status bar, with the file in its
// tooltip, until the save has ended.
TEST_F(MainWindowTest, AQueuedSaveShowsItsIconOnTheStatusBarUntilItEnds)
{
    const juce::File folder = juce::File::createTempFile("saving");
    ASSERT_TRUE(folder.createDirectory());
    const FileName target(folder.getChildFile("shot.png").getFullPathName().toStdString());
    // 64 bytes: 4 by 4 pixels with four one-byte channels. The vector stays in scope until the
    // queue has been stopped.
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    // Searches the status bar's direct children afresh on each call. An icon may be gone once
    // messages have been pumped, so pointers from an earlier call must not be used after that.
    auto savingIcons = [&] {
        std::vector<ImageSavingIcon*> icons;
        for (juce::Component* child : window->statusBar().getChildren())
            if (auto* icon = dynamic_cast<ImageSavingIcon*>(child))
                icons.push_back(icon);
        return icons;
    };
    startImageSaveQueue(1);
    ASSERT_TRUE(queueImageSave(RefPtr<ImageSaveJob>(new ImageSaveJob(pixels.data(), {4, 4}, 16, LDR_RGBA, false, -1, target))));
    // No messages are pumped between queueing and this look, so the icon has to be in place by the
    // time queueImageSave returns.
    const std::vector<ImageSavingIcon*> shown = savingIcons();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->getTooltip(), "Saving " + juce::String(target.toString()));
    EXPECT_TRUE(shown[0]->isVisible());
    EXPECT_EQ(shown[0]->getHeight(), 20);
    // Once the pending count is zero, the icon must already be gone and the "Saved" message set;
    // neither check below waits any further.
    EXPECT_TRUE(pumpUntil([] { return pendingImageSaveCount() == 0; }));
    EXPECT_TRUE(savingIcons().empty());
    EXPECT_EQ(window->statusBar().getMessage(), "Saved " + juce::String(target.toString()));
    // Stopped before the folder is deleted, so no save can still be writing into it.
    stopImageSaveQueue();
    EXPECT_GT(juce::File(target.toString()).getSize(), 0);
    folder.deleteRecursively();
}

TEST_F(MainWindowTest, TheManualOpensInTheDefaultBrowser)
{
    // A browser that writes down what it was asked to open.
    const juce::File folder = juce::File::createTempFile("browser");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File opened = folder.getChildFile("opened.txt");
    // Takes the name of the desktop's opener command. With its folder put at the front of PATH, a
    // lookup of xdg-open finds this script before the system's.
    const juce::File browser = folder.getChildFile("xdg-open");
    browser.replaceWithText("#!/bin/sh\necho \"$1\" > '" + opened.getFullPathName() + "'\n", false, false, "\n");
    // A shell skips a file without execute permission when it looks through PATH.
    browser.setExecutePermission(true);
    const std::string path = folder.getFullPathName().toStdString() + ":" + std::getenv("PATH");
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    const std::string previous = std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    window->menuItemSelected(KWMainWindow::openManual, 3);
    // The script runs in a process of its own, so its file appears some time after the call. A
    // partial match is used because the file also holds the host and the newline from echo.
    EXPECT_TRUE(pumpUntil([&] { return opened.loadFileAsString().contains("/manuals/Standalone_2_0/"); }))
        << opened.loadFileAsString();
    // PATH belongs to the whole test process and has to be put back for later tests. The check
    // above is an EXPECT, which does not leave the test, so this line is reached even when it
    // fails.
    setenv("PATH", previous.c_str(), 1);
    folder.deleteRecursively();
}

TEST_F(MainWindowTest, ShowLicenseOpensTheShippedLicenceTextUntilOkOrEscapeClosesIt)
{
    const std::vector<juce::String> help = itemTexts(window->getMenuForIndex(3, "Help"));
    EXPECT_NE(std::find(help.begin(), help.end(), juce::String(juce::CharPointer_UTF8("Show License\xe2\x80\xa6"))),
              help.end());
    const juce::String shipped = juce::String::fromUTF8(resourceSlots[ResourceSlot::viewerText].text().c_str());
    // Guards the comparison further down: an empty resource would match an empty viewer and prove
    // nothing.
    ASSERT_TRUE(shipped.contains("licence")) << "the resource data holds the licence text";

    const juce::File screenshot =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("main_window_licence.png");
    // The dialog's wait below reports what it missed; the watchdog only ends a modal loop left over.
    ModalWatchdog watchdog(2 * displayWait);
    // Filled in by the action while the dialog is open and judged after it has closed. The flags
    // start as false, so an action that never ran shows up as a failure.
    struct Seen
    {
        juce::String text, title;
        bool shown = false, readOnly = false, saved = false;
        juce::Rectangle<int> size, textBounds, buttonBounds;
    } seen;
    // Where the window manager's frame leaves it: it places the dialog after the dialog shows.
    auto centredOnTheScreen = [](juce::Component& dialog) {
        const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        if (screen == nullptr)
            return false;
        // Compares the dialog's centre with that of the screen's usable area. An offset of 40 by
        // 30 pixels passes; 70 in either direction does not.
        const juce::Point<int> offCentre = dialog.getScreenBounds().getCentre() - screen->userArea.getCentre();
        return std::abs(offCentre.x) < 64 && std::abs(offCentre.y) < 64;
    };
    // A window manager on a busy display once left the new dialog without the focus for good: a
    // dialog shown in its place but not active is brought to the front every two seconds, as a
    // user clicks a window that did not come forward.
    juce::uint32 lastRaise = juce::Time::getMillisecondCounter();
    std::string lastSeen = "no dialog";
    actWhen(
        [centredOnTheScreen, &lastRaise, &lastSeen] {
            auto* dialog = shownDialog<juce::DialogWindow>();
            if (dialog == nullptr)
                return false;
            lastSeen = "a dialog at " + dialog->getScreenBounds().toString().toStdString() +
                       (windowIsActive(*dialog) ? ", active" : ", not active");
            // Polled again until the window manager has placed the dialog, so sizes and screenshot
            // are not taken from a passing state.
            if (!centredOnTheScreen(*dialog))
                return false;
            if (windowIsActive(*dialog))
                return true;
            // Unsigned subtraction stays right when the millisecond counter wraps round. Raising
            // on every poll would keep disturbing the focus it is waiting for.
            if (juce::Time::getMillisecondCounter() - lastRaise > 2000)
            {
                lastRaise = juce::Time::getMillisecondCounter();
                dialog->toFront(true);
            }
            return false;
        },
        [&] {
            juce::DialogWindow& dialog = *shownDialog<juce::DialogWindow>();
            // With other content the action returns without closing the dialog: seen.shown stays
            // false and the watchdog ends the modal loop.
            auto* viewer = dynamic_cast<LicenseComponent*>(dialog.getContentComponent());
            if (viewer == nullptr)
                return;
            seen.shown = true;
            seen.text = viewer->textViewer().getText();
            seen.readOnly = viewer->textViewer().isReadOnly();
            seen.title = dialog.getName();
            seen.size = viewer->getLocalBounds();
            seen.textBounds = viewer->textViewer().getBounds();
            seen.buttonBounds = viewer->closeButton().getBounds();
            // A JUCE FileOutputStream continues at the end of an existing file, so a screenshot
            // from an earlier run is removed first.
            screenshot.deleteFile();
            juce::FileOutputStream out(screenshot);
            seen.saved = out.openedOk() && juce::PNGImageFormat().writeImageToStream(
                                               dialog.createComponentSnapshot(dialog.getLocalBounds()), out);
            // Comes last, since the click closes the dialog and the viewer must not be read after
            // that.
            clickDialogButton(*viewer, "OK");
        },
        "the licence dialog, active and centred on the screen", 300);
    window->menuItemSelected(KWMainWindow::showLicence, 3);
    EXPECT_TRUE(seen.shown) << "last seen: " << lastSeen;
    EXPECT_EQ(seen.text, shipped);
    EXPECT_TRUE(seen.readOnly);
    EXPECT_EQ(seen.title, "");
    // At least its own size (the window manager's frame may add to it), laid out to fit.
    EXPECT_GE(seen.size.getWidth(), 760);
    EXPECT_GE(seen.size.getHeight(), 600);
    // An 8 pixel margin left, right and above, with the button row below. At 760 by 600 the text
    // is 744 by 546 and ends at y 554; the button stands at x 305, y 562 and ends at y 586.
    EXPECT_EQ(seen.textBounds, juce::Rectangle<int>(8, 8, seen.size.getWidth() - 16, seen.size.getHeight() - 54));
    EXPECT_EQ(seen.buttonBounds, juce::Rectangle<int>(seen.size.getWidth() / 2 - 75, seen.size.getHeight() - 38, 150, 24));
    EXPECT_TRUE(seen.saved);
    std::cout << "licence dialog screenshot: " << screenshot.getFullPathName() << std::endl;

    // Escape closes it even while the text viewer has the keys.
    bool viewerHadKeys = false;
    actOnDialog<juce::DialogWindow>([&](juce::DialogWindow& dialog) {
        auto* viewer = dynamic_cast<LicenseComponent*>(dialog.getContentComponent());
        if (viewer == nullptr)
            return;
        // The viewer is destroyed with the dialog, possibly while the condition below is still
        // being polled; the safe pointer then reads as null.
        juce::Component::SafePointer<juce::TextEditor> text(&viewer->textViewer());
        // The viewer may have the keys before the click lands (the dialog hands them to it): an
        // Escape sent then closes the dialog under the click on its way.
        std::shared_ptr<PointerGesture> click = clickPart(*text);
        actWhen(
            [text, click] {
                return click->arrived() && text != nullptr && text->hasKeyboardFocus(false) && applicationHasKeys();
            },
            [&viewerHadKeys] {
                viewerHadKeys = true;
                // Sent through the window system to whatever holds the keyboard, so the text
                // viewer gets the key first, as it would from a user.
                xdotool("key Escape");
            },
            "the licence text with the keyboard");
    });
    window->menuItemSelected(KWMainWindow::showLicence, 3);
    EXPECT_TRUE(viewerHadKeys);
    EXPECT_EQ(findOnDesktop<LicenseComponent>(), nullptr);
}

// A search entry that counts its activations.
class CountedEntry : public SearchIndexEntry
{
public:
    CountedEntry(const std::string& text, int& activationCount) : SearchIndexEntry(text), count(activationCount) {}
    const std::string& getDisplayText() const override { return searchText(); }
    void activate() override { ++count; }

private:
    // Refers to the test's own counter, which must outlive the entry. The test destroys the index
    // at its end, while the counter is still in scope.
    int& count;
};

TEST_F(MainWindowTest, ASearchBoxSitsCentredOverTheWindowUntilAChoiceOrEscapeEndsIt)
{
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    int activations = 0;
    index->addEntry(RefPtr<SearchIndexEntry>(new CountedEntry("Turntable animation", activations)));
    // The window manager may still hand the keys to the window just made active, which would end
    // the search at once: the box opens once the window has held them for a while.
    juce::uint32 keysSince = 0;
    ASSERT_TRUE(pumpUntil([&] {
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        // Losing the keys starts the wait afresh, with 0 meaning not held. Gained at 1000 and
        // kept, the condition holds from 1301; lost at 1200, the count begins again at the next
        // gain.
        if (!window->hasKeyboardFocus(true) || !applicationHasKeys())
            keysSince = 0;
        else if (keysSince == 0)
            keysSince = now;
        return keysSince != 0 && now - keysSince > 300;
    }));
    // Opens a box and waits until its text field has the keyboard, since keys typed earlier would
    // go elsewhere. The returned safe pointer turns null when the window deletes the box, which is
    // how the test sees it go.
    const auto open = [&] {
        window->showSearchBox(std::make_unique<SearchBox>(*index));
        juce::Component::SafePointer<SearchBox> box(window->searchBox());
        EXPECT_TRUE(pumpUntil([&] { return box != nullptr && box->textField().hasKeyboardFocus(false) && applicationHasKeys(); }));
        return box;
    };

    juce::Component::SafePointer<SearchBox> box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParentComponent(), window);
    EXPECT_EQ(box->getBounds().getCentre(), window->getLocalBounds().getCentre());
    // "table" stands in the middle of "Turntable", so the entry must be found by a part of a word.
    // The single match is selected by itself, ready for Return.
    xdotool("type --delay 10 'table'");
    ASSERT_TRUE(pumpUntil([&] { return box != nullptr && box->resultList().getNumSelectedRows() == 1; }));
    xdotool("key Return");
    EXPECT_TRUE(pumpUntil([&] { return box == nullptr; })) << "the box goes once chosen";
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(window->searchBox(), nullptr);

    box = open();
    xdotool("key Escape");
    EXPECT_TRUE(pumpUntil([&] { return box == nullptr; })) << "and once dismissed";
    // Still 1 from the first search: dismissing a box activates nothing.
    EXPECT_EQ(activations, 1);

    // The window lays it out again at once (the window manager's answer to the resize may move
    // the keyboard focus, which ends the search as any focus change does).
    box = open();
    window->setSize(900, 700);
    // Checked without pumping messages, so the new place must come from the resize itself.
    EXPECT_EQ(box->getBounds().getCentre(), window->getLocalBounds().getCentre());
    window->searchDismissed();
    EXPECT_TRUE(pumpUntil([&] { return box == nullptr; }));
    // The boxes were built on a reference to the index, so it is destroyed after the last of them
    // has gone.
    SearchIndex::destroy(std::move(index));
}

class MaximisedPaneTest : public MainWindowTest
{
protected:
    // Fetched on each call, because createMainComponent replaces the component and would leave a
    // kept reference dangling.
    KWMainComponent& area() { return *window->windowContent().mainComponent(); }

    // Returns the first pane of the kind under the root split, or null. A maximised pane has been
    // moved out to the area itself, so it is not found here until it is restored.
    WorkPaneComponent* paneOfKind(int kind)
    {
        for (WorkPaneComponent* pane : panes(*area().rootPane()))
            if (pane->node()->attributes().valueById(A_TYPE).getInt() == kind)
                return pane;
        return nullptr;
    }

    // Walks the tree depth first and includes the starting component itself, so panes in nested
    // splits are found in child order.
    static std::vector<WorkPaneComponent*> panes(juce::Component& under)
    {
        std::vector<WorkPaneComponent*> found;
        if (auto* pane = dynamic_cast<WorkPaneComponent*>(&under))
            found.push_back(pane);
        for (juce::Component* child : under.getChildren())
            for (WorkPaneComponent* pane : panes(*child))
                found.push_back(pane);
        return found;
    }

    // Reads the flag from the pane's node, the part that the layout stores, not from the component
    // on screen.
    static bool maximisedFlag(WorkPaneComponent& pane)
    {
        return pane.node()->attributes().valueById(A_MAXIMIZED).getBool();
    }

    // The graph editors' maximise button, in the layout a customised toolbar stores.
    static juce::ToolbarItemComponent* maximiseButton(WorkPaneComponent& pane)
    {
        writeLocalPreference(A_NODE_GRAPH_EDITOR_TOOLBAR,
                             [](AttributeValue& value) { value.setString("tbIn: 1002 -1 3005 3006 -1 1004 -3 1003 tbOut:"); });
        return pane.toolbar().findItem(workPaneItem::maximise);
    }
};

TEST_F(MaximisedPaneTest, ThePaneMaximiseItemShowsOnePaneAloneAndTheSameClickRestoresTheLayout)
{
    WorkPaneComponent* editor = paneOfKind(1);
    WorkPaneComponent* inspector = paneOfKind(2);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(inspector, nullptr);
    juce::Array<int> offered;
    editor->itemFactory().getAllToolbarItemIds(offered);
    EXPECT_TRUE(offered.contains(workPaneItem::maximise)) << "the main window's panes offer the item";
    // Remembered now, because maximising gives the pane a new parent and the test must check that
    // it returns to this very split.
    juce::Component* editorSplit = editor->getParentComponent();

    juce::ToolbarItemComponent* button = maximiseButton(*editor);
    ASSERT_NE(button, nullptr);
    clickAt(*button, button->getLocalBounds().getCentre());
    // The click travels through the window system, so the change is waited for, unlike the direct
    // calls further down.
    ASSERT_TRUE(pumpUntil([&] { return area().maximisedPane() == editor; }));
    EXPECT_EQ(editor->getParentComponent(), &area());
    EXPECT_EQ(editor->getBounds(), area().getLocalBounds()) << "the pane fills the area";
    EXPECT_FALSE(area().rootPane()->isShowing());
    EXPECT_TRUE(maximisedFlag(*editor));
    EXPECT_TRUE(editor->toolbar().findItem(workPaneItem::maximise)->getToggleState());

    // Another pane maximised from code gives the first one back to its split.
    EXPECT_EQ(area().setMaximisedPane(inspector), inspector);
    // No pumping here: setMaximisedPane restores the former pane before it returns.
    EXPECT_EQ(editor->getParentComponent(), editorSplit);
    EXPECT_FALSE(maximisedFlag(*editor));
    EXPECT_TRUE(area().setMaximisedPane(nullptr) == nullptr);
    EXPECT_TRUE(area().rootPane()->isShowing());

    area().setMaximisedPane(editor);
    // Looked up again instead of reusing the pointer from before the pane was moved and restored.
    button = editor->toolbar().findItem(workPaneItem::maximise);
    ASSERT_NE(button, nullptr);
    clickAt(*button, button->getLocalBounds().getCentre());
    ASSERT_TRUE(pumpUntil([&] { return area().maximisedPane() == nullptr; }));
    EXPECT_EQ(editor->getParentComponent(), editorSplit);
    EXPECT_EQ(area().rootPane()->getBounds(), area().getLocalBounds());
    EXPECT_FALSE(maximisedFlag(*editor));
    EXPECT_FALSE(editor->toolbar().findItem(workPaneItem::maximise)->getToggleState());
}

TEST_F(MaximisedPaneTest, PanesOutsideASplitAreRefusedAndAStoredMaximisedPaneIsShownAloneAgain)
{
    // A graph of its own, so the pane below belongs to no split of the window. It is declared
    // before the pane, which uses its node and is therefore destroyed first.
    RootNodeGraph layout;
    Node* node = layout.createNode(NT_WORK_PANE, 0, "", false, true, {0.0f, 0.0f});
    WorkPaneComponent loose(node, nullptr);
    EXPECT_EQ(area().setMaximisedPane(&loose), nullptr);
    EXPECT_EQ(appTest::countLinesContaining("work pane component doesn't have parent"), 1);
    EXPECT_TRUE(area().rootPane()->isShowing()) << "nothing changed";
    juce::Array<int> offered;
    loose.itemFactory().getAllToolbarItemIds(offered);
    EXPECT_FALSE(offered.contains(workPaneItem::maximise)) << "outside the main window";

    auto* split = dynamic_cast<SplitPaneComponent*>(paneOfKind(2)->getParentComponent());
    ASSERT_NE(split, nullptr);
    // The split takes back only a pane it gave up; a stranger gets false and an error line.
    EXPECT_FALSE(split->restoreChild(&loose));
    EXPECT_EQ(appTest::countLinesContaining("invalid restore"), 1);

    // The layout keeps the maximised pane: the next window shows it alone.
    area().setMaximisedPane(paneOfKind(2));
    WorkPaneComponent* shown = area().maximisedPane();
    ASSERT_NE(shown, nullptr);
    // Sets the value, notes the write and evaluates the node, in this order, so that the main
    // component built next finds the pane stored as maximised.
    AttributeValue& flag = shown->node()->attributes().valueById(A_MAXIMIZED);
    flag.setBool(true);
    shown->node()->attributes().noteWrite(flag);
    shown->node()->evaluate(false);
    // Replaces the main component together with its panes, so shown and split must not be used
    // from here on.
    window->windowContent().createMainComponent();
    WorkPaneComponent* again = area().maximisedPane();
    ASSERT_NE(again, nullptr);
    // Compared by kind, since the new main component builds new pane objects and the old pointer
    // could not match.
    EXPECT_EQ(again->node()->attributes().valueById(A_TYPE).getInt(), 2);
    EXPECT_EQ(again->getParentComponent(), &area());
}

// Ctrl+, and Edit's last item open the Preferences dialog centred on the window.
TEST_F(MainWindowTest, PreferencesOpenCentredOnTheWindow)
{
    // The shortcut goes first, then the menu item; both must open the same dialog in the same
    // place.
    for (const bool fromTheMenu : {false, true})
    {
        ModalWatchdog watchdog(displayWait);
        juce::Rectangle<int> shown;
        std::string title;
        // What the dialog still lacked when last looked at, for a failure's message.
        std::string lacking = "no dialog";
        // A dialog the window manager has framed but not yet moved and sized shows at its first
        // place: the user sees it once it stands where it opens.
        actWhen(
            [this, &lacking] {
                auto* dialog = shownDialog<SettingsDialogWindow>();
                if (dialog == nullptr)
                    return false;
                const auto handle = reinterpret_cast<unsigned long>(dialog->getPeer()->getNativeHandle());
                if (!windowIsActive(*dialog))
                {
                    lacking = "the dialog is not the active window" + windowStateOnScreen(handle);
                    return false;
                }
                const juce::Point<int> centre = window->getContentComponent()->getScreenBounds().getCentre();
                const juce::Point<int> at = dialog->getScreenBounds().getCentre();
                lacking = "the dialog's centre is at " + at.toString().toStdString() + ", the window's at " +
                          centre.toString().toStdString() + windowStateOnScreen(handle);
                // Allows 2 pixels sideways and 40 up or down. With the window's centre at (400,
                // 300), a dialog centred at (402, 330) passes and one at (403, 300) is polled
                // again.
                return std::abs(at.x - centre.x) <= 2 && std::abs(at.y - centre.y) <= 40;
            },
            [&] {
                auto* dialog = shownDialog<SettingsDialogWindow>();
                // Bounds and title are copied before Escape, because the dialog is gone by the
                // time they are checked.
                shown = dialog->getScreenBounds();
                title = dialog->getName().toStdString();
                pressKeysUntilClosed(*dialog, "Escape");
            },
            "the preferences dialog");
        if (fromTheMenu)
            window->menuItemSelected(KWMainWindow::preferences, 1);
        else
            pressKeysUntil(*window, "ctrl+comma", [] { return findOnDesktop<SettingsDialogWindow>() != nullptr; });
        // The bounds start empty and are filled by the action, so this cannot pass before the
        // dialog has been seen; the absence of a dialog alone would be true from the start.
        EXPECT_TRUE(pumpUntil([&] { return !shown.isEmpty() && shownDialog<SettingsDialogWindow>() == nullptr; }))
            << lacking;
        EXPECT_FALSE(watchdog.fired()) << "Escape cancels the dialog, whatever has the focus";
        EXPECT_EQ(title, "Preferences") << fromTheMenu;
        const juce::Point<int> centre = window->getContentComponent()->getScreenBounds().getCentre();
        EXPECT_NEAR(shown.getCentreX(), centre.x, 2) << fromTheMenu;
        EXPECT_NEAR(shown.getCentreY(), centre.y, 40) << fromTheMenu;
        // The action refers to shown, title and lacking of this pass, so it must not still be
        // running when they go out of scope.
        endRunningActions();
    }
}

} // namespace mainWindowTest

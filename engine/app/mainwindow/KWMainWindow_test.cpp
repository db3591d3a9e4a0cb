#include "app/mainwindow/KWMainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/ZizuzaApp.h"
#include "nodes/ChangeManager.h"
#include "nodes/NodeTypes.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/GuiTestSupport.h"
#include "ui/StatusBarComponent.h"
#include "render/RenderEngine.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/preferences/SettingsDialogWindow.h"
#include "ui/viewport/RenderViewComponent.h"

namespace mainWindowTest
{
using namespace guiTest;

// The library's main window, opened as a program would open it, on the test display.
class MainWindowTest : public GuiAppTest
{
protected:
    KWMainWindow* window = nullptr;

    void SetUp() override
    {
        GuiAppTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        auto made = std::make_unique<KWMainWindow>(false);
        window = made.get();
        zizuzaApp().setMainWindow(std::move(made));
        ASSERT_TRUE(pumpUntil([&] { return windowIsActive(*window); })) << "the window never became active";
    }

    void TearDown() override
    {
        zizuzaApp().setMainWindow(nullptr);
        GuiAppTest::TearDown();
    }

    RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }

    Node* makeNode() { return scene().createNode(NT_FLOAT, 0, "", false, true, {0, 0}); }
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

    juce::String statusAfter(const std::string& keys)
    {
        window->showStatusMessage({}, 0);
        pressKeysAndWait(*window, keys);
        return window->statusBar().getMessage();
    }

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
    window->updateTitle(FileName("/scenes/a.rvs"), true);
    EXPECT_EQ(window->getName(), "*/scenes/a.rvs - VazivuDodaro 2.25");
    EXPECT_EQ(window->getMenuBarNames(), juce::StringArray({"File", "Edit", "Script", "Help"}));
    EXPECT_NE(window->getMenuBarComponent(), nullptr) << "this platform's menus are the window's own";
    const std::vector<juce::String> edit = itemTexts(window->getMenuForIndex(1, "Edit"));
    ASSERT_GE(edit.size(), 2u);
    EXPECT_EQ(edit[edit.size() - 2], "-");
    EXPECT_EQ(edit.back(), juce::String(juce::CharPointer_UTF8("Preferences\xe2\x80\xa6")));
    const std::vector<juce::String> help = itemTexts(window->getMenuForIndex(3, "Help"));
    EXPECT_EQ(help.back(), "About VazivuDodaro");
    EXPECT_EQ(help[help.size() - 2], "-");
    EXPECT_EQ(KWMainWindow::manualAddress().toString(false).fromFirstOccurrenceOf(".com", false, false),
              "/manuals/Standalone_2_0/");
}

TEST_F(MainWindowTest, AFirstStartLaysOutTheViewportAndFOMTTogglePickModesWithoutModifiers)
{
    auto* view = dynamic_cast<RenderViewComponent*>(RenderEngine::instance()->renderView());
    ASSERT_NE(view, nullptr) << "the layout shows the render viewport";
    EXPECT_TRUE(view->isShowing());
    EXPECT_NE(WorkPaneRegistry::instance()->findFirst(1), nullptr) << "and a graph editor";
    EXPECT_NE(WorkPaneRegistry::instance()->findFirst(2), nullptr) << "and the node inspector";
    const struct
    {
        const char* key;
        int mode;
    } cases[] = {{"f", 3}, {"m", 1}, {"o", 2}, {"t", 5}};
    for (const auto& c : cases)
    {
        pressKeysAndWait(*window, c.key);
        EXPECT_EQ(view->pickMode(), c.mode) << c.key;
    }
    pressKeysAndWait(*window, "t");
    EXPECT_EQ(view->pickMode(), 0) << "the same key again";
    pressKeysAndWait(*window, "shift+m");
    EXPECT_EQ(view->pickMode(), 0) << "a modifier makes it a script's key";
}

TEST_F(MainWindowTest, CtrlCReportsHowManyItemsWereCopied)
{
    ChangeManager& changes = *ChangeManager::instance();
    EXPECT_EQ(statusAfter("ctrl+c"), "No nodes to copy");
    changes.select(makeNode(), false, false);
    EXPECT_EQ(statusAfter("ctrl+c"), "Copied 1 item to clipboard.");
    changes.select(makeNode(), false, false);
    changes.select(makeNode(), false, false);
    EXPECT_EQ(statusAfter("ctrl+c"), "Copied 3 items to clipboard.");
}

TEST_F(MainWindowTest, CtrlZUndoesAndCtrlShiftZOrCtrlYRedo)
{
    const size_t before = nodeCount();
    UndoManager::beginTransaction(0);
    UndoManager::recordItemCreated(makeNode(), 0);
    UndoManager::endTransaction(0);
    ASSERT_EQ(nodeCount(), before + 1);
    pressKeysAndWait(*window, "ctrl+z");
    EXPECT_EQ(nodeCount(), before);
    pressKeysAndWait(*window, "ctrl+shift+z");
    EXPECT_EQ(nodeCount(), before + 1);
    pressKeysAndWait(*window, "ctrl+z");
    pressKeysAndWait(*window, "ctrl+y");
    EXPECT_EQ(nodeCount(), before + 1);
}

TEST_F(MainWindowTest, OneSceneFileIsTakenAndLoadedOnceTheDropIsOver)
{
    EXPECT_TRUE(window->isInterestedInFileDrag({"/scenes/A.RVS"}));
    EXPECT_TRUE(window->isInterestedInFileDrag({"/scenes/a.drux"}));
    EXPECT_FALSE(window->isInterestedInFileDrag({"/scenes/a.rvs", "/scenes/b.rvs"}));
    EXPECT_FALSE(window->isInterestedInFileDrag({"/scenes/a.obj"}));

    const juce::File saved = juce::File::createTempFile(".RVS");
    makeNode()->setName("kept");
    ASSERT_TRUE(ProjectManager::instance()->saveProject(FileName(saved.getFullPathName().toStdString())));
    ProjectManager::instance()->resetProject();
    ASSERT_EQ(hasItemNamed("kept"), false);
    window->filesDropped({saved.getFullPathName()}, 10, 10);
    EXPECT_EQ(hasItemNamed("kept"), false) << "not inside the drop";
    EXPECT_TRUE(pumpUntil([&] { return hasItemNamed("kept"); }));
    saved.deleteFile();
}

TEST_F(MainWindowTest, WithTheInterfaceDisabledMenusKeysAndCloseDoNothing)
{
    window->setUiEnabled(false);
    EXPECT_FALSE(window->windowContent().mainComponent()->isEnabled());
    EXPECT_TRUE(window->statusBar().isEnabled());
    ChangeManager::instance()->select(makeNode(), false, false);
    EXPECT_EQ(statusAfter("ctrl+c"), "");
    const size_t before = nodeCount();
    window->menuItemSelected(KWMainWindow::deleteItems, 1);
    EXPECT_EQ(nodeCount(), before);
    window->closeButtonPressed();
    EXPECT_TRUE(window->isShowing());
    window->setUiEnabled(true);
    window->menuItemSelected(KWMainWindow::deleteItems, 1);
    EXPECT_EQ(nodeCount(), before - 1);
}

TEST_F(MainWindowTest, UserScriptsRunOnTheirKeysAndTheScriptMenuNamesTheKeys)
{
    const juce::File folder = juce::File::createTempFile("scripts");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File marks = folder.getChildFile("marks.txt");
    const auto script = [&](const char* name, const char* shortcut) {
        folder.getChildFile(juce::String(name) + ".lua")
            .replaceWithText(juce::String("-- @shortcut ") + shortcut + "\nlocal f = io.open('" +
                                 marks.getFullPathName() + "', 'a')\nf:write('" + name + " ')\nf:close()\n",
                             false, false, "\n");
    };
    script("marker", "shift + M");
    script("numbered", "ctrl + 1");
    writeLocalPreference(A_SCRIPT_DIRECTORY,
                         [&](AttributeValue& value) { value.setString(folder.getFullPathName().toRawUTF8()); });
    window->menuItemSelected(KWMainWindow::reloadScripts, 2);
    const std::vector<juce::String> menu = itemTexts(window->getMenuForIndex(2, "Script"));
    const juce::String listed = juce::String("numbered [") + juce::KeyPress('1', juce::ModifierKeys::ctrlModifier, 0).getTextDescription() + "]";
    EXPECT_NE(std::find(menu.begin(), menu.end(), listed), menu.end()) << listed;

    pressKeysAndWait(*window, "shift+m");
    EXPECT_TRUE(pumpUntil([&] { return marks.loadFileAsString() == "marker "; })) << marks.loadFileAsString();
    pressKeysAndWait(*window, "ctrl+1");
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

    ModalWatchdog watchdog(displayWait);
    juce::String title;
    int buttons = 0;
    bool enabledMeanwhile = true;
    actWhen([] { return findOnDesktop<juce::AlertWindow>() != nullptr && findOnDesktop<juce::AlertWindow>()->isShowing(); },
            [&] {
                juce::AlertWindow* box = findOnDesktop<juce::AlertWindow>();
                title = box->getName();
                buttons = box->getNumButtons();
                enabledMeanwhile = window->isUiEnabled();
                box->exitModalState(0);
            },
            "the script error");
    window->menuItemSelected(KWMainWindow::firstUserScript, 2);
    EXPECT_EQ(title, "Script Error");
    EXPECT_EQ(buttons, 1);
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(window->isUiEnabled());
    folder.deleteRecursively();
}

TEST_F(MainWindowTest, TheManualOpensInTheDefaultBrowser)
{
    // A browser that writes down what it was asked to open.
    const juce::File folder = juce::File::createTempFile("browser");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File opened = folder.getChildFile("opened.txt");
    const juce::File browser = folder.getChildFile("xdg-open");
    browser.replaceWithText("#!/bin/sh\necho \"$1\" > '" + opened.getFullPathName() + "'\n", false, false, "\n");
    browser.setExecutePermission(true);
    const std::string path = folder.getFullPathName().toStdString() + ":" + std::getenv("PATH");
    const std::string previous = std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    window->menuItemSelected(KWMainWindow::openManual, 3);
    EXPECT_TRUE(pumpUntil([&] { return opened.loadFileAsString().contains("/manuals/Standalone_2_0/"); }))
        << opened.loadFileAsString();
    setenv("PATH", previous.c_str(), 1);
    folder.deleteRecursively();
}

// Ctrl+, and Edit's last item open the Preferences dialog centred on the window.
TEST_F(MainWindowTest, PreferencesOpenCentredOnTheWindow)
{
    for (const bool fromTheMenu : {false, true})
    {
        ModalWatchdog watchdog(displayWait);
        juce::Rectangle<int> shown;
        std::string title;
        actWhen(
            [] {
                auto* dialog = shownDialog<SettingsDialogWindow>();
                return dialog != nullptr && windowIsActive(*dialog);
            },
            [&] {
                auto* dialog = shownDialog<SettingsDialogWindow>();
                shown = dialog->getScreenBounds();
                title = dialog->getName().toStdString();
                xdotool("key Escape");
            },
            "the preferences dialog");
        if (fromTheMenu)
            window->menuItemSelected(KWMainWindow::preferences, 1);
        else
            xdotool("key ctrl+comma");
        EXPECT_TRUE(pumpUntil([&] { return !shown.isEmpty() && shownDialog<SettingsDialogWindow>() == nullptr; }));
        EXPECT_FALSE(watchdog.fired()) << "Escape cancels the dialog, whatever has the focus";
        EXPECT_EQ(title, "Preferences") << fromTheMenu;
        const juce::Point<int> centre = window->getContentComponent()->getScreenBounds().getCentre();
        EXPECT_NEAR(shown.getCentreX(), centre.x, 2) << fromTheMenu;
        EXPECT_NEAR(shown.getCentreY(), centre.y, 40) << fromTheMenu;
        endRunningActions();
    }
}

} // namespace mainWindowTest

#pragma once
// The library's main application window: the work panes of the application settings' layout
// over the status bar, the menus File, Edit, Script and Help, the keys of the project and edit
// commands and of the viewport's pick modes, and drops of one scene or package file. Nothing in
// the library opens it; a program that does hands it to the application (setMainWindow).
// Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/FileLock.h"
#include "base/FileName.h"
#include "base/MainWindow.h"
#include "ui/SearchBoxListener.h"
#include "ui/panes/MaximisingPaneArea.h"

class SearchBox;
class SplitPaneComponent;
class StatusBarComponent;
class WorkPaneComponent;

// The pane area: the root split of the work pane registry's layout, or one of its work panes
// alone. A pane the stored layout left maximised is shown alone again.
class KWMainComponent : public juce::Component, public juce::DragAndDropContainer, public MaximisingPaneArea
{
public:
    KWMainComponent();
    ~KWMainComponent() override;

    SplitPaneComponent* rootPane() const { return root.get(); }

    // A pane that no split holds is refused with "work pane component doesn't have parent".
    WorkPaneComponent* setMaximisedPane(WorkPaneComponent* pane) override;
    WorkPaneComponent* maximisedPane() const override { return maximised; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<SplitPaneComponent> root;
    // Still owned by its split, which takes it back on restore.
    WorkPaneComponent* maximised = nullptr;
    SplitPaneComponent* maximisedParent = nullptr;
};

// The window's content: the pane area over the status bar.
class KWMainWindowComponent : public juce::Component
{
public:
    KWMainWindowComponent();
    ~KWMainWindowComponent() override;

    // A second main component replaces the first, after an error line.
    void createMainComponent();
    void deleteMainComponent();
    KWMainComponent* mainComponent() const { return main.get(); }
    StatusBarComponent& statusBar() const { return *bar; }

    void resized() override;

private:
    std::unique_ptr<KWMainComponent> main;
    std::unique_ptr<StatusBarComponent> bar;
};

class KWMainWindow : public juce::DocumentWindow,
                     public juce::MenuBarModel,
                     public juce::KeyListener,
                     public juce::FileDragAndDropTarget,
                     public SearchBoxListener,
                     public MainWindow
{
public:
    // Menu item ids.
    enum Command : int
    {
        newProject = 1,
        openProject = 2,
        preferences = 8,
        cut = 11,
        copy = 12,
        paste = 13,
        deleteItems = 14,
        undo = 15,
        redo = 16,
        openEditor = 17,
        reloadScripts = 18,
        openManual = 19,
        openApiBrowser = 20,
        openLog = 21,
        about = 22,
        showLicence = 23,
        firstRecentFile = 1000,
        firstBuiltinScript = 2000,
        firstUserScript = 10000,
    };

    static constexpr const char* manualPath = "/manuals/Standalone_2_0/";

    explicit KWMainWindow(bool startMinimised);
    ~KWMainWindow() override;

    // "*" when modified, the project's path or "Unnamed Project", " - " and the application title.
    void updateTitle(const FileName& projectPath, bool modified);
    StatusBarComponent& statusBar() const;
    KWMainWindowComponent& windowContent() const { return *contentComponent; }
    // The address the manual item opens.
    static juce::URL manualAddress();

    // MainWindow
    juce::Component* content() override;
    void showStatusMessage(const juce::String& text, int milliseconds) override;
    void addStatusItem(juce::Component* item, bool alignLeft) override;
    void removeStatusItem(juce::Component* item) override;
    // Runs a user or built-in script with its status item in the status bar, which alone takes
    // input meanwhile; a failed run shows "Script Error".
    void runScript(int index, bool userScript) override;
    bool isUiEnabled() const override { return uiEnabled; }
    void setUiEnabled(bool enabled) override;

    // Shows the box centred over the window until the search ends; a box shown before goes.
    void showSearchBox(std::unique_ptr<SearchBox> box);
    SearchBox* searchBox() const { return search.get(); }
    // The licence text in a modal dialog; returns when it is closed.
    static void showLicenceDialog();

    // juce::DocumentWindow
    void resized() override;
    void closeButtonPressed() override;
    juce::BorderSize<int> getBorderThickness() override { return {}; }

    // juce::MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String& name) override;
    void menuItemSelected(int id, int menuIndex) override;

    // juce::KeyListener
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

    // juce::FileDragAndDropTarget: exactly one ".rvs" or ".drux" file, loaded once the drop is over.
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // SearchBoxListener: the chosen entry is activated; either way the box goes.
    void searchResultChosen(RefPtr<SearchIndexEntry> entry) override;
    void searchDismissed() override;

private:
    void copyWithMessage();
    bool togglePickModeFor(const juce::KeyPress& key);

    bool startMinimised;
    juce::TooltipWindow tooltips{nullptr, 700};
    bool uiEnabled = true;
    KWMainWindowComponent* contentComponent = nullptr;
    std::unique_ptr<SearchBox> search;

    void placeSearchBox();
    void endSearch();
};

// Carries a dropped file to the window, holding a shared read lock on it until it is loaded.
class RvmFileDropMessage : public juce::CallbackMessage
{
public:
    RvmFileDropMessage(KWMainWindow& window, const juce::String& path);
    void messageCallback() override;

private:
    juce::Component::SafePointer<juce::Component> window;
    juce::String path;
    FileLock lock;
};

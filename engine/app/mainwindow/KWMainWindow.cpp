#include "app/mainwindow/KWMainWindow.h"

#include "app/ApplicationActions.h"
#include "app/Clipboard.h"
#include "app/ZizuzaApp.h"
#include "app/mainwindow/LicenseComponent.h"
#include "base/IconSet.h"
#include "base/Log.h"
#include "lua/LuaScriptManager.h"
#include "lua/browser/LuaApiBrowser.h"
#include "lua/editor/LuaScriptingWindow.h"
#include "lua/editor/ScriptStatusItem.h"
#include "net/RenderCloudManager.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypes.h"
#include "nodes/PinIds.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "render/RenderEngine.h"
#include "ui/AppLookAndFeel.h"
#include "ui/PlacedDialogWindow.h"
#include "ui/SearchBox.h"
#include "ui/StatusBarComponent.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/panes/SplitPaneComponent.h"
#include "ui/panes/WorkPaneComponent.h"
#include "ui/viewport/RenderViewComponent.h"
#include "ui/windows/LogWindow.h"

namespace mainWindowDetail
{
constexpr int initialWidth = 1024;
constexpr int initialHeight = 768;
constexpr int statusMilliseconds = 5000;
constexpr int searchBoxWidth = 400;
constexpr int searchBoxHeight = 200;
const juce::Colour licenceDialogBackground{0xff484848};
// Where the online manual lives; the path below it is fixed.
constexpr const char* documentationServer = "https://docs.vazivudodaro.com";

// The pick mode each unmodified key toggles.
struct PickKey
{
    char letter;
    int mode;
};
const PickKey pickKeys[] = {{'F', 3}, {'M', 1}, {'O', 2}, {'T', 5}};

std::vector<std::string> recentFiles()
{
    std::vector<std::string> files;
    Node* local = localPreferencesNode();
    const AttributeValue* recent = local != nullptr ? local->attributes().find(A_RECENT_PROJECT_FILES) : nullptr;
    if (recent == nullptr)
        return files;
    for (const char* entry : *recent->getStringArray())
        files.emplace_back(entry != nullptr ? entry : "");
    return files;
}

bool uploading()
{
    RenderCloudManager* cloud = RenderCloudManager::instance();
    return cloud != nullptr && cloud->isUploading() != 0;
}

bool hasClipboardContent()
{
    Clipboard* clipboard = zizuzaApp().clipboard();
    return clipboard != nullptr && clipboard->hasContent();
}

bool isSceneFile(const juce::String& path)
{
    return path.endsWithIgnoreCase(".rvs") || path.endsWithIgnoreCase(".drux");
}

template <typename Write>
void writeAttribute(Node& node, AttributeId id, Write write)
{
    AttributeValue& value = node.attributes().valueById(id);
    write(value);
    node.attributes().noteWrite(value);
}

Node* paneIn(Node& split, PinId side, NodeType type)
{
    NodePin* pin = split.findPin(side);
    return pin != nullptr ? pin->createNode(type, 0, "", false, true, {0.0f, 0.0f}) : nullptr;
}

Node* workPaneIn(Node& split, PinId side, int kind)
{
    Node* pane = paneIn(split, side, NT_WORK_PANE);
    if (pane != nullptr)
    {
        writeAttribute(*pane, A_TYPE, [kind](AttributeValue& value) { value.setInt(kind); });
        pane->evaluate(false);
    }
    return pane;
}

void shapeSplit(Node& split, bool vertical, float share)
{
    writeAttribute(split, A_VERTICAL_SPLIT, [vertical](AttributeValue& value) { value.setBool(vertical); });
    writeAttribute(split, A_SPLIT_VALUE, [share](AttributeValue& value) { value.setFloat(share); });
    split.evaluate(false);
}

// A layout that holds no pane yet (the first start) gets the viewport over the graph editor,
// beside the node inspector; the settings keep whatever the user makes of it.
void ensureLayout(Node* root)
{
    if (root == nullptr || root->pin(P_LEFT_WORK_PANE).connectedItem() != nullptr ||
        root->pin(P_RIGHT_WORK_PANE).connectedItem() != nullptr)
        return;
    shapeSplit(*root, true, 0.75f);
    if (Node* left = paneIn(*root, P_LEFT_WORK_PANE, NT_SPLIT_PANE))
    {
        shapeSplit(*left, false, 0.6f);
        workPaneIn(*left, P_LEFT_WORK_PANE, 3);
        workPaneIn(*left, P_RIGHT_WORK_PANE, 1);
    }
    workPaneIn(*root, P_RIGHT_WORK_PANE, 2);
}

// The first work pane below the component whose node the stored layout left maximised.
WorkPaneComponent* storedMaximisedPane(juce::Component& component)
{
    if (auto* pane = dynamic_cast<WorkPaneComponent*>(&component))
        return pane->node() != nullptr && pane->node()->attributes().valueById(A_MAXIMIZED).getBool() ? pane : nullptr;
    for (juce::Component* child : component.getChildren())
        if (WorkPaneComponent* found = storedMaximisedPane(*child))
            return found;
    return nullptr;
}

void loadProject(const std::string& path)
{
    if (ProjectManager* manager = ProjectManager::instance())
        manager->loadProject(FileName(path));
}
} // namespace mainWindowDetail

using namespace mainWindowDetail;

// --- KWMainComponent -----------------------------------------------------------------------------

KWMainComponent::KWMainComponent()
{
    WorkPaneRegistry* registry = WorkPaneRegistry::instance();
    Node* layout = registry != nullptr ? registry->rootSplitPaneNode() : nullptr;
    ensureLayout(layout);
    root = std::make_unique<SplitPaneComponent>(layout, nullptr);
    addAndMakeVisible(*root);
    root->setBounds(0, 0, initialWidth, initialHeight);
    if (WorkPaneComponent* stored = storedMaximisedPane(*root))
        setMaximisedPane(stored);
}

KWMainComponent::~KWMainComponent()
{
    // The split that owns a maximised pane deletes it with the rest; the layout keeps it
    // maximised for the next window.
    removeAllChildren();
}

WorkPaneComponent* KWMainComponent::setMaximisedPane(WorkPaneComponent* pane)
{
    if (pane == maximised)
        return maximised;
    if (maximised != nullptr)
    {
        removeAllChildren();
        maximisedParent->restoreChild(maximised);
        maximised = nullptr;
        maximisedParent = nullptr;
        addAndMakeVisible(*root);
        resized();
    }
    if (pane == nullptr)
        return nullptr;
    auto* split = dynamic_cast<SplitPaneComponent*>(pane->getParentComponent());
    if (split == nullptr)
    {
        reportError("work pane component doesn't have parent");
        return nullptr;
    }
    maximised = pane;
    maximisedParent = split;
    removeAllChildren();
    addAndMakeVisible(*pane);
    resized();
    return pane;
}

void KWMainComponent::paint(juce::Graphics& g)
{
    g.fillAll(AppLookAndFeel::get().darkBackgroundColour);
}

void KWMainComponent::resized()
{
    if (maximised != nullptr)
        maximised->setBounds(getLocalBounds());
    else
        root->setBounds(getLocalBounds());
}

// --- KWMainWindowComponent -----------------------------------------------------------------------

KWMainWindowComponent::KWMainWindowComponent() : bar(std::make_unique<StatusBarComponent>())
{
    addAndMakeVisible(*bar);
    bar->setBounds(0, initialHeight - StatusBarComponent::barHeight, initialWidth, StatusBarComponent::barHeight);
}

KWMainWindowComponent::~KWMainWindowComponent()
{
    main.reset();
    bar.reset();
}

void KWMainWindowComponent::createMainComponent()
{
    if (main)
        reportError("A Main Window component already exists.");
    main.reset();
    main = std::make_unique<KWMainComponent>();
    addAndMakeVisible(*main);
    resized();
}

void KWMainWindowComponent::deleteMainComponent()
{
    main.reset();
    resized();
}

void KWMainWindowComponent::resized()
{
    const int barHeight = bar->getHeight();
    if (!main)
    {
        bar->setBounds(0, getHeight() - barHeight, getWidth(), barHeight);
        return;
    }
    main->setBounds(0, 0, getWidth(), juce::jmax(0, getHeight() - barHeight));
    bar->setBounds(0, main->getHeight(), main->getWidth(), barHeight);
}

// --- KWMainWindow --------------------------------------------------------------------------------

KWMainWindow::KWMainWindow(bool minimised)
    : juce::DocumentWindow("VazivuDodaro", AppLookAndFeel::get().darkBackgroundColour, juce::DocumentWindow::allButtons,
                           true),
      startMinimised(minimised)
{
    // Edits are recorded for undo from the window's start.
    UndoManager::reset();
    auto* created = new KWMainWindowComponent();
    contentComponent = created;
    created->setSize(initialWidth, initialHeight);
    setSize(initialWidth, initialHeight);
    created->createMainComponent();
    if (ProjectManager* manager = ProjectManager::instance())
        manager->setDialogParent(created->mainComponent());
    addKeyListener(this);
    // This platform has no application menu bar: the window carries its own.
    setMenuBar(this);
    setUsingNativeTitleBar(true);
    centreWithSize(initialWidth, initialHeight);
    setResizable(true, false);
    setResizeLimits(800, 600, 16000, 16000);
    AppLookAndFeel::setUpDocumentWindow(*this, true);
    if (startMinimised)
        setMinimised(true);
    else
        setFullScreen(true);
    setVisible(true);
    updateTitle(FileName(), false);
    setContentOwned(created, false);
}

KWMainWindow::~KWMainWindow()
{
    if (ProjectManager* manager = ProjectManager::instance(); manager != nullptr && contentComponent != nullptr &&
                                                              manager->dialogParent() == contentComponent->mainComponent())
        manager->setDialogParent(nullptr);
    setMenuBar(nullptr);
    removeKeyListener(this);
    search.reset();
    clearContentComponent();
}

void KWMainWindow::updateTitle(const FileName& projectPath, bool modified)
{
    const std::string path = projectPath.toString();
    setName((modified ? "*" : "") + juce::String::fromUTF8(path.empty() ? "Unnamed Project" : path.c_str()) + " - " +
            juce::String::fromUTF8(ZizuzaApp::applicationTitle().c_str()));
}

StatusBarComponent& KWMainWindow::statusBar() const
{
    return contentComponent->statusBar();
}

juce::URL KWMainWindow::manualAddress()
{
    return juce::URL(juce::String(documentationServer) + manualPath);
}

juce::Component* KWMainWindow::content()
{
    return contentComponent;
}

void KWMainWindow::showStatusMessage(const juce::String& text, int milliseconds)
{
    statusBar().showMessage(text, milliseconds);
}

void KWMainWindow::addStatusItem(juce::Component* item, bool alignLeft)
{
    statusBar().addItem(item, alignLeft);
}

void KWMainWindow::removeStatusItem(juce::Component* item)
{
    statusBar().removeItem(item);
}

void KWMainWindow::setUiEnabled(bool enabled)
{
    uiEnabled = enabled;
    if (KWMainComponent* main = contentComponent->mainComponent())
        main->setEnabled(enabled);
    statusBar().setEnabled(true);
}

void KWMainWindow::runScript(int index, bool userScript)
{
    LuaScriptManager* manager = LuaScriptManager::instance();
    if (manager == nullptr || index < 0)
        return;
    const std::vector<LuaScriptInfo>& list = userScript ? manager->userScripts() : manager->builtinScripts();
    if (size_t(index) >= list.size())
        return;
    setUiEnabled(false);
    const LuaScriptInfo script = list[size_t(index)];
    auto item = std::make_unique<ScriptStatusItem>(juce::String::fromUTF8(script.name.c_str()), manager);
    statusBar().addItem(item.get(), true);
    item->enterModalState(true, nullptr, false);
    std::string errorText;
    const bool ran = userScript ? manager->runUserScript(size_t(index), item.get(), errorText)
                                : manager->runBuiltinScript(size_t(index), item.get(), errorText);
    if (!ran)
        juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::InfoIcon, "Script Error",
                                          juce::String::fromUTF8(errorText.c_str()), {}, this);
    item->exitModalState(0);
    statusBar().removeItem(item.get());
    setUiEnabled(true);
}

void KWMainWindow::showSearchBox(std::unique_ptr<SearchBox> box)
{
    endSearch();
    if (box == nullptr)
        return;
    search = std::move(box);
    search->setListener(this);
    search->setSize(searchBoxWidth, searchBoxHeight);
    // Over the content, not as it: the window's own child.
    juce::Component::addAndMakeVisible(*search);
    placeSearchBox();
    search->textField().grabKeyboardFocus();
}

void KWMainWindow::placeSearchBox()
{
    if (search != nullptr)
        search->setCentrePosition(getLocalBounds().getCentre());
}

void KWMainWindow::endSearch()
{
    if (search == nullptr)
        return;
    // The box may be in the middle of its own key, click or focus handling: it is taken off the
    // window now and deleted once that is over.
    std::shared_ptr<SearchBox> ended(search.release());
    ended->setListener(nullptr);
    juce::Component::removeChildComponent(ended.get());
    juce::MessageManager::callAsync([ended] {});
}

void KWMainWindow::searchResultChosen(RefPtr<SearchIndexEntry> entry)
{
    if (entry)
        entry->activate();
    endSearch();
}

void KWMainWindow::searchDismissed()
{
    endSearch();
}

void KWMainWindow::resized()
{
    juce::DocumentWindow::resized();
    placeSearchBox();
}

void KWMainWindow::showLicenceDialog()
{
    // Not the toolkit's launcher: its window stays wherever a busy window manager puts it (at the
    // top left of the screen, say); this one goes back to the middle until it has been shown.
    PlacedDialogWindow dialog({}, licenceDialogBackground, true);
    dialog.setContentOwned(new LicenseComponent(), true);
    dialog.setResizable(true, false);
    dialog.openModalCentredOn(nullptr);
    dialog.runModalLoop();
}

void KWMainWindow::closeButtonPressed()
{
    if (!uiEnabled)
        return;
    if (closeLuaScriptingWindow("Exit VazivuDodaro"))
        zizuzaApp().quit();
}

juce::StringArray KWMainWindow::getMenuBarNames()
{
    return {"File", "Edit", "Script", "Help"};
}

juce::PopupMenu KWMainWindow::getMenuForIndex(int index, const juce::String&)
{
    juce::PopupMenu menu;
    switch (index)
    {
    case 0:
    {
        const bool idle = !uploading();
        menu.addItem(newProject, juce::String(juce::CharPointer_UTF8("New\xe2\x80\xa6")), idle);
        menu.addItem(openProject, juce::String(juce::CharPointer_UTF8("Open\xe2\x80\xa6")), idle);
        juce::PopupMenu recent;
        if (idle)
        {
            const std::vector<std::string> files = recentFiles();
            for (size_t entry = 0; entry < files.size(); ++entry)
                recent.addItem(firstRecentFile + int(entry), juce::String::fromUTF8(files[entry].c_str()));
        }
        menu.addSubMenu("Recent Files", recent, idle);
        menu.addSeparator();
        break;
    }
    case 1:
        menu.addItem(cut, "Cut");
        menu.addItem(copy, "Copy");
        menu.addItem(paste, "Paste", hasClipboardContent());
        menu.addSeparator();
        menu.addItem(deleteItems, "Delete");
        menu.addSeparator();
        menu.addItem(undo, "Undo", UndoManager::canUndo());
        menu.addItem(redo, "Redo", UndoManager::canRedo());
        menu.addSeparator();
        menu.addItem(preferences, juce::String(juce::CharPointer_UTF8("Preferences\xe2\x80\xa6")));
        break;
    case 2:
    {
        menu.addItem(openEditor, juce::String(juce::CharPointer_UTF8("Open Editor\xe2\x80\xa6")));
        menu.addItem(openApiBrowser, juce::String(juce::CharPointer_UTF8("Open Lua API browser\xe2\x80\xa6")));
        menu.addItem(reloadScripts, "Reload Scripts");
        menu.addSeparator();
        LuaScriptManager* manager = LuaScriptManager::instance();
        if (manager == nullptr)
            break;
        const std::vector<LuaScriptInfo>& builtIns = manager->builtinScripts();
        for (size_t script = 0; script < builtIns.size(); ++script)
            menu.addItem(firstBuiltinScript + int(script), juce::String::fromUTF8(builtIns[script].name.c_str()));
        const std::vector<LuaScriptInfo>& users = manager->userScripts();
        if (!users.empty())
            menu.addSeparator();
        for (size_t script = 0; script < users.size(); ++script)
        {
            juce::String text = juce::String::fromUTF8(users[script].name.c_str());
            if (users[script].shortcut.getKeyCode() != 0)
                text << " [" << users[script].shortcut.getTextDescription() << "]";
            menu.addItem(firstUserScript + int(script), text);
        }
        break;
    }
    case 3:
        menu.addItem(openManual, juce::String(juce::CharPointer_UTF8("Open Online Manual\xe2\x80\xa6")));
        menu.addItem(openLog, juce::String(juce::CharPointer_UTF8("Open Log\xe2\x80\xa6")));
        menu.addItem(showLicence, juce::String(juce::CharPointer_UTF8("Show License\xe2\x80\xa6")));
        menu.addSeparator();
        menu.addItem(about, "About VazivuDodaro");
        break;
    default: break;
    }
    return menu;
}

void KWMainWindow::menuItemSelected(int id, int)
{
    if (!uiEnabled)
        return;
    ProjectManager* projects = ProjectManager::instance();
    switch (id)
    {
    case newProject:
        if (projects != nullptr)
            projects->resetProject();
        return;
    case openProject: loadProject({}); return;
    case preferences:
        if (projects != nullptr)
            projects->showPreferences();
        return;
    case cut:
        ApplicationActions::copySelectedItems();
        ApplicationActions::deleteSelectedItems();
        return;
    case copy: ApplicationActions::copySelectedItems(); return;
    case paste: ApplicationActions::pasteFromClipboard(); return;
    case deleteItems: ApplicationActions::deleteSelectedItems(); return;
    case undo: ApplicationActions::undoOrRedo(false); return;
    case redo: ApplicationActions::undoOrRedo(true); return;
    case openEditor: openLuaScriptingWindow(); return;
    case reloadScripts:
        if (LuaScriptManager* manager = LuaScriptManager::instance())
            manager->rescanUserScripts();
        return;
    case openManual: manualAddress().launchInDefaultBrowser(); return;
    case openApiBrowser: showLuaApiBrowser(this); return;
    case openLog: showLogWindow(); return;
    case showLicence: showLicenceDialog(); return;
    case about:
        if (std::unique_ptr<juce::SplashScreen> splash = createSplashScreen())
            splash.release()->deleteAfterDelay(juce::RelativeTime::minutes(5), true);
        return;
    default: break;
    }
    if (id >= firstUserScript)
        runScript(id - firstUserScript, true);
    else if (id >= firstBuiltinScript)
        runScript(id - firstBuiltinScript, false);
    else if (id >= firstRecentFile)
    {
        // The list may have shrunk since the menu was built.
        const std::vector<std::string> files = recentFiles();
        if (size_t(id - firstRecentFile) < files.size())
            loadProject(files[size_t(id - firstRecentFile)]);
    }
}

void KWMainWindow::copyWithMessage()
{
    const int count = ApplicationActions::copySelectedItems();
    showStatusMessage(count > 0 ? "Copied " + juce::String(count) + " item" + (count == 1 ? "" : "s") + " to clipboard."
                                : juce::String("No nodes to copy"),
                      statusMilliseconds);
}

bool KWMainWindow::togglePickModeFor(const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    const juce::juce_wchar letter = juce::CharacterFunctions::toUpperCase(key.getTextCharacter());
    const int code = key.getKeyCode();
    for (const PickKey& pick : pickKeys)
    {
        if (letter != juce::juce_wchar(pick.letter) && code != pick.letter && code != pick.letter + ('a' - 'A'))
            continue;
        RenderEngine* engine = RenderEngine::instance();
        if (auto* view = engine != nullptr ? dynamic_cast<RenderViewComponent*>(engine->renderView()) : nullptr)
            view->togglePickMode(pick.mode);
        return true;
    }
    return false;
}

bool KWMainWindow::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (!uiEnabled)
        return false;
    const juce::ModifierKeys modifiers = key.getModifiers();
    if (modifiers.isCommandDown())
    {
        const int code = key.getKeyCode();
        const juce::juce_wchar letter = juce::CharacterFunctions::toUpperCase(juce::juce_wchar(code));
        ProjectManager* projects = ProjectManager::instance();
        switch (letter)
        {
        case ',':
            if (projects != nullptr)
                projects->showPreferences();
            return true;
        case 'C': copyWithMessage(); return true;
        case 'F': return true;
        case 'N':
            if (projects != nullptr)
                projects->resetProject();
            return true;
        case 'O': loadProject({}); return true;
        case 'Q': closeButtonPressed(); return true;
        case 'V': ApplicationActions::pasteFromClipboard(); return true;
        case 'X':
            ApplicationActions::copySelectedItems();
            ApplicationActions::deleteSelectedItems();
            return true;
        case 'Y': ApplicationActions::undoOrRedo(true); return true;
        case 'Z': ApplicationActions::undoOrRedo(modifiers.isShiftDown()); return true;
        default: break;
        }
    }
    else if (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
    {
        ApplicationActions::deleteSelectedItems();
        return true;
    }
    else if (togglePickModeFor(key))
        return true;
    LuaScriptManager* manager = LuaScriptManager::instance();
    size_t index = 0;
    if (manager == nullptr || !manager->findUserScriptByShortcut(key, index))
        return false;
    runScript(int(index), true);
    return true;
}

bool KWMainWindow::isInterestedInFileDrag(const juce::StringArray& files)
{
    return files.size() == 1 && isSceneFile(files[0]);
}

void KWMainWindow::filesDropped(const juce::StringArray& files, int, int)
{
    if (files.size() == 1)
        (new RvmFileDropMessage(*this, files[0]))->post();
}

// --- RvmFileDropMessage --------------------------------------------------------------------------

RvmFileDropMessage::RvmFileDropMessage(KWMainWindow& target, const juce::String& file) : window(&target), path(file)
{
    // A file that cannot be locked is loaded all the same.
    lock.lockForReading(FileName(path.toStdString()));
}

void RvmFileDropMessage::messageCallback()
{
    if (dynamic_cast<KWMainWindow*>(window.getComponent()) != nullptr)
        loadProject(path.toStdString());
}

/*
 * Keeps one script document together with its unsaved flag and its origin: a file name, a linked
 * node item, both or neither. Toolbar clicks and command keys end in the same command methods.
 * Commands that replace the text ask about unsaved changes first, hand the new text to
 * replaceScript and set the saved state last, because the document's change callbacks mark the
 * script unsaved. Without a linked item a run goes through the script manager, which prints back
 * into the output pane; with one, the item is told to execute its script.
 */
#include "lua/editor/LuaScriptingComponent.h"

#include "api/ApiItemAccess.h"
#include "base/MainWindow.h"
#include "base/MessageBox.h"
#include "base/Utf8Text.h"
#include "lua/LuaScriptManager.h"
#include "lua/browser/LuaApiBrowser.h"
#include "lua/editor/LuaScriptingToolbarItemFactory.h"
#include "lua/editor/LuaSyntaxHighlighting.h"
#include "nodes/AttributeIds.h"
#include "ui/AppLookAndFeel.h"
#include "ui/ZizuzaFileChooser.h"

namespace juce
{

namespace
{
const char* const editorRelativeNameError = "FileName::toJuceFile() can be called only on absolute file names";
const char* const editorSaveQuestion = "Save changes to current script?";

// May return null, so callers check it: a run reports the missing manager in the output pane,
// while stopping and inspecting do nothing.
LuaScriptManager* editorScriptManager()
{
    return LuaScriptManager::instance();
}

// A dialog in the application, an error line where the library reports through the log.
void showEditorError(const String& title, const String& text, Component* parent)
{
    showMessage(title, text, parent, MessageType::Error);
}
} // namespace

// The panes take the keys first; the editor's commands must win over the code editor's own
// handling, which would otherwise type the letter of Cmd+S into the script.
class LuaScriptingComponent::CommandKeys : public KeyListener
{
public:
    explicit CommandKeys(LuaScriptingComponent& editorIn) : editor(editorIn) {}
    bool keyPressed(const KeyPress& key, Component*) override { return editor.handleCommandKey(key); }

private:
    // A plain reference is enough: the editor owns this listener, so it outlives it.
    LuaScriptingComponent& editor;
};

// The order matters at both ends: the toolbar items must exist before their states can be set, and
// setSize comes last because it leads to resized(), which uses both panes without a null check.
LuaScriptingComponent::LuaScriptingComponent()
    : tokeniser(std::make_unique<LuaSyntaxHighlighting>()), outputGroup("output group", "Output"),
      factory(std::make_unique<LuaScriptingToolbarItemFactory>(this)), commandKeys(std::make_unique<CommandKeys>(*this))
{
    script.setNewLineCharacters("\n");
    output.setNewLineCharacters("\n");
    output.replaceAllContent("\n");
    // The observer carries a plain function pointer, so the editor travels as user data and
    // onNodeItemEvent casts it back. Nothing is observed until linkNodeItem gets an item.
    itemObserver.callback = onNodeItemEvent;
    itemObserver.userData = this;

    outputGroup.setColour(GroupComponent::textColourId, Colour(0xffffffff));
    addAndMakeVisible(outputGroup);

    outputEditor = std::make_unique<CodeEditorComponent>(output, nullptr);
    outputEditor->setName("new component");
    // Read-only stops the user's typing only; appendOutput writes to the document behind the pane
    // and is not affected.
    outputEditor->setReadOnly(true);
    outputEditor->setLineNumbersShown(false);
    scriptEditor = std::make_unique<CodeEditorComponent>(script, tokeniser.get());
    scriptEditor->setName("script editor");
    scriptEditor->setLineNumbersShown(true);
    scriptEditor->setTabSize(4, true);

    const AppLookAndFeel& look = AppLookAndFeel::get();
    for (CodeEditorComponent* pane : {outputEditor.get(), scriptEditor.get()})
    {
        pane->setFont(look.getMonospacedFont(1.0f));
        for (int id : {int(CodeEditorComponent::backgroundColourId), int(CodeEditorComponent::defaultTextColourId),
                       int(CodeEditorComponent::highlightColourId)})
            pane->setColour(id, look.findColour(id));
        pane->addKeyListener(commandKeys.get());
        addAndMakeVisible(*pane);
    }

    bar.setName("Toolbar");
    bar.addDefaultItems(*factory);
    addAndMakeVisible(bar);
    setToolbarItemState(LuaScriptingToolbarItem::reload, false, false);
    setToolbarItemState(LuaScriptingToolbarItem::stop, false, false);

    // Only the script document gets the listener. The output document has none, so printing never
    // marks the script unsaved.
    script.addListener(this);
    setWantsKeyboardFocus(true);
    setSize(initialWidth, initialHeight);
}

// Every outside path back to this object is cut while its members are still alive. The observer
// holds a raw pointer to the editor, so a later item event would otherwise reach a destroyed
// object.
LuaScriptingComponent::~LuaScriptingComponent()
{
    script.removeListener(this);
    Zizuza::ApiChangeManager::stopObserving(itemObserver);
    if (browserOpened)
        hideLuaApiBrowser();
    // The factory is declared after the bar and is therefore destroyed before it; clearing here
    // removes the items while the factory and the editor still exist.
    bar.clear();
}

// Fixed margins, with the script pane taking the height that is left. At the initial 1000 x 950 it
// covers y 40 to 690, the output group 695 to 945, and the output pane 715 to 935 inside the
// group.
void LuaScriptingComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    bar.setBounds(0, 0, w, 30);
    scriptEditor->setBounds(10, 40, w - 20, h - 300);
    outputGroup.setBounds(8, h - 255, w - 15, 250);
    outputEditor->setBounds(18, h - 235, w - 35, 220);
}

void LuaScriptingComponent::paint(Graphics&)
{
}

bool LuaScriptingComponent::keyPressed(const KeyPress& key)
{
    return handleCommandKey(key);
}

// Reached from the component's own keys and from CommandKeys on both panes. True means the key was
// consumed, even if the user then cancelled the command; during a run no command key is taken.
bool LuaScriptingComponent::handleCommandKey(const KeyPress& key)
{
    const ModifierKeys modifiers = key.getModifiers();
    if (!modifiers.isCommandDown() || running)
        return false;
    // The key code may be the lower or the upper case letter, so it is folded first. Shift is
    // looked at for S alone: Cmd+Shift+N still means New.
    switch (CharacterFunctions::toUpperCase(juce_wchar(key.getKeyCode())))
    {
    case 'N':
        newScript();
        return true;
    case 'O':
        openScript();
        return true;
    case 'S':
        if (modifiers.isShiftDown())
            saveScriptAs();
        else
            saveScript();
        return true;
    case 'R':
        reloadScript();
        return true;
    case 'E':
        runEditorScript();
        return true;
    default:
        return false;
    }
}

// Called by the script manager during a run, as runScriptText passes this object as the listener.
// Each call becomes one output line.
void LuaScriptingComponent::print(const std::string& text)
{
    appendOutput(utf8ToJuceString(text.c_str()) + "\n");
}

void LuaScriptingComponent::appendOutput(const String& text)
{
    output.insertText(output.getNumCharacters(), text);
    // Moving the caret to the last line makes the pane scroll along with the newest output.
    outputEditor->moveCaretTo(CodeDocument::Position(output, output.getNumLines() - 1, 0), false);
}

// Runs on each change of the script, including those made by replaceScript. Only the first change
// after a save touches the flag and the title; further typing costs one test.
void LuaScriptingComponent::codeDocumentTextInserted(const String&, int)
{
    if (saved)
    {
        saved = false;
        updateTitle();
    }
}

void LuaScriptingComponent::codeDocumentTextDeleted(int, int)
{
    codeDocumentTextInserted({}, 0);
}

// The extension test ignores case, and it looks at the name only. Whether the file can be read is
// found out in readScriptFile after the drop.
bool LuaScriptingComponent::isInterestedInFileDrag(const StringArray& files)
{
    return files.size() == 1 && File(files[0]).hasFileExtension("lua");
}

void LuaScriptingComponent::filesDropped(const StringArray& files, int, int)
{
    if (!isInterestedInFileDrag(files))
        return;
    if (askToSaveChanges("Open " + files[0]))
        loadScriptFile(FileName(files[0].toStdString()));
}

void LuaScriptingComponent::buttonClicked(Button* button)
{
    auto* item = dynamic_cast<ToolbarItemComponent*>(button);
    if (item == nullptr)
        return;
    switch (item->getItemId())
    {
    case LuaScriptingToolbarItem::newScript: newScript(); break;
    case LuaScriptingToolbarItem::open: openScript(); break;
    case LuaScriptingToolbarItem::save: saveScript(); break;
    case LuaScriptingToolbarItem::saveAs: saveScriptAs(); break;
    case LuaScriptingToolbarItem::reload: reloadScript(); break;
    case LuaScriptingToolbarItem::run: runEditorScript(); break;
    case LuaScriptingToolbarItem::stop: stopScript(); break;
    case LuaScriptingToolbarItem::copyOutput: copyOutput(); break;
    case LuaScriptingToolbarItem::browse: browseApi(); break;
    case LuaScriptingToolbarItem::inspect: inspectScripts(); break;
    default: break;
    }
}

String LuaScriptingComponent::titleText() const
{
    const String name = fileName.isEmpty() ? String("Unnamed Script") : utf8ToJuceString(fileName.toString().c_str());
    return (saved ? String() : String("*")) + name + " - Lua Scripting";
}

// Does nothing while the editor is outside a window, so whoever puts it into one has to call this
// afterwards to get a first title.
void LuaScriptingComponent::updateTitle()
{
    if (auto* window = findParentComponentOfClass<DocumentWindow>())
        window->setName(titleText());
}

ToolbarItemComponent* LuaScriptingComponent::toolbarItem(int itemId) const
{
    for (int i = 0; i < bar.getNumItems(); ++i)
        if (bar.getItemId(i) == itemId)
            return bar.getItemComponent(i);
    return nullptr;
}

void LuaScriptingComponent::setToolbarItemState(int itemId, bool toggled, bool enabled)
{
    if (ToolbarItemComponent* item = toolbarItem(itemId))
    {
        // No notification, since a toggle that sends one counts as a click and could start the
        // item's command.
        item->setToggleState(toggled, dontSendNotification);
        item->setEnabled(enabled);
    }
}

// The box returns 1 for Yes, 2 for No and 0 for Cancel. Yes goes on only if the save worked, so a
// failed write or a cancelled file chooser also stops the command that asked.
bool LuaScriptingComponent::askToSaveChanges(const String& title)
{
    if (saved)
        return true;
    const int answer = AlertWindow::showYesNoCancelBox(MessageBoxIconType::QuestionIcon, title, editorSaveQuestion,
                                                       String(), String(), String(), this, nullptr);
    if (answer == 1)
        return saveScript();
    return answer == 2;
}

// Must follow replaceScript and any change of fileName: the first would set the script unsaved
// again, and the title is built from the second.
void LuaScriptingComponent::markSaved(bool reloadAvailable)
{
    saved = true;
    updateTitle();
    setToolbarItemState(LuaScriptingToolbarItem::reload, reloadAvailable, reloadAvailable);
}

// Fills text only on success. The absolute path check comes before toJuceFile(), which accepts
// absolute names only.
bool LuaScriptingComponent::readScriptFile(const FileName& file, String& text)
{
    if (!file.isAbsolute())
    {
        showEditorError("Open Script", editorRelativeNameError, this);
        return false;
    }
    const File path = file.toJuceFile();
    FileInputStream stream(path);
    if (!path.existsAsFile() || !stream.openedOk())
    {
        showEditorError("Open Script", "Could not read the script file " + path.getFullPathName(), this);
        return false;
    }
    text = stream.readEntireStreamAsString();
    return true;
}

// Does not ask about unsaved changes; openScript, filesDropped and inspectScripts do so before
// they call it. The file is read before anything is altered, which is what leaves the editor
// untouched on failure.
bool LuaScriptingComponent::loadScriptFile(const FileName& file)
{
    String text;
    if (!readScriptFile(file, text))
        return false;
    replaceScript(text);
    fileName = FileName(file.toJuceFile().getFullPathName().toStdString());
    // The text now belongs to the file alone. With the old link kept, Save would also set the
    // reload attribute of an item that has nothing to do with this file.
    linkNodeItem(nullptr);
    markSaved(true);
    return true;
}

// The one place that changes nodeItem, which keeps pointer and observation in step. The old item
// is released before the pointer is overwritten; null just drops the link. The item is not owned.
void LuaScriptingComponent::linkNodeItem(Zizuza::ApiItem* item)
{
    if (nodeItem != nullptr)
        Zizuza::ApiChangeManager::stopObserving(*nodeItem, itemObserver);
    nodeItem = item;
    if (nodeItem != nullptr)
        Zizuza::ApiChangeManager::observeApiItem(*nodeItem, itemObserver, Zizuza::ApiChangeManager::ITEM_DELETE);
}

void LuaScriptingComponent::onNodeItemEvent(const Zizuza::ApiChangeManager::ChangeEvent& event, void* userData)
{
    auto* editor = static_cast<LuaScriptingComponent*>(userData);
    // The pointer is compared as well as the event type, so the deletion of another item leaves
    // the current link alone.
    if (event.type == Zizuza::ApiChangeManager::ITEM_DELETE && event.item == editor->nodeItem)
        editor->linkNodeItem(nullptr);
}

// Loading the item that is already linked is a no-op and so keeps edits in progress. Any other
// item replaces the text without a question.
void LuaScriptingComponent::loadNodeItemScript(Zizuza::ApiItem* item)
{
    if (item == nullptr || item == nodeItem)
        return;
    replaceScript(utf8ToJuceString(item->getString(A_SCRIPT)));
    fileName.clear();
    // A script from a package keeps an empty file name. Save then takes the node item path, where
    // saveToNodeItem refuses it and names the package.
    if (*item->getString(A_PACKAGE) == '\0')
        fileName = FileName(item->getString(A_FILENAME));
    linkNodeItem(item);
    markSaved(true);
}

void LuaScriptingComponent::replaceScript(const String& text)
{
    script.replaceAllContent(text);
    // A loaded text is a fresh start: undo must not bring back the script it replaced.
    script.clearUndoHistory();
}

// A linked node item stays linked, so a later Save puts the built-in text into that item; without
// a link Save asks for a file.
void LuaScriptingComponent::loadBuiltinScript(const std::string& text)
{
    replaceScript(utf8ToJuceString(text.data(), int(text.size())));
    fileName.clear();
    markSaved(false);
}

bool LuaScriptingComponent::newScript()
{
    if (!askToSaveChanges("New Script"))
        return false;
    replaceScript(String());
    fileName.clear();
    markSaved(false);
    return true;
}

bool LuaScriptingComponent::openScript()
{
    if (!askToSaveChanges("Open Script"))
        return false;
    File chosen;
    if (!browseForScriptFile("Select Lua Script", false, chosen))
        return false;
    return loadScriptFile(FileName(chosen.getFullPathName().toStdString()));
}

bool LuaScriptingComponent::browseForScriptFile(const String& title, bool saveMode, File& chosen)
{
    const FileName directory = LuaScriptManager::scriptsDirectory();
    // The scripts directory is used only if it is absolute and exists; otherwise the chooser
    // starts in the user's documents.
    const File location = directory.isAbsolute() && directory.existsAsDirectory()
                              ? directory.toJuceFile()
                              : File::getSpecialLocation(File::userDocumentsDirectory);
    ZizuzaFileChooser chooser(title, location, "*.lua");
    if (saveMode)
    {
        if (!chooser.browseForFileToSave(true))
            return false;
        chosen = chooser.getResult().withFileExtension("lua");
        return true;
    }
    if (!chooser.browseForFileToOpen())
        return false;
    chosen = chooser.getResult();
    return true;
}

bool LuaScriptingComponent::writeScriptFile(const File& file)
{
    if (file.replaceWithText(script.getAllContent(), false, false, "\n"))
        return true;
    showEditorError("Save Lua Script", "Could not write the script file " + file.getFullPathName(), this);
    return false;
}

// Needs a linked item. The package is read at each save, so an item that moved into a package
// after loading is refused too.
bool LuaScriptingComponent::saveToNodeItem()
{
    const char* package = nodeItem->getString(A_PACKAGE);
    if (*package != '\0')
    {
        // The text alone would end in "to ": the package it names follows.
        const String text = String("Node items can't be saved directly to ") + utf8ToJuceString(package);
        showMessage("Save node item script", text, this, MessageType::Information);
        return false;
    }
    nodeItem->set(A_SCRIPT, script.getAllContent().toRawUTF8(), true);
    return true;
}

// The target follows from the state: no file name and no item leads to Save As, no file name with
// an item writes into the item, a relative name is refused, and an absolute one is written to
// disk. A failure returns before markSaved, so the script stays unsaved.
bool LuaScriptingComponent::saveScript()
{
    if (fileName.isEmpty())
    {
        if (nodeItem == nullptr)
            return saveScriptAs();
        if (!saveToNodeItem())
            return false;
    }
    else if (!fileName.isAbsolute())
    {
        showEditorError("Save Lua Script", editorRelativeNameError, this);
        return false;
    }
    else
    {
        if (!writeScriptFile(fileName.toJuceFile()))
            return false;
        // The item's script lives in the file just written, so the item is told to read it again.
        if (nodeItem != nullptr)
            nodeItem->set(A_RELOAD, true, true);
    }
    markSaved(true);
    return true;
}

bool LuaScriptingComponent::saveScriptAs()
{
    File chosen;
    if (!browseForScriptFile("Save Lua Script", true, chosen) || !writeScriptFile(chosen))
        return false;
    fileName = FileName(chosen.getFullPathName().toStdString());
    if (nodeItem != nullptr)
    {
        // The item is switched from its package or embedded text to the new file. Evaluation comes
        // after both attributes, so it sees the empty package and the new name together.
        nodeItem->set(A_PACKAGE, "", false);
        nodeItem->set(A_FILENAME, fileName.toString().c_str(), false);
        apiItemAccess::itemPointer(nodeItem)->evaluate(true);
    }
    markSaved(true);
    return true;
}

bool LuaScriptingComponent::reloadScript()
{
    if (!askToSaveChanges("Reload Script"))
        return false;
    String text;
    // The file name wins over the item, as in saveScript. With neither there is nothing to read,
    // and the text stays as it is.
    if (!fileName.isEmpty())
    {
        if (!readScriptFile(fileName, text))
            return false;
    }
    else if (nodeItem != nullptr)
        text = utf8ToJuceString(nodeItem->getString(A_SCRIPT));
    else
        return true;
    replaceScript(text);
    saved = true;
    updateTitle();
    return true;
}

void LuaScriptingComponent::runEditorScript()
{
    if (running)
        return;
    if (nodeItem == nullptr)
    {
        runScriptText();
        return;
    }
    if (!saved)
        saveScript();
    // The save may have dropped the link: a message box runs the loop, and the item may go.
    if (nodeItem == nullptr)
        return;
    nodeItem->set(A_EXECUTE, executeInit, false);
    apiItemAccess::itemPointer(nodeItem)->evaluate(true);
}

// Locks the main window's content, the script pane and the toolbar for a run. Stop is set after
// the loop because it needs the opposite state: usable only while the rest is locked.
void LuaScriptingComponent::setInterfaceEnabled(bool enabled)
{
    if (MainWindow* window = mainWindow())
        if (Component* content = window->content())
            content->setEnabled(enabled);
    scriptEditor->setEnabled(enabled);
    for (int i = 0; i < bar.getNumItems(); ++i)
        if (ToolbarItemComponent* item = bar.getItemComponent(i))
            item->setEnabled(enabled);
    setToolbarItemState(LuaScriptingToolbarItem::stop, !enabled, !enabled);
}

// The manager's call returns only when the script has ended, so this method restores the interface
// itself. The running flag encloses the whole run and keeps runEditorScript and the command keys
// from starting a second one.
void LuaScriptingComponent::runScriptText()
{
    running = true;
    setInterfaceEnabled(false);
    output.replaceAllContent(String());
    const std::string name = fileName.isEmpty() ? std::string("Script") : fileName.fileName();
    std::string errorText;
    int32_t errorLine = -1;
    bool succeeded = false;
    if (LuaScriptManager* manager = editorScriptManager())
        succeeded = manager->runScriptText(script.getAllContent().toStdString(), name, nullptr, this, errorText,
                                           errorLine);
    else
        errorText = "No script manager to run the script";
    appendOutput(utf8ToJuceString(errorText.c_str()));
    if (!succeeded)
        selectErrorLine(errorLine);
    setInterfaceEnabled(true);
    running = false;
}

void LuaScriptingComponent::selectErrorLine(int line)
{
    if (line < 1 || line > script.getNumLines())
    {
        scriptEditor->moveCaretToTop(false);
        return;
    }
    scriptEditor->moveCaretTo(CodeDocument::Position(script, line - 1, 0), false);
    scriptEditor->moveCaretToEndOfLine(true);
}

// Only asks the manager to abort. The flag and the interface are put back by runScriptText once
// the manager returns.
void LuaScriptingComponent::stopScript()
{
    if (LuaScriptManager* manager = editorScriptManager())
        manager->abortRunningScript();
}

void LuaScriptingComponent::copyOutput()
{
    SystemClipboard::copyTextToClipboard(output.getAllContent());
}

void LuaScriptingComponent::browseApi()
{
    browserOpened = showLuaApiBrowser(findParentComponentOfClass<DocumentWindow>());
}

void LuaScriptingComponent::inspectScripts()
{
    LuaScriptManager* manager = editorScriptManager();
    if (manager == nullptr)
        return;
    const std::vector<LuaScriptInfo>& builtIns = manager->builtinScripts();
    const std::vector<LuaScriptInfo>& users = manager->userScripts();
    PopupMenu menu;
    // Ids start at 1 because the menu returns 0 when it is dismissed. Numbering runs on from the
    // built-in scripts into the user's: with 3 built-ins, choice 4 gives index 3 and so users[0].
    int id = 1;
    for (const LuaScriptInfo& info : builtIns)
        menu.addItem(id++, utf8ToJuceString(info.name.c_str()));
    if (!users.empty())
        menu.addSeparator();
    for (const LuaScriptInfo& info : users)
        menu.addItem(id++, utf8ToJuceString(info.name.c_str()));
    PopupMenu::Options options;
    if (ToolbarItemComponent* item = toolbarItem(LuaScriptingToolbarItem::inspect))
        options = options.withTargetComponent(item);
    const int choice = menu.showMenu(options);
    if (choice <= 0 || !askToSaveChanges("Load Zizuza Script in Editor"))
        return;
    const size_t index = size_t(choice - 1);
    if (index < builtIns.size())
        loadBuiltinScript(builtIns[index].sourceText());
    else if (index - builtIns.size() < users.size())
        loadScriptFile(users[index - builtIns.size()].file);
}

} // namespace juce

/*
 * Carries out the editing commands of menus and windows: copy, paste, delete, group, ungroup,
 * import, undo, and showing an item in another pane. The commands look up the clipboard, change
 * manager, panes and main window at each call and do nothing, or less, where one is absent.
 * Imports read a file into a temporary scene first and then copy its items into the target graph,
 * the same copy step that paste uses. Changes to a graph are bracketed by an undo transaction. An
 * adapter at the end offers the same commands to the item menus.
 */
#include "app/ApplicationActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

#include "app/Clipboard.h"
#include "app/ZizuzaApp.h"
#include "base/FileName.h"
#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/ToolkitDisplay.h"
#include "lua/browser/LuaApiBrowser.h"
#include "lua/editor/LuaScriptingWindow.h"
#include "nodes/ChangeManager.h"
#include "nodes/GraphEditing.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/UndoManager.h"
#include "project/Package.h"
#include "project/RvsReader.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/grapheditor/ItemMenuEntries.h"

namespace {

// The scene reader behind the import of scene files and packages.
int readSceneText(const std::string& text, const FileName& sceneFile, RootNodeGraph& target, Package* package,
                  std::string& errorText)
{
    // The reader works on the caller's text by pointer and size, so the text has to outlive it. A
    // status of 2 or more counts as a failure in importSceneFile; lower values let the import go
    // on.
    uint32_t version = 0;
    RvsReader reader(text.data(), text.size(), sceneFile, target, version, package);
    errorText = reader.errorText();
    return reader.status();
}

// Holds the replaceable reader, which is readSceneText until setSceneTextReader stores another. It
// may be null, and readSceneFile then reads nothing.
ApplicationActions::SceneTextReader& registeredReader()
{
    static ApplicationActions::SceneTextReader reader = &readSceneText;
    return reader;
}

// The first registered graph editor, or null.
GraphEditorPane* findNodeGraphEditor()
{
    WorkPaneRegistry* registry = zizuzaApp().workPaneRegistry();
    return registry != nullptr ? dynamic_cast<GraphEditorPane*>(registry->findFirst(WORK_PANE_GRAPH_EDITOR)) : nullptr;
}

// A NaN in x marks a position that was not given; y is not looked at. A comparison with == would
// not work, since NaN is unequal to itself.
bool hasPosition(Zizuza::Vec2<float> position)
{
    return !std::isnan(position.x);
}

// The graph editor under the main mouse pointer, walking up from the component it points at.
GraphEditorPane* editorUnderMouse()
{
    // Desktop::getInstance would create the desktop object on demand, so it is asked only where
    // the toolkit's message manager already exists.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return nullptr;
    juce::Component* component = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    for (; component != nullptr; component = component->getParentComponent())
        if (auto* editor = dynamic_cast<GraphEditorPane*>(component))
            return editor;
    return nullptr;
}

void showStatus(const juce::String& text)
{
    if (MainWindow* window = zizuzaApp().mainWindow())
        window->showStatusMessage(text, 5000);
}

// Reader failures are shown as an asynchronous warning where the toolkit can show one, and
// written as an error line where no display exists.
void showImportFailure(const std::string& errorText)
{
    const juce::String text = juce::String("Error during loading of VazivuDodaro macro:") + juce::String(errorText);
    if (toolkitDisplay::connected())
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Package import", text, "OK");
    else
        Log::errorText(text);
}

// Returns the reader's status, or 2 when the reader was not reached. readerRan tells these apart:
// without it the caller could not distinguish a scene that failed to parse from a file that could
// not be loaded. errorText is filled by the reader alone; package problems go straight to the log.
int readSceneFile(const juce::File& file, RootNodeGraph& graph, std::string& errorText, bool& readerRan)
{
    readerRan = false;
    ApplicationActions::SceneTextReader reader = registeredReader();
    const FileName path(file.getFullPathName().toStdString());
    // The extension test ignores case, so a name ending in .DRUX is also opened as a package.
    if (file.hasFileExtension("drux"))
    {
        // This reference keeps the package alive while the reader uses the plain pointer passed to
        // it below.
        RefPtr<Package> package = Package::open(path, 0, true);
        if (!package)
        {
            Log::error("package \"%s\" is invalid", path.toString().c_str());
            return 2;
        }
        if (!package->containsProject())
        {
            Log::error("package \"%s\" doesn't contain a project file", path.toString().c_str());
            return 2;
        }
        std::string text;
        package->readProject(text);
        if (reader == nullptr)
            return 2;
        readerRan = true;
        // A scene from a package is read with an empty file name and the package itself; a plain
        // file passes its path and no package.
        return reader(text, FileName(), graph, package.get(), errorText);
    }
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes) || reader == nullptr)
        return 2;
    readerRan = true;
    return reader(std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()), path, graph, nullptr,
                  errorText);
}

} // namespace

namespace ApplicationActions
{

// Takes effect for the next import. Null turns the reading of scenes off: importSceneFile then
// returns without a message.
void setSceneTextReader(SceneTextReader reader)
{
    registeredReader() = reader;
}

// Returns the number of selected items, and 0 also when the application has no change manager or
// clipboard. An empty selection is still handed to the clipboard.
int copySelectedItems()
{
    ChangeManager* changes = ChangeManager::instance();
    Clipboard* clipboard = zizuzaApp().clipboard();
    if (changes == nullptr || clipboard == nullptr)
        return 0;
    std::vector<NodeItem*> selected;
    changes->selectedItems(selected);
    clipboard->copy(selected);
    return int(selected.size());
}

void deleteSelectedItems()
{
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr)
        return;
    std::vector<NodeItem*> selected;
    changes->selectedItems(selected);
    GraphEditing::deleteItems(selected, true);
}

void pasteFromClipboard()
{
    pasteFromClipboardInto(nullptr, noPosition());
}

// Without a target, the graph editor under the mouse wins and the first registered one comes next.
// A position that was passed in is kept; a missing one becomes the mouse position or the centre of
// the visible area. With a target given, a missing position stays missing and the items are not
// recentred.
void pasteFromClipboardInto(NodeGraph* target, Zizuza::Vec2<float> position)
{
    if (target == nullptr)
    {
        if (GraphEditorPane* panel = editorUnderMouse())
        {
            if (!hasPosition(position))
                position = panel->mouseGraphPosition();
            target = panel->shownGraph();
        }
        else if (GraphEditorPane* editor = findNodeGraphEditor())
        {
            if (!hasPosition(position))
                position = editor->visibleCentre();
            target = editor->shownGraph();
        }
        if (target == nullptr)
            return;
    }
    Clipboard* clipboard = zizuzaApp().clipboard();
    NodeGraph* copies = clipboard != nullptr ? clipboard->graph() : nullptr;
    if (copies == nullptr)
        return;
    // This moves the items in the clipboard's own graph before they are copied, so a later paste
    // without a position starts from where this one put them.
    if (hasPosition(position))
        GraphEditing::recenter(*copies, position);
    // The pin map is used only when pasting back into the graph the items were copied from. For
    // another target the copy gets no map.
    const GraphEditing::ItemPinMap* connections =
        target == clipboard->sourceGraph() ? &clipboard->connectionMap() : nullptr;
    // The transaction encloses the whole copy, so that the pasted items form one undo step.
    UndoManager::beginTransaction(0);
    GraphEditing::copyFrom(*target, copies, connections, true, 4, nullptr, false);
    UndoManager::endTransaction(0);
}

// Puts the selected items that lie directly in the given graph into a new group and selects it.
// The selection may reach across graphs: with three items selected, two of them in this graph and
// one in a nested graph, only the two are grouped.
void groupSelectedItems(NodeGraph* graph)
{
    ChangeManager* changes = ChangeManager::instance();
    if (graph == nullptr || changes == nullptr)
        return;
    std::vector<NodeItem*> selected;
    changes->selectedItems(selected);
    std::vector<NodeItem*> members;
    for (NodeItem* item : selected)
        if (item->owner() == graph)
            members.push_back(item);
    if (members.empty())
        return;
    // Cleared before the items change their owner, and only once there is something to group; an
    // early return above leaves the selection as it was.
    changes->clearSelection();
    NodeGraph* group = GraphEditing::groupItems(*graph, members, true);
    if (group == nullptr)
        return;
    // The undo record needs the finished group, so it can only be made after groupItems, unlike in
    // ungroupGraph.
    UndoManager::beginTransaction(0);
    UndoManager::recordGrouped(group, 0);
    UndoManager::endTransaction(0);
    changes->select(group, false, false);
}

// Dissolves a graph into the graph that owns it. Null, a graph without an owner and a graph held
// by a pin are left alone without a message.
void ungroupGraph(NodeGraph* graph)
{
    if (graph == nullptr)
        return;
    if (!graph->isInspectable())
    {
        reportError("Only inspectable node graphs can be ungrouped.");
        return;
    }
    NodeItemOwner* owner = graph->owner();
    // A pin can own a graph too, but is no graph that could take the items. The cast below is
    // unchecked and relies on this test.
    if (owner == nullptr || owner->isPin)
        return;
    NodeGraph& ownerGraph = static_cast<NodeGraph&>(*owner);
    if (ChangeManager* changes = ChangeManager::instance())
        changes->clearSelection();
    UndoManager::beginTransaction(0);
    // Recorded while the group still stands, before ungroup takes it apart.
    UndoManager::recordUngrouped(graph, 0);
    GraphEditing::ungroup(ownerGraph, graph, true, true, nullptr);
    UndoManager::endTransaction(0);
}

// Reads the file into a scene of its own, so a failed read leaves the target untouched. A level of
// 2 or more stops the import and shows the reader's text, if there is one. At level 1 the import
// goes on and the text is not shown.
void importSceneFile(const juce::File& file, NodeGraph* target, Zizuza::Vec2<float> position)
{
    if (!file.existsAsFile())
        return;
    RootNodeGraph scene;
    std::string errorText;
    bool readerRan = false;
    const int level = readSceneFile(file, scene, errorText, readerRan);
    if (!readerRan)
        return;
    if (level >= 2)
    {
        if (!errorText.empty())
            showImportFailure(errorText);
        return;
    }
    if (scene.ownedItems().empty())
        return;
    // Callers may leave the target open; the graph shown in the first registered graph editor then
    // receives the items.
    if (target == nullptr)
    {
        GraphEditorPane* editor = findNodeGraphEditor();
        target = editor != nullptr ? editor->shownGraph() : nullptr;
        if (target == nullptr)
        {
            Log::error("no editor panel available");
            return;
        }
    }
    // A single top-level item goes straight into the target. Several are kept together in a new
    // graph named after the file: three items from room.rvs arrive as one graph called room.rvs
    // that holds all three.
    if (scene.ownedItems().size() == 1)
    {
        if (hasPosition(position))
            GraphEditing::recenter(scene, position);
        UndoManager::beginTransaction(0);
        GraphEditing::copyFrom(*target, &scene, nullptr, true, 4, nullptr, false);
    }
    else
    {
        // createGraph needs real coordinates, so the NaN of a missing position must not reach it;
        // the origin takes its place.
        const Vec2f at = hasPosition(position) ? position : Vec2f{0.0f, 0.0f};
        NodeGraph* group = target->createGraph(GT_STANDARD, 0, file.getFileName().toStdString(), false, at);
        // The group is filled before the transaction begins, and the one record made inside it is
        // for the group as a whole.
        GraphEditing::copyFrom(*group, &scene, nullptr, false, 4, nullptr, false);
        UndoManager::beginTransaction(0);
        UndoManager::recordItemCreated(group, 0);
    }
    // Closes the transaction that either branch above has begun; a new branch has to begin one as
    // well.
    UndoManager::endTransaction(0);
}

void openSceneFile(Zizuza::Vec2<float> position)
{
    openSceneFileInto(nullptr, position);
}

// Lets the user choose a file and imports it. A null target and a missing position are passed on
// for importSceneFile to settle. An empty name means that nothing was chosen.
void openSceneFileInto(NodeGraph* target, Zizuza::Vec2<float> position)
{
    const FileName chosen = zizuzaApp().browseForFile("Open Zizuza File\u2026", "*.rvs;*.rvm;*.drux", true,
                                                      A_LAST_PROJECT_DIRECTORY, FileName());
    if (chosen.isEmpty())
        return;
    // The order of the tests matters: existsAsFile may be called only on an absolute name.
    if (chosen.isAbsolute() && chosen.existsAsFile())
    {
        importSceneFile(chosen.toJuceFile(), target, position);
        return;
    }
    if (!chosen.isAbsolute())
        reportError("FileName::existsAsFile() can be called only on absolute file names");
    showMessage("File Error",
                "Dragged file is not found, it may have been already deleted by the application which started the "
                "file drag.",
                nullptr, MessageType::Information);
}

// Shows an item in the first registered graph editor and selects it, or its pin. The item takes
// precedence; without one, the node of the pin is used.
void showInGraphEditor(NodeItem* item, NodePin* pin)
{
    GraphEditorPane* editor = findNodeGraphEditor();
    if (editor == nullptr)
        return;
    if (item == nullptr)
        item = pin != nullptr ? pin->node() : nullptr;
    if (item == nullptr)
        return;
    // Items can sit inside pins, but the editor shows the items of a graph, so this climbs until
    // the owner is a graph. Say node B is held by pin P of node A, and A lies in graph G: the
    // first round sets pin to P and item to A, the second finds G and stops. The editor then shows
    // A in G, and P is selected.
    for (;;)
    {
        NodeItemOwner* owner = item->owner();
        // An item without an owner, such as a root graph, lies in no graph that could be shown.
        if (owner == nullptr)
            return;
        if (!owner->isPin)
            break;
        pin = static_cast<NodePin*>(owner);
        item = pin->node();
        if (item == nullptr)
            return;
    }
    // The loop ends only at an owner that is not a pin, which the cast to a graph depends on.
    editor->showItem(static_cast<NodeGraph*>(item->owner()), item);
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr)
        return;
    changes->clearSelection();
    // The pin may be the caller's or the last one passed on the way up; it is selected in
    // preference to the item.
    if (pin != nullptr)
        changes->selectPin(pin, true);
    else
        changes->select(item, false, false);
}

void showInOutliner(NodeItem* item, NodePin* pin)
{
    WorkPaneRegistry* registry = zizuzaApp().workPaneRegistry();
    auto* outliner = registry != nullptr ? dynamic_cast<OutlinerPane*>(registry->findFirst(WORK_PANE_OUTLINER)) : nullptr;
    if (outliner != nullptr)
        outliner->reveal(item, pin);
}

// Opens the browser at the entry for the item's type. Exactly one of the two types is looked up,
// since isNode decides which cast is valid. The node type is used if known, otherwise the graph
// type, so a node of unknown type ends at GT_UNKNOWN.
void showInLuaApiBrowser(NodeItem* item)
{
    if (item == nullptr)
        return;
    const bool isNode = item->isNode();
    const NodeType nodeType = isNode ? static_cast<Node*>(item)->type() : NT_UNKNOWN;
    const NodeGraphType graphType = isNode ? GT_UNKNOWN : static_cast<NodeGraph*>(item)->type();
    const LuaApiBrowserTarget target =
        nodeType != NT_UNKNOWN ? LuaApiBrowserTarget(nodeType) : LuaApiBrowserTarget(graphType);
    MainWindow* window = zizuzaApp().mainWindow();
    showLuaApiBrowser(window != nullptr ? window->content() : nullptr, target);
}

void deleteScriptEditor()
{
    deleteLuaScriptingWindow();
}

// The leading colons in the call are needed: the bare name would find this function again and
// recurse without end.
void destroyLuaApiBrowser()
{
    ::destroyLuaApiBrowser();
}

// Takes one undo or redo step and returns whether there was one. After a step the change manager
// is updated, and the empty status text replaces an earlier note that nothing was left to undo.
bool undoOrRedo(bool redo)
{
    if (redo ? UndoManager::redo() : UndoManager::undo())
    {
        ChangeManager::update();
        showStatus(juce::String());
        return true;
    }
    showStatus(redo ? "No actions to redo" : "No actions to undo");
    return false;
}

// Hands the item menus an adapter to the functions above. Its members share their names, so the
// calls must stay qualified with the namespace; unqualified, a member would call itself. The
// clipboard is fetched anew in each call and not stored, because it is gone after the application
// stops.
ItemMenuServices& itemMenuServices()
{
    class Services : public ItemMenuServices
    {
    public:
        bool canPaste() const override
        {
            Clipboard* clipboard = zizuzaApp().clipboard();
            return clipboard != nullptr && clipboard->canPaste();
        }
        NodeGraph* clipboardGraph() const override
        {
            Clipboard* clipboard = zizuzaApp().clipboard();
            return clipboard != nullptr ? clipboard->graph() : nullptr;
        }
        void copyToClipboard(const std::vector<NodeItem*>& items) override
        {
            if (Clipboard* clipboard = zizuzaApp().clipboard())
                clipboard->copy(items);
        }
        void showInOutliner(NodeItem* item, NodePin* pin) override { ApplicationActions::showInOutliner(item, pin); }
        void showInGraphEditor(NodeItem* item, NodePin* pin) override
        {
            ApplicationActions::showInGraphEditor(item, pin);
        }
        void showInLuaApiBrowser(NodeItem* item) override { ApplicationActions::showInLuaApiBrowser(item); }
        bool clipboardHasContent() const override
        {
            Clipboard* clipboard = zizuzaApp().clipboard();
            return clipboard != nullptr && clipboard->hasContent();
        }
        void copySelectedItems() override { ApplicationActions::copySelectedItems(); }
        void deleteSelectedItems() override { ApplicationActions::deleteSelectedItems(); }
        void pasteInto(NodeGraph* graph, Zizuza::Vec2<float> position) override
        {
            ApplicationActions::pasteFromClipboardInto(graph, position);
        }
        void groupSelectedItems(NodeGraph* graph) override { ApplicationActions::groupSelectedItems(graph); }
        void ungroupGraph(NodeGraph* graph) override { ApplicationActions::ungroupGraph(graph); }
        void importWithFileChooser(NodeGraph* graph, Zizuza::Vec2<float> position) override
        {
            ApplicationActions::openSceneFileInto(graph, position);
        }
        // juce::File expects an absolute path here. A file that does not exist is ignored by
        // importSceneFile.
        void importFileInto(const juce::String& path, NodeGraph* graph, Zizuza::Vec2<float> position) override
        {
            ApplicationActions::importSceneFile(juce::File(path), graph, position);
        }
    };
    // One object without data of its own serves every caller, and the returned reference stays
    // valid until the process ends.
    static Services services;
    return services;
}

} // namespace ApplicationActions

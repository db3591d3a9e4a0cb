#pragma once
// The editing commands the engine's windows share: copy, cut, paste and delete of the selected
// items, grouping, importing scene, macro and package files into a graph, revealing an item, undo
// and redo. They act on the change manager's selection, the application's clipboard and the undo
// manager, and run on the message thread. None throws; each ends quietly when its target is
// missing.

#include <cstdint>
#include <limits>
#include <string>

#include "base/ApiRecords.h"

namespace juce { class File; }

class FileName;
class ItemMenuServices;
class NodeGraph;
class NodeItem;
class NodePin;
class Package;
class RootNodeGraph;

namespace ApplicationActions
{
// A position whose x is NaN gives none.
inline Zizuza::Vec2<float> noPosition()
{
    return {std::numeric_limits<float>::quiet_NaN(), 0.0f};
}

// Reads scene or material text into the graph, resolving relative names against sceneFile or
// inside the package (may be null). Returns the result level (below 2 is success) and fills
// errorText on failure. The scene file reader until another is set; null reads nothing.
using SceneTextReader = int (*)(const std::string& text, const FileName& sceneFile, RootNodeGraph& target,
                                Package* package, std::string& errorText);
void setSceneTextReader(SceneTextReader reader);

int copySelectedItems();
void deleteSelectedItems();
void pasteFromClipboard();
void pasteFromClipboardInto(NodeGraph* target, Zizuza::Vec2<float> position);
void groupSelectedItems(NodeGraph* graph);
void ungroupGraph(NodeGraph* graph);
void importSceneFile(const juce::File& file, NodeGraph* target, Zizuza::Vec2<float> position);
void openSceneFile(Zizuza::Vec2<float> position);
// Asks for a scene, material or package file and imports it into the target (null: the graph
// editor's graph).
void openSceneFileInto(NodeGraph* target, Zizuza::Vec2<float> position);
void showInGraphEditor(NodeItem* item, NodePin* pin);
void showInOutliner(NodeItem* item, NodePin* pin);
// Opens the API browser at the item's node type, or at its graph type for a graph.
void showInLuaApiBrowser(NodeItem* item);
// The browser outlives its callers; the application's stop takes it down with the toolkit.
void destroyLuaApiBrowser();
// Deletes the script editor's window, if there is one, unsaved changes or not.
void deleteScriptEditor();
bool undoOrRedo(bool redo);
// The clipboard and the "Show in" actions, as the views' shared item menus reach them.
ItemMenuServices& itemMenuServices();
} // namespace ApplicationActions

#pragma once
// What a node or graph dragged into a drop target is made from. A drag carries only the text
// "Node" or "NodeGraph"; the source that knows what to make is the current drag source, and every
// drop target (graph editor, inspector pin, render viewport) asks it through createItem, the one
// place where a dropped item is made.

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/ApiRecords.h"

class NodeGraph;
class NodeItem;
class NodeItemOwner;
class NodePin;

class NodeDragSource
{
public:
    NodeDragSource() = default;
    NodeDragSource(const NodeDragSource&) = delete;
    NodeDragSource& operator=(const NodeDragSource&) = delete;
    // A source that goes away stops being the current one: a later drop never reaches it.
    virtual ~NodeDragSource();

    virtual bool isValid() const { return true; }
    // Makes the item in the graph at the position: no replacement, no connection.
    virtual NodeItem* createItemIn(NodeGraph* graph, Zizuza::Vec2<float> position);
    // Makes the dragged node or graph in the owner; null when it makes none (the base).
    virtual NodeItem* makeItem(NodeItemOwner* owner, Zizuza::Vec2<float> position);

    // Starts the toolkit's drag (within this application's windows) with the description
    // "NodeGraph" or "Node"; while it lasts this source is the current one.
    void startDrag(juce::DragAndDropContainer& container, juce::Component* sourceComponent,
                   const juce::ScaledImage& image, juce::Point<int> imageOffset, bool isGraph);
    // The source of the drag under way, or null when none is.
    static NodeDragSource* current();

    // Makes the source's item in owner, in one undo transaction, and flushes the changes. With an
    // item to replace (in a graph), the item takes its place: the new item, or the new graph's
    // first output of the pin's type, takes over the replaced item's output connections, and the
    // replaced item is destroyed. Null, with nothing changed, when the source makes nothing or
    // the new item does not fit the pin.
    static NodeItem* createItem(NodeDragSource& source, NodeItemOwner* owner, NodeItem* replaced, NodePin* pin,
                                Zizuza::Vec2<float> position);
};

// Whether a drag carries a node ("Node") or a graph ("NodeGraph").
bool isNodeDragDescription(const juce::DragAndDropTarget::SourceDetails& details);

/*
 * Fills a node's box with pin components read from the node, and can drop and remake them when the
 * node's pins change.
 */
#include "ui/grapheditor/NodeComponent.h"

#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "ui/grapheditor/PinComponent.h"

NodeComponent::NodeComponent(NodeGraphEditorPanel& panel, Node* node) : NodeItemComponent(panel, node)
{
    createPins();
}

void NodeComponent::createPins()
{
    Node& node = static_cast<Node&>(*item);
    if (!node.isInputLinker())
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            inputPins.push_back(new PinComponent(*panel, *this, node.pinByIndex(i)));
    if (!node.isOutputLinker() && node.outType() != PT_UNKNOWN)
        outputPins.push_back(new PinComponent(*panel, *this, item));
    fitToPreferredSize();
    layoutPins();
}

void NodeComponent::rebuildPins()
{
    // Asked for twice because the box is fitted anew in between: first for the old rectangle, then
    // for the new one.
    repaint();
    clearPins();
    createPins();
    repaint();
}

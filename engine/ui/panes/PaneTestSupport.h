/*
 * Builds layouts from the leaves up: panes are made first, then handed to splitNode, which
 * connects them to its left and right pins. The attribute setters all go through writeAttribute,
 * and the two node makers pass false for flush while a layout is still being put together.
 */
#pragma once
// Layout nodes for the pane tests: work panes and splits in a root graph of the test's own, and
// attribute writes as an editor makes them (write, mark, evaluate with the flush).

#include <gtest/gtest.h>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/RootNodeGraph.h"

namespace paneTest
{
template <typename Write>
void writeAttribute(Node& node, AttributeId id, Write write, bool flush = true)
{
    // The reference is to the node's own value, so the callback changes it in place; noteWrite
    // must follow before the node is evaluated.
    AttributeValue& value = node.attributes().valueById(id);
    write(value);
    node.attributes().noteWrite(value);
    node.evaluate(flush);
}

inline void setInt(Node& node, AttributeId id, int v, bool flush = true)
{
    writeAttribute(node, id, [v](AttributeValue& value) { value.setInt(v); }, flush);
}

inline void setFloat(Node& node, AttributeId id, float v, bool flush = true)
{
    writeAttribute(node, id, [v](AttributeValue& value) { value.setFloat(v); }, flush);
}

inline void setString(Node& node, AttributeId id, const char* text)
{
    writeAttribute(node, id, [text](AttributeValue& value) { value.setString(text); });
}

inline Node* workPaneNode(RootNodeGraph& graph, int kind, int placement = 3)
{
    Node* pane = graph.createNode(NT_WORK_PANE, 0, "", false, true, {0.0f, 0.0f});
    EXPECT_NE(pane, nullptr);
    setInt(*pane, A_TYPE, kind, false);
    setInt(*pane, A_TOOLBAR_PLACEMENT, placement, false);
    return pane;
}

// The share is the first child's part of the extent: 0.25 of 400 pixels puts the divider at 100.
inline Node* splitNode(RootNodeGraph& graph, Node* first, Node* second, float share, bool vertical)
{
    Node* split = graph.createNode(NT_SPLIT_PANE, 0, "", false, true, {0.0f, 0.0f});
    EXPECT_NE(split, nullptr);
    split->pinById(P_LEFT_WORK_PANE)->connectTo(first, 0);
    split->pinById(P_RIGHT_WORK_PANE)->connectTo(second, 0);
    setFloat(*split, A_SPLIT_VALUE, share, false);
    // SplitPaneComponent reads the orientation once, in its constructor, so it has to be set
    // before a component is built from this node.
    writeAttribute(*split, A_VERTICAL_SPLIT, [vertical](AttributeValue& value) { value.setBool(vertical); }, false);
    return split;
}
} // namespace paneTest

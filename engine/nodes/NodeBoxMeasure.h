#pragma once
// The size of an item's box in the graph editor: layouts and new groups place items by it. The
// graph editor registers its measure at start; until then, and after it removed it, every box
// has the editor's smallest size.

#include "nodes/NodeItemOwner.h"

class NodeItem;

using NodeBoxMeasure = Vec2f (*)(const NodeItem* item);

constexpr Vec2f defaultNodeBoxSize{75.0f, 25.0f};

// A null measure restores the default.
void setNodeBoxMeasure(NodeBoxMeasure measure);
Vec2f nodeBoxSize(const NodeItem* item);

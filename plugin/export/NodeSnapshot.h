// The root graph's nodes of one type at one moment, for removing many stored nodes: a stored
// node is destroyed only when the snapshot holds it, so a node the engine already deleted is
// never touched. A set, so a removal of many links looks each node up once.
#pragma once

#include <unordered_set>

#include "api/zizuza.h"
#include "core/KeptItem.h"

using NodeSnapshot = std::unordered_set<const Zizuza::ApiNode*>;

NodeSnapshot snapshotOf(const Zizuza::ApiNodeArray& nodes);
// A node found is taken out, so that links sharing it destroy it once.
void deleteNode(NodeSnapshot& snapshot, const KeptNode& node);

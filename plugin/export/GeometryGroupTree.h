// A mesh group's scatter nodes under one geometry group node. The engine's group node takes at
// most kGroupNodeInputs inputs and refuses more, so a longer list is spread over nested group
// nodes: the top group then holds one inner group per kGroupNodeInputs entries, and every entry
// still reaches the render target.
#pragma once

#include <vector>

#include "api/zizuza.h"

// What one engine geometry group node accepts at most.
constexpr size_t kGroupNodeInputs = 65536;

// Makes group's inputs the entries, in order, through inner group nodes when there are more than
// capacity (inner groups met at the inputs are reused, those left over destroyed, so entries
// must not be group nodes themselves). True when a
// connection or a pin count changed. Touches only what differs, so an unchanged list costs one
// comparison per entry.
bool fillGeometryGroup(Zizuza::ApiNode* group, const std::vector<Zizuza::ApiNode*>& entries, size_t capacity = kGroupNodeInputs);

// The non-group nodes reachable from node through geometry groups (the node itself when it is no
// group); null inputs are skipped.
void collectGroupLeaves(Zizuza::ApiNode* node, std::vector<Zizuza::ApiNode*>& leaves);

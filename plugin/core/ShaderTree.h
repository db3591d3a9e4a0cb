// The shader tree of a host node: the shaders of its shader list and, below each, its
// children, their children and so on.
#pragma once

#include "c4d.h"

// Appends the tree depth first, parents before children, siblings in list order. It starts at
// the node's first shader with fromShaderList, else at the node itself and its siblings.
void collectAllShaders(GeDynamicArray<GeListNode*>& list, GeListNode* node, Int32 fromShaderList);

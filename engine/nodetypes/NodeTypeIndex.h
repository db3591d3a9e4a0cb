#pragma once
// The index of every node type record of the catalogue: what each type registers (class, output
// pin type, menu path, default name, icon, flags, numbers of static pins and attributes). The
// registered records are checked against it, and it tells which types the catalogue still lacks.

#include <cstdint>

#include "nodes/NodeTypes.h"

// The number of attributes of types whose attribute set is assembled while the library loads.
constexpr int32_t attributesBuiltAtLoad = -1;

struct NodeTypeIndexEntry
{
    NodeType type;
    const char* className;
    NodePinType outputType;
    const char* categoryPath;
    const char* defaultName;
    uint32_t iconId;
    uint32_t flags; // the registration flags word: 4 takes pin defaults, 8 evaluates pins, 16 internal
    uint32_t staticPinCount;
    int32_t attributeCount;
};

// The records in the order of their kinds (textures, materials, ..., values, transforms, geometry).
const NodeTypeIndexEntry* nodeTypeIndexBegin();
const NodeTypeIndexEntry* nodeTypeIndexEnd();
// Null for a type the catalogue does not define (linker nodes, the node system's own types).
const NodeTypeIndexEntry* findNodeTypeIndexEntry(NodeType type);

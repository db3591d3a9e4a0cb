#pragma once
// The leading fields of the engine's attribute and pin descriptions, as clients read them. The
// engine's own records derive from these, so their order and widths must never change.

#include <cstddef>
#include <cstdint>

#include "nodes/AttributeIds.h"
#include "nodes/NodeTypes.h"
#include "nodes/PinIds.h"

struct FloatRangeInfo;
struct IntRangeInfo;
class EnumPinInfo;
struct TexturePinDefault;
struct ValueRangeDefaults;
struct StringPinSettings;

namespace Zizuza
{

struct ApiAttributeInfo
{
    AttributeId id;
    AttributeType type;
    bool isArray;
    // Only on file-name attributes that hold a package path: the file-name attribute it serves.
    AttributeId fileAttributeId;
    // Only on file-name attributes: the attribute holding the package to load the file from.
    AttributeId packageAttributeId;
    const char* description;
    int32_t defaultInts[4];
    float defaultFloats[4];
    const char* defaultString;
    uint32_t minVersion;
    // First version without the attribute; 0xFFFFFFFF = still present.
    uint32_t endVersion;
};

struct ApiNodePinInfo
{
    PinId id;
    NodePinType type;
    const char* name;
    const char* label;
    const char* description;
    const char* groupName;
    uint32_t colour; // ARGB, alpha in the top byte
    NodeType defaultNodeType;
    uint32_t minVersion;
    uint32_t endVersion;
    // Exactly one is set, the one of the pin type (none for pins of other types).
    const bool* boolDefault;
    const FloatRangeInfo* floatInfo;
    const IntRangeInfo* intInfo;
    const EnumPinInfo* enumInfo;
    const TexturePinDefault* textureInfo;
    const ValueRangeDefaults* transformInfo;
    const StringPinSettings* stringInfo;
};

// What a client reads of a node type's record. The library keeps one per type for its life.
struct ApiNodeInfo
{
    NodeType type;
    NodePinType outputType;
    bool isLinker;
    bool isOutputLinker;
    // A node created inside a pin takes that pin's default value.
    bool takesPinDefaultValues;
    // The node is evaluated again when an item connected to one of its pins changes.
    bool evaluatesPins;
    bool isInternal;
    // "|Category|Sub-category|Item"; a path without "|" keeps the type out of the menus.
    const char* category;
    const char* defaultName;
    uint32_t attributeCount;
    uint32_t staticPinCount;
    int32_t iconId;
    uint32_t colour; // ARGB
};

// What a client reads of a graph type's record, kept like ApiNodeInfo.
struct ApiNodeGraphInfo
{
    NodeGraphType type;
    NodePinType outputType;
    const char* category;
    const char* defaultName;
    bool isInspectable;
    bool isInternal;
    uint32_t attributeCount;
    int32_t iconId;
    uint32_t colour; // ARGB
};

static_assert(offsetof(ApiAttributeInfo, id) == 0 && offsetof(ApiAttributeInfo, type) == 4 &&
              offsetof(ApiAttributeInfo, isArray) == 8 && offsetof(ApiAttributeInfo, fileAttributeId) == 12 &&
              offsetof(ApiAttributeInfo, packageAttributeId) == 16 && offsetof(ApiAttributeInfo, description) == 24 &&
              offsetof(ApiAttributeInfo, defaultInts) == 32 && offsetof(ApiAttributeInfo, defaultFloats) == 48 &&
              offsetof(ApiAttributeInfo, defaultString) == 64 && offsetof(ApiAttributeInfo, minVersion) == 72 &&
              offsetof(ApiAttributeInfo, endVersion) == 76 && sizeof(ApiAttributeInfo) == 80,
              "clients read the attribute info in this exact form");
static_assert(offsetof(ApiNodePinInfo, id) == 0 && offsetof(ApiNodePinInfo, type) == 4 &&
              offsetof(ApiNodePinInfo, name) == 8 && offsetof(ApiNodePinInfo, label) == 16 &&
              offsetof(ApiNodePinInfo, description) == 24 && offsetof(ApiNodePinInfo, groupName) == 32 &&
              offsetof(ApiNodePinInfo, colour) == 40 && offsetof(ApiNodePinInfo, defaultNodeType) == 44 &&
              offsetof(ApiNodePinInfo, minVersion) == 48 && offsetof(ApiNodePinInfo, endVersion) == 52 &&
              offsetof(ApiNodePinInfo, boolDefault) == 56 && offsetof(ApiNodePinInfo, floatInfo) == 64 &&
              offsetof(ApiNodePinInfo, intInfo) == 72 && offsetof(ApiNodePinInfo, enumInfo) == 80 &&
              offsetof(ApiNodePinInfo, textureInfo) == 88 && offsetof(ApiNodePinInfo, transformInfo) == 96 &&
              offsetof(ApiNodePinInfo, stringInfo) == 104,
              "clients read the pin info in this exact form");

} // namespace Zizuza

#pragma once
// The words of the RVS scene text: element and attribute names, versions, the legacy roots, and
// how the values of each attribute type are spelled. The scene reader and writer share them,
// and the package recognises legacy scenes by their roots.

#include <cstdint>
#include <string>
#include <vector>

#include "nodes/NodeTypes.h"
#include "nodes/RefCounter.h"

class RegularAnimator;

namespace Rvs
{
constexpr int32_t currentVersion = 2250000;
// Content read from first-generation files.
constexpr int32_t legacyVersion = 1200000;

constexpr const char* declaration = "<?xml version='1.0' encoding='utf-8'?>";

namespace Element
{
constexpr const char* root = "RVS2";
constexpr const char* graph = "graph";
constexpr const char* node = "node";
constexpr const char* pin = "pin";
constexpr const char* attribute = "attr";
constexpr const char* animator = "anim";
} // namespace Element

namespace Attribute
{
constexpr const char* version = "version";
constexpr const char* id = "id";
constexpr const char* type = "type";
constexpr const char* name = "name";
constexpr const char* inspectable = "inspectable";
constexpr const char* position = "position";
constexpr const char* collapse = "collapse";
constexpr const char* pluginData = "pluginData";
// A node's pin-group states: pairs of a quoted group name (inner quotes doubled) and its state,
// 1 collapsed or 2 expanded, separated by blanks.
constexpr const char* pinGroups = "pinGroups";
constexpr const char* dynamicType = "dynamicType";
constexpr const char* connect = "connect";
constexpr const char* animatorId = "animatorId";
constexpr const char* arrayId = "arrayId";
constexpr const char* dataType = "dataType";
constexpr const char* period = "period";
constexpr const char* timeCount = "numtimes";
constexpr const char* pattern = "pattern";
} // namespace Attribute

// The elements of the format, for a reader that tells an element's kind once.
enum class ElementKind : uint8_t
{
    none, // outside the format
    root,
    graph,
    node,
    pin,
    attribute,
    animator,
};
ElementKind elementKind(const char* elementName);
// The element's name in the text (empty for none).
const char* elementName(ElementKind kind);

// Whether an element of the format may stand directly inside another one (root, graph, node,
// pin); a pin holds one item at most. Elements outside the format are not in the table.
bool mayHold(const char* parent, const char* child);
bool mayHold(ElementKind parent, ElementKind child);
bool isElementOfFormat(const char* elementName);

// The deepest an element may stand, the root being 1. The XML parser refuses anything with
// content nested deeper; the writer refuses to write such a scene and the reader to read one, so
// whatever is saved loads again.
constexpr int maxElementDepth = 98;

// The one animator kind the text carries values for.
constexpr const char* regularAnimator = "regular";

// Roots of first-generation scene and macro files.
constexpr const char* const legacyRoots[] = {
    "RVS_1_0_2_Scene",  "RVS_1_0_22_Scene", "RVS_1_0_23_Scene", "RVS_1_0_30_Scene",
    "RVS_1_0_31_Scene", "RVS_1_0_23_Macro", "RVS_1_0_30_Macro", "RVS_1_0_31_Macro",
};
bool isLegacyRoot(const char* elementName);

// How a value of an attribute type is spelled: `count` numbers (or texts) per element.
enum class ValueKind
{
    nothing,
    boolean, // "0" or "1"
    integer, // signed decimal
    real,    // float text that reads back exactly
    text,    // escaped; array elements double-quoted with inner quotes doubled
    byte,    // decimal 0 to 255
};

struct ValueForm
{
    ValueKind kind;
    int count;
};

// AT_UNKNOWN and codes outside the table spell nothing.
ValueForm valueForm(AttributeType type);

// A regular animator with the source's times, period and samples per element, holding the
// strings: file-name animations with their names rewritten by the reader or the writer.
RefPtr<RegularAnimator> animatorWithStrings(const RegularAnimator& source, const std::vector<std::string>& strings);
} // namespace Rvs

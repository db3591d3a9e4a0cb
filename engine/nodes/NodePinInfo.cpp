/*
 * Builds the descriptions of node pins: name, label, colour, version range and a default value of
 * the pin's type. A factory such as makeFloatPin hands its default record to pinWithDefault, which
 * constructs the common part and then stores the record in the matching embedded member. The
 * leading fields of a record point into that same record, so copying and assigning end by aiming
 * them at the new owner's members. String and texture defaults have small helpers of their own
 * that keep their flags and ranges consistent, and pins take their colour from a table by type.
 */
#include "NodePinInfo.h"

#include <cfloat>
#include <cstring>

#include <juce_graphics/juce_graphics.h>

#include "nodes/IdNameRegistry.h"

namespace
{
struct PinTypeColourEntry
{
    NodePinType type;
    float r, g, b, a;
};

// Types that have no row here, such as PT_ENUM and PT_STRING, get the fallback of pinTypeColour.
// The order of the rows doesn't matter as long as a type appears once, since the search stops at
// the first match.
const PinTypeColourEntry pinTypeColourTable[] = {
    {PT_BOOL, 0.87f, 0.662f, 0.831f, 0.7f},   {PT_FLOAT, 0.5f, 0.7f, 0.9f, 0.7f},
    {PT_INT, 1.0f, 0.835f, 0.168f, 0.7f},     {PT_TRANSFORM, 0.75f, 0.87f, 1.0f, 0.7f},
    {PT_TEXTURE, 0.75f, 1.0f, 0.87f, 0.7f},   {PT_MATERIAL, 1.0f, 0.95f, 0.74f, 0.7f},
    {PT_CAMERA, 0.5f, 1.0f, 1.0f, 0.7f},      {PT_ENVIRONMENT, 0.5f, 0.5f, 1.0f, 0.7f},
    {PT_IMAGER, 0.5f, 1.0f, 0.5f, 0.7f},      {PT_KERNEL, 1.0f, 0.8f, 0.5f, 0.7f},
    {PT_GEOMETRY, 1.0f, 0.74f, 0.95f, 0.7f},  {PT_POSTPROCESSING, 1.0f, 0.3f, 1.0f, 0.7f},
    {PT_RENDERTARGET, 0.9f, 0.9f, 0.9f, 0.7f}, {PT_RENDER_LAYER, 0.9f, 0.5f, 0.0f, 0.7f},
};

// Null counts as empty, so commonPinText can skip settings whose text was never set and strcmp
// never receives a null.
bool pinTextIsEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// The common non-empty text of the list; the fallback when the non-empty texts differ or there is none.
template <typename Field>
const char* commonPinText(const std::vector<const StringPinSettings*>& settings, Field field, const char* fallback)
{
    // Texts are compared by content, and the pointer returned is that of the first non-empty one,
    // so it stays valid only as long as that setting's text does. For example "a", "", "a" gives
    // "a", while "a", "b" gives the fallback. Entries of the list must not be null; merge filters
    // them out beforehand.
    const char* common = nullptr;
    for (const StringPinSettings* s : settings)
    {
        const char* text = s->*field;
        if (pinTextIsEmpty(text))
            continue;
        if (common == nullptr)
            common = text;
        else if (std::strcmp(common, text) != 0)
            return fallback;
    }
    return common != nullptr ? common : fallback;
}
} // namespace

namespace nodePinInfoDetail
{
// A pin info of the type with its typed default copied into the embedded record.
template <typename Record>
NodePinInfo pinWithDefault(PinId pinId, NodePinType type, const char* label, const char* description,
                           NodeType defaultNodeType, Record NodePinInfo::*field, const Record& value,
                           uint32_t minVersion, uint32_t endVersion, const char* groupName)
{
    // The constructor has already aimed the typed pointer at the member for this type, so filling
    // that member afterwards needs no second aiming. This holds only while field is the member
    // that aimTypedPointer picks for type; with another pairing the pointer would show an
    // untouched default instead of value.
    NodePinInfo info(pinId, type, label, description, defaultNodeType, minVersion, endVersion, groupName);
    info.*field = value;
    return info;
}
} // namespace nodePinInfoDetail

ColorRGBA pinTypeColour(NodePinType type)
{
    for (const PinTypeColourEntry& entry : pinTypeColourTable)
        if (entry.type == type)
            return ColorRGBA(entry.r, entry.g, entry.b, entry.a);
    // White with the same alpha of 0.7 as the table's rows, so a type without a row still gets a
    // visible colour.
    return ColorRGBA(1.0f, 1.0f, 1.0f, 0.7f);
}

// Combines the settings of several string pins into one. Null entries are ignored. If nothing
// remains, the text is empty, the pattern is "*", both file flags are false and multiLine is true,
// because no entry contradicts it. The flags are gathered in locals before being written, so this
// object may itself be in the list.
void StringPinSettings::merge(const std::vector<const StringPinSettings*>& settings)
{
    std::vector<const StringPinSettings*> present;
    for (const StringPinSettings* s : settings)
        if (s != nullptr)
            present.push_back(s);
    defaultText = commonPinText(present, &StringPinSettings::defaultText, "");
    filePattern = commonPinText(present, &StringPinSettings::filePattern, "*");
    bool allMultiLine = true, anyFile = false, anyNewFile = false;
    for (const StringPinSettings* s : present)
    {
        allMultiLine = allMultiLine && s->multiLine;
        anyFile = anyFile || s->isFile;
        anyNewFile = anyNewFile || s->newFile;
    }
    // One file entry makes the result a file, and a file is never multi-line: merging a multi-line
    // text with a file path gives isFile true and multiLine false. newFile is kept only together
    // with isFile.
    multiLine = allMultiLine && !anyFile;
    isFile = anyFile;
    newFile = anyFile && anyNewFile;
}

// Being a file wins over the other flags: IS_FILE with MULTI_LINE gives a single-line file, and
// NEW_FILE without IS_FILE has no effect. The pattern is reset to "*", so a pattern set earlier is
// lost. The text is kept as a pointer and must outlive the settings.
void FilePinInfo::set(StringPinSettings& settings, const char* text, uint32_t flags)
{
    const bool file = (flags & IS_FILE) != 0;
    settings.defaultText = text;
    settings.filePattern = "*";
    settings.isFile = file;
    settings.multiLine = !file && (flags & MULTI_LINE) != 0;
    settings.newFile = file && (flags & NEW_FILE) != 0;
}

// Makes the settings a file whatever IS_FILE says; of the flags only NEW_FILE is read. A null
// pattern becomes "*". Text and pattern are both kept as pointers, so the caller's strings must
// outlive the settings.
void FilePinInfo::setFilePattern(StringPinSettings& settings, const char* text, uint32_t flags, const char* pattern)
{
    settings.defaultText = text;
    settings.isFile = true;
    settings.multiLine = false;
    settings.newFile = (flags & NEW_FILE) != 0;
    settings.filePattern = pattern != nullptr ? pattern : "*";
}

// A single grey value still counts as a colour: 0.5 becomes (0.5, 0.5, 0.5) with isColour set, so
// makeTexturePin picks an NT_TEX_RGB value node for it. Use the form with the leading bool for a
// plain float.
TexturePinDefault::TexturePinDefault(float grey) : TexturePinDefault(grey, grey, grey) {}

TexturePinDefault::TexturePinDefault(float red, float green, float blue)
    : TexturePinDefault(Zizuza::Vec3<float>{red, green, blue}, true, false)
{
}

TexturePinDefault::TexturePinDefault(bool isBounded, float v)
    : TexturePinDefault(Zizuza::Vec3<float>{v, v, v}, false, isBounded)
{
}

// The other constructors end up here. A colour is limited to 1 even though its bounded flag is
// false; a plain float is limited to 1 only when bounded. So (false, 2.0f) gives the value 2 with
// a maximum of FLT_MAX, while the slider still spans 0 to 1. The default itself is not clamped to
// the range.
TexturePinDefault::TexturePinDefault(const Zizuza::Vec3<float>& defaultValue, bool colour, bool isBounded)
    : minimum(0.0f), maximum(colour || isBounded ? 1.0f : FLT_MAX), sliderMinimum(0.0f), sliderMaximum(1.0f),
      value{defaultValue.x, defaultValue.y, defaultValue.z}, isColour(colour), bounded(isBounded)
{
}

NodePinInfo::NodePinInfo(PinId pinId, NodePinType pinType, const char* pinLabel, const char* pinDescription,
                         NodeType defaultType, uint32_t minimumVersion, uint32_t endingVersion, const char* group)
    : Zizuza::ApiNodePinInfo(),
      nameString(IdNameRegistry::instance().pinName(pinId)),
      labelString(pinLabel != nullptr ? pinLabel : "")
{
    // Gives the string settings a defined state for pins of other types too; makeStringPin
    // overwrites it later.
    FilePinInfo::set(stringSettings, "", 0);
    id = pinId;
    type = pinType;
    description = pinDescription != nullptr ? pinDescription : "";
    groupName = group != nullptr ? group : "";
    // Stored as a packed ARGB number, which colourObject turns back into a juce::Colour.
    colour = pinTypeColour(pinType).toJuceColour().getARGB();
    defaultNodeType = defaultType;
    minVersion = minimumVersion;
    endVersion = endingVersion;
    // Has to come after type is assigned, because type decides which typed pointer is set.
    aimTypedPointer();
}

// The base copy brings along pointers into other, which would dangle once other is gone; the call
// in the body replaces them. A new embedded member has to be added here and in operator= alike.
NodePinInfo::NodePinInfo(const NodePinInfo& other)
    : Zizuza::ApiNodePinInfo(other), boolDefaultValue(other.boolDefaultValue), floatRange(other.floatRange),
      intRange(other.intRange), enumeration(other.enumeration), textureDefault(other.textureDefault),
      transformDefault(other.transformDefault), stringSettings(other.stringSettings), nameString(other.nameString),
      labelString(other.labelString)
{
    aimTypedPointer();
}

NodePinInfo& NodePinInfo::operator=(const NodePinInfo& other)
{
    if (this != &other)
    {
        NodePinInfo copy(other);
        // From here until aimTypedPointer runs, the leading fields point into the local copy,
        // which is destroyed at the end of this block.
        static_cast<Zizuza::ApiNodePinInfo&>(*this) = copy;
        boolDefaultValue = copy.boolDefaultValue;
        floatRange = copy.floatRange;
        intRange = copy.intRange;
        enumeration = copy.enumeration;
        textureDefault = copy.textureDefault;
        transformDefault = copy.transformDefault;
        stringSettings = copy.stringSettings;
        nameString = copy.nameString;
        labelString = copy.labelString;
        // Comes last because assigning nameString and labelString can move their characters, which
        // would invalidate c_str() pointers taken earlier.
        aimTypedPointer();
    }
    return *this;
}

// The leading fields point into this record's own strings and embedded default; a copy aims
// them at its own members again.
void NodePinInfo::aimTypedPointer()
{
    name = nameString.c_str();
    label = labelString.c_str();
    // The typed pointers are all cleared first, so at most one is non-null afterwards and it
    // agrees with type. Types without an embedded default, such as PT_GEOMETRY, leave them all
    // null, so readers must check before following one.
    boolDefault = nullptr;
    floatInfo = nullptr;
    intInfo = nullptr;
    enumInfo = nullptr;
    textureInfo = nullptr;
    transformInfo = nullptr;
    stringInfo = nullptr;
    switch (type)
    {
        case PT_BOOL: boolDefault = &boolDefaultValue; break;
        case PT_FLOAT: floatInfo = &floatRange; break;
        case PT_INT: intInfo = &intRange; break;
        case PT_ENUM: enumInfo = &enumeration; break;
        case PT_TEXTURE: textureInfo = &textureDefault; break;
        case PT_TRANSFORM: transformInfo = &transformDefault; break;
        case PT_STRING: stringInfo = &stringSettings; break;
        default: break;
    }
}

NodePinInfo NodePinInfo::makeBoolPin(PinId pinId, const char* label, const char* description, NodeType defaultNodeType,
                                     bool defaultValue, uint32_t minVersion, uint32_t endVersion, const char* groupName)
{
    return nodePinInfoDetail::pinWithDefault(pinId, PT_BOOL, label, description, defaultNodeType, &NodePinInfo::boolDefaultValue,
                                             defaultValue, minVersion, endVersion, groupName);
}

NodePinInfo NodePinInfo::makeFloatPin(PinId pinId, const char* label, const char* description,
                                      NodeType defaultNodeType, const FloatRangeInfo& range, uint32_t minVersion,
                                      uint32_t endVersion, const char* groupName)
{
    return nodePinInfoDetail::pinWithDefault(pinId, PT_FLOAT, label, description, defaultNodeType, &NodePinInfo::floatRange,
                                             range, minVersion, endVersion, groupName);
}

NodePinInfo NodePinInfo::makeIntPin(PinId pinId, const char* label, const char* description, NodeType defaultNodeType,
                                    const IntRangeInfo& range, uint32_t minVersion, uint32_t endVersion,
                                    const char* groupName)
{
    return nodePinInfoDetail::pinWithDefault(pinId, PT_INT, label, description, defaultNodeType, &NodePinInfo::intRange,
                                             range, minVersion, endVersion, groupName);
}

NodePinInfo NodePinInfo::makeEnumPin(PinId pinId, const char* label, const char* description, NodeType defaultNodeType,
                                     const EnumPinInfo& values, uint32_t minVersion, uint32_t endVersion,
                                     const char* groupName)
{
    return nodePinInfoDetail::pinWithDefault(pinId, PT_ENUM, label, description, defaultNodeType, &NodePinInfo::enumeration,
                                             values, minVersion, endVersion, groupName);
}

NodePinInfo NodePinInfo::makeTexturePin(PinId pinId, const char* label, const char* description,
                                        bool createValueNode, const TexturePinDefault& defaultValue,
                                        uint32_t minVersion, uint32_t endVersion, const char* groupName)
{
    // NodeType(0) stands for no value node. Otherwise the default's kind decides:
    // TexturePinDefault(0.2f, 0.4f, 0.6f) gives NT_TEX_RGB and TexturePinDefault(true, 0.5f) gives
    // NT_TEX_FLOAT.
    const NodeType valueNode = !createValueNode ? NodeType(0) : defaultValue.isColour ? NT_TEX_RGB : NT_TEX_FLOAT;
    return nodePinInfoDetail::pinWithDefault(pinId, PT_TEXTURE, label, description, valueNode,
                                             &NodePinInfo::textureDefault, defaultValue, minVersion, endVersion,
                                             groupName);
}

NodePinInfo NodePinInfo::makeTransformPin(PinId pinId, const char* label, const char* description,
                                          NodeType defaultNodeType, const ValueRangeDefaults& defaults,
                                          uint32_t minVersion, uint32_t endVersion, const char* groupName)
{
    return nodePinInfoDetail::pinWithDefault(pinId, PT_TRANSFORM, label, description, defaultNodeType, &NodePinInfo::transformDefault,
                                             defaults, minVersion, endVersion, groupName);
}

// The settings are copied, but their default text and file pattern remain pointers to the caller's
// characters, which must outlive this info and its copies.
NodePinInfo NodePinInfo::makeStringPin(PinId pinId, const char* label, const char* description,
                                       NodeType defaultNodeType, const StringPinSettings& settings,
                                       uint32_t minVersion, uint32_t endVersion, const char* groupName)
{
    return nodePinInfoDetail::pinWithDefault(pinId, PT_STRING, label, description, defaultNodeType, &NodePinInfo::stringSettings,
                                             settings, minVersion, endVersion, groupName);
}

juce::Colour NodePinInfo::colourObject() const
{
    return juce::Colour(colour);
}

// One shared object, built on the first call and returned by reference from then on. Its type has
// no embedded default, so its typed pointers are all null.
const NodePinInfo& nullNodePinInfo()
{
    static const NodePinInfo info(P_UNKNOWN, PT_UNKNOWN, "",
                                  "Null attribute info used as fallback in case an attribute info can't be found",
                                  NodeType(0));
    return info;
}

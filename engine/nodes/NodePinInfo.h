#pragma once
// The static description of one input pin of a node type: identity, names, colour, default
// value node, version range and the typed default and range of its value.

#include <string>
#include <vector>

#include "nodes/ApiInfoRecords.h"
#include "nodes/ColorRGBA.h"
#include "nodes/EnumPinInfo.h"
#include "nodes/PinValueRange.h"
#include "nodes/ValueRangeDefaults.h"

namespace juce { class Colour; }

// The string part of a pin info.
struct StringPinSettings
{
    const char* defaultText = "";
    const char* filePattern = "*";
    bool multiLine = false;
    bool isFile = false;
    bool newFile = false;

    // The settings shared by several string pins (empty list: multi-line, pattern "*").
    void merge(const std::vector<const StringPinSettings*>& settings);
};

// Builders of string settings. Flags: bit 1 multi-line (texts only), bit 2 file name, bit 3 the
// file chooser asks for a file to write (file names only).
struct FilePinInfo
{
    enum Flags : uint32_t { MULTI_LINE = 2, IS_FILE = 4, NEW_FILE = 8 };

    static void set(StringPinSettings& settings, const char* text, uint32_t flags);
    static void setFilePattern(StringPinSettings& settings, const char* text, uint32_t flags, const char* pattern);
};

// Default value of a texture pin.
struct TexturePinDefault
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    float sliderMinimum = 0.0f;
    float sliderMaximum = 0.0f;
    float value[3] = {0.0f, 0.0f, 0.0f};
    bool isColour = false;
    bool bounded = false; // a float texture whose maximum is 1

    TexturePinDefault() = default;
    explicit TexturePinDefault(float grey);
    TexturePinDefault(float red, float green, float blue);
    TexturePinDefault(bool isBounded, float v);
    TexturePinDefault(const Zizuza::Vec3<float>& defaultValue, bool colour, bool isBounded);
};

// The default colour of pins of a type (node infos use that of their output type).
ColorRGBA pinTypeColour(NodePinType type);

class NodePinInfo : public Zizuza::ApiNodePinInfo
{
public:
    static constexpr uint32_t allVersionsEnd = 0xFFFFFFFFu;

    bool boolDefaultValue = false;
    FloatRangeInfo floatRange;
    IntRangeInfo intRange;
    EnumPinInfo enumeration;
    TexturePinDefault textureDefault;
    ValueRangeDefaults transformDefault{3};
    StringPinSettings stringSettings;

    NodePinInfo(PinId pinId, NodePinType pinType, const char* label, const char* description,
                NodeType defaultNodeType, uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd,
                const char* groupName = "");
    NodePinInfo(const NodePinInfo& other);
    NodePinInfo& operator=(const NodePinInfo& other);

    static NodePinInfo makeBoolPin(PinId pinId, const char* label, const char* description, NodeType defaultNodeType,
                                   bool defaultValue, uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd,
                                   const char* groupName = "");
    static NodePinInfo makeFloatPin(PinId pinId, const char* label, const char* description,
                                    NodeType defaultNodeType, const FloatRangeInfo& range, uint32_t minVersion = 0,
                                    uint32_t endVersion = allVersionsEnd, const char* groupName = "");
    static NodePinInfo makeIntPin(PinId pinId, const char* label, const char* description, NodeType defaultNodeType,
                                  const IntRangeInfo& range, uint32_t minVersion = 0,
                                  uint32_t endVersion = allVersionsEnd, const char* groupName = "");
    static NodePinInfo makeEnumPin(PinId pinId, const char* label, const char* description, NodeType defaultNodeType,
                                   const EnumPinInfo& values, uint32_t minVersion = 0,
                                   uint32_t endVersion = allVersionsEnd, const char* groupName = "");
    // With createValueNode set the default value node is an RGB texture for a colour default and
    // a float texture otherwise; without it the pin has no default value node.
    static NodePinInfo makeTexturePin(PinId pinId, const char* label, const char* description,
                                      bool createValueNode, const TexturePinDefault& defaultValue,
                                      uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd,
                                      const char* groupName = "");
    static NodePinInfo makeTransformPin(PinId pinId, const char* label, const char* description,
                                        NodeType defaultNodeType, const ValueRangeDefaults& defaults,
                                        uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd,
                                        const char* groupName = "");
    static NodePinInfo makeStringPin(PinId pinId, const char* label, const char* description,
                                     NodeType defaultNodeType, const StringPinSettings& settings,
                                     uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd,
                                     const char* groupName = "");

    // An end version of all bits set never ends, not even at the largest version.
    bool existsInVersion(uint32_t version) const
    {
        return minVersion <= version && (version < endVersion || endVersion == allVersionsEnd);
    }
    // The same colour as the ARGB field, as the GUI toolkit's colour.
    juce::Colour colourObject() const;

private:
    std::string nameString;
    std::string labelString;

    void aimTypedPointer();
};

// Returned in place of a pin info that cannot be found: P_UNKNOWN, PT_UNKNOWN, every version.
const NodePinInfo& nullNodePinInfo();

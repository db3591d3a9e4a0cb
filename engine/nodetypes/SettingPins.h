#pragma once
// Builders of the value pins of the render setting node types (kernels, imager, post
// processing, passes and layers), which share one form: a bool, int or float value node as the
// default node, a slider range equal to the value range, and a float step of 0.001.

#include <cstdint>

#include "nodes/NodePinInfo.h"

// Version bounds and group of a pin; no bound and no group unless given.
struct PinScope
{
    uint32_t minVersion = 0;
    uint32_t endVersion = NodePinInfo::allVersionsEnd;
    const char* group = "";
};

NodePinInfo settingBoolPin(PinId id, const char* label, const char* description, bool value,
                           const PinScope& scope = {});
// flags: RangeFlags (logarithmic slider allowed, and by default).
NodePinInfo settingIntPin(PinId id, const char* label, const char* description, int32_t value, int32_t minimum,
                          int32_t maximum, uint32_t flags, const PinScope& scope = {});
NodePinInfo settingFloatPin(PinId id, const char* label, const char* description, float value, float minimum,
                            float maximum, uint32_t flags, const PinScope& scope = {});
NodePinInfo settingEnumPin(PinId id, const char* label, const char* description, const EnumEntry* entries,
                           uint32_t count, int32_t value, const PinScope& scope = {});

class NodePin;
class NodePinArray;
// The pin with the id among the pins an item had in its stored version, or null.
const NodePin* findOldPin(const NodePinArray* oldPins, PinId id);

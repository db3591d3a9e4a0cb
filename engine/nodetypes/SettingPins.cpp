/*
 * Builds pin descriptions for render settings, so that callers give only a label, a default and
 * limits, and looks up pins of stored items. Each builder fills in the value node type and passes
 * the version bounds and group of the scope on unchanged.
 */
#include "nodetypes/SettingPins.h"

#include "nodes/Node.h"

NodePinInfo settingBoolPin(PinId id, const char* label, const char* description, bool value, const PinScope& scope)
{
    return NodePinInfo::makeBoolPin(id, label, description, NT_BOOL, value, scope.minVersion, scope.endVersion,
                                    scope.group);
}

NodePinInfo settingIntPin(PinId id, const char* label, const char* description, int32_t value, int32_t minimum,
                          int32_t maximum, uint32_t flags, const PinScope& scope)
{
    IntRangeInfo range;
    // The limits are given twice, as value range and as slider range. The flags come after the
    // value range here, but first in the float version below.
    range.setScalar(value, minimum, maximum, flags, minimum, maximum);
    return NodePinInfo::makeIntPin(id, label, description, NT_INT, range, scope.minVersion, scope.endVersion,
                                   scope.group);
}

NodePinInfo settingFloatPin(PinId id, const char* label, const char* description, float value, float minimum,
                            float maximum, uint32_t flags, const PinScope& scope)
{
    FloatRangeInfo range;
    // Flags lead in this overload, and the step 0.001 comes last; swapping numbers between the two
    // calls could still compile.
    range.setScalar(flags, value, minimum, maximum, minimum, maximum, 0.001f);
    return NodePinInfo::makeFloatPin(id, label, description, NT_FLOAT, range, scope.minVersion, scope.endVersion,
                                     scope.group);
}

NodePinInfo settingEnumPin(PinId id, const char* label, const char* description, const EnumEntry* entries,
                           uint32_t count, int32_t value, const PinScope& scope)
{
    return NodePinInfo::makeEnumPin(id, label, description, NT_ENUM, EnumPinInfo(entries, count, value),
                                    scope.minVersion, scope.endVersion, scope.group);
}

// The result points into oldPins and is valid no longer than that array.
const NodePin* findOldPin(const NodePinArray* oldPins, PinId id)
{
    // A null array skips the loop and gives the same null as an id that is not found, so callers
    // need a single test.
    for (uint32_t i = 0; oldPins != nullptr && i < oldPins->count(); ++i)
        if ((*oldPins)[i].id() == id)
            return &(*oldPins)[i];
    return nullptr;
}

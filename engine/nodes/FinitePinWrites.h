#pragma once
// Pin writes for values computed from other pins (camera lenses, navigators): a result that is
// not finite (a division by a zero distance, an overflowing exponent) is dropped, so no NaN or
// infinity ever reaches a stored value. The pin's own range clamp follows as usual.

#include "base/ApiRecords.h"
#include "nodes/NodeItemOwner.h"

class NodePin;

bool isFiniteValue(float value);
bool isFiniteValue(const Zizuza::Vec3<float>& value);

// True when the value was finite and handed to the pin.
bool writeFloatIfFinite(NodePin& pin, float value, EvaluationMode mode);
bool writeFloat3IfFinite(NodePin& pin, const Zizuza::Vec3<float>& value, EvaluationMode mode);

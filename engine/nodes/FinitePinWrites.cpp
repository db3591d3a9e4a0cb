/*
 * Tests a computed value first and leaves the pin untouched when the test fails, so the caller
 * learns from the result whether a write took place.
 */
#include "nodes/FinitePinWrites.h"

#include <cmath>

#include "nodes/NodePin.h"

bool isFiniteValue(float value)
{
    return std::isfinite(value);
}

bool isFiniteValue(const Zizuza::Vec3<float>& value)
{
    // One bad component rejects the whole vector.
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

bool writeFloatIfFinite(NodePin& pin, float value, EvaluationMode mode)
{
    if (!isFiniteValue(value))
        return false;
    pin.writeFloat(value, mode);
    return true;
}

bool writeFloat3IfFinite(NodePin& pin, const Zizuza::Vec3<float>& value, EvaluationMode mode)
{
    if (!isFiniteValue(value))
        return false;
    pin.writeFloat3(value, mode);
    return true;
}

/*
 * Keeps a script's "value" and the entry box together in both directions. Applying the properties
 * pushes step, range and value into the box; a change in the box comes back through the listener
 * the object registers on itself.
 */
#include "lua/gui/LuaNumericBox.h"

#include "lua/gui/LuaComponentKinds.h"
#include "lua/gui/LuaNumberRange.h"
#include "lua/gui/LuaNumericBoxProperties.h"

namespace {
constexpr double initialStep = 0.001;
}

LuaNumericBox::LuaNumericBox(LuaApiContext* context)
    : LuaComponent(context, std::make_unique<LuaNumericBoxProperties>()), NumericBox(initialStep)
{
    addListener(this);
}

LuaNumericBox::~LuaNumericBox() = default;

bool LuaNumericBox::applyProperties()
{
    // Read before the box is touched, so a refused set leaves its range, step and value as they
    // were.
    const std::optional<LuaNumberRange> range = LuaNumberRange::read(LuaComponent::properties());
    if (!range)
        return false;
    setStep(range->step);
    setRange(range->minimum, range->maximum, range->minimum, range->maximum);
    setValue(LuaComponent::properties().get("value").value().getFloat(), false);
    notifyBinding("value");
    return true;
}

void LuaNumericBox::numericBoxValueChanged(NumericBox*)
{
    const float newValue = float(getValue());
    LuaProperties::Property& value = LuaComponent::properties().get("value");
    // A repeated edit to the same number ends here, without a binding update or an event.
    if (newValue == value.value().getFloat())
        return;
    // Stored before anyone is told, so a callback that reads "value" sees the new number.
    value.setValue(LuaValue(newValue));
    notifyBinding("value");
    fireEvent(LuaComponentKinds::VALUE_CHANGE);
}

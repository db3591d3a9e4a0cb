/*
 * Carries values both ways between a script's slider properties and the widget. Applying the
 * properties pushes range, value and scale into the widget; a change in the widget comes back
 * through the listener call, which updates the property.
 */
#include "lua/gui/LuaSlider.h"

#include "lua/gui/LuaComponentKinds.h"
#include "lua/gui/LuaNumberRange.h"
#include "lua/gui/LuaSliderProperties.h"

namespace {
// A logarithmic scale cannot start at 0: the box's scale starts this many steps above it.
constexpr double logOffsetSteps = 10.0;
}

LuaSlider::LuaSlider(LuaApiContext* context)
    : LuaComponent(context, std::make_unique<LuaSliderProperties>()), UeberSlider(false)
{
    addListener(this);
}

LuaSlider::~LuaSlider() = default;

bool LuaSlider::applyProperties()
{
    // An unusable range is refused before the widget is touched.
    const std::optional<LuaNumberRange> range = LuaNumberRange::read(LuaComponent::properties());
    if (!range)
        return false;
    // The range goes in before the value, so that the value is clamped to the new bounds.
    setRange(range->minimum, range->maximum, range->step);
    setValue(LuaComponent::properties().get("value").value().getFloat(), false);
    const bool logarithmic = LuaComponent::properties().get("logarithmic").value().getBool();
    setLogarithmic(logarithmic);
    // With a minimum of 0 and a step of 0.5 the offset is 10 * 0.5 = 5.
    if (logarithmic && range->minimum == 0.0f)
        getNumericBox().setLogOffset(logOffsetSteps * double(range->step));
    notifyBinding("value");
    return true;
}

void LuaSlider::ueberSliderValueChanged(UeberSlider*)
{
    // Written first, so that the binding and the event's callback read the new number.
    LuaComponent::properties().get("value").setValue(LuaValue(float(getValue())));
    notifyBinding("value");
    fireEvent(LuaComponentKinds::VALUE_CHANGE);
}

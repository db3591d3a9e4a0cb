#pragma once
// A script's numeric entry box over [minValue, maxValue] with its step. A user change that
// lands on another single-precision number than "value" writes it, tells the binding and fires
// VALUE_CHANGE.

#include "lua/LuaComponent.h"
#include "ui/NumericBox.h"

class LuaNumericBox : public LuaComponent, public NumericBox, public NumericBoxListener
{
public:
    explicit LuaNumericBox(LuaApiContext* context);
    ~LuaNumericBox() override;

    // Refuses an empty range, a zero step and a step as wide as the range; the box shows the
    // value clamped while "value" keeps the script's number.
    bool applyProperties() override;
    void numericBoxValueChanged(NumericBox* box) override;
};

#pragma once
// A script's slider with its numeric box over [minValue, maxValue], linear or logarithmic. Every
// user change writes "value", tells the binding and fires VALUE_CHANGE.

#include "lua/LuaComponent.h"
#include "ui/UeberSlider.h"

class LuaSlider : public LuaComponent, public UeberSlider, public UeberSliderListener
{
public:
    explicit LuaSlider(LuaApiContext* context);
    ~LuaSlider() override;

    // Refuses what the numeric box refuses; the slider clamps the value while "value" keeps the
    // script's number.
    bool applyProperties() override;
    void ueberSliderValueChanged(UeberSlider* slider) override;
};

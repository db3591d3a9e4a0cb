#pragma once
// A script's colour swatch: "colour" as four bytes, shown as linear colour; a click opens the
// colour picker, and every change made there writes "colour", tells the binding and fires
// VALUE_CHANGE.

#include "lua/LuaComponent.h"
#include "ui/ColorSwatch.h"

class LuaColourSwatch : public ColorSwatch, public LuaComponent, public ColorSwatch::Listener
{
public:
    explicit LuaColourSwatch(LuaApiContext* context);
    ~LuaColourSwatch() override;

    bool applyProperties() override;
    void colourChanged();
    void swatchColourChanged(ColorSwatch* swatch) override;
};

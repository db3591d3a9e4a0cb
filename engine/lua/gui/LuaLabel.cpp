/*
 * Carries a script label's text and colour from its property set into the JUCE label whenever the
 * properties are applied.
 */
#include "lua/gui/LuaLabel.h"

#include "base/Utf8Text.h"
#include "lua/gui/LuaLabelProperties.h"

LuaLabel::LuaLabel(LuaApiContext* context)
    : LuaComponent(context, std::make_unique<LuaLabelProperties>()), juce::Label("lbl", "")
{
    setEditable(false);
}

LuaLabel::~LuaLabel() = default;

bool LuaLabel::applyProperties()
{
    setText(utf8ToJuceString(LuaComponent::properties().get("text").value().getString()),
            juce::dontSendNotification);
    const LuaValueArray& colour = LuaComponent::properties().get("textColour").arrayValue();
    if (colour.size() != 4)
        return false;
    // Keeps the low eight bits of each number, so 256 becomes 0, 511 becomes 255 and -1 becomes
    // 255.
    auto byteAt = [&colour](size_t i) { return juce::uint8(colour.at(i).getInt() & 0xff); };
    setColour(juce::Label::textColourId, juce::Colour(byteAt(0), byteAt(1), byteAt(2), byteAt(3)));
    return true;
}

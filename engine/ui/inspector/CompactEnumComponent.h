#pragma once
// The one-line editor of enum values with listed entries: their nested menu in a combo box. A
// stored value that is not listed shows an empty text (no snapping here); a choice is one undo
// step.

#include <memory>

#include "ui/inspector/CompactValueComponent.h"

class EnumPinInfo;
class MultiComboBox;

class CompactEnumComponent : public CompactValueComponent, public juce::ComboBox::Listener
{
public:
    CompactEnumComponent(NodeItem* item, const juce::String& name, const EnumPinInfo& entries);
    ~CompactEnumComponent() override;

    void itemChanged(const ChangeEvent& event) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    MultiComboBox& comboBox() const { return *combo; }

private:
    std::unique_ptr<MultiComboBox> combo;
    std::unique_ptr<juce::PopupMenu[]> menus;
};

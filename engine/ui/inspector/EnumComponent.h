#pragma once
// The editor of enum value nodes: the named values of the enum pin in a nested menu (labels with
// "|" open sub-menus), or, when the pin lists no value, a numeric box. A stored value the pin
// does not list is shown snapped to a listed one (the next larger, else the largest) from the
// first reload on; snapping only shows, nothing is written until the user chooses.
//
// A value v has the menu and combo box id v + 1 when v >= 0 and v when v < 0 (0 means nothing
// selected).

#include <memory>

#include "ui/NumericBox.h"
#include "ui/inspector/ItemSubComponent.h"

class EnumPinInfo;
class MultiComboBox;
class Node;
class NodePin;

class EnumComponent : public ItemSubComponent, public NumericBoxListener, public juce::ComboBox::Listener
{
public:
    // A node without a pin (or under a pin of a graph's linker): the merged entries.
    EnumComponent(const EnumPinInfo& entries, Node* node);
    // A pin of an ordinary node: its own entries.
    EnumComponent(NodePin* pin, Node* node);
    ~EnumComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return 16; }
    void itemChanged(const ChangeEvent& event) override;
    void numericBoxValueChanged(NumericBox* box) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    static int idOfValue(int32_t value) { return value >= 0 ? value + 1 : value; }
    static int32_t valueOfId(int id) { return id > 0 ? id - 1 : id; }
    // The smallest listed value not below the value, else the largest listed; 0 when none is
    // listed.
    static int32_t snapEnumValue(const EnumPinInfo& entries, int32_t value);

    MultiComboBox* comboBox() const { return combo.get(); }
    NumericBox* fallbackBox() const { return box.get(); }

private:
    NodePin* pin;
    const EnumPinInfo& entries;
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<NumericBox> box;
    std::unique_ptr<juce::PopupMenu[]> menus;
    std::unique_ptr<MultiComboBox> combo;

    void buildControls(int32_t value);
    void selectValue(int32_t value);
};

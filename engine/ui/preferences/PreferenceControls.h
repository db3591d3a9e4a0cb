#pragma once
// What the preference pages share: typed reads and writes of single attributes (a missing one
// is reported and answered by the placeholder value, a write to it stores nothing), the combo
// box that keeps a stored value it does not list, and the styling of groups and labels.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/AttributeIds.h"

class AttributeContainer;
class NodeItem;

namespace preferences
{
bool readBool(const AttributeContainer& attributes, AttributeId id);
int32_t readInt(const AttributeContainer& attributes, AttributeId id);
float readFloat(const AttributeContainer& attributes, AttributeId id);
std::string readString(const AttributeContainer& attributes, AttributeId id);

// Each write marks the value dirty when it changed and the container changed with it.
void writeBool(AttributeContainer& attributes, AttributeId id, bool value);
void writeInt(AttributeContainer& attributes, AttributeId id, int32_t value);
void writeFloat(AttributeContainer& attributes, AttributeId id, float value);
void writeString(AttributeContainer& attributes, AttributeId id, const std::string& value);

// The attributes of the node, or of the null item (after its error line) when there is none.
AttributeContainer& attributesOf(NodeItem* node);

// The numeric box value stored as an integer: truncated toward zero and saturated.
int32_t truncatedInt(double value);

// A combo box whose item ids are the stored values plus an offset. A stored value it does not
// list leaves it without selection, and while nobody chose another item the value is stored
// back unchanged: an unknown value of a newer version survives a visit of the dialog.
class ValueComboBox : public juce::ComboBox
{
public:
    explicit ValueComboBox(const juce::String& name = {}, int idOffset = 0);

    // Selects the value's item without notification.
    void load(int32_t value);
    // A choice of the program (a preset): the kept value goes, id 0 selects nothing.
    void choose(int itemId, juce::NotificationType notification);
    // The selected item's value; with nothing selected the kept value, else the value of id 0.
    int32_t value() const;

private:
    int offset;
    bool keeping = false;
    int32_t kept = 0;
};

// The control made for the attribute's row, controls[i] standing for rows[i]; null for an
// attribute no row holds.
template <typename Rows, typename Control>
Control* controlFor(const Rows& rows, const std::vector<std::unique_ptr<Control>>& controls, AttributeId id)
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (rows[i].id == id)
            return controls[i].get();
    return nullptr;
}

void styleGroup(juce::GroupComponent& group);
// Plain 13-point (or bold) white text on the left, not editable.
void styleLabel(juce::Label& label, bool bold = false);
void styleCombo(juce::ComboBox& combo);
} // namespace preferences

namespace preferences
{
// Fixed bounds of a page's table; a width of 0 or less is counted from the page's right edge
// (-16 is W - 16).
struct Bounds
{
    int x, y, width, height;

    juce::Rectangle<int> in(int pageWidth) const { return {x, y, width > 0 ? width : pageWidth + width, height}; }
};

// A row of a toggle table: the toggle of one bool attribute.
struct ToggleRow
{
    AttributeId id;
    const char* text;
    const char* tooltip;
    Bounds bounds;
};

// The toggles of the rows, made with their texts and tooltips and added visibly to the page.
class ToggleTable
{
public:
    ToggleTable(juce::Component& page, const ToggleRow* rows, size_t count);

    void load(const AttributeContainer& attributes);
    void store(AttributeContainer& attributes) const;
    void layOut(int pageWidth);
    // Null for an attribute the table does not hold.
    juce::ToggleButton* toggleFor(AttributeId id) const;

private:
    const ToggleRow* rows;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
};
} // namespace preferences

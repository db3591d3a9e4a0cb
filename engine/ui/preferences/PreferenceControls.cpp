/*
 * Moves values between attribute containers and the controls of the preference pages. Reads go
 * through one lookup that always yields a value, while writes go through another that may yield
 * none and then store nothing. ToggleTable builds on these for whole rows of bool attributes, and
 * ValueComboBox translates between stored integers and item ids, remembering a stored value that
 * has no item. Loading sends no notifications, so filling a page does not look like a user's edit.
 */
#include "ui/preferences/PreferenceControls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nodes/AttributeContainer.h"
#include "nodes/NodeItem.h"
#include "nodes/NullObjects.h"
#include "ui/AppLookAndFeel.h"

namespace preferences
{
namespace
{
const juce::Colour groupOutline{0x66bbbbbb};

const AttributeValue& readValue(const AttributeContainer& attributes, AttributeId id)
{
    // The lookup needs a non-const container; returning the result as const keeps readers from
    // writing through it, which matters when it is the shared placeholder.
    return const_cast<AttributeContainer&>(attributes).valueById(id);
}

// The attribute to write, or null after the lookup's error line: nothing is stored for it.
AttributeValue* writableValue(AttributeContainer& attributes, AttributeId id)
{
    // Uses find instead of valueById, so a write to a missing attribute cannot land in the
    // placeholder that later reads would return.
    AttributeValue* value = attributes.find(id);
    if (value == nullptr)
        reportInvalidAttributeId(id);
    return value;
}

template <typename Write>
void write(AttributeContainer& attributes, AttributeId id, Write store)
{
    if (AttributeValue* value = writableValue(attributes, id))
    {
        // The new value has to be in place before noteWrite looks at it.
        store(*value);
        attributes.noteWrite(*value);
    }
}
} // namespace

bool readBool(const AttributeContainer& attributes, AttributeId id) { return readValue(attributes, id).getBool(); }
int32_t readInt(const AttributeContainer& attributes, AttributeId id) { return readValue(attributes, id).getInt(); }
float readFloat(const AttributeContainer& attributes, AttributeId id) { return readValue(attributes, id).getFloat(); }

std::string readString(const AttributeContainer& attributes, AttributeId id)
{
    const char* text = readValue(attributes, id).getString();
    // Building a std::string from a null pointer is undefined, so an unset string reads as empty.
    return text != nullptr ? text : "";
}

void writeBool(AttributeContainer& attributes, AttributeId id, bool value)
{
    write(attributes, id, [value](AttributeValue& stored) { stored.setBool(value); });
}

void writeInt(AttributeContainer& attributes, AttributeId id, int32_t value)
{
    write(attributes, id, [value](AttributeValue& stored) { stored.setInt(value); });
}

void writeFloat(AttributeContainer& attributes, AttributeId id, float value)
{
    write(attributes, id, [value](AttributeValue& stored) { stored.setFloat(value); });
}

void writeString(AttributeContainer& attributes, AttributeId id, const std::string& value)
{
    // Capturing by reference is enough because the lambda runs before write returns.
    write(attributes, id, [&value](AttributeValue& stored) { stored.setString(value.c_str()); });
}

AttributeContainer& attributesOf(NodeItem* node)
{
    return node != nullptr ? node->attributes() : nullItem().attributes();
}

int32_t truncatedInt(double value)
{
    // NaN passes through std::clamp unchanged, and casting it or an out-of-range double to an
    // integer is undefined, so both are dealt with before the cast. For example, -2.7 gives -2 and
    // 3e9 gives 2147483647.
    if (std::isnan(value))
        return 0;
    constexpr double lowest = double(std::numeric_limits<int32_t>::min());
    constexpr double highest = double(std::numeric_limits<int32_t>::max());
    return int32_t(std::trunc(std::clamp(value, lowest, highest)));
}

ValueComboBox::ValueComboBox(const juce::String& name, int idOffset) : juce::ComboBox(name), offset(idOffset)
{
    styleCombo(*this);
}

void ValueComboBox::load(int32_t value)
{
    // Adding in 64 bits avoids signed overflow for values near the int32_t limits. With an offset
    // of 1, stored 0 becomes item id 1; an offset is needed to list 0 at all, since JUCE reserves
    // id 0 for "nothing selected".
    const int itemId = int(int64_t(value) + offset);
    bool listed = false;
    for (int i = 0; i < getNumItems(); ++i)
        listed = listed || getItemId(i) == itemId;
    keeping = !listed;
    kept = value;
    setSelectedId(listed ? itemId : 0, juce::dontSendNotification);
}

void ValueComboBox::choose(int itemId, juce::NotificationType notification)
{
    // Cleared before the selection changes, so a listener notified by setSelectedId already gets
    // the new answer from value().
    keeping = false;
    setSelectedId(itemId, notification);
}

int32_t ValueComboBox::value() const
{
    // A user's choice gives a non-zero id and so overrides the kept value, although keeping stays
    // set. With an offset of 1, id 3 returns 2, and no selection without a kept value returns -1.
    const int selected = getSelectedId();
    if (selected == 0 && keeping)
        return kept;
    return selected - offset;
}

void styleGroup(juce::GroupComponent& group)
{
    group.setColour(juce::GroupComponent::outlineColourId, groupOutline);
    group.setColour(juce::GroupComponent::textColourId, juce::Colours::white);
}

void styleLabel(juce::Label& label, bool bold)
{
    label.setFont(juce::Font(13.0f, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType(juce::Justification::centredLeft);
    label.setEditable(false, false, false);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    label.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}

void styleCombo(juce::ComboBox& combo)
{
    combo.setEditableText(false);
    combo.setJustificationType(juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected({});
    combo.setTextWhenNoChoicesAvailable("(no choices)");
}
} // namespace preferences

namespace preferences
{
// The rows are not copied, so the array must outlive the table. toggles[i] belongs to rows[i]
// throughout; the page only displays the toggles, and the table owns them.
ToggleTable::ToggleTable(juce::Component& page, const ToggleRow* tableRows, size_t count) : rows(tableRows)
{
    for (size_t i = 0; i < count; ++i)
    {
        auto toggle = std::make_unique<juce::ToggleButton>(rows[i].text);
        toggle->setTooltip(rows[i].tooltip);
        toggle->setColour(juce::ToggleButton::textColourId, juce::Colours::white);
        page.addAndMakeVisible(*toggle);
        toggles.push_back(std::move(toggle));
    }
}

void ToggleTable::load(const AttributeContainer& attributes)
{
    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->setToggleState(readBool(attributes, rows[i].id), juce::dontSendNotification);
}

void ToggleTable::store(AttributeContainer& attributes) const
{
    for (size_t i = 0; i < toggles.size(); ++i)
        writeBool(attributes, rows[i].id, toggles[i]->getToggleState());
}

void ToggleTable::layOut(int pageWidth)
{
    // For a page 540 wide, a row width of -16 gives 524 and a width of 0 gives 540, whatever the
    // row's x is.
    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->setBounds(rows[i].bounds.in(pageWidth));
}

juce::ToggleButton* ToggleTable::toggleFor(AttributeId id) const
{
    return preferences::controlFor(rows, toggles, id);
}
} // namespace preferences

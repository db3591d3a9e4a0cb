/*
 * Keeps a row of numeric boxes in step with the item's A_VALUE attribute. Both constructors hand
 * their range and the stored value to buildBoxes, which fills the box array from the front;
 * layout, reload and edit handling then loop up to boxCount. An edited box reaches
 * numericBoxValueChanged, which reads the attribute afresh, alters it and writes it through
 * ItemEdit. itemChanged carries the stored value the other way, into the boxes, without notifying.
 */
#include "ui/inspector/CompactMultiFloatComponent.h"

#include <algorithm>
#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodeItem.h"
#include "nodes/NodePin.h"
#include "nodes/PinValueRange.h"
#include "nodes/UndoManager.h"
#include "ui/inspector/ItemEdit.h"

namespace compactMultiFloatDetail
{
constexpr int compactBoxGap = 3;
constexpr int compactBoxMinimum = 40;

template <typename T>
T componentOf(const Zizuza::Vec3<T>& value, int index)
{
    return index == 0 ? value.x : index == 1 ? value.y : value.z;
}

// Returns a reference into the vector, so that numericBoxValueChanged can overwrite one component
// in place.
float& componentOf(Zizuza::Vec3<float>& value, int index)
{
    return index == 0 ? value.x : index == 1 ? value.y : value.z;
}
} // namespace compactMultiFloatDetail

using namespace compactMultiFloatDetail;

CompactMultiFloatComponent::CompactMultiFloatComponent(NodeItem* item, const juce::String& name,
                                                       const FloatRangeInfo& range, NodePin* lockPin, bool logarithmic)
    : CompactValueComponent(item, name), pin(lockPin)
{
    buildBoxes(range, this->item().attributes().valueById(A_VALUE).getFloat3(), logarithmic);
}

CompactMultiFloatComponent::CompactMultiFloatComponent(NodeItem* item, const juce::String& name,
                                                       const IntRangeInfo& range, NodePin* lockPin, bool logarithmic)
    : CompactValueComponent(item, name), pin(lockPin)
{
    buildBoxes(range, this->item().attributes().valueById(A_VALUE).getInt3(), logarithmic);
}

CompactMultiFloatComponent::~CompactMultiFloatComponent()
{
    for (auto& box : boxes)
        box.reset();
}

template <typename Range, typename T>
void CompactMultiFloatComponent::buildBoxes(const Range& range, const Zizuza::Vec3<T>& value, bool logarithmic)
{
    // A count above 3 is cut to the size of the box array; a count of 0 leaves the row without
    // boxes.
    for (int i = 0; i < std::min<int>(range.count, 3); ++i)
    {
        const auto& c = range.components[i];
        auto box = std::make_unique<NumericBox>(double(c.step));
        // No slider range: the boxes never drag absolutely.
        box->setRange(double(c.minimum), double(c.maximum), -NumericBox::noBound, NumericBox::noBound);
        if (logarithmic)
            box->setLogarithmic(true);
        box->addListener(this);
        box->setValue(double(componentOf(value, i)), false);
        box->setDraggable(true, false);
        addAndMakeVisible(*box);
        boxes[size_t(i)] = std::move(box);
    }
    addAndMakeVisible(placeholder);
}

int CompactMultiFloatComponent::boxCount() const
{
    // The array is filled from index 0 without holes, so the highest box present gives the count.
    return boxes[2] != nullptr ? 3 : boxes[1] != nullptr ? 2 : boxes[0] != nullptr ? 1 : 0;
}

void CompactMultiFloatComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const int column = nameColumnWidth(width);
    nameLabel().setBounds(0, 0, column - 3, height);
    const int count = boxCount();
    const int rest = width - column;
    // The last box has no gap after it: three boxes need 43 * 3 - 3 = 126 pixels, two need 83.
    const bool fits = rest >= (compactBoxMinimum + compactBoxGap) * count - compactBoxGap;
    placeholder.setVisible(!fits);
    placeholder.setBounds(column, 0, rest, height);
    int x = column;
    int remaining = rest;
    for (int i = 0; i < count; ++i)
    {
        NumericBox& box = *boxes[size_t(i)];
        box.setVisible(fits);
        // Each box takes an equal share of what is left and the last takes the remainder, so
        // rounding never leaves a gap at the right edge: 100 pixels for two boxes give (100 - 3) /
        // 2 = 48, then 49.
        const int boxWidth = i == count - 1 ? remaining : (remaining - compactBoxGap * (count - 1 - i)) / (count - i);
        box.setBounds(x, 0, boxWidth, height);
        x += boxWidth + compactBoxGap;
        remaining -= boxWidth + compactBoxGap;
    }
}

void CompactMultiFloatComponent::itemChanged(const ChangeEvent&)
{
    const Zizuza::Vec3<float> value = item().attributes().valueById(A_VALUE).getFloat3();
    for (int i = 0; i < boxCount(); ++i)
        boxes[size_t(i)]->setValue(double(componentOf(value, i)), false);
}

void CompactMultiFloatComponent::numericBoxValueChanged(NumericBox* changed)
{
    int row = -1;
    for (int i = 0; i < boxCount(); ++i)
        if (boxes[size_t(i)].get() == changed)
            row = i;
    if (row < 0)
        return;
    const bool locked = pin != nullptr && pin->aspectRatioLock() == 1;
    NodeItem& target = item();
    // Starts from the stored vector, not from the boxes, so without a lock the other components
    // are written back as they were.
    Zizuza::Vec3<float> value = target.attributes().valueById(A_VALUE).getFloat3();
    const float typed = float(changed->getValue());
    float& old = componentOf(value, row);
    // A stored 0 (or NaN, or infinity) gives no factor: the typed value is taken alone.
    if (locked && old != 0.0f && std::isfinite(old))
    {
        // The factor must be computed before the assignment, because old refers into value. With
        // {2, 4, 8} stored, typing 1 in the first box gives 0.5 and {1, 2, 4}.
        const float factor = typed / old;
        value = {value.x * factor, value.y * factor, value.z * factor};
        // No ratio survives a 0.
        if (typed == 0.0f)
            pin->setAspectRatioLock(false);
    }
    else
        old = typed;
    ItemEdit(target, this, ItemEdit::windowFor(changed->isDragging())).setFloat3(A_VALUE, value).finish();
}

void CompactMultiFloatComponent::numericBoxDragEnded(NumericBox*)
{
    // The end of a drag ends merging, so that a later edit does not join the drag's undo step.
    UndoManager::resetMerge();
}

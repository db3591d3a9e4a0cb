/*
 * Shows an integer item's value in one box per component and writes box edits back to the item.
 * Both constructors choose a range and a starting value and hand them to the base's row builder.
 * An edit records the old value, writes every row within its limits and evaluates the item; the
 * value event that follows arrives at itemChanged, which refreshes the boxes silently.
 */
#include "ui/inspector/IntComponent.h"

#include <cmath>
#include <limits>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NullObjects.h"
#include "nodes/UndoManager.h"

// Only the address of the merged range is kept, so the caller's object has to outlive this editor.
IntComponent::IntComponent(const IntRangeInfo& merged, Node* node) : ValueComponent(node, nullptr), range(&merged)
{
    logToggleAllowed = range->logarithmicAllowed;
    logarithmic = range->logarithmicDefault;
    buildBoxes(item().attributes().valueById(A_VALUE).getInt3());
}

// The base is initialised first, so pin already holds the given pin or the null pin when range
// takes an address from it.
IntComponent::IntComponent(NodePin* flagsPin, Node* node)
    : ValueComponent(node, flagsPin != nullptr ? flagsPin : &nullNodePin()), range(&pin->info().intRange)
{
    logToggleAllowed = range->logarithmicAllowed;
    logarithmic = pin->isLogarithmic();
    buildBoxes(pin->readInt3());
}

void IntComponent::buildBoxes(const Zizuza::Vec3<int>& value)
{
    buildRowsOf(*range, value);
}

int32_t IntComponent::truncated(double value)
{
    if (std::isnan(value))
        return 0;
    // Both ends are tested before the cast, since converting an out-of-range double to int32_t is
    // undefined. In between, 2.9 gives 2 and -2.9 gives -2.
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// With a component range of 0 to 10, -3 gives 0 and 12 gives 10.
int32_t IntComponent::clampedRow(int row, int32_t value) const
{
    const IntRangeComponent& c = range->components[row];
    return value < c.minimum ? c.minimum : std::min(value, c.maximum);
}

void IntComponent::itemChanged(const ChangeEvent&)
{
    Zizuza::Vec3<int> value = item().attributes().valueById(A_VALUE).getInt3();
    for (int i = 0; i < rowCount(); ++i)
        box(i)->setValue(double(clampedRow(i, componentAt(value, i))), false);
}

void IntComponent::numericBoxValueChanged(NumericBox* changed)
{
    NodeItem& target = item();
    // The old value goes into its own step first; the write follows it.
    UndoManager::beginMergeableTransaction(this, mergeWindow(changed), 0);
    UndoManager::recordAttributeChange(&target, A_VALUE, 0);
    UndoManager::endTransaction(0);
    const int rows = rowCount();
    if (rows == 0)
        return;
    Zizuza::Vec3<int> value{0, 0, 0};
    for (int i = 0; i < rows; ++i)
        componentAt(value, i) = clampedRow(i, truncated(box(i)->getValue()));
    AttributeValue& stored = target.attributes().valueById(A_VALUE);
    if (rows == 3)
        stored.setInt3(value);
    else if (rows == 2)
        stored.setInt2({value.x, value.y});
    else
        stored.setInt(value.x);
    target.attributes().noteWrite(stored);
    target.evaluate(true);
}

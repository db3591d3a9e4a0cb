/*
 * Edits up to three float components in rows of numeric boxes, with an optional lock that keeps
 * their ratio. The range decides the rows, the limits and whether a lock is offered; clamped
 * applies the limits both when a value is shown and before one is stored. An edit starts from the
 * stored vector, is scaled or read from the boxes, and is written inside an undo transaction whose
 * evaluation reloads the editors.
 */
#include "ui/inspector/FloatComponent.h"

#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NullObjects.h"
#include "nodes/UndoManager.h"
#include "ui/MiniIconButton.h"

// Keeps a pointer to the merged range, which must therefore outlive the editor.
FloatComponent::FloatComponent(const FloatRangeInfo& merged, Node* node) : ValueComponent(node, nullptr), range(&merged)
{
    logToggleAllowed = range->logarithmicAllowed;
    logarithmic = range->logarithmicDefault;
    aspectLockAvailable = range->offerAspectLock;
    buildBoxes(item().attributes().valueById(A_VALUE).getFloat3());
}

// The base class sets pin, with the null object in place of null, before range is taken from it.
// The logarithmic state comes from the pin, not from the range's default.
FloatComponent::FloatComponent(NodePin* flagsPin, Node* node)
    : ValueComponent(node, flagsPin != nullptr ? flagsPin : &nullNodePin()), range(&pin->info().floatRange)
{
    logToggleAllowed = range->logarithmicAllowed;
    logarithmic = pin->isLogarithmic();
    aspectLockAvailable = range->offerAspectLock;
    buildBoxes(pin->readFloat3());
}

void FloatComponent::buildBoxes(const Zizuza::Vec3<float>& value)
{
    buildRowsOf(*range, value);
    // With fewer than two rows, or no lock offered, lock stays null; numericBoxValueChanged tests
    // for that.
    if (rowCount() >= 2 && aspectLockAvailable)
        addLockButton();
}

Zizuza::Vec3<float> FloatComponent::clamped(Zizuza::Vec3<float> value) const
{
    for (int i = 0; i < 3; ++i)
    {
        float& v = componentAt(value, i);
        // A component without a row has both limits at 0 and is forced to 0. NaN fails both
        // comparisons, so the last branch is what clears it there. With two rows of 0 to 10, {5,
        // 20, 7} becomes {5, 10, 0}.
        const bool hasRow = i < rowCount();
        const float minimum = hasRow ? range->components[i].minimum : 0.0f;
        const float maximum = hasRow ? range->components[i].maximum : 0.0f;
        if (v < minimum)
            v = minimum;
        else if (v > maximum)
            v = maximum;
        else if (!hasRow)
            v = 0.0f;
    }
    return value;
}

void FloatComponent::itemChanged(const ChangeEvent&)
{
    const Zizuza::Vec3<float> value = clamped(item().attributes().valueById(A_VALUE).getFloat3());
    Zizuza::Vec3<float> shown = value;
    for (int i = 0; i < rowCount(); ++i)
        box(i)->setValue(componentAt(shown, i), false);
}

void FloatComponent::numericBoxValueChanged(NumericBox* changed)
{
    NodeItem& target = item();
    Zizuza::Vec3<float> value = target.attributes().valueById(A_VALUE).getFloat3();
    if (lock != nullptr && lock->getToggleState())
    {
        if (const int row = rowOf(changed); row >= 0)
        {
            float& old = componentAt(value, row);
            const float typed = float(changed->getValue());
            // A stored 0, NaN or infinity scales nothing: the floatComponentAt is set alone and the lock
            // is let go (the pin keeps its stored flag), so a bad value never spreads to the others.
            if (old != 0.0f && std::isfinite(old))
            {
                // Computed before value is assigned, as old refers into it. With {2, 4, 8} stored,
                // typing 3 in the first row gives 1.5 and {3, 6, 12}.
                const float factor = typed / old;
                value = {value.x * factor, value.y * factor, value.z * factor};
            }
            else
            {
                old = typed;
                lock->setToggleState(false, juce::dontSendNotification);
            }
        }
    }
    else
        for (int i = 0; i < rowCount(); ++i)
            componentAt(value, i) = float(box(i)->getValue());
    value = clamped(value);

    UndoManager::beginMergeableTransaction(this, mergeWindow(changed), 0);
    // Must come before setFloat3, so that the undo step records the value being replaced.
    UndoManager::recordAttributeChange(&target, A_VALUE, 0);
    AttributeValue& stored = target.attributes().valueById(A_VALUE);
    stored.setFloat3(value);
    target.attributes().noteWrite(stored);
    // The evaluation reloads every editor of the item, this one too; nothing of this editor is
    // touched after it.
    target.evaluate(true);
    UndoManager::endTransaction(0);
}

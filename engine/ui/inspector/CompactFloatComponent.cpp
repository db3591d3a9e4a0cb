/*
 * Edits a single number in a NumericBox. The three constructors differ only in where the limits
 * come from; all end in finishBox(), which sets up the box and loads the value. Changes of the box
 * are stored through ItemEdit, with a merge window that depends on whether the user is dragging.
 */
#include "ui/inspector/CompactFloatComponent.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodeItem.h"
#include "nodes/NodePinInfo.h"
#include "nodes/PinValueRange.h"
#include "nodes/UndoManager.h"
#include "ui/inspector/ItemEdit.h"

CompactFloatComponent::CompactFloatComponent(NodeItem* item, const juce::String& name, const FloatRangeInfo& range,
                                             bool logarithmic)
    : CompactValueComponent(item, name)
{
    const auto& c = range.components[0];
    finishBox(c.step, c.minimum, c.maximum, c.sliderMinimum, c.sliderMaximum, logarithmic);
}

// Whole-number limits are widened to double for finishBox(); the value itself is still read and
// written as a float.
CompactFloatComponent::CompactFloatComponent(NodeItem* item, const juce::String& name, const IntRangeInfo& range,
                                             bool logarithmic)
    : CompactValueComponent(item, name)
{
    const auto& c = range.components[0];
    finishBox(c.step, c.minimum, c.maximum, c.sliderMinimum, c.sliderMaximum, logarithmic);
}

CompactFloatComponent::CompactFloatComponent(NodeItem* item, const juce::String& name, const TexturePinDefault* range)
    : CompactValueComponent(item, name)
{
    // Without a range, the value has no upper bound although the slider spans 0 to 1, so 2.5 lies
    // within the limits but beyond the slider.
    if (range != nullptr)
        finishBox(0.001, range->minimum, range->maximum, range->sliderMinimum, range->sliderMaximum, false);
    else
        finishBox(0.001, 0.0, NumericBox::noBound, 0.0, 1.0, false);
}

CompactFloatComponent::~CompactFloatComponent()
{
    // The box calls this listener: it leaves the editor first.
    removeChildComponent(&box);
}

void CompactFloatComponent::finishBox(double step, double minimum, double maximum, double sliderMinimum,
                                      double sliderMaximum, bool logarithmic)
{
    box.setStep(step);
    box.setRange(minimum, maximum, sliderMinimum, sliderMaximum);
    if (logarithmic)
        box.setLogarithmic(true);
    box.addListener(this);
    // Comes after the step, range and scale, so the box is fully configured when it gets its first
    // value.
    itemChanged(ChangeEvent{});
    addAndMakeVisible(box);
}

void CompactFloatComponent::itemChanged(const ChangeEvent&)
{
    box.setValue(item().attributes().valueById(A_VALUE).getFloat(), false);
}

void CompactFloatComponent::numericBoxValueChanged(NumericBox* changed)
{
    if (changed != &box)
        return;
    ItemEdit(item(), this, ItemEdit::windowFor(box.isDragging())).setFloat(A_VALUE, float(box.getValue())).finish();
}

void CompactFloatComponent::numericBoxDragEnded(NumericBox*)
{
    // Ends merging with the drag, so that a second drag soon after isn't joined to the same undo
    // step.
    UndoManager::resetMerge();
}

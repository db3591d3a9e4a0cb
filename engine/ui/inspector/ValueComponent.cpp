/*
 * Turns the row settings of a derived editor into labels and numeric boxes, and carries the lock
 * and logarithmic flags between the controls and the pin. buildRows applies the current dragging
 * mode to each box, so a derived editor sets logarithmic before building; toggleLogarithmic
 * changes it later. Value edits go through the listener registered here to the derived editor,
 * while the end of a drag and clicks on the lock are answered here.
 */
#include "ui/inspector/ValueComponent.h"

#include "base/ResourceData.h"
#include "nodes/NodePin.h"
#include "nodes/UndoManager.h"
#include "ui/MiniIconButton.h"

namespace valueComponentDetail
{
constexpr int valueRowHeight = 16;
constexpr int valueRowPitch = 19;
constexpr int valueLabelWidth = 40;
constexpr int valueBoxLeft = 43;
constexpr int valueLockWidth = 16;
constexpr int valueLockImage = 56;
constexpr int valueLockToggledImage = 46;
} // namespace valueComponentDetail

using namespace valueComponentDetail;

ValueComponent::ValueComponent(NodeItem* item, NodePin* flagsPin) : ItemSubComponent(item), pin(flagsPin)
{
    setOpaque(false);
}

ValueComponent::~ValueComponent()
{
    // The controls go before the listener they call.
    lock.reset();
    boxes.clear();
    labels.clear();
}

void ValueComponent::buildRows(const std::vector<RowSettings>& rows)
{
    // Both lists get a slot per row. With a single row the label slot stays null, which resized
    // checks before placing it.
    labels.resize(rows.size());
    boxes.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const RowSettings& row = rows[i];
        if (rows.size() > 1)
        {
            labels[i] = createLabel(juce::String::fromUTF8(row.label != nullptr ? row.label : ""),
                                    juce::Justification::centredRight);
            addAndMakeVisible(*labels[i]);
        }
        boxes[i] = std::make_unique<NumericBox>(row.step);
        NumericBox& box = *boxes[i];
        box.setRange(row.minimum, row.maximum, row.sliderMinimum, row.sliderMaximum);
        box.setLogarithmic(logarithmic);
        // The range is in place before the value, and the value is set silently before the
        // listener is added, so building rows never counts as an edit.
        box.setValue(row.value, false);
        box.addListener(this);
        box.setExplicitFocusOrder(1);
        addAndMakeVisible(box);
    }
}

void ValueComponent::addLockButton()
{
    lock = std::make_unique<MiniIconButton>(resourceImage(valueLockImage), resourceImage(valueLockToggledImage));
    lock->setTooltip("Lock aspect ratio");
    lock->setClickingTogglesState(true);
    lock->addListener(this);
    addAndMakeVisible(*lock);
    lock->setExplicitFocusOrder(2);
    // A pin whose lock was never set answers 2, so the state is compared with 1. The silent set
    // keeps buttonClicked from writing it back.
    lock->setToggleState(pin != nullptr && pin->aspectRatioLock() == 1, juce::dontSendNotification);
}

int ValueComponent::rowOf(const NumericBox* box) const
{
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].get() == box)
            return int(i);
    return -1;
}

int ValueComponent::mergeWindow(const NumericBox* box)
{
    // With 0 a drag merges however long it lasts, until numericBoxDragEnded closes the step.
    return box != nullptr && box->isDragging() ? 0 : 1000;
}

void ValueComponent::resized()
{
    const int width = getWidth();
    // At width 300 with a lock the boxes are 238 wide and end at 281, three pixels before the lock
    // at 284.
    const int boxWidth = lock != nullptr ? width - valueBoxLeft - valueLockWidth - 3 : width - valueBoxLeft;
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const int y = valueRowPitch * int(i);
        if (labels[i] != nullptr)
            labels[i]->setBounds(0, y, valueLabelWidth, valueRowHeight);
        boxes[i]->setBounds(valueBoxLeft, y, boxWidth, valueRowHeight);
    }
    if (lock != nullptr)
        lock->setBounds(width - valueLockWidth, 0, valueLockWidth, getPreferredHeight());
}

int ValueComponent::getPreferredHeight() const
{
    // The gap below the last row is left out: three rows take 19 * 3 - 3 = 54 pixels.
    return boxes.empty() ? valueRowHeight : valueRowPitch * int(boxes.size()) - 3;
}

void ValueComponent::toggleLogarithmic()
{
    if (!logToggleAllowed)
        return;
    logarithmic = !logarithmic;
    if (pin != nullptr)
        pin->setLogarithmic(logarithmic);
    for (const auto& box : boxes)
        box->setLogarithmic(logarithmic);
    repaint();
}

void ValueComponent::numericBoxDragEnded(NumericBox*)
{
    UndoManager::resetMerge();
}

void ValueComponent::buttonClicked(juce::Button* button)
{
    // The lock only changes how later edits act: no undo step, no evaluation.
    if (button != lock.get() || pin == nullptr)
        return;
    pin->setAspectRatioLock(lock->getToggleState());
}

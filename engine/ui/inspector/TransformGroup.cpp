#include "ui/inspector/TransformGroup.h"

#include <cmath>

#include "base/ResourceData.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "nodes/UndoManager.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/ItemEdit.h"
#include "ui/inspector/ItemSubComponent.h"
#include "ui/inspector/TransformComponent.h"

namespace transformGroupDetail
{
constexpr int transformLockImage = 56;
constexpr int transformLockToggledImage = 46;
} // namespace transformGroupDetail

TransformGroup::TransformGroup(Node* node, AttributeId id) : attribute(id), edited(node)
{
    setInterceptsMouseClicks(false, true);
}

TransformGroup::~TransformGroup()
{
    boxes.clear();
    labels.clear();
}

NodeItem& TransformGroup::node() const
{
    return edited != nullptr ? static_cast<NodeItem&>(*edited) : nullItem();
}

NumericBox& TransformGroup::addRow(int component, const char* text, double step)
{
    labels.push_back(ItemSubComponent::createLabel(text, juce::Justification::centredRight));
    addAndMakeVisible(*labels.back());
    components.push_back(component);
    boxes.push_back(std::make_unique<NumericBox>(step));
    NumericBox& added = *boxes.back();
    added.addListener(this);
    added.setExplicitFocusOrder(1);
    addAndMakeVisible(added);
    return added;
}

void TransformGroup::resized()
{
    const int right = boxesRight > 0 ? boxesRight : getWidth();
    for (int i = 0; i < rowCount(); ++i)
    {
        labels[size_t(i)]->setBounds(0, 19 * i, 40, 16);
        boxes[size_t(i)]->setBounds(43, 19 * i, right - 43, 16);
    }
}

Zizuza::Vec3<float> TransformGroup::stored() const
{
    return node().attributes().valueById(attribute).getFloat3();
}

void TransformGroup::write(const Zizuza::Vec3<float>& value, const NumericBox* changed)
{
    const bool dragging = changed != nullptr && changed->isDragging();
    ItemEdit(node(), this, ItemEdit::windowFor(dragging)).setFloat3(attribute, value).finish();
}

void TransformGroup::numericBoxDragEnded(NumericBox*)
{
    UndoManager::resetMerge();
}

SliderGroup::~SliderGroup()
{
    lock.reset();
}

void SliderGroup::addRow(int component, const char* text, bool logarithmic, double value, double minimum,
                         double maximum, double sliderMinimum, double sliderMaximum, double step)
{
    NumericBox& added = TransformGroup::addRow(component, text, step);
    added.setRange(minimum, maximum, sliderMinimum, sliderMaximum);
    added.setValue(value, false);
    added.setLogarithmic(logarithmic);
}

void SliderGroup::addLockButton(bool toggled)
{
    using namespace transformGroupDetail;
    if (lock != nullptr)
        return;
    lock = std::make_unique<MiniIconButton>(resourceImage(transformLockImage), resourceImage(transformLockToggledImage));
    lock->setTooltip("Lock aspect ratio");
    lock->setToggleState(toggled, juce::dontSendNotification);
    lock->setClickingTogglesState(true);
    lock->addListener(this);
    addAndMakeVisible(*lock);
    lock->setExplicitFocusOrder(2);
}

void SliderGroup::resized()
{
    boxesRight = lock != nullptr ? getWidth() - 19 : 0;
    TransformGroup::resized();
    if (lock != nullptr)
        lock->setBounds(boxesRight + 3, 0, 16, groupHeight() - 3);
}

void SliderGroup::updateFromNode()
{
    Zizuza::Vec3<float> value = stored();
    for (int component = 0; component < 3; ++component)
        for (int row = 0; row < rowCount(); ++row)
            if (componentOf(row) == component)
            {
                box(row).setValue(componentAt(value, component), false);
                break;
            }
}

void SliderGroup::numericBoxValueChanged(NumericBox* changed)
{
    Zizuza::Vec3<float> value = stored();
    if (lock != nullptr && lock->getToggleState())
    {
        for (int row = 0; row < rowCount(); ++row)
        {
            if (&box(row) != changed)
                continue;
            float& old = componentAt(value, componentOf(row));
            const float typed = float(changed->getValue());
            // A stored 0 (or NaN, or infinity) gives no ratio to keep: the component is set alone
            // and the button let go, while the pin keeps its stored lock.
            if (old != 0.0f && std::isfinite(old))
            {
                const float factor = typed / old;
                value = {value.x * factor, value.y * factor, value.z * factor};
            }
            else
            {
                old = typed;
                lock->setToggleState(false, juce::dontSendNotification);
            }
            break;
        }
    }
    else
        for (int row = 0; row < rowCount(); ++row)
            componentAt(value, componentOf(row)) = float(box(row).getValue());
    write(value, changed);
}

void SliderGroup::buttonClicked(juce::Button* button)
{
    // Only how later edits act changes: no attribute, no undo step.
    if (button != lock.get())
        return;
    if (auto* editor = findParentComponentOfClass<TransformComponent>())
        if (NodePin* pin = editor->transformPin())
            pin->setAspectRatioLock(lock->getToggleState());
}

void LabelGroup::addRow(const char* text)
{
    TransformGroup::addRow(rowCount(), text, 0.001);
}

void LabelGroup::updateFromNode()
{
    Zizuza::Vec3<float> value = stored();
    for (int row = 0; row < rowCount(); ++row)
        box(row).setValue(componentAt(value, row), false);
}

void LabelGroup::numericBoxValueChanged(NumericBox* changed)
{
    Zizuza::Vec3<float> value = stored();
    for (int row = 0; row < rowCount(); ++row)
        componentAt(value, row) = float(box(row).getValue());
    write(value, changed);
}

/*
 * Edits the item's A_VALUE attribute through one numeric box: each constructor picks a range and
 * passes it to build, changes of the item then flow into the box, and edits in the box flow back
 * through ItemEdit.
 */
#include "ui/inspector/FloatTextureComponent.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NullObjects.h"
#include "nodes/UndoManager.h"
#include "ui/inspector/ItemEdit.h"

FloatTextureComponent::FloatTextureComponent(Node* node) : ItemSubComponent(node)
{
    build(0.0, NumericBox::noBound, 0.0, 1.0);
}

FloatTextureComponent::FloatTextureComponent(NodePin* pin, Node* node) : ItemSubComponent(node)
{
    // Without a pin the range comes from the null pin's info, so the reference is valid either
    // way.
    const TexturePinDefault& range = (pin != nullptr ? *pin : nullNodePin()).info().textureDefault;
    build(range.minimum, range.maximum, range.sliderMinimum, range.sliderMaximum);
}

FloatTextureComponent::~FloatTextureComponent()
{
    box.reset();
}

void FloatTextureComponent::build(double minimum, double maximum, double sliderMinimum, double sliderMaximum)
{
    const float value = item().attributes().valueById(A_VALUE).getFloat();
    setOpaque(false);
    box = std::make_unique<NumericBox>(0.001);
    box->setRange(minimum, maximum, sliderMinimum, sliderMaximum);
    box->setValue(value, false);
    // Registered after the range and value are set, so building the editor cannot reach
    // numericBoxValueChanged.
    box->addListener(this);
    addAndMakeVisible(*box);
}

void FloatTextureComponent::resized()
{
    box->setBounds(43, 0, getWidth() - 43, 16);
}

void FloatTextureComponent::itemChanged(const ChangeEvent&)
{
    box->setValue(item().attributes().valueById(A_VALUE).getFloat(), false);
}

void FloatTextureComponent::numericBoxValueChanged(NumericBox* changed)
{
    if (changed != box.get())
        return;
    // The window depends on whether the box is being dragged; numericBoxDragEnded then resets
    // merging, so the next edit does not join the finished drag.
    ItemEdit(item(), this, ItemEdit::windowFor(box->isDragging())).setFloat(A_VALUE, float(box->getValue())).finish();
}

void FloatTextureComponent::numericBoxDragEnded(NumericBox*)
{
    UndoManager::resetMerge();
}

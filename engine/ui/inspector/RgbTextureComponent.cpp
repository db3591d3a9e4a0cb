/*
 * Keeps a swatch and three channel boxes in step with the one colour stored in the node's A_VALUE.
 * The stored colour flows in through showValue, at construction and on each item change, and the
 * boxes are set without notifying, so a reload starts no edit of its own. User edits flow out
 * through ItemEdit: a box edit reads the three boxes and recolours the swatch, a picker change
 * fills the boxes, and either then stores the whole colour.
 */
#include "ui/inspector/RgbTextureComponent.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/UndoManager.h"
#include "ui/inspector/ItemEdit.h"

RgbTextureComponent::RgbTextureComponent(Node* node) : ItemSubComponent(node)
{
    setOpaque(false);
    swatch = std::make_unique<ColorSwatch>(true);
    swatch->setModifierClickTarget(this);
    swatch->setListener(this);
    swatch->setBounds(0, 0, 43, 54);
    addAndMakeVisible(*swatch);
    for (auto& box : boxes)
    {
        box = std::make_unique<NumericBox>(0.001);
        box->setRange(0.0, 1.0, 0.0, 1.0);
        box->addListener(this);
        addAndMakeVisible(*box);
    }
    showValue();
}

RgbTextureComponent::~RgbTextureComponent()
{
    for (auto& box : boxes)
        box.reset();
    swatch.reset();
}

void RgbTextureComponent::showValue()
{
    const Zizuza::Vec3<float> colour = item().attributes().valueById(A_VALUE).getFloat3();
    boxes[0]->setValue(colour.x, false);
    boxes[1]->setValue(colour.y, false);
    boxes[2]->setValue(colour.z, false);
    swatch->setColour(colour.x, colour.y, colour.z, 1.0f);
}

void RgbTextureComponent::mouseDown(const juce::MouseEvent& event)
{
    passClickToRow(event);
}

void RgbTextureComponent::resized()
{
    const int width = getWidth();
    swatch->setBounds(0, 0, 43, 54);
    // The boxes start at 0, 19 and 38, so the last one ends at 38 + 16 = 54, the preferred height.
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setBounds(49, 19 * int(i), width - 49, 16);
}

void RgbTextureComponent::itemChanged(const ChangeEvent&)
{
    showValue();
}

void RgbTextureComponent::numericBoxValueChanged(NumericBox* changed)
{
    const Zizuza::Vec3<float> colour{float(boxes[0]->getValue()), float(boxes[1]->getValue()),
                                     float(boxes[2]->getValue())};
    swatch->setColour(colour.x, colour.y, colour.z, 1.0f);
    // A null box counts as no drag; the flag picks the time within which edits merge into one undo
    // step.
    const bool dragging = changed != nullptr && changed->isDragging();
    ItemEdit(item(), this, ItemEdit::windowFor(dragging)).setFloat3(A_VALUE, colour).finish();
}

void RgbTextureComponent::numericBoxDragEnded(NumericBox*)
{
    // Ends the merging, so that the next edit starts its own undo step even right after the drag.
    UndoManager::resetMerge();
}

void RgbTextureComponent::swatchColourChanged(ColorSwatch* changed)
{
    if (changed != swatch.get())
        return;
    float red = 0, green = 0, blue = 0, alpha = 0;
    swatch->getColour(red, green, blue, alpha);
    boxes[0]->setValue(red, false);
    boxes[1]->setValue(green, false);
    boxes[2]->setValue(blue, false);
    // The swatch is the merge source: the picker's changes never join the boxes' edits.
    ItemEdit(item(), swatch.get(), 1000).setFloat3(A_VALUE, {red, green, blue}).finish();
}

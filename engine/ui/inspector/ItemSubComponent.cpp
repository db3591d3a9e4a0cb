/*
 * Gives value editors their default sizing, small factories for labels and icon buttons, and a
 * lookup of the name of the file an item holds.
 */
#include "ui/inspector/ItemSubComponent.h"

#include "base/ResourceData.h"
#include "base/Utf8Text.h"
#include "nodes/NodeItem.h"
#include "project/FileData.h"
#include "ui/MiniIconButton.h"

// The height is asked for before the new width applies, so an editor whose height depends on its
// width has to override this.
void ItemSubComponent::setWidth(int width)
{
    setSize(width, getPreferredHeight());
}

std::unique_ptr<juce::Label> ItemSubComponent::createLabel(const juce::String& text, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label>("Lbl", text);
    label->setInterceptsMouseClicks(false, false);
    label->setJustificationType(justification);
    return label;
}

std::unique_ptr<MiniIconButton> ItemSubComponent::createIconButton(int resourceSlot, const juce::String& tooltip,
                                                                   juce::Button::Listener* listener)
{
    auto button = std::make_unique<MiniIconButton>(resourceImage(resourceSlot), juce::Image());
    button->setTooltip(tooltip);
    button->addListener(listener);
    return button;
}

bool ItemSubComponent::heldFileName(const NodeItem& item, juce::String& text)
{
    const RefPtr<ItemFileData> held = item.fileData();
    const auto* data = dynamic_cast<const FileData*>(held.get());
    // The cast gives null both for an item without file data and for data of another kind; text
    // stays untouched then.
    if (data == nullptr)
        return false;
    text = utf8ToJuceString(data->reference().toString(true));
    return true;
}

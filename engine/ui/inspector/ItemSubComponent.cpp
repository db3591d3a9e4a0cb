#include "ui/inspector/ItemSubComponent.h"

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

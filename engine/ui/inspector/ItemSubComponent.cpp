#include "ui/inspector/ItemSubComponent.h"

#include "nodes/ChangeManager.h"
#include "nodes/NullObjects.h"
#include "ui/inspector/MessageThreadPost.h"

ItemSubComponent::ItemSubComponent(NodeItem* observed)
    : shownItem(observed), reloads(MessageThreadPost::create([this](int) { itemChanged(ChangeEvent{}); }))
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->observe(observed, this, ITEM_VALUE_CHANGED, nullptr);
    setInterceptsMouseClicks(false, true);
}

ItemSubComponent::~ItemSubComponent()
{
    reloads->detach();
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
}

void ItemSubComponent::setWidth(int width)
{
    setSize(width, getPreferredHeight());
}

void ItemSubComponent::notify(const ChangeEvent& event, void*)
{
    if (MessageThreadPost::onMessageThread())
        itemChanged(event);
    else
        reloads->request(1);
}

std::unique_ptr<juce::Label> ItemSubComponent::createLabel(const juce::String& text, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label>("Lbl", text);
    label->setInterceptsMouseClicks(false, false);
    label->setJustificationType(justification);
    return label;
}

NodeItem& ItemSubComponent::item() const
{
    return shownItem != nullptr ? *shownItem : nullItem();
}

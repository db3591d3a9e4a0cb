#include "ui/AsyncMessageComponent.h"

AsyncMessageComponent::AsyncMessage::AsyncMessage(juce::Component* component, std::int64_t value)
    : target(component), code(value)
{
}

void AsyncMessageComponent::AsyncMessage::messageCallback()
{
    if (auto* component = dynamic_cast<AsyncMessageComponent*>(target.get()))
        component->handleAsyncMessage(code);
}

AsyncMessageComponent::AsyncMessageComponent()
{
    // The toolkit makes a component's weak-reference anchor on first use without a lock; made
    // here on the message thread, the first post from a render thread only shares it.
    const juce::WeakReference<juce::Component> anchor(this);
    (void)anchor;
}

void AsyncMessageComponent::postAsyncMessage(std::int64_t code)
{
    // The queue shares the message and frees it after delivery.
    const juce::MessageManager::MessageBase::Ptr message(new AsyncMessage(this, code));
    message->post();
}

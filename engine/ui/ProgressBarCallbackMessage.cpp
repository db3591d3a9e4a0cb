#include "ui/ProgressBarCallbackMessage.h"

#include <utility>

#include "ui/ProgressBarItem.h"

ProgressBarCallbackMessage::ProgressBarCallbackMessage(juce::WeakReference<juce::Component> item, float value,
                                                       juce::String status, int messageType)
    : target(std::move(item)), progress(value), text(std::move(status)), type(messageType)
{
}

void ProgressBarCallbackMessage::messageCallback()
{
    if (auto* item = dynamic_cast<ProgressBarItem*>(target.get()))
        item->handleMessage(type, text, progress);
}

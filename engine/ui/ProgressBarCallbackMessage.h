#pragma once
// Carries a worker thread's progress or its end to a progress item on the message thread. It
// names the item through a weak reference: a message that arrives after the item was deleted
// is dropped instead of reaching freed memory.

#include <juce_gui_basics/juce_gui_basics.h>

class ProgressBarCallbackMessage : public juce::CallbackMessage
{
public:
    enum Type
    {
        progressUpdate = 0,
        finished = 1
    };

    // progress: a percentage; negative asks for the busy animation.
    ProgressBarCallbackMessage(juce::WeakReference<juce::Component> target, float progress, juce::String text,
                               int type);
    void messageCallback() override;

private:
    juce::WeakReference<juce::Component> target;
    float progress;
    juce::String text;
    int type;
};

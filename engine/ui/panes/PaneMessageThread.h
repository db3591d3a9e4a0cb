#pragma once
// How the panes answer a change delivered on another thread (a client thread writing the
// preferences or the project settings): the answer is posted to the message thread and runs
// there only if the component still exists. The change manager delivers under its own lock, so
// nothing here takes the message manager's lock.

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace paneMessageThread
{
inline bool isMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

// Runs the answer now on the message thread, later there from any other thread.
template <typename Component, typename Answer>
void answer(Component& component, Answer answerOnMessageThread)
{
    if (isMessageThread())
    {
        answerOnMessageThread(component);
        return;
    }
    juce::Component::SafePointer<Component> target(&component);
    juce::MessageManager::callAsync([target, answerOnMessageThread]() mutable {
        if (Component* alive = target.getComponent())
            answerOnMessageThread(*alive);
    });
}
} // namespace paneMessageThread

#pragma once
// Work that must run on the engine's message thread: there it runs at once; from any other
// thread it is posted and the caller waits for it. Without a running message manager nothing
// runs and the answer is false.

#include <juce_events/juce_events.h>

namespace apiMessageThread
{
template <typename Work>
bool run(Work work)
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return false;
    if (manager->isThisTheMessageThread())
        return work();
    void* result = manager->callFunctionOnMessageThread(
        [](void* context) -> void* { return (*static_cast<Work*>(context))() ? context : nullptr; }, &work);
    return result != nullptr;
}
} // namespace apiMessageThread

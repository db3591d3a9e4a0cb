#include "ui/WorkPaneRegistry.h"

namespace
{
WorkPaneRegistry* registeredInstance = nullptr;
} // namespace

WorkPaneRegistry* WorkPaneRegistry::instance()
{
    return registeredInstance;
}

void WorkPaneRegistry::setInstance(WorkPaneRegistry* registry)
{
    registeredInstance = registry;
}

void WorkPaneRegistry::add(int type, juce::Component* pane)
{
    if (pane != nullptr)
        panes.emplace(type, pane);
}

void WorkPaneRegistry::remove(int type, juce::Component* pane)
{
    panes.erase({type, pane});
}

juce::Component* WorkPaneRegistry::findFirst(int type) const
{
    const auto first = panes.lower_bound({type, nullptr});
    return first != panes.end() && first->first == type ? first->second : nullptr;
}

std::set<juce::Component*> WorkPaneRegistry::findAll(int type) const
{
    std::set<juce::Component*> found;
    for (auto entry = panes.lower_bound({type, nullptr}); entry != panes.end() && entry->first == type; ++entry)
        found.insert(entry->second);
    return found;
}

#include "ui/WorkPaneRegistry.h"

#include <algorithm>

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
    if (pane != nullptr && std::find(panes.begin(), panes.end(), std::make_pair(type, pane)) == panes.end())
        panes.emplace_back(type, pane);
}

void WorkPaneRegistry::remove(juce::Component* pane)
{
    panes.erase(std::remove_if(panes.begin(), panes.end(), [pane](const auto& entry) { return entry.second == pane; }),
                panes.end());
}

juce::Component* WorkPaneRegistry::findFirst(int type) const
{
    for (const auto& entry : panes)
        if (entry.first == type)
            return entry.second;
    return nullptr;
}

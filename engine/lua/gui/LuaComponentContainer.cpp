/*
 * Keeps the list of children in step with the property and refuses entries that would close a
 * cycle. An application empties the list, then passes each entry through acceptsChild, which asks
 * a candidate container whether it already holds this one.
 */
#include "lua/gui/LuaComponentContainer.h"

#include <set>

#include "lua/LuaApiContext.h"

LuaComponentContainer::LuaComponentContainer(LuaApiContext* context,
                                             std::unique_ptr<LuaComponentContainerProperties> properties)
    : LuaComponent(context, std::move(properties))
{
}

bool LuaComponentContainer::applyProperties()
{
    childList.clear();
    const LuaValueArray& listed = LuaComponent::properties().get("children").arrayValue();
    for (size_t i = 0; i < listed.size(); ++i)
    {
        LuaComponent* child = listed.at(i).getComponent();
        if (!acceptsChild(child))
            return false;
        childList.push_back(child);
    }
    return true;
}

bool LuaComponentContainer::acceptsChild(LuaComponent* child) const
{
    if (child == nullptr)
        return false;
    LuaApiContext* context = apiContext();
    // Has to come before the dynamic_cast below, which reads the object and so needs it to be
    // alive.
    if (context != nullptr && !context->isComponentAlive(child))
        return false;
    // This container may not sit below the child: it would become its own ancestor.
    const auto* childContainer = dynamic_cast<const LuaComponentContainer*>(child);
    // If A already lists B and B now lists A, A holds B and the entry is refused.
    return child != this && (childContainer == nullptr || !childContainer->holds(this));
}

bool LuaComponentContainer::holds(const LuaComponent* component) const
{
    // Depth-first search with its own stack instead of recursion; the visited set makes a
    // container reached by two paths get expanded once, so the loop ends.
    std::set<const LuaComponentContainer*> visited;
    std::vector<const LuaComponentContainer*> pending{this};
    while (!pending.empty())
    {
        const LuaComponentContainer* container = pending.back();
        pending.pop_back();
        if (container == component)
            return true;
        if (!visited.insert(container).second)
            continue;
        for (const LuaComponent* child : container->childList)
        {
            if (child == component)
                return true;
            if (const auto* nested = dynamic_cast<const LuaComponentContainer*>(child))
                pending.push_back(nested);
        }
    }
    return false;
}

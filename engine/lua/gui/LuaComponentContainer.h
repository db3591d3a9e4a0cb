#pragma once
// A script component that holds other script components, listed in its "children" property, and
// places them on its JUCE side (layoutChildren). The children are not owned: the script's context
// owns every component. The list is rebuilt from "children" on every application; a child that
// is gone, the container itself or one of its ancestors is refused, so the component tree never
// has a cycle (the toolkit would loop in it).

#include <memory>
#include <vector>

#include "lua/LuaComponent.h"
#include "lua/gui/LuaComponentContainerProperties.h"

class LuaComponentContainer : public LuaComponent
{
public:
    LuaComponentContainer(LuaApiContext* context, std::unique_ptr<LuaComponentContainerProperties> properties);

    // Rebuilds the child list; false at the first element that is refused, the list then holding
    // the ones accepted before it. Concrete containers call it first.
    bool applyProperties() override;
    // Adds the children to the JUCE side and places them.
    virtual void layoutChildren() = 0;

    const std::vector<LuaComponent*>& children() const { return childList; }
    // True when the component is this container or lies below it, through any depth of
    // containers.
    bool holds(const LuaComponent* component) const;

private:
    std::vector<LuaComponent*> childList;

    bool acceptsChild(LuaComponent* child) const;
};

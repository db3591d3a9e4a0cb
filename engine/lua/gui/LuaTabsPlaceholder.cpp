/*
 * Shows one child's toolkit component on a tab page at the child's own position, or nothing when
 * there is no such component.
 */
#include "lua/gui/LuaTabsPlaceholder.h"

#include "lua/LuaComponent.h"

LuaTabsPlaceholder::LuaTabsPlaceholder(LuaComponent& childComponent)
    : child(childComponent), side(childComponent.component())
{
    if (side != nullptr)
        addAndMakeVisible(side.getComponent());
    // Comes last because the change of size calls resized, which places the component.
    setSize(child.width(), child.height());
}

void LuaTabsPlaceholder::resized()
{
    if (side != nullptr)
        side->setBounds(child.x(), child.y(), child.width(), child.height());
}

/*
 * Checks that the caption and open lists match the children, then builds all panels anew from
 * them. The container's own applyProperties() runs before the children are counted, and a mismatch
 * returns before any panel is replaced.
 */
#include "lua/gui/LuaPanelStack.h"

#include <algorithm>

#include "base/Utf8Text.h"
#include "lua/gui/LuaPanelStackProperties.h"
#include "ui/CollapsiblePanel.h"

LuaPanelStack::LuaPanelStack(LuaApiContext* context)
    : LuaComponentContainer(context, std::make_unique<LuaPanelStackProperties>())
{
}

bool LuaPanelStack::applyProperties()
{
    if (!LuaComponentContainer::applyProperties() || children().empty())
        return false;
    const LuaProperties& own = LuaComponent::properties();
    if (own.get("captions").arrayValue().size() != children().size() ||
        own.get("open").arrayValue().size() != children().size())
        return false;
    layoutChildren();
    return true;
}

void LuaPanelStack::layoutChildren()
{
    // Without this, each new application of the properties would add another set of panels below
    // the old one.
    clear();
    const LuaProperties& own = LuaComponent::properties();
    const LuaValueArray& captions = own.get("captions").arrayValue();
    const LuaValueArray& open = own.get("open").arrayValue();
    int stackWidth = width();
    const int stackHeight = height();
    int neededWidth = 0;
    // Stops at the shortest of the three lists, so a call that did not pass the checks of
    // applyProperties() cannot index past an end.
    for (size_t i = 0; i < children().size() && i < captions.size() && i < open.size(); ++i)
    {
        LuaComponent& child = *children()[i];
        auto* panel = new CollapsiblePanel(utf8ToJuceString(captions.at(i).getString()), nullptr, false);
        panel->setExpanded(open.at(i).getBool());
        panel->setContent(child.component(), false);
        const juce::BorderSize<int> margins = panel->getMargins();
        // A child at x 5 with width 100, a scroll bar of 8 and margins of 2 on each side needs
        // 117. Closed panels count too, so opening one later needs no more width.
        neededWidth = std::max(neededWidth, child.x() + child.width() + getScrollBarThickness() +
                                                margins.getLeft() + margins.getRight());
        addPanel(panel);
    }
    if (stackWidth == 0)
        stackWidth = neededWidth;
    // The final size goes to the script component as well as to the JUCE side, so both agree when
    // the width was worked out here.
    setWidth(stackWidth);
    setHeight(stackHeight);
    setSize(stackWidth, stackHeight);
}

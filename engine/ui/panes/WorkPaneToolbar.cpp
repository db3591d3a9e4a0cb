#include "ui/panes/WorkPaneToolbar.h"

#include <set>

namespace workPaneToolbarDetail
{
bool isSeparatorOrSpacer(int id)
{
    return id == juce::ToolbarItemFactory::separatorBarId || id == juce::ToolbarItemFactory::spacerId ||
           id == juce::ToolbarItemFactory::flexibleSpacerId;
}

// A token's leading integer, 0 when it has none.
juce::Array<int> tokenValues(const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens(text, " \t\r\n", "");
    tokens.removeEmptyStrings();
    juce::Array<int> values;
    for (const juce::String& token : tokens)
        values.add(token.getIntValue());
    return values;
}

juce::Array<int> offeredIds(juce::ToolbarItemFactory& factory)
{
    juce::Array<int> all;
    factory.getAllToolbarItemIds(all);
    juce::Array<int> offered;
    for (int id : all)
        if (!isSeparatorOrSpacer(id))
            offered.addIfNotAlreadyThere(id);
    return offered;
}
} // namespace workPaneToolbarDetail

using namespace workPaneToolbarDetail;

WorkPaneToolbar::WorkPaneToolbar() = default;

WorkPaneToolbar::~WorkPaneToolbar() = default;

juce::Array<int> WorkPaneToolbar::itemIds() const
{
    juce::Array<int> ids;
    for (int i = 0; i < getNumItems(); ++i)
        ids.add(getItemId(i));
    return ids;
}

juce::ToolbarItemComponent* WorkPaneToolbar::findItem(int itemId) const
{
    for (int i = 0; i < getNumItems(); ++i)
        if (getItemId(i) == itemId)
            return getItemComponent(i);
    return nullptr;
}

juce::String WorkPaneToolbar::toLayoutString(juce::ToolbarItemFactory& factory) const
{
    juce::Array<int> all;
    factory.getAllToolbarItemIds(all);
    juce::String text("tbIn:");
    std::set<int> shown;
    for (int id : itemIds())
    {
        text << " " << id;
        shown.insert(id);
    }
    text << " tbOut:";
    for (int id : all)
        if (!isSeparatorOrSpacer(id) && shown.count(id) == 0)
            text << " " << id;
    return text;
}

void WorkPaneToolbar::restoreFromLayoutString(juce::ToolbarItemFactory& factory, const juce::String& text)
{
    {
        const juce::MessageManagerLock lock;
        clear();
    }
    const int in = text.indexOf("tbIn:");
    const int out = text.indexOf("tbOut:");
    if (in != 0 || out < 0)
    {
        const juce::MessageManagerLock lock;
        addDefaultItems(factory);
        return;
    }
    juce::Array<int> known = offeredIds(factory);
    juce::Array<int> removed;
    for (int id : tokenValues(text.substring(out + 6)))
        if (!fixedItemIds.contains(id))
            removed.add(id);
    known.removeValuesIn(removed);
    juce::Array<int> shown;
    for (int id : tokenValues(text.substring(5, out)))
    {
        if (isSeparatorOrSpacer(id))
            shown.add(id);
        else if (known.contains(id))
        {
            known.removeFirstMatchingValue(id);
            shown.add(id);
        }
    }
    if (!known.isEmpty())
    {
        shown.clear();
        factory.getDefaultItemSet(shown);
        shown.removeValuesIn(removed);
    }
    const juce::MessageManagerLock lock;
    for (int id : shown)
        addItem(factory, id);
}

bool WorkPaneToolbar::isInterestedInDragSource(const SourceDetails& details)
{
    // A palette item the drag already brought onto the toolbar is asked about again on every
    // move: only another item of its id makes it a second copy.
    if (auto* item = dynamic_cast<juce::ToolbarItemComponent*>(details.sourceComponent.get()))
        if (item->getEditingMode() == juce::ToolbarItemComponent::editableOnPalette &&
            !isSeparatorOrSpacer(item->getItemId()))
            for (int i = 0; i < getNumItems(); ++i)
                if (getItemComponent(i) != item && getItemId(i) == item->getItemId())
                    return false;
    return juce::Toolbar::isInterestedInDragSource(details);
}

void WorkPaneToolbar::itemDragExit(const SourceDetails& details)
{
    if (auto* item = dynamic_cast<juce::ToolbarItemComponent*>(details.sourceComponent.get()))
        if (fixedItemIds.contains(item->getItemId()))
            return;
    juce::Toolbar::itemDragExit(details);
}

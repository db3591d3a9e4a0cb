#pragma once
// The toolbar of a work pane: a toolbar whose fixed items (the customise button) cannot be
// dragged off, on which every item but separators and spacers stands at most once, and whose
// items are stored as a layout string in the local preferences:
//
//     "tbIn:" { " " id } " tbOut:" { " " id }
//
// the items shown, in order, then the items the factory offers that the toolbar does not show.
// Separators and spacers (-1, -2, -3) appear only in the first part.

#include <juce_gui_basics/juce_gui_basics.h>

class WorkPaneToolbar : public juce::Toolbar
{
public:
    WorkPaneToolbar();
    ~WorkPaneToolbar() override;

    void addFixedItem(int itemId) { fixedItemIds.addIfNotAlreadyThere(itemId); }
    void clearFixedItems() { fixedItemIds.clear(); }
    bool isFixedItem(int itemId) const { return fixedItemIds.contains(itemId); }

    juce::String toLayoutString(juce::ToolbarItemFactory& factory) const;
    // Replaces every item: a text that is not a layout string gives the default items; ids the
    // factory does not offer and repeated ids are dropped; a text that names an offered item in
    // neither part (written before the factory offered it) gives the default set without the
    // items it lists as removed.
    void restoreFromLayoutString(juce::ToolbarItemFactory& factory, const juce::String& text);

    // The ids of the items shown, in order.
    juce::Array<int> itemIds() const;
    // The first item with the id, or null.
    juce::ToolbarItemComponent* findItem(int itemId) const;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;

private:
    juce::Array<int> fixedItemIds;
};

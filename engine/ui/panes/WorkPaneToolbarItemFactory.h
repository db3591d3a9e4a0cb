#pragma once
// Which items a work pane's toolbar offers, which it shows by default and how each is built, by
// the pane's kind (the node's A_TYPE, read at every call). Buttons are MyToolbarButtons that
// start toggled on and never toggle by themselves; the subsampling, clay mode and render
// priority choices are ToolbarComboBoxes. The items carry ids, images, texts and tooltips only:
// the pane carries out their commands and sets their states.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/IconComboBox.h"

class Node;
class WorkPaneComponent;

namespace workPaneItem
{
constexpr int recenterView = 1002;
constexpr int customise = 1003;
// Offered only to panes of an area that can show one pane alone.
constexpr int maximise = 1004;
constexpr int subsampling = 2013;
constexpr int clayMode = 2017;
constexpr int renderPriority = 2023;
constexpr int rearrangeGraph = 3005;
constexpr int rearrangeWithSubGraphs = 3006;
constexpr int inspectorCollapseAll = 4001;
constexpr int inspectorExpandAll = 4002;
constexpr int outlinerCollapseAll = 5001;
constexpr int outlinerExpandAll = 5002;
} // namespace workPaneItem

class ToolbarComboBox : public juce::ToolbarItemComponent, private IconComboBox::Listener
{
public:
    ToolbarComboBox(const juce::String& name, WorkPaneComponent* workPane, int itemId);
    ~ToolbarComboBox() override;

    IconComboBox& comboBox() { return box; }

    bool getToolbarItemSizes(int toolbarThickness, bool isToolbarVertical, int& preferredSize, int& minSize,
                             int& maxSize) override;
    void paintButtonArea(juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged(const juce::Rectangle<int>& area) override;
    void iconComboBoxChanged(IconComboBox* changed) override;

private:
    IconComboBox box;
    WorkPaneComponent* workPane;
};

class WorkPaneToolbarItemFactory : public juce::ToolbarItemFactory
{
public:
    // The pane (may be null) hears every button and combo of the items made here.
    WorkPaneToolbarItemFactory(Node* node, WorkPaneComponent* workPane);
    ~WorkPaneToolbarItemFactory() override;

    void getAllToolbarItemIds(juce::Array<int>& ids) override;
    void getDefaultItemSet(juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem(int itemId) override;

    WorkPaneComponent* workPane() const { return pane; }
    // Whether the pane lies in an area that can show it alone.
    bool offersMaximise() const;

private:
    Node* node;
    WorkPaneComponent* pane;

    int paneKind() const;
    juce::ToolbarItemComponent* createButton(int itemId);
    juce::ToolbarItemComponent* createCombo(int itemId);
};

#pragma once
// The dialog in which a user adds, removes and reorders a work pane's toolbar items and chooses
// the toolbar's edge: the items offered above (dragged onto the toolbar), the placement box, the
// button that restores the default items, and OK. It opens beside the toolbar, on the side with
// room for it, and while it runs modally the toolbar's items can still be dragged.

#include <juce_gui_basics/juce_gui_basics.h>

class WorkPaneToolbar;
class WorkPaneToolbarItemFactory;

class ToolbarCustomisePanel : public juce::Component, public juce::ComboBox::Listener, public juce::Button::Listener
{
public:
    ToolbarCustomisePanel(WorkPaneToolbarItemFactory& factory, WorkPaneToolbar& toolbar);
    ~ToolbarCustomisePanel() override;

    void resized() override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

private:
    WorkPaneToolbarItemFactory& factory;
    WorkPaneToolbar& toolbar;
    juce::ToolbarItemPalette palette;
    juce::TextButton defaultsButton{"Restore to default set of items"};
    juce::ComboBox placementBox;
    juce::Label instructions;
    juce::TextButton okButton{"OK"};
};

class WorkPaneToolbarCustomiseDialog : public juce::DialogWindow
{
public:
    WorkPaneToolbarCustomiseDialog(WorkPaneToolbarItemFactory& factory, WorkPaneToolbar& toolbar);
    ~WorkPaneToolbarCustomiseDialog() override;

    bool canModalEventBeSentToComponent(const juce::Component* component) override;
    void closeButtonPressed() override;

    // Where a dialog of the size opens for a toolbar with the screen bounds, on the monitor area.
    static juce::Point<int> placeBeside(juce::Rectangle<int> toolbar, bool verticalToolbar, juce::Point<int> size,
                                        juce::Rectangle<int> monitor);

    static constexpr int width = 600;
    static constexpr int height = 250;

private:
    WorkPaneToolbar& toolbar;
};

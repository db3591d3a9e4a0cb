#include "ui/panes/WorkPaneToolbarCustomiseDialog.h"

#include "ui/AppLookAndFeel.h"
#include "ui/panes/WorkPaneComponent.h"
#include "ui/panes/WorkPaneToolbar.h"
#include "ui/panes/WorkPaneToolbarItemFactory.h"

namespace workPaneToolbarCustomiseDetail
{
struct PlacementEntry
{
    const char* text;
    int placement;
};

const PlacementEntry placementEntries[] = {
    {"Toolbar at top", 3},
    {"Toolbar at bottom", 4},
    {"Toolbar at left", 1},
    {"Toolbar at right", 2},
};
} // namespace workPaneToolbarCustomiseDetail

ToolbarCustomisePanel::ToolbarCustomisePanel(WorkPaneToolbarItemFactory& factoryIn, WorkPaneToolbar& toolbarIn)
    : factory(factoryIn), toolbar(toolbarIn), palette(factoryIn, toolbarIn)
{
    addAndMakeVisible(palette);
    defaultsButton.addListener(this);
    addAndMakeVisible(defaultsButton);
    placementBox.setEditableText(false);
    for (const auto& entry : workPaneToolbarCustomiseDetail::placementEntries)
        placementBox.addItem(entry.text, entry.placement);
    if (WorkPaneComponent* pane = factory.workPane())
        placementBox.setSelectedId(pane->toolbarPlacement(), juce::dontSendNotification);
    placementBox.addListener(this);
    addAndMakeVisible(placementBox);
    instructions.setText("You can drag the items above and drop them onto a toolbar to add them. Items on the "
                         "toolbar can also be dragged around to change their order, or dragged off the edge to "
                         "delete them.",
                         juce::dontSendNotification);
    instructions.setJustificationType(juce::Justification::topLeft);
    addAndMakeVisible(instructions);
    okButton.addListener(this);
    addAndMakeVisible(okButton);
    setSize(WorkPaneToolbarCustomiseDialog::width, WorkPaneToolbarCustomiseDialog::height);
}

ToolbarCustomisePanel::~ToolbarCustomisePanel() = default;

void ToolbarCustomisePanel::resized()
{
    const int w = getWidth();
    palette.setBounds(0, 0, w, 120);
    placementBox.setBounds(10, 120, 160, 22);
    defaultsButton.setBounds(w - 170, 120, 160, 22);
    instructions.setBounds(10, 152, w - 20, 50);
    okButton.setBounds((w - 60) / 2, getHeight() - 32, 60, 22);
}

void ToolbarCustomisePanel::comboBoxChanged(juce::ComboBox*)
{
    if (WorkPaneComponent* pane = factory.workPane())
        pane->setToolbarPlacement(placementBox.getSelectedId());
}

void ToolbarCustomisePanel::buttonClicked(juce::Button* button)
{
    if (button == &okButton)
    {
        if (juce::Component* dialog = getParentComponent())
            dialog->setVisible(false);
    }
    else if (button == &defaultsButton)
        toolbar.addDefaultItems(factory);
}

WorkPaneToolbarCustomiseDialog::WorkPaneToolbarCustomiseDialog(WorkPaneToolbarItemFactory& factory,
                                                               WorkPaneToolbar& toolbarIn)
    : juce::DialogWindow("Add/remove items from toolbar", AppLookAndFeel::get().panelColour, true, true),
      toolbar(toolbarIn)
{
    setContentOwned(new ToolbarCustomisePanel(factory, toolbarIn), true);
    setResizable(false, false);
    setSize(width, height);
    const juce::Rectangle<int> bar = toolbar.getScreenBounds();
    const juce::Rectangle<int> monitor =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(bar) != nullptr
            ? juce::Desktop::getInstance().getDisplays().getDisplayForRect(bar)->userArea
            : juce::Rectangle<int>(0, 0, 1280, 1024);
    setTopLeftPosition(placeBeside(bar, toolbar.isVertical(), {getWidth(), getHeight()}, monitor));
}

WorkPaneToolbarCustomiseDialog::~WorkPaneToolbarCustomiseDialog() = default;

juce::Point<int> WorkPaneToolbarCustomiseDialog::placeBeside(juce::Rectangle<int> bar, bool verticalToolbar,
                                                             juce::Point<int> size, juce::Rectangle<int> monitor)
{
    const int x = bar.getX();
    const int y = bar.getY();
    const int w = bar.getWidth();
    const int h = bar.getHeight();
    if (verticalToolbar)
    {
        const int left = x + w / 2 < monitor.getCentreX() ? x + w + 10 : x - size.x - 10;
        int top = (y + h / 2) - size.y / 2;
        if (top + size.y > monitor.getBottom())
            top = monitor.getBottom() - size.y;
        else if (top < monitor.getY())
            top = monitor.getY();
        return {left, top};
    }
    int left = (x + w / 2) - size.x / 2;
    if (left + size.x > monitor.getRight())
        left = monitor.getRight() - size.x;
    else if (left < monitor.getX())
        left = monitor.getX();
    const int top = monitor.getBottom() < y + h + size.y + 10 ? y - size.y - 10 : y + h + 10;
    return {left, top};
}

bool WorkPaneToolbarCustomiseDialog::canModalEventBeSentToComponent(const juce::Component* component)
{
    return component != nullptr && (component == &toolbar || toolbar.isParentOf(component));
}

void WorkPaneToolbarCustomiseDialog::closeButtonPressed()
{
    setVisible(false);
}

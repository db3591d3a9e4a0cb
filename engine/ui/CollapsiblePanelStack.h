#pragma once
// A scrollable vertical stack of collapsible panels and plain components: a viewport whose
// viewed component is a vertical stack layout. A panel that opens or closes re-stacks the
// layout, and the scroll range follows.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/CollapsiblePanel.h"
#include "ui/VerticalStackLayout.h"

class CollapsiblePanelStack : public juce::Viewport
{
public:
    CollapsiblePanelStack();
    ~CollapsiblePanelStack() override = default;

    // Appended as a visible child, owned by the stack; laid out by the next panel or resize.
    void addComponent(juce::Component* component, int margin);
    void addPanel(const juce::String& title, juce::Component* content, bool open, bool ownsContent);
    // Takes ownership of the ready panel.
    void addPanel(CollapsiblePanel* panel);
    void clear();

    VerticalStackLayout* getLayout() const;
    // Children in the order they were added; null outside.
    juce::Component* getPanel(int index) const;
    // The child's first child (a panel's content); null outside or without children.
    juce::Component* getPanelContent(int index) const;
    // Does nothing for an index that names no panel.
    void setPanelOpen(int index, bool open);

    void resized() override;
};

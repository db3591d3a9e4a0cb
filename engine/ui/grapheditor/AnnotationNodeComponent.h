#pragma once
// The box of an annotation node, with its text wrapped below it within the box's width.

#include "nodes/ChangeEvent.h"
#include "ui/grapheditor/NodeItemComponent.h"

class Node;

class AnnotationNodeComponent : public NodeItemComponent, public NodeItemObserver
{
public:
    AnnotationNodeComponent(NodeGraphEditorPanel& panel, Node* node);
    ~AnnotationNodeComponent() override;

    void paint(juce::Graphics& g) override;
    // Down to the end of the text; until the text has been measured, down past any old text.
    juce::Rectangle<int> getBounds() override;
    void notify(const ChangeEvent& event, void* userData) override;

    void updateText();
    const juce::String& getText() const { return text; }

private:
    static constexpr float unmeasured = 1000000.0f;
    // Panel pixels from the top of the box to the bottom of the drawn text.
    float textExtent = unmeasured;
    juce::String text;
};

#pragma once
// A pin on a box of the graph editor: an input on the top edge (a node's pin, or the pin of a
// sub-graph's input linker), or an output on the bottom edge (a node's output, or a sub-graph's
// output linker). It shows whether the input holds a value of its own, names itself in its
// tooltip and takes the colour of its pin type.

#include <string>

#include "nodes/ChangeEvent.h"
#include "nodes/NodeTypes.h"
#include "ui/grapheditor/NGEComponent.h"

class Node;
class NodeItem;
class NodeItemComponent;
class NodePin;

enum PinComponentType : int
{
    INPUT_PIN = 1,
    OUTPUT_PIN = 2,
    INPUT_LINKER = 3,
    OUTPUT_LINKER = 4,
};

// "INPUT_PIN" ... or "INVALID_TYPE".
const char* pinComponentTypeName(int type);

// The colour of pins and wires of a pin type (alpha 0.7).
juce::Colour pinTypeJuceColour(NodePinType type);

class PinComponent : public juce::SettableTooltipClient, public NGEComponent, public NodeItemObserver
{
public:
    // An input: it watches whether the pin holds a value item of its own.
    PinComponent(NodeGraphEditorPanel& panel, NodeItemComponent& owner, NodePin* pin);
    // An output of the item.
    PinComponent(NodeGraphEditorPanel& panel, NodeItemComponent& owner, NodeItem* outputItem);
    ~PinComponent() override;

    void paint(juce::Graphics& g) override;
    // Within 8 units of the centre on both axes, strictly.
    bool hitTest(float x, float y) override;
    bool intersects(float, float, float, float) override { return false; }
    juce::Rectangle<int> getBounds() override;
    void notify(const ChangeEvent& event, void* userData) override;

    PinComponentType getType() const { return type; }
    NodePin* getPin() const { return pin; }
    NodeItem* getOutputItem() const { return outputItem; }
    NodeItemComponent* getOwnerComponent() const { return owner; }
    NodeItem* getNode() const;
    bool isInput() const { return type == INPUT_PIN || type == INPUT_LINKER; }
    juce::String getName() const;
    juce::Colour getColour() const;
    void setPosition(juce::Point<float> centre) { position = centre; }
    juce::Point<float> getPosition() const { return position; }
    void setHighlighted(bool flag) { highlighted = flag; }
    bool isHighlighted() const { return highlighted; }

private:
    PinComponentType type;
    NodeItemComponent* owner;
    juce::Point<float> position;
    NodePin* pin = nullptr;
    NodeItem* outputItem = nullptr;
    bool highlighted = false;

    bool holdsOwnValue() const;
    // Observes the pin's own item while it holds one, else the pin's node for a new one.
    void observeValueState();
};

#pragma once
// The editor of transform value nodes: the rotation order (only for three dimensions) above the
// rotation, scale and translation rows. It writes the order and the three vectors, never the
// matrix, which the node rebuilds from them (and whose angles it recomputes for a new order, so
// the transform stays as it is). The scale's aspect lock belongs to the transform pin: its first
// editor decides it from the stored scale (on when the components lie within 0.1 % of each
// other), later ones read it back.

#include <memory>
#include <vector>

#include "ui/inspector/ItemSubComponent.h"

class LabelGroup;
class Node;
class NodePin;
class SliderGroup;
class TransformGroup;
struct ValueRangeDefaults;

class TransformComponent : public ItemSubComponent, public juce::ComboBox::Listener
{
public:
    // A node without a pin (or under a pin of a graph's linker): the merged ranges, whose
    // dimension count is the largest of the pins the node feeds.
    TransformComponent(const ValueRangeDefaults& ranges, Node* node);
    // The value of a transform pin of an ordinary node: its own ranges and stored lock.
    TransformComponent(NodePin* pin, Node* node);
    ~TransformComponent() override;

    void resized() override;
    int getPreferredHeight() const override;
    void itemChanged(const ChangeEvent& event) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    // Whether a stored scale starts locked: its largest and smallest components lie within 0.1 %.
    static bool scaleLooksLocked(float x, float y, float z);

    NodePin* transformPin() const { return pin; }
    juce::ComboBox* rotationOrderBox() const { return orderBox.get(); }
    SliderGroup& rotationGroup() const { return *rotation; }
    SliderGroup& scaleGroup() const { return *scale; }
    LabelGroup& translationGroup() const { return *translation; }

private:
    NodePin* pin;
    const ValueRangeDefaults& ranges;
    std::unique_ptr<juce::Label> orderLabel;
    std::unique_ptr<juce::ComboBox> orderBox;
    std::unique_ptr<SliderGroup> rotation;
    std::unique_ptr<SliderGroup> scale;
    std::unique_ptr<LabelGroup> translation;

    std::vector<TransformGroup*> groups() const;
    void buildRows();
    bool initialLock();
};
